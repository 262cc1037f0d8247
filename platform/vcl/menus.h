// Menus: items in a tree, shown through QMenu and QMenuBar.
#pragma once

#include "platform/vcl/controls.h"

#include <QPointer>
#include <cstdint>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class TCustomImageList;

// A key with its modifiers as the original codes it: the virtual-key code in the low byte,
// scShift, scCtrl and scAlt above; 0 is none.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
// "Ctrl+S", "Shift+Ins", "F5", "Del"; 0 for a text that names no key.
TShortCut TextToShortCut(const QString &text);

class TMenuItem : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
public:
    explicit TMenuItem(TComponent *owner);
    ~TMenuItem() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &v);
    QString Hint() const { return m_hint; }
    void SetHint(const QString &v) { m_hint = v; }
    bool Checked() const { return m_checked; }
    void SetChecked(bool v);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v);
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v) { m_imageIndex = v; }
    TShortCut ShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut v);

    int Count() const { return static_cast<int>(m_items.size()); }
    TMenuItem *Items(int index) const { return m_items.at(index); }
    TMenuItem *Parent() const { return m_parent; }
    void Add(TMenuItem *item);
    void Insert(int index, TMenuItem *item);
    void Remove(TMenuItem *item);
    void Delete(int index);
    void Clear();
    int IndexOf(const TMenuItem *item) const;
    TMenuItem *Find(const QString &caption) const;
    bool IsLine() const { return m_caption == QLatin1String("-"); }

    virtual void Click();
    TNotifyEvent OnClick;

    QAction *Action() const { return m_action; }
    // Builds the Qt menu of this item's children.
    void FillMenu(QMenu *menu) const;

private:
    QString m_caption;
    QString m_hint;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    int m_imageIndex = -1;
    TShortCut m_shortCut = 0;
    std::vector<TMenuItem *> m_items;
    TMenuItem *m_parent = nullptr;
    QAction *m_action;
};

class TMenu : public TComponent
{
    Q_OBJECT
public:
    TMenuItem *Items() const { return m_items; }
    TCustomImageList *Images() const;
    void SetImages(TCustomImageList *images);
    // Clicks the enabled, visible item (at any depth) whose shortcut this is; whether one was
    // found. A control's pop-up menu answers its keys this way, as it does on the original.
    bool IsShortCut(TShortCut shortCut);

protected:
    explicit TMenu(TComponent *owner);
    ~TMenu() override;

private:
    TMenuItem *m_items;
    QPointer<TCustomImageList> m_images;
};

class TPopupMenu : public TMenu
{
    Q_OBJECT
public:
    explicit TPopupMenu(TComponent *owner);
    // Shows the menu at a screen point and returns once it closed; an item's OnClick runs
    // after that. Goes through the modal driver.
    void Popup(int x, int y);
    TComponent *PopupComponent() const { return m_popupComponent; }
    void SetPopupComponent(TComponent *c) { m_popupComponent = c; }
    // The screen point of the last Popup.
    TPoint PopupPoint() const { return m_popupPoint; }
    TNotifyEvent OnPopup;

private:
    QPointer<TComponent> m_popupComponent;
    TPoint m_popupPoint;
};

class TMainMenu : public TMenu
{
    Q_OBJECT
public:
    explicit TMainMenu(TComponent *owner);
    void FillMenuBar(QMenuBar *bar) const;
};

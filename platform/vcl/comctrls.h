// Page control and tab sheets, tool bar and tool buttons, status bar, progress bar.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/stdctrls.h"

#include <QPointer>
#include <memory>
#include <vector>

class QProgressBar;
class QTabWidget;
class TPageControl;
class TPopupMenu;

class TTabSheet : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(bool TabVisible READ TabVisible WRITE SetTabVisible)
public:
    explicit TTabSheet(TComponent *owner);
    ~TTabSheet() override;

    TPageControl *PageControl() const;
    void SetPageControl(TPageControl *pageControl);
    int PageIndex() const;
    int TabIndex() const { return PageIndex(); }
    bool TabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool v);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v) { m_imageIndex = v; }
    void SetParent(TWinControl *parent) override;

protected:
    void TextChanged() override;
    void applyGeometry() override { }
    void applyVisibility() override { }

private:
    bool m_tabVisible = true;
    int m_imageIndex = -1;
};

class TPageControl : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(int ActivePageIndex READ ActivePageIndex WRITE SetActivePageIndex)
public:
    explicit TPageControl(TComponent *owner);

    int PageCount() const;
    TTabSheet *Pages(int index) const;
    TTabSheet *ActivePage() const;
    void SetActivePage(TTabSheet *page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    TCustomImageList *Images() const { return m_images; }
    void SetImages(TCustomImageList *images) { m_images = images; }
    QTabWidget *tabs() const;

    TNotifyEvent OnChange;

protected:
    void AlignControls(TRect &rect) override;

private:
    friend class TTabSheet;
    QPointer<TCustomImageList> m_images;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

// A drop-down button has two parts: its face clicks it, the arrow drawn at its right opens its
// drop-down menu.
class TToolButton : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
public:
    explicit TToolButton(TComponent *owner);

    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v);
    TToolButtonStyle Style() const { return m_style; }
    void SetStyle(TToolButtonStyle v);
    bool Down() const { return m_down; }
    void SetDown(bool v);
    bool Grouped() const { return m_grouped; }
    void SetGrouped(bool v) { m_grouped = v; }
    TPopupMenu *DropdownMenu() const;
    void SetDropdownMenu(TPopupMenu *menu);
    // The face: OnClick; a button with a drop-down menu and no OnClick opens the menu.
    void Click() override;
    // The arrow: opens the drop-down menu under the button; false when there is none.
    bool CheckMenuDropdown();
    // Whether a point of the button (client coordinates) lies on its arrow.
    bool OnArrow(int x, int y) const;
    void SetParent(TWinControl *parent) override;

    // The width a tool bar adds to a drop-down button for its arrow.
    static constexpr int DropDownArrowWidth = 13;

protected:
    void Paint() override;
    void TextChanged() override;
    bool WidgetEvent(QEvent *event) override;

private:
    int m_imageIndex = -1;
    TToolButtonStyle m_style = tbsButton;
    bool m_down = false;
    bool m_grouped = false;
    QPointer<TPopupMenu> m_dropdownMenu;
};

// Lays its tool buttons out left to right in the order of their Left.
class TToolBar : public TCustomControl
{
    Q_OBJECT
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
    Q_PROPERTY(int ButtonHeight READ ButtonHeight WRITE SetButtonHeight)
    Q_PROPERTY(bool ShowCaptions READ ShowCaptions WRITE SetShowCaptions)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
public:
    explicit TToolBar(TComponent *owner);

    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int v);
    int ButtonHeight() const { return m_buttonHeight; }
    void SetButtonHeight(int v);
    bool ShowCaptions() const { return m_showCaptions; }
    void SetShowCaptions(bool v);
    bool Flat() const { return m_flat; }
    void SetFlat(bool v) { m_flat = v; }
    TCustomImageList *Images() const { return m_images; }
    void SetImages(TCustomImageList *images);
    TCustomImageList *DisabledImages() const { return m_disabledImages; }
    void SetDisabledImages(TCustomImageList *images);
    // Images of a button under the mouse.
    TCustomImageList *HotImages() const { return m_hotImages; }
    void SetHotImages(TCustomImageList *images) { m_hotImages = images; }
    int ButtonCount() const;
    TToolButton *Buttons(int index) const;

protected:
    void AlignControls(TRect &rect) override;

private:
    int m_buttonWidth = 23;
    int m_buttonHeight = 22;
    bool m_showCaptions = false;
    bool m_flat = true;
    QPointer<TCustomImageList> m_images;
    QPointer<TCustomImageList> m_disabledImages;
    QPointer<TCustomImageList> m_hotImages;
};

enum TStatusPanelStyle { psText, psOwnerDraw };

class TStatusBar;

class TStatusPanel
{
public:
    QString Text() const { return m_text; }
    void SetText(const QString &v);
    int Width() const { return m_width; }
    void SetWidth(int v);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);
    TStatusPanelStyle Style() const { return m_style; }
    void SetStyle(TStatusPanelStyle v);
    int Index() const;

private:
    friend class TStatusPanels;
    explicit TStatusPanel(TStatusBar *bar)
        : m_bar(bar)
    { }
    TStatusBar *m_bar;
    QString m_text;
    int m_width = 50;
    TAlignment m_alignment = taLeftJustify;
    TStatusPanelStyle m_style = psText;
};

class TStatusPanels
{
public:
    explicit TStatusPanels(TStatusBar *bar)
        : m_bar(bar)
    { }
    int Count() const { return static_cast<int>(m_panels.size()); }
    TStatusPanel *Items(int index) const { return m_panels.at(index).get(); }
    TStatusPanel *operator[](int index) const { return Items(index); }
    TStatusPanel *Add();
    void Delete(int index);
    void Clear();

private:
    friend class TStatusPanel;
    TStatusBar *m_bar;
    std::vector<std::unique_ptr<TStatusPanel>> m_panels;
};

using TDrawPanelEvent =
        std::function<void(TStatusBar *StatusBar, TStatusPanel *Panel, const TRect &Rect)>;

class TStatusBar : public TCustomControl
{
    Q_OBJECT
    Q_PROPERTY(bool SimplePanel READ SimplePanel WRITE SetSimplePanel)
    Q_PROPERTY(QString SimpleText READ SimpleText WRITE SetSimpleText)
public:
    explicit TStatusBar(TComponent *owner);
    ~TStatusBar() override;

    TStatusPanels *Panels() const { return m_panels.get(); }
    bool SimplePanel() const { return m_simplePanel; }
    void SetSimplePanel(bool v);
    QString SimpleText() const { return m_simpleText; }
    void SetSimpleText(const QString &v);
    // The rectangle a panel occupies; the last panel takes the rest of the width.
    TRect PanelRect(int index) const;

    TDrawPanelEvent OnDrawPanel;

protected:
    void Paint() override;

private:
    friend class TStatusPanel;
    std::unique_ptr<TStatusPanels> m_panels;
    bool m_simplePanel = false;
    QString m_simpleText;
};

class TProgressBar : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
public:
    explicit TProgressBar(TComponent *owner);

    int Min() const;
    void SetMin(int v);
    int Max() const;
    void SetMax(int v);
    int Position() const { return m_position; }
    void SetPosition(int v);
    int Step() const { return m_step; }
    void SetStep(int v) { m_step = v; }
    void StepIt();
    void StepBy(int delta) { SetPosition(m_position + delta); }

private:
    QProgressBar *bar() const;
    int m_position = 0;
    int m_step = 10;
};

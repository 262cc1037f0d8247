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
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool v);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int v) { imageIndex_ = v; }
    void SetParent(TWinControl *parent) override;

protected:
    void TextChanged() override;
    void applyGeometry() override { }
    void applyVisibility() override { }

private:
    bool tabVisible_ = true;
    int imageIndex_ = -1;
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
    TCustomImageList *Images() const { return images_; }
    void SetImages(TCustomImageList *images) { images_ = images; }
    QTabWidget *tabs() const;

    TNotifyEvent OnChange;

protected:
    void AlignControls(TRect &rect) override;

private:
    friend class TTabSheet;
    QPointer<TCustomImageList> images_;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
public:
    explicit TToolButton(TComponent *owner);

    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int v);
    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle v);
    bool Down() const { return down_; }
    void SetDown(bool v);
    bool Grouped() const { return grouped_; }
    void SetGrouped(bool v) { grouped_ = v; }
    TPopupMenu *DropdownMenu() const;
    void SetDropdownMenu(TPopupMenu *menu);
    void Click() override;
    void SetParent(TWinControl *parent) override;

protected:
    void Paint() override;
    void TextChanged() override;

private:
    int imageIndex_ = -1;
    TToolButtonStyle style_ = tbsButton;
    bool down_ = false;
    bool grouped_ = false;
    QPointer<TPopupMenu> dropdownMenu_;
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

    int ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int v);
    int ButtonHeight() const { return buttonHeight_; }
    void SetButtonHeight(int v);
    bool ShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(bool v);
    bool Flat() const { return flat_; }
    void SetFlat(bool v) { flat_ = v; }
    TCustomImageList *Images() const { return images_; }
    void SetImages(TCustomImageList *images);
    TCustomImageList *DisabledImages() const { return disabledImages_; }
    void SetDisabledImages(TCustomImageList *images);
    // Images of a button under the mouse.
    TCustomImageList *HotImages() const { return hotImages_; }
    void SetHotImages(TCustomImageList *images) { hotImages_ = images; }
    int ButtonCount() const;
    TToolButton *Buttons(int index) const;

protected:
    void AlignControls(TRect &rect) override;

private:
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
    bool showCaptions_ = false;
    bool flat_ = true;
    QPointer<TCustomImageList> images_;
    QPointer<TCustomImageList> disabledImages_;
    QPointer<TCustomImageList> hotImages_;
};

enum TStatusPanelStyle { psText, psOwnerDraw };

class TStatusBar;

class TStatusPanel
{
public:
    QString Text() const { return text_; }
    void SetText(const QString &v);
    int Width() const { return width_; }
    void SetWidth(int v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    TStatusPanelStyle Style() const { return style_; }
    void SetStyle(TStatusPanelStyle v);
    int Index() const;

private:
    friend class TStatusPanels;
    explicit TStatusPanel(TStatusBar *bar) : bar_(bar) { }
    TStatusBar *bar_;
    QString text_;
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
    TStatusPanelStyle style_ = psText;
};

class TStatusPanels
{
public:
    explicit TStatusPanels(TStatusBar *bar) : bar_(bar) { }
    int Count() const { return static_cast<int>(panels_.size()); }
    TStatusPanel *Items(int index) const { return panels_.at(index).get(); }
    TStatusPanel *operator[](int index) const { return Items(index); }
    TStatusPanel *Add();
    void Delete(int index);
    void Clear();

private:
    friend class TStatusPanel;
    TStatusBar *bar_;
    std::vector<std::unique_ptr<TStatusPanel>> panels_;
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

    TStatusPanels *Panels() const { return panels_.get(); }
    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool v);
    QString SimpleText() const { return simpleText_; }
    void SetSimpleText(const QString &v);
    // The rectangle a panel occupies; the last panel takes the rest of the width.
    TRect PanelRect(int index) const;

    TDrawPanelEvent OnDrawPanel;

protected:
    void Paint() override;

private:
    friend class TStatusPanel;
    std::unique_ptr<TStatusPanels> panels_;
    bool simplePanel_ = false;
    QString simpleText_;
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
    int Position() const { return position_; }
    void SetPosition(int v);
    int Step() const { return step_; }
    void SetStep(int v) { step_ = v; }
    void StepIt();
    void StepBy(int delta) { SetPosition(position_ + delta); }

private:
    QProgressBar *bar() const;
    int position_ = 0;
    int step_ = 10;
};

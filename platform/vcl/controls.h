// Controls: each wraps one QWidget. The owner (Components) and the visual parent (Controls)
// are separate lists, as in the original; freeing either side unregisters from the other.
#pragma once

#include "platform/rtl/component.h"
#include "platform/win/wintypes.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/types.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TWinControl;

namespace vcl {
// The original's virtual-key code of a Qt key (VK_RETURN, VK_LEFT, F-keys, digits and letters as
// upper case); 0 for a key that has none here.
uint16_t VirtualKeyOf(int qtKey, const QString &text);
// The other way: the Qt key and the text the keyboard gives for a virtual-key code without
// Shift (letters in lower case, the keypad's digits and operators); false for a code that has
// none here.
bool QtKeyOf(uint16_t virtualKey, int &qtKey, QString &text, bool &keypad);
} // namespace vcl
class TPopupMenu;

using TObject = QObject;

using TNotifyEvent = std::function<void(TObject *Sender)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateItem>;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TKeyEvent = std::function<void(TObject *Sender, uint16_t &Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject *Sender, QChar &Key)>;
using TMouseEvent =
        std::function<void(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// Window messages as the window procedure sees them.
struct TMessage
{
    unsigned Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};
using TWndMethod = std::function<void(TMessage &Message)>;

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
Qt::CursorShape CursorShape(TCursor cursor);

// Margins used when AlignWithMargins is on.
class TMargins : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Right READ Right WRITE SetRight)
    Q_PROPERTY(int Bottom READ Bottom WRITE SetBottom)
public:
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Right() const { return right_; }
    int Bottom() const { return bottom_; }
    void SetLeft(int v) { set(left_, v); }
    void SetTop(int v) { set(top_, v); }
    void SetRight(int v) { set(right_, v); }
    void SetBottom(int v) { set(bottom_, v); }
    void SetBounds(int left, int top, int right, int bottom);
    void Assign(const TMargins *source);

signals:
    void Changed();

private:
    void set(int &field, int v);
    int left_ = 3, top_ = 3, right_ = 3, bottom_ = 3;
};

// Size limits; 0 means no limit.
class TSizeConstraints : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int MinWidth READ MinWidth WRITE SetMinWidth)
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE SetMaxWidth)
    Q_PROPERTY(int MinHeight READ MinHeight WRITE SetMinHeight)
    Q_PROPERTY(int MaxHeight READ MaxHeight WRITE SetMaxHeight)
public:
    int MinWidth() const { return minWidth_; }
    int MaxWidth() const { return maxWidth_; }
    int MinHeight() const { return minHeight_; }
    int MaxHeight() const { return maxHeight_; }
    void SetMinWidth(int v) { set(minWidth_, v); }
    void SetMaxWidth(int v) { set(maxWidth_, v); }
    void SetMinHeight(int v) { set(minHeight_, v); }
    void SetMaxHeight(int v) { set(maxHeight_, v); }
    void Constrain(int &width, int &height) const;

signals:
    void Changed();

private:
    void set(int &field, int v);
    int minWidth_ = 0, maxWidth_ = 0, minHeight_ = 0, maxHeight_ = 0;
};

class TControl : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(bool ParentShowHint READ ParentShowHint WRITE SetParentShowHint)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(TFont *Font READ Font)
    Q_PROPERTY(int Align READ alignValue WRITE setAlignValue)
    Q_PROPERTY(bool AlignWithMargins READ AlignWithMargins WRITE SetAlignWithMargins)
    Q_PROPERTY(TMargins *Margins READ Margins)
    Q_PROPERTY(TSizeConstraints *Constraints READ Constraints)
    Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
public:
    ~TControl() override;

    QWidget *Widget() const { return widget_; }

    TWinControl *Parent() const { return parent_; }
    virtual void SetParent(TWinControl *parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
    void SetBoundsRect(const TRect &r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    void SetClientWidth(int v);
    void SetClientHeight(int v);
    TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
    TPoint ClientToScreen(const TPoint &p) const;
    TPoint ScreenToClient(const TPoint &p) const;

    // The control's own flag; Showing says whether it is on screen.
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool v);

    QString Caption() const { return text_; }
    void SetCaption(const QString &v) { SetText(v); }
    QString Text() const { return text_; }
    void SetText(const QString &v);
    QString Hint() const { return hint_; }
    void SetHint(const QString &v);
    bool ShowHint() const { return showHint_; }
    // Setting it ends taking the parent's.
    void SetShowHint(bool v);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool v) { parentShowHint_ = v; }
    // Whether the hint pops up: the control's own ShowHint, or the nearest parent's that it
    // takes its ShowHint from.
    bool HintShown() const;

    TFont *Font() const { return font_.get(); }
    void SetFont(const TFont *v) { font_->Assign(v); }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    TColor Color() const { return color_; }
    void SetColor(TColor v);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign v);
    bool AlignWithMargins() const { return alignWithMargins_; }
    void SetAlignWithMargins(bool v);
    TMargins *Margins() const { return margins_.get(); }
    TSizeConstraints *Constraints() const { return constraints_.get(); }

    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor v);
    TPopupMenu *PopupMenu() const;
    void SetPopupMenu(TPopupMenu *menu);

    virtual void Invalidate();
    void Repaint() { Invalidate(); }
    void Refresh() { Invalidate(); }
    void Update();
    void BringToFront();
    void SendToBack();

    // The window procedure: replaceable; the default is WndProc.
    TWndMethod WindowProc;
    intptr_t Perform(unsigned msg, uintptr_t wParam, intptr_t lParam);

    virtual void Click();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

protected:
    TControl(TComponent *owner, std::unique_ptr<QWidget> widget);

    virtual void WndProc(TMessage &message);
    // Qt events of the widget, before the widget sees them; true swallows the event.
    virtual bool WidgetEvent(QEvent *event);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Caption and hint reach the widget in the way each widget shows them.
    virtual void TextChanged();
    virtual void FontChanged();
    virtual void ColorChanged();
    virtual void EnabledChanged();
    virtual void Resize();
    // AutoSize and similar: the size the control wants; false when it keeps its own.
    virtual bool CanAutoSize(int &width, int &height);
    void AdjustSize();

    // Whether the widget fills its background with Color.
    virtual bool PaintsBackground() const { return !parentColor_; }
    // Whether a left-button release inside the control clicks it (buttons click by themselves).
    virtual bool ClicksOnMouseUp() const { return true; }
    // Edit-like widgets show Color in their text area.
    virtual bool ColorsTextArea() const { return false; }
    void applyPalette();
    virtual void applyGeometry();
    virtual void applyVisibility();
    void requestParentRealign();

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool destroying_ = false;

private:
    friend class TWinControl;
    int alignValue() const { return align_; }
    void setAlignValue(int v) { SetAlign(static_cast<TAlign>(v)); }
    void onFontChanged();
    void parentFontChanged();
    void parentColorChanged();

    QPointer<QWidget> widget_;
    TWinControl *parent_ = nullptr;
    bool enabled_ = true;
    QString text_;
    QString hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    std::unique_ptr<TFont> font_;
    bool parentFont_ = true;
    bool settingParentFont_ = false;
    TColor color_ = clBtnFace;
    bool parentColor_ = false;
    TAlign align_ = alNone;
    bool alignWithMargins_ = false;
    std::unique_ptr<TMargins> margins_;
    std::unique_ptr<TSizeConstraints> constraints_;
    TCursor cursor_ = crDefault;
    QPointer<TPopupMenu> popupMenu_;
    bool mousePressed_ = false;
    bool applyingGeometry_ = false;
};

class TWinControl : public TControl
{
    Q_OBJECT
    Q_PROPERTY(bool ParentBackground READ ParentBackground WRITE SetParentBackground)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
public:
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl *Controls(int index) const { return controls_.at(index); }
    bool ContainsControl(const TControl *control) const;
    TControl *FindChildControl(const QString &name) const;

    // Where child widgets go (a scroll box's content, a group box's inside, ...).
    virtual QWidget *ClientWidget() const { return Widget(); }
    // The rectangle aligned children share, in client coordinates.
    virtual TRect AlignRect() const;
    void Realign();
    void DisableAlign() { ++alignDisabled_; }
    void EnableAlign();

    bool Focused() const;
    bool CanFocus() const;
    virtual void SetFocus();
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v);
    bool ParentBackground() const { return parentBackground_; }
    void SetParentBackground(bool v);

    // The window handle, allocated from the process's handle table on first use; messages
    // sent to it reach WindowProc.
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }

    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    // A key posted to the control (WM_KEYDOWN) arrives as the keyboard would bring it.
    void WndProc(TMessage &message) override;
    TWinControl(TComponent *owner, std::unique_ptr<QWidget> widget);
    bool WidgetEvent(QEvent *event) override;
    void Resize() override;
    void FontChanged() override;
    void ColorChanged() override;
    bool PaintsBackground() const override;
    virtual void AlignControls(TRect &rect);
    bool parentBackground_ = false;

private:
    friend class TControl;
    void insertControl(TControl *control);
    void removeControl(TControl *control);

    std::vector<TControl *> controls_;
    int alignDisabled_ = 0;
    bool aligning_ = false;
    bool tabStop_ = false;
    HWND handle_ = nullptr;
};

// Window controls that paint themselves through a canvas (panels).
class TCustomControl : public TWinControl
{
    Q_OBJECT
public:
    TCanvas *Canvas() const { return canvas_.get(); }

protected:
    TCustomControl(TComponent *owner, std::unique_ptr<QWidget> widget);
    ~TCustomControl() override;
    virtual void Paint() { }
    void FontChanged() override;

private:
    std::unique_ptr<TCanvas> canvas_;
};

// Controls without a window of their own in the original (labels, speed buttons, images).
class TGraphicControl : public TControl
{
    Q_OBJECT
public:
    TCanvas *Canvas() const { return canvas_.get(); }

protected:
    TGraphicControl(TComponent *owner, std::unique_ptr<QWidget> widget);
    ~TGraphicControl() override;
    // Paints through Canvas; called from the widget's paint event.
    virtual void Paint() { }
    void FontChanged() override;

private:
    std::unique_ptr<TCanvas> canvas_;
};

// A plain widget whose painting the control does (panels, speed buttons, images).
class PaintedWidget : public QWidget
{
public:
    using QWidget::QWidget;
    std::function<void(QPainter &)> paint;

protected:
    void paintEvent(QPaintEvent *event) override;
};

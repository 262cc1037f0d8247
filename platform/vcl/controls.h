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
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Right() const { return m_right; }
    int Bottom() const { return m_bottom; }
    void SetLeft(int v) { set(m_left, v); }
    void SetTop(int v) { set(m_top, v); }
    void SetRight(int v) { set(m_right, v); }
    void SetBottom(int v) { set(m_bottom, v); }
    void SetBounds(int left, int top, int right, int bottom);
    void Assign(const TMargins *source);

signals:
    void Changed();

private:
    void set(int &field, int v);
    int m_left = 3, m_top = 3, m_right = 3, m_bottom = 3;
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
    int MinWidth() const { return m_minWidth; }
    int MaxWidth() const { return m_maxWidth; }
    int MinHeight() const { return m_minHeight; }
    int MaxHeight() const { return m_maxHeight; }
    void SetMinWidth(int v) { set(m_minWidth, v); }
    void SetMaxWidth(int v) { set(m_maxWidth, v); }
    void SetMinHeight(int v) { set(m_minHeight, v); }
    void SetMaxHeight(int v) { set(m_maxHeight, v); }
    void Constrain(int &width, int &height) const;

signals:
    void Changed();

private:
    void set(int &field, int v);
    int m_minWidth = 0, m_maxWidth = 0, m_minHeight = 0, m_maxHeight = 0;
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

    QWidget *Widget() const { return m_widget; }

    TWinControl *Parent() const { return m_parent; }
    virtual void SetParent(TWinControl *parent);

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetLeft(int v) { SetBounds(v, m_top, m_width, m_height); }
    void SetTop(int v) { SetBounds(m_left, v, m_width, m_height); }
    void SetWidth(int v) { SetBounds(m_left, m_top, v, m_height); }
    void SetHeight(int v) { SetBounds(m_left, m_top, m_width, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return { m_left, m_top, m_left + m_width, m_top + m_height }; }
    void SetBoundsRect(const TRect &r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    void SetClientWidth(int v);
    void SetClientHeight(int v);
    TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
    TPoint ClientToScreen(const TPoint &p) const;
    TPoint ScreenToClient(const TPoint &p) const;

    // The control's own flag; Showing says whether it is on screen.
    bool Visible() const { return m_visible; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Showing() const;
    bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool v);

    QString Caption() const { return m_text; }
    void SetCaption(const QString &v) { SetText(v); }
    QString Text() const { return m_text; }
    void SetText(const QString &v);
    QString Hint() const { return m_hint; }
    void SetHint(const QString &v);
    bool ShowHint() const { return m_showHint; }
    // Setting it ends taking the parent's.
    void SetShowHint(bool v);
    bool ParentShowHint() const { return m_parentShowHint; }
    void SetParentShowHint(bool v) { m_parentShowHint = v; }
    // Whether the hint pops up: the control's own ShowHint, or the nearest parent's that it
    // takes its ShowHint from.
    bool HintShown() const;

    TFont *Font() const { return m_font.get(); }
    void SetFont(const TFont *v) { m_font->Assign(v); }
    bool ParentFont() const { return m_parentFont; }
    void SetParentFont(bool v);
    TColor Color() const { return m_color; }
    void SetColor(TColor v);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool v);

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign v);
    bool AlignWithMargins() const { return m_alignWithMargins; }
    void SetAlignWithMargins(bool v);
    TMargins *Margins() const { return m_margins.get(); }
    TSizeConstraints *Constraints() const { return m_constraints.get(); }

    TCursor Cursor() const { return m_cursor; }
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
    virtual bool PaintsBackground() const { return !m_parentColor; }
    // Whether a left-button release inside the control clicks it (buttons click by themselves).
    virtual bool ClicksOnMouseUp() const { return true; }
    // Edit-like widgets show Color in their text area.
    virtual bool ColorsTextArea() const { return false; }
    void applyPalette();
    virtual void applyGeometry();
    virtual void applyVisibility();
    void requestParentRealign();

    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_visible = true;
    bool m_destroying = false;

private:
    friend class TWinControl;
    int alignValue() const { return m_align; }
    void setAlignValue(int v) { SetAlign(static_cast<TAlign>(v)); }
    void onFontChanged();
    void parentFontChanged();
    void parentColorChanged();

    QPointer<QWidget> m_widget;
    TWinControl *m_parent = nullptr;
    bool m_enabled = true;
    QString m_text;
    QString m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    std::unique_ptr<TFont> m_font;
    bool m_parentFont = true;
    bool m_settingParentFont = false;
    TColor m_color = clBtnFace;
    bool m_parentColor = false;
    TAlign m_align = alNone;
    bool m_alignWithMargins = false;
    std::unique_ptr<TMargins> m_margins;
    std::unique_ptr<TSizeConstraints> m_constraints;
    TCursor m_cursor = crDefault;
    QPointer<TPopupMenu> m_popupMenu;
    bool m_mousePressed = false;
    bool m_applyingGeometry = false;
};

class TWinControl : public TControl
{
    Q_OBJECT
    Q_PROPERTY(bool ParentBackground READ ParentBackground WRITE SetParentBackground)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
public:
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(m_controls.size()); }
    TControl *Controls(int index) const { return m_controls.at(index); }
    bool ContainsControl(const TControl *control) const;
    TControl *FindChildControl(const QString &name) const;

    // Where child widgets go (a scroll box's content, a group box's inside, ...).
    virtual QWidget *ClientWidget() const { return Widget(); }
    // The rectangle aligned children share, in client coordinates.
    virtual TRect AlignRect() const;
    void Realign();
    void DisableAlign() { ++m_alignDisabled; }
    void EnableAlign();

    bool Focused() const;
    bool CanFocus() const;
    // Whether the control takes Enter or Esc itself (a memo's new line), so that they do not
    // press the form's default or cancel button while it has the keyboard.
    virtual bool WantsDialogKey(uint16_t key) const
    {
        Q_UNUSED(key);
        return false;
    }
    virtual void SetFocus();
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool v);
    bool ParentBackground() const { return m_parentBackground; }
    void SetParentBackground(bool v);

    // The window handle, allocated from the process's handle table on first use; messages
    // sent to it reach WindowProc.
    HWND Handle();
    bool HandleAllocated() const { return m_handle != nullptr; }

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
    bool m_parentBackground = false;

private:
    friend class TControl;
    void insertControl(TControl *control);
    void removeControl(TControl *control);

    std::vector<TControl *> m_controls;
    int m_alignDisabled = 0;
    bool m_aligning = false;
    bool m_realignAgain = false;
    bool m_tabStop = false;
    HWND m_handle = nullptr;
};

// Window controls that paint themselves through a canvas (panels).
class TCustomControl : public TWinControl
{
    Q_OBJECT
public:
    TCanvas *Canvas() const { return m_canvas.get(); }

protected:
    TCustomControl(TComponent *owner, std::unique_ptr<QWidget> widget);
    ~TCustomControl() override;
    virtual void Paint() { }
    void FontChanged() override;

private:
    std::unique_ptr<TCanvas> m_canvas;
};

// Controls without a window of their own in the original (labels, speed buttons, images).
class TGraphicControl : public TControl
{
    Q_OBJECT
public:
    TCanvas *Canvas() const { return m_canvas.get(); }

protected:
    TGraphicControl(TComponent *owner, std::unique_ptr<QWidget> widget);
    ~TGraphicControl() override;
    // Paints through Canvas; called from the widget's paint event.
    virtual void Paint() { }
    void FontChanged() override;

private:
    std::unique_ptr<TCanvas> m_canvas;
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

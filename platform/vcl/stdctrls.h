// Standard controls: label, button, edit, memo, combo box, check box, radio button, group box.
#pragma once

#include "platform/rtl/classes.h"
#include "platform/vcl/controls.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TForm;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
// Path cuts in the middle of a line, end and word both cut at the right. For wrapped text every
// value but epNone works alike and cuts the end of the last line that fits.
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
// The first two styles have an edit field; the other three only let the user choose from the list.
enum TComboBoxStyle {
    csDropDown,
    csSimple,
    csDropDownList,
    csOwnerDrawFixed,
    csOwnerDrawVariable
};
// The order differs from Qt's check states, where the partial state is 1 and the checked one 2.
// Convert by name, as State and SetState do, never with a cast.
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// The form a control sits on (the outermost one); null when it is on none.
TForm *GetParentForm(const TControl *control);

// The text passes through three stages: Caption as set, DisplayText without the marks, DrawnText
// cut to the width. Sizes are measured on the second, so an ellipsis never affects auto-size.
class TLabel : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
public:
    explicit TLabel(TComponent *owner);

    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool v);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v);
    TEllipsisPosition EllipsisPosition() const { return m_ellipsis; }
    void SetEllipsisPosition(TEllipsisPosition v);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);
    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout v);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool v);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool v);

    // The text as shown: accelerator marks taken out.
    QString DisplayText() const;
    // The text as drawn in the current size (with an ellipsis where it does not fit).
    QString DrawnText() const;

protected:
    // On entry the width must hold the one to wrap at; it is read before anything is written.
    bool CanAutoSize(int &width, int &height) override;
    // A label that follows its parent's colour leaves the background alone even when it is not
    // transparent.
    bool PaintsBackground() const override { return !m_transparent && !ParentColor(); }
    void Paint() override;
    void TextChanged() override;
    void Resize() override;

private:
    bool m_wordWrap = false;
    bool m_autoSize = true;
    TEllipsisPosition m_ellipsis = epNone;
    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
    bool m_transparent = false;
    bool m_showAccelChar = true;
};

// A press reaches Click through the push button's own signal, and a call to Click from code takes
// the same steps.
class TButton : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
public:
    explicit TButton(TComponent *owner);

    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int v) { m_modalResult = v; }
    bool Default() const { return m_default; }
    void SetDefault(bool v);
    bool Cancel() const { return m_cancel; }
    // Only remembered here; unlike Default, it is not passed on to the push button.
    void SetCancel(bool v) { m_cancel = v; }
    // Gives the form the button's modal result, then runs OnClick.
    void Click() override;

protected:
    // The button's clicked signal already leads to Click, so a second click on mouse release would
    // run the handler twice.
    bool ClicksOnMouseUp() const override { return false; }
    void TextChanged() override;
    QPushButton *button() const;

private:
    // Copied to the parent form on each click that is not ignored.
    int m_modalResult = 0;
    bool m_default = false;
    bool m_cancel = false;
};

// Read-only state, cursor and selection live in the QLineEdit alone. The length limit and password
// character are kept here too, because the widget receives them in a changed form.
class TEdit : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
public:
    explicit TEdit(TComponent *owner);

    bool ReadOnly() const;
    void SetReadOnly(bool v);
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int v);
    QChar PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(QChar c);
    void SelectAll();
    int SelStart() const;
    void SetSelStart(int v);
    int SelLength() const;
    void SetSelLength(int v);
    QString SelText() const;

    // Raised after Text() holds the new text, for typing as well as for changes from code that
    // reach the widget.
    TNotifyEvent OnChange;

protected:
    void TextChanged() override;
    bool ColorsTextArea() const override { return true; }
    QLineEdit *edit() const;

private:
    int m_maxLength = 0;
    QChar m_passwordChar;
};

class TCustomMemo;

// A memo's lines as a string list over its text.
class TMemoStrings : public TStrings
{
public:
    // The memo is not owned: it owns this list and must outlive it.
    explicit TMemoStrings(TCustomMemo *memo)
        : m_memo(memo)
    { }
    int Count() const override;
    QString Strings(int index) const override;
    void SetStrings(int index, const QString &s) override;
    // Lines of text have nowhere to keep an object, so reading gives null and setting does
    // nothing.
    void *Objects(int) const override { return nullptr; }
    void SetObjects(int, void *) override { }
    void Insert(int index, const QString &s) override;
    void Delete(int index) override;
    void Clear() override;

private:
    // Split from the memo's text on each call; with no stored copy the list cannot fall out of
    // step with what the user types.
    QStringList lines() const;
    void setLines(const QStringList &lines);
    TCustomMemo *m_memo;
};

// The shared base of the memo controls; its constructor is protected, so only a derived class can
// be created. Text() separates lines with a carriage return and line feed, whatever the widget
// uses inside.
class TCustomMemo : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
public:
    // The list belongs to the memo; callers must not delete it.
    TStrings *Lines() const { return m_lines.get(); }
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool v);
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle v);
    void Clear() { SetText(QString()); }
    // Enter starts a new line where the text can be changed.
    bool WantsDialogKey(uint16_t key) const override;

    TNotifyEvent OnChange;

protected:
    explicit TCustomMemo(TComponent *owner);
    void TextChanged() override;
    bool ColorsTextArea() const override { return true; }
    QPlainTextEdit *memo() const;

private:
    std::unique_ptr<TMemoStrings> m_lines;
    // Matches QPlainTextEdit's own default, so the constructor need not set the wrap mode.
    bool m_wordWrap = true;
    TScrollStyle m_scrollBars = ssNone;
};

class TMemo : public TCustomMemo
{
    Q_OBJECT
public:
    explicit TMemo(TComponent *owner) : TCustomMemo(owner) { }
};

// Plain text only.
class TRichEdit : public TCustomMemo
{
    Q_OBJECT
public:
    explicit TRichEdit(TComponent *owner) : TCustomMemo(owner) { }
};

class TComboBox;

// A combo box's items, each with its object.
class TComboBoxStrings : public TStrings
{
public:
    // The items stay in the QComboBox, so this list is valid only as long as its box.
    explicit TComboBoxStrings(TComboBox *combo)
        : m_combo(combo)
    { }
    int Count() const override;
    QString Strings(int index) const override;
    void SetStrings(int index, const QString &s) override;
    void *Objects(int index) const override;
    // Stores the address only; the caller keeps the object alive and deletes it.
    void SetObjects(int index, void *object) override;
    void Insert(int index, const QString &s) override;
    // Insert comes here with a null object, so both share the range check and the care for the
    // selection.
    void InsertObject(int index, const QString &s, void *object) override;
    void Delete(int index) override;
    void Clear() override;

private:
    void check(int index) const;
    TComboBox *m_combo;
};

constexpr unsigned CB_GETDROPPEDWIDTH = 0x015F;
#if __has_include("platform/win/messages.h")
#include "platform/win/messages.h"
#else
// Stands in when the message header is not there, so WndProc still has its message number.
constexpr unsigned CB_SETDROPPEDWIDTH = 0x0160;
#endif

// The selected index and the list's settings live in the QComboBox, while the text is held on both
// sides and kept equal by TextChanged and the signals. The style decides whether any text is
// allowed or only that of an item.
class TComboBox : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(int DropDownCount READ DropDownCount WRITE SetDropDownCount)
public:
    explicit TComboBox(TComponent *owner);

    TStrings *Items() const { return m_items.get(); }
    int ItemIndex() const;
    void SetItemIndex(int v);
    TComboBoxStyle Style() const { return m_style; }
    void SetStyle(TComboBoxStyle v);
    int DroppedWidth() const;
    void SetDroppedWidth(int v);
    int DropDownCount() const;
    void SetDropDownCount(int v);
    bool DroppedDown() const;
    void Clear();

    // Raised when the user picks an item or types in the edit field.
    TNotifyEvent OnChange;
    // Raised only for a pick from the list, before OnChange.
    TNotifyEvent OnSelect;

    QComboBox *combo() const;

protected:
    void WndProc(TMessage &message) override;
    void TextChanged() override;
    bool ColorsTextArea() const override { return true; }

private:
    // InsertObject has to set m_settingIndex while it restores the selection.
    friend class TComboBoxStrings;
    std::unique_ptr<TComboBoxStrings> m_items;
    TComboBoxStyle m_style = csDropDown;
    // True while code moves the index; the handler for typed text then skips OnChange.
    bool m_settingIndex = false;
};

class TCheckBox : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
public:
    explicit TCheckBox(TComponent *owner);

    // A grayed box counts as not checked; use State to tell it from an unchecked one.
    bool Checked() const { return State() == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const;
    void SetState(TCheckBoxState v);
    bool AllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool v);

protected:
    // The state change itself causes the click, so the mouse release must not add another.
    bool ClicksOnMouseUp() const override { return false; }
    void TextChanged() override;

private:
    // Records what SetAllowGrayed was given; SetState does not change it.
    bool m_allowGrayed = false;
};

// Clicks only when it becomes checked, never when it is cleared.
class TRadioButton : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
public:
    explicit TRadioButton(TComponent *owner);
    bool Checked() const;
    void SetChecked(bool v);

protected:
    // The toggled signal already causes the click.
    bool ClicksOnMouseUp() const override { return false; }
    void TextChanged() override;
};

class TGroupBox : public TWinControl
{
    Q_OBJECT
public:
    explicit TGroupBox(TComponent *owner);
    // The area left for aligned children, with the top lowered by one font height for the title.
    TRect AlignRect() const override;

protected:
    void TextChanged() override;
};

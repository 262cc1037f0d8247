/*
 * Gives an edit, a memo and two combo boxes a hint shown as placeholder text, and a push button
 * one of three colour schemes. For the hint controls, the constructor, SetShowHintInside and a
 * tool-tip change seen in WidgetEvent all lead to applyHintInside, which writes the hint or an
 * empty text to the Qt widget; HintInside reads it back from there. The button works alike, with
 * applyStyle turning the style number into a style sheet.
 */
#include "platform/vdx/vdxedits.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The hint changed: SetHint always reports it to the widget as a tool-tip change.
bool hintChanged(QEvent *event)
{
    return event->type() == QEvent::ToolTipChange;
}

} // namespace

// ---- TVDXEdit

TVDXEdit::TVDXEdit(TComponent *owner) : TEdit(owner)
{
    applyHintInside();
}

void TVDXEdit::SetShowHintInside(bool v)
{
    m_showHintInside = v;
    applyHintInside();
}

QString TVDXEdit::HintInside() const
{
    return edit()->placeholderText();
}

void TVDXEdit::applyHintInside()
{
    // An empty text removes the placeholder only; the hint itself stays, so switching the option
    // on again brings it back.
    edit()->setPlaceholderText(m_showHintInside ? Hint() : QString());
}

bool TVDXEdit::WidgetEvent(QEvent *event)
{
    // Keeps the placeholder equal to a hint set after construction. The event goes on to TEdit in
    // either case.
    if (hintChanged(event))
        applyHintInside();
    return TEdit::WidgetEvent(event);
}

// ---- TVDXMemo

TVDXMemo::TVDXMemo(TComponent *owner) : TMemo(owner)
{
    applyHintInside();
}

void TVDXMemo::SetShowHintInside(bool v)
{
    m_showHintInside = v;
    applyHintInside();
}

QString TVDXMemo::HintInside() const
{
    return memo()->placeholderText();
}

void TVDXMemo::applyHintInside()
{
    memo()->setPlaceholderText(m_showHintInside ? Hint() : QString());
}

bool TVDXMemo::WidgetEvent(QEvent *event)
{
    if (hintChanged(event))
        applyHintInside();
    return TMemo::WidgetEvent(event);
}

// ---- TVDXComboBox

TVDXComboBox::TVDXComboBox(TComponent *owner) : TComboBox(owner)
{
    applyHintInside();
}

void TVDXComboBox::SetShowHintInside(bool v)
{
    m_showHintInside = v;
    applyHintInside();
}

QString TVDXComboBox::HintInside() const
{
    return combo()->placeholderText();
}

void TVDXComboBox::applyHintInside()
{
    const QString text = m_showHintInside ? Hint() : QString();
    combo()->setPlaceholderText(text);
    // An editable combo box shows the placeholder of its line edit, one that is not editable shows
    // its own, and lineEdit() is null there. Both are written, so HintInside can read the combo's
    // copy either way.
    if (QLineEdit *e = combo()->lineEdit())
        e->setPlaceholderText(text);
}

void TVDXComboBox::SetDroppedDown(bool v)
{
    // Asking for the present state does nothing, so the handlers are not called twice for one
    // opening or closing.
    if (v == DroppedDown())
        return;
    if (v) {
        // Called before the list opens, so a handler can still fill it; OnCloseUp comes after the
        // list is hidden.
        if (OnDropDown)
            OnDropDown(this);
        combo()->showPopup();
    } else {
        combo()->hidePopup();
        if (OnCloseUp)
            OnCloseUp(this);
    }
}

bool TVDXComboBox::WidgetEvent(QEvent *event)
{
    if (hintChanged(event))
        applyHintInside();
    return TComboBox::WidgetEvent(event);
}

// ---- TVDXComboBoxnew

TVDXComboBoxnew::TVDXComboBoxnew(TComponent *owner) : TComboBox(owner)
{
    applyHintInside();
}

void TVDXComboBoxnew::SetShowHintInside(bool v)
{
    m_showHintInside = v;
    applyHintInside();
}

QString TVDXComboBoxnew::HintInside() const
{
    return combo()->placeholderText();
}

void TVDXComboBoxnew::applyHintInside()
{
    const QString text = m_showHintInside ? Hint() : QString();
    combo()->setPlaceholderText(text);
    if (QLineEdit *e = combo()->lineEdit())
        e->setPlaceholderText(text);
}

bool TVDXComboBoxnew::WidgetEvent(QEvent *event)
{
    if (hintChanged(event))
        applyHintInside();
    return TComboBox::WidgetEvent(event);
}

// ---- TVDXColorButton

TVDXColorButton::TVDXColorButton(TComponent *owner) : TButton(owner)
{
    applyStyle();
}

void TVDXColorButton::SetColorStyle(int v)
{
    m_colorStyle = v;
    applyStyle();
}

TColor TVDXColorButton::FaceColor() const
{
    // TColor keeps blue in the high byte and red in the low one: in 0xF7F1EA, red is EA (234),
    // green F1 (241) and blue F7 (247). Any style other than 1 and 2 gets the grey face.
    switch (m_colorStyle) {
    case 1: return 0xF7F1EA;      // RGB(234, 241, 247)
    case 2: return 0x905C1A;      // RGB(26, 92, 144)
    default: return 0xEFEFEF;
    }
}

TColor TVDXColorButton::TextColor() const
{
    // White on the dark face of style 2; the light faces take that same dark blue as their text.
    return m_colorStyle == 2 ? clWhite : 0x905C1A;
}

void TVDXColorButton::applyStyle()
{
    auto *b = qobject_cast<QPushButton *>(Widget());
    if (!b)
        return;
    b->setFlat(true);
    b->setAutoFillBackground(true);
    // QColor::name() gives the "#rrggbb" form that style sheets accept. The disabled rule changes
    // the text colour only, so face and border stay.
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px "
                                    "solid %3; padding: 2px 8px; }"
                                    "QPushButton:disabled { color: #a0a0a0; }")
                             .arg(ColorToQColor(FaceColor()).name(),
                                  ColorToQColor(TextColor()).name(),
                                  ColorToQColor(clSilver).name()));
}

TVDXBoundLabel *TVDXEdit::BoundLabel() const
{
    // Made on the first call, though the getter is const; the const_cast is needed because the
    // label takes this edit as its owner and is attached to it. Later calls return the same label.
    if (!m_boundLabel) {
        auto *self = const_cast<TVDXEdit *>(this);
        m_boundLabel = new TVDXBoundLabel(self);
        m_boundLabel->Attach(self);
    }
    return m_boundLabel;
}

TVDXBoundLabel *TVDXComboBoxnew::BoundLabel() const
{
    if (!m_boundLabel) {
        auto *self = const_cast<TVDXComboBoxnew *>(this);
        m_boundLabel = new TVDXBoundLabel(self);
        m_boundLabel->Attach(self);
    }
    return m_boundLabel;
}

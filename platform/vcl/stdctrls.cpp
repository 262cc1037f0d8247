/*
 * Builds the standard controls on Qt widgets, apart from the label, which measures and paints its
 * own text. For the controls with typed text, a change runs both ways: the widget's signal stores
 * it with SetText, and TextChanged pushes the control's text back to the widget. Both sides
 * compare before they write, which stops the echo between them. The string lists for memo and
 * combo box keep no lines of their own; they read and write through the owning control. User
 * actions reach Click, OnChange or OnSelect through the signals connected in the constructors.
 */
#include "platform/vcl/stdctrls.h"

#include "platform/rtl/exceptions.h"
#include "platform/vcl/forms.h"
#include "platform/win/virtual_keys.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <climits>

// The walk does not stop at the first form it meets, so for a form placed inside another form the
// outer one wins. It starts at the control itself, so a form with no parent returns itself.
TForm *GetParentForm(const TControl *control)
{
    TForm *form = nullptr;
    for (const TControl *c = control; c; c = c->Parent())
        if (auto *f = qobject_cast<TForm *>(const_cast<TControl *>(c)))
            form = f;
    return form;
}

// ---- TLabel

TLabel::TLabel(TComponent *owner) : TGraphicControl(owner, std::make_unique<PaintedWidget>())
{
    SetParentColor(true);
    SetBounds(0, 0, 65, 17);
    AdjustSize();
}

// A single mark is dropped and a doubled one gives one ampersand: "&Save && Exit" becomes "Save &
// Exit". A lone mark at the very end is dropped too. With ShowAccelChar off the caption comes back
// unchanged.
QString TLabel::DisplayText() const
{
    if (!m_showAccelChar)
        return Caption();
    QString out;
    const QString t = Caption();
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i) == QLatin1Char('&')) {
            if (i + 1 < t.size() && t.at(i + 1) == QLatin1Char('&'))
                out += t.at(++i);
            continue;
        }
        out += t.at(i);
    }
    return out;
}

// Works out the size the text needs. False means auto-size is off and both arguments are
// untouched; for wrapped text only the height is changed.
bool TLabel::CanAutoSize(int &width, int &height)
{
    if (!m_autoSize)
        return false;
    const QFontMetrics fm(Font()->toQFont());
    QString text = DisplayText();
    // A space stands in for an empty text, so the label keeps the height of one line.
    if (text.isEmpty())
        text = QStringLiteral(" ");
    if (m_wordWrap) {
        // The constraints are applied to copies, so the text is wrapped at the width the label is
        // allowed to have while the caller's width stays as it was.
        int w = width;
        int h = height;
        Constraints()->Constrain(w, h);
        // The width is kept at 1 or more, and the very tall rectangle lets the text take as many
        // lines as it needs.
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, w), INT_MAX / 2),
                                        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        height = r.height();
        return true;
    }
    int w = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        w = std::max(w, fm.horizontalAdvance(line));
    width = w;
    // Each line break adds a full font height: three lines in a 15-pixel font give 45, with the
    // width of the longest line.
    height = fm.height() * static_cast<int>(lines.size());
    return true;
}

// Each line is shortened on its own against the label's width, so one long line does not cut the
// others. Wrapped text is returned whole, because Paint shortens it by height instead.
QString TLabel::DrawnText() const
{
    const QString text = DisplayText();
    if (m_ellipsis == epNone || m_wordWrap)
        return text;
    const QFontMetrics fm(Font()->toQFont());
    const Qt::TextElideMode mode = m_ellipsis == epPathEllipsis ? Qt::ElideMiddle : Qt::ElideRight;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = fm.elidedText(line, mode, Width());
    return lines.join(QLatin1Char('\n'));
}

void TLabel::Paint()
{
    QPainter *p = Canvas()->ActivePainter();
    if (!p)
        return;
    const QRect r(0, 0, Width(), Height());
    int flags = 0;
    switch (m_alignment) {
    case taRightJustify: flags |= Qt::AlignRight; break;
    case taCenter: flags |= Qt::AlignHCenter; break;
    default: flags |= Qt::AlignLeft; break;
    }
    switch (m_layout) {
    case tlCenter: flags |= Qt::AlignVCenter; break;
    case tlBottom: flags |= Qt::AlignBottom; break;
    default: flags |= Qt::AlignTop; break;
    }
    QString text = DrawnText();
    if (m_wordWrap) {
        flags |= Qt::TextWordWrap;
        if (m_ellipsis != epNone) {
            // Whole lines that fit, the last one cut with an ellipsis.
            const QFontMetrics fm(Font()->toQFont());
            // Only whole lines count: a height of 40 with a 15-pixel font allows 2. A label lower
            // than one line still gets 1.
            const int lineCount = std::max(1, Height() / fm.height());
            const QRect full = fm.boundingRect(r, flags, text);
            if (full.height() > Height()) {
                QString shown = text;
                // Takes one character off the end at a time and measures again with the dots
                // added, until the text fits the allowed lines (30 pixels in the case of 2 lines
                // of 15). If nothing fits, the loop ends on an empty text and only the dots are
                // drawn.
                while (!shown.isEmpty()
                       && fm.boundingRect(r, flags, shown + QStringLiteral("...")).height()
                               > lineCount * fm.height())
                    shown.chop(1);
                text = shown + QStringLiteral("...");
            }
        }
    }
    p->setFont(Font()->toQFont());
    p->setPen(ColorToQColor(Enabled() ? Font()->Color() : clGrayText));
    p->drawText(r, flags, text);
}

void TLabel::TextChanged()
{
    Invalidate();
}

// CanAutoSize leaves the width alone for wrapped text, so measuring again at the same width gives
// the same height.
void TLabel::Resize()
{
    // A wrapped label's height follows its width.
    if (m_autoSize && m_wordWrap)
        AdjustSize();
    Invalidate();
    TGraphicControl::Resize();
}

void TLabel::SetWordWrap(bool v)
{
    m_wordWrap = v;
    AdjustSize();
    Invalidate();
}

void TLabel::SetAutoSize(bool v)
{
    m_autoSize = v;
    AdjustSize();
}

void TLabel::SetEllipsisPosition(TEllipsisPosition v)
{
    m_ellipsis = v;
    Invalidate();
}

void TLabel::SetAlignment(TAlignment v)
{
    m_alignment = v;
    Invalidate();
}

void TLabel::SetLayout(TTextLayout v)
{
    m_layout = v;
    Invalidate();
}

void TLabel::SetTransparent(bool v)
{
    m_transparent = v;
    applyPalette();
}

void TLabel::SetShowAccelChar(bool v)
{
    m_showAccelChar = v;
    // Shown or hidden marks change the width of the text, so the label is measured again before it
    // is repainted.
    AdjustSize();
    Invalidate();
}

// ---- TButton

TButton::TButton(TComponent *owner) : TWinControl(owner, std::make_unique<QPushButton>())
{
    SetTabStop(true);
    QObject::connect(button(), &QPushButton::clicked, this, [this] { Click(); });
    SetBounds(0, 0, 75, 25);
}

QPushButton *TButton::button() const
{
    return static_cast<QPushButton *>(Widget());
}

void TButton::TextChanged()
{
    button()->setText(Caption());
}

void TButton::SetDefault(bool v)
{
    m_default = v;
    button()->setDefault(v);
}

// The modal result is set before OnClick runs, so a handler can still change it on the form. A
// result of 0 is written as well. A disabled button ignores the call, also when it comes from
// code.
void TButton::Click()
{
    if (!Enabled())
        return;
    if (TForm *form = GetParentForm(this))
        form->SetModalResult(m_modalResult);
    TWinControl::Click();
}

// ---- TEdit

TEdit::TEdit(TComponent *owner) : TWinControl(owner, std::make_unique<QLineEdit>())
{
    SetTabStop(true);
    SetColor(clWindow);
    // The new text is stored before OnChange is raised, so a handler that reads Text() sees it.
    // When SetText itself caused the signal, the texts already match and only OnChange is left to
    // do.
    QObject::connect(edit(), &QLineEdit::textChanged, this, [this](const QString &s) {
        if (s != Text())
            SetText(s);
        if (OnChange)
            OnChange(this);
    });
    SetBounds(0, 0, 121, 23);
}

QLineEdit *TEdit::edit() const
{
    return static_cast<QLineEdit *>(Widget());
}

void TEdit::TextChanged()
{
    // QLineEdit's setText moves the cursor to the end, so writing back a text the user is just
    // typing would throw the cursor out of place.
    if (edit()->text() != Text())
        edit()->setText(Text());
}

bool TEdit::ReadOnly() const
{
    return edit()->isReadOnly();
}

void TEdit::SetReadOnly(bool v)
{
    edit()->setReadOnly(v);
}

void TEdit::SetMaxLength(int v)
{
    m_maxLength = v;
    // Zero or less means no limit was asked for, and the widget gets 32767; MaxLength() still
    // returns the value that was set.
    edit()->setMaxLength(v > 0 ? v : 32767);
}

void TEdit::SetPasswordChar(QChar c)
{
    m_passwordChar = c;
    // The character only switches masking on or off. The symbol drawn is the one Qt's style picks,
    // not this one.
    edit()->setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

void TEdit::SelectAll()
{
    edit()->selectAll();
}

int TEdit::SelStart() const
{
    // QLineEdit reports -1 as the selection start when nothing is selected, so the cursor position
    // is used then.
    return edit()->hasSelectedText() ? edit()->selectionStart() : edit()->cursorPosition();
}

void TEdit::SetSelStart(int v)
{
    // Moving the cursor drops any selection, so set the start first and the length after it.
    edit()->setCursorPosition(v);
}

int TEdit::SelLength() const
{
    return static_cast<int>(edit()->selectedText().size());
}

void TEdit::SetSelLength(int v)
{
    // The selection grows from the current start: SelStart 2 followed by SelLength 3 selects the
    // characters at 2, 3 and 4.
    edit()->setSelection(SelStart(), v);
}

QString TEdit::SelText() const
{
    return edit()->selectedText();
}

// ---- TCustomMemo

TCustomMemo::TCustomMemo(TComponent *owner)
    : TWinControl(owner, std::make_unique<QPlainTextEdit>())
    , m_lines(std::make_unique<TMemoStrings>(this))
{
    SetTabStop(true);
    SetColor(clWindow);
    QObject::connect(memo(), &QPlainTextEdit::textChanged, this, [this] {
        // The widget separates lines with a bare line feed, the control's text with a carriage
        // return and line feed. Without this conversion any text of two lines would look changed
        // on every signal.
        const QString text = memo()->toPlainText().replace(QLatin1Char('\n'),
                                                          QStringLiteral("\r\n"));
        if (text != Text())
            SetText(text);
        if (OnChange)
            OnChange(this);
    });
    SetBounds(0, 0, 185, 89);
}

QPlainTextEdit *TCustomMemo::memo() const
{
    return static_cast<QPlainTextEdit *>(Widget());
}

void TCustomMemo::TextChanged()
{
    QString plain = Text();
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // setPlainText resets the cursor and the undo history, so it is called only when the text
    // really differs.
    if (memo()->toPlainText() != plain)
        memo()->setPlainText(plain);
}

bool TCustomMemo::ReadOnly() const
{
    return memo()->isReadOnly();
}

bool TCustomMemo::WantsDialogKey(uint16_t key) const
{
    // A read-only memo does not claim Enter, which leaves the key to the dialog.
    return key == VK_RETURN && !ReadOnly();
}

void TCustomMemo::SetReadOnly(bool v)
{
    memo()->setReadOnly(v);
}

void TCustomMemo::SetWordWrap(bool v)
{
    m_wordWrap = v;
    memo()->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TCustomMemo::SetScrollBars(TScrollStyle v)
{
    m_scrollBars = v;
    const bool h = v == ssHorizontal || v == ssBoth;
    const bool vert = v == ssVertical || v == ssBoth;
    // The bars are either always there or always hidden; ssNone hides them even when the text is
    // larger than the memo.
    memo()->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo()->setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// A line break at the end closes the last line and does not start another: both "a, break, b" and
// "a, break, b, break" give 2 lines. An empty text has no lines, where a plain split would give
// one.
QStringList TMemoStrings::lines() const
{
    const QString text = m_memo->Text();
    if (text.isEmpty())
        return {};
    QStringList list = text.split(QStringLiteral("\r\n"));
    if (list.last().isEmpty())
        list.removeLast();
    return list;
}

// Replaces the whole text at once, so each change to a single line goes through the memo's usual
// SetText path.
void TMemoStrings::setLines(const QStringList &lines)
{
    m_memo->SetText(lines.join(QStringLiteral("\r\n")));
}

int TMemoStrings::Count() const
{
    return static_cast<int>(lines().size());
}

// Every call splits the whole text again, so a loop over a long memo is cheaper on a copy of its
// lines.
QString TMemoStrings::Strings(int index) const
{
    const QStringList l = lines();
    if (index < 0 || index >= l.size())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return l.at(index);
}

void TMemoStrings::SetStrings(int index, const QString &s)
{
    QStringList l = lines();
    if (index < 0 || index >= l.size())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    l[index] = s;
    setLines(l);
}

void TMemoStrings::Insert(int index, const QString &s)
{
    QStringList l = lines();
    // An index equal to the count is allowed here and adds the line at the end.
    if (index < 0 || index > l.size())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    l.insert(index, s);
    setLines(l);
}

void TMemoStrings::Delete(int index)
{
    QStringList l = lines();
    if (index < 0 || index >= l.size())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    l.removeAt(index);
    setLines(l);
}

void TMemoStrings::Clear()
{
    setLines({});
}

// ---- TComboBox

TComboBox::TComboBox(TComponent *owner)
    : TWinControl(owner, std::make_unique<QComboBox>())
    , m_items(std::make_unique<TComboBoxStrings>(this))
{
    SetTabStop(true);
    SetColor(clWindow);
    combo()->setEditable(true);
    // Stops Enter in the edit field from adding the typed text to the items.
    combo()->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(combo(), &QComboBox::currentTextChanged, this, [this](const QString &s) {
        if (s != Text())
            SetText(s);
    });
    // Qt sends this signal only for a choice made by the user, and also when the same item is
    // chosen again. OnSelect comes before OnChange.
    QObject::connect(combo(), &QComboBox::activated, this, [this](int) {
        if (OnSelect)
            OnSelect(this);
        if (OnChange)
            OnChange(this);
    });
    QObject::connect(combo(), &QComboBox::editTextChanged, this, [this](const QString &) {
        // Qt also sends this signal when code changes the text. The flag silences it while
        // SetItemIndex or InsertObject moves the index, and the focus test keeps it to a field the
        // user is in.
        if (!m_settingIndex && combo()->lineEdit() && combo()->lineEdit()->hasFocus() && OnChange)
            OnChange(this);
    });
    SetBounds(0, 0, 145, 23);
}

QComboBox *TComboBox::combo() const
{
    return static_cast<QComboBox *>(Widget());
}

int TComboBox::ItemIndex() const
{
    return combo()->currentIndex();
}

// An index outside the items means no selection: with 3 items, both 3 and -5 become -1.
void TComboBox::SetItemIndex(int v)
{
    if (v < -1 || v >= combo()->count())
        v = -1;
    m_settingIndex = true;
    combo()->setCurrentIndex(v);
    // Typed text that belongs to no item already has index -1, so changing the index alone would
    // leave it standing.
    if (v < 0 && combo()->isEditable())
        combo()->setEditText(QString());
    m_settingIndex = false;
    SetText(v >= 0 ? combo()->itemText(v) : (combo()->isEditable() ? QString() : QString()));
}

void TComboBox::SetStyle(TComboBoxStyle v)
{
    m_style = v;
    // Only these two styles let the user type; the owner-drawn ones behave as a plain list to
    // choose from.
    combo()->setEditable(v == csDropDown || v == csSimple);
    if (combo()->isEditable())
        combo()->setInsertPolicy(QComboBox::NoInsert);
    // An editable box gets a new line edit from Qt, so the colours are applied after the switch.
    applyPalette();
}

int TComboBox::DroppedWidth() const
{
    // The list is at least as wide as the box: a minimum of 100 on a box of 145 gives 145.
    return std::max(combo()->view()->minimumWidth(), Width());
}

void TComboBox::SetDroppedWidth(int v)
{
    combo()->view()->setMinimumWidth(v);
}

int TComboBox::DropDownCount() const
{
    return combo()->maxVisibleItems();
}

void TComboBox::SetDropDownCount(int v)
{
    combo()->setMaxVisibleItems(v);
}

bool TComboBox::DroppedDown() const
{
    return combo()->view()->isVisible();
}

void TComboBox::Clear()
{
    m_items->Clear();
    SetText(QString());
}

void TComboBox::TextChanged()
{
    if (combo()->isEditable()) {
        if (combo()->currentText() != Text())
            combo()->setEditText(Text());
        return;
    }
    // Without an edit field the text has to be one of the items. The match is exact, including
    // case, and a text not found gives -1, which clears the selection.
    const int i = combo()->findText(Text());
    if (i != combo()->currentIndex())
        combo()->setCurrentIndex(i);
}

void TComboBox::WndProc(TMessage &message)
{
    switch (message.Msg) {
    case CB_SETDROPPEDWIDTH:
        SetDroppedWidth(static_cast<int>(message.WParam));
        // Answers with the width now in force, not the one asked for: 50 sent to a box of 145
        // returns 145.
        message.Result = DroppedWidth();
        return;
    case CB_GETDROPPEDWIDTH:
        message.Result = DroppedWidth();
        return;
    default:
        TWinControl::WndProc(message);
    }
}

void TComboBoxStrings::check(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int TComboBoxStrings::Count() const
{
    return m_combo->combo()->count();
}

QString TComboBoxStrings::Strings(int index) const
{
    check(index);
    return m_combo->combo()->itemText(index);
}

void TComboBoxStrings::SetStrings(int index, const QString &s)
{
    check(index);
    m_combo->combo()->setItemText(index, s);
}

void *TComboBoxStrings::Objects(int index) const
{
    check(index);
    // The pointer is kept as a number in the item's data, and an item without data gives null. The
    // box does not own the object, so removing the item does not delete it.
    return reinterpret_cast<void *>(m_combo->combo()->itemData(index).value<quintptr>());
}

void TComboBoxStrings::SetObjects(int index, void *object)
{
    check(index);
    m_combo->combo()->setItemData(index, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

void TComboBoxStrings::Insert(int index, const QString &s)
{
    InsertObject(index, s, nullptr);
}

void TComboBoxStrings::InsertObject(int index, const QString &s, void *object)
{
    if (index < 0 || index > Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    // Adding items leaves the selection as it was (none for a fresh box).
    const int current = m_combo->ItemIndex();
    // Qt selects the first item put into an empty box by itself. The index is set back below, and
    // the flag keeps OnChange quiet meanwhile.
    m_combo->m_settingIndex = true;
    m_combo->combo()->insertItem(index, s, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    // The selection stays on the same item: with index 2 selected, inserting at 1 moves it to 3
    // and inserting at 3 leaves it at 2.
    m_combo->combo()->setCurrentIndex(current >= index && current >= 0 ? current + 1 : current);
    if (current < 0 && m_combo->combo()->isEditable())
        m_combo->combo()->setEditText(m_combo->Text());
    m_combo->m_settingIndex = false;
}

void TComboBoxStrings::Delete(int index)
{
    check(index);
    m_combo->combo()->removeItem(index);
}

void TComboBoxStrings::Clear()
{
    m_combo->combo()->clear();
}

// ---- TCheckBox, TRadioButton, TGroupBox

TCheckBox::TCheckBox(TComponent *owner) : TWinControl(owner, std::make_unique<QCheckBox>())
{
    SetTabStop(true);
    // The original clicks whenever the state changes, also from code.
    QObject::connect(static_cast<QCheckBox *>(Widget()), &QCheckBox::stateChanged, this,
                     [this](int) { Click(); });
    SetBounds(0, 0, 97, 17);
}

TCheckBoxState TCheckBox::State() const
{
    switch (static_cast<QCheckBox *>(Widget())->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}

// Setting the state the box already has sends no signal and so causes no click.
void TCheckBox::SetState(TCheckBoxState v)
{
    auto *box = static_cast<QCheckBox *>(Widget());
    // The widget is switched to three states before it gets the gray one, whatever AllowGrayed
    // says.
    if (v == cbGrayed)
        box->setTristate(true);
    box->setCheckState(v == cbChecked ? Qt::Checked
                                      : (v == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked));
}

void TCheckBox::SetAllowGrayed(bool v)
{
    m_allowGrayed = v;
    static_cast<QCheckBox *>(Widget())->setTristate(v);
}

void TCheckBox::TextChanged()
{
    static_cast<QCheckBox *>(Widget())->setText(Caption());
}

TRadioButton::TRadioButton(TComponent *owner)
    : TWinControl(owner, std::make_unique<QRadioButton>())
{
    SetTabStop(true);
    QObject::connect(static_cast<QRadioButton *>(Widget()), &QRadioButton::toggled, this,
                     [this](bool on) {
                         // The button that is switched off by its neighbour toggles as well; only
                         // the one switched on clicks, whether by the user or from code.
                         if (on)
                             Click();
                     });
    SetBounds(0, 0, 113, 17);
}

bool TRadioButton::Checked() const
{
    return static_cast<QRadioButton *>(Widget())->isChecked();
}

void TRadioButton::SetChecked(bool v)
{
    static_cast<QRadioButton *>(Widget())->setChecked(v);
}

void TRadioButton::TextChanged()
{
    static_cast<QRadioButton *>(Widget())->setText(Caption());
}

TGroupBox::TGroupBox(TComponent *owner) : TWinControl(owner, std::make_unique<QGroupBox>())
{
    m_parentBackground = true;
    SetBounds(0, 0, 185, 105);
}

// Keeps aligned children clear of the title and the frame. A client area of 0, 0, 185, 105 with a
// 15-pixel font becomes 2, 15, 183, 103.
TRect TGroupBox::AlignRect() const
{
    const QFontMetrics fm(Font()->toQFont());
    TRect r = ClientRect();
    r.Left += 2;
    r.Right -= 2;
    r.Bottom -= 2;
    r.Top += fm.height();
    return r;
}

void TGroupBox::TextChanged()
{
    static_cast<QGroupBox *>(Widget())->setTitle(Caption());
}

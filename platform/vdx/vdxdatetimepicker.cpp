#include "platform/vdx/vdxdatetimepicker.h"

#include "platform/vcl/input.h"

#include "platform/rtl/sysutils.h"
#include "platform/vdx/virtualtrees.h"
#include "platform/win/virtual_keys.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDate>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace {

using vcl::shiftOf;

QDate toQDate(TDateTime v)
{
    unsigned short y = 0, m = 0, d = 0;
    DecodeDate(v, y, m, d);
    return QDate(y, m, d);
}

TDateTime fromQDate(const QDate &d)
{
    return EncodeDate(d.year(), d.month(), d.day());
}

TDateTime firstOfMonth(TDateTime v)
{
    unsigned short y = 0, m = 0, d = 0;
    DecodeDate(v, y, m, d);
    return EncodeDate(y, m, 1);
}

QIcon dropIcon()
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    p.drawPolygon(QPolygon({QPoint(2, 4), QPoint(10, 4), QPoint(6, 9)}));
    return QIcon(pm);
}

// The month grid of the month view: a year with arrows and the twelve months.
class MonthPicker : public QWidget
{
public:
    MonthPicker(int year, int month, std::function<void(int, int)> picked, QWidget *parent)
        : QWidget(parent)
        , m_year(year)
        , m_picked(std::move(picked))
    {
        auto *layout = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        auto *prev = new QToolButton(this);
        prev->setText(QStringLiteral("<"));
        auto *next = new QToolButton(this);
        next->setText(QStringLiteral(">"));
        m_yearLabel = new QLabel(this);
        m_yearLabel->setAlignment(Qt::AlignCenter);
        top->addWidget(prev);
        top->addWidget(m_yearLabel, 1);
        top->addWidget(next);
        layout->addLayout(top);
        auto *grid = new QGridLayout;
        for (int m = 1; m <= 12; ++m) {
            auto *b = new QToolButton(this);
            b->setObjectName(QStringLiteral("month%1").arg(m));
            b->setText(FormatSettings.ShortMonthNames[m - 1]);
            b->setCheckable(true);
            b->setChecked(m == month);
            b->setMinimumWidth(48);
            connect(b, &QToolButton::clicked, this, [this, m] { m_picked(m_year, m); });
            grid->addWidget(b, (m - 1) / 3, (m - 1) % 3);
        }
        layout->addLayout(grid);
        connect(prev, &QToolButton::clicked, this, [this] { setYear(m_year - 1); });
        connect(next, &QToolButton::clicked, this, [this] { setYear(m_year + 1); });
        setYear(year);
    }

private:
    void setYear(int y)
    {
        m_year = y;
        m_yearLabel->setText(QString::number(y));
    }

    int m_year;
    QLabel *m_yearLabel;
    std::function<void(int, int)> m_picked;
};

QString &noDateCaption()
{
    static QString caption = QStringLiteral("Brak daty");
    return caption;
}

} // namespace

QString TVDXDateTimePickerEdit::NoDateCaption()
{
    return noDateCaption();
}

void TVDXDateTimePickerEdit::SetNoDateCaption(const QString &caption)
{
    noDateCaption() = caption;
}

TVDXDateTimePickerEdit::TVDXDateTimePickerEdit(TComponent *owner)
    : TWinControl(owner, std::make_unique<QLineEdit>())
{
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
    QAction *drop = edit()->addAction(dropIcon(), QLineEdit::TrailingPosition);
    QObject::connect(drop, &QAction::triggered, this, [this] {
        if (Enabled())
            DropDown();
    });
    QObject::connect(edit(), &QLineEdit::textEdited, this, [this] { m_editing = true; });
    QObject::connect(edit(), &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
    applyHintInside();
}

TVDXDateTimePickerEdit::~TVDXDateTimePickerEdit()
{
    delete m_popup.data();
}

QLineEdit *TVDXDateTimePickerEdit::edit() const
{
    return static_cast<QLineEdit *>(Widget());
}

TDateTime TVDXDateTimePickerEdit::Date() const
{
    return TDateTime(std::trunc(m_value.Val));
}

void TVDXDateTimePickerEdit::SetDate(TDateTime value)
{
    double day = std::trunc(value.Val);
    if (day != 0 && m_kind == dkDateTime && !IsEmpty())
        day += m_value.Val - std::trunc(m_value.Val);
    SetDateTime(TDateTime(day));
}

void TVDXDateTimePickerEdit::SetDateTime(TDateTime value)
{
    m_value = value;
    showValue();
}

void TVDXDateTimePickerEdit::SetKind(TVDXDateKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    showValue();
}

void TVDXDateTimePickerEdit::SetView(TVDXDateView view)
{
    m_view = view;
    if (view == dvMonth)
        SetKind(dkMonth);
    else if (m_kind == dkMonth)
        SetKind(dkDate);
}

QString TVDXDateTimePickerEdit::FormatValue(TDateTime value) const
{
    if (int(value.Val) == 0)
        return QString();
    switch (m_kind) {
    case dkMonth: return FormatDateTime(QStringLiteral("mmmm yyyy"), value);
    case dkDateTime:
        return FormatDateTime(FormatSettings.ShortDateFormat + QStringLiteral(" hh:nn"), value);
    default: return FormatDateTime(FormatSettings.ShortDateFormat, value);
    }
}

QString TVDXDateTimePickerEdit::EditText() const
{
    return edit()->text();
}

void TVDXDateTimePickerEdit::showValue()
{
    m_editing = false;
    const QString text = FormatValue(m_value);
    if (edit()->text() != text) {
        edit()->setText(text);
        // A text wider than the field shows its start ("październik 20..."), not its end.
        if (!edit()->hasFocus())
            edit()->setCursorPosition(0);
    }
}

bool TVDXDateTimePickerEdit::HasPendingText() const
{
    return m_editing && edit()->text().trimmed() != FormatValue(m_value);
}

bool TVDXDateTimePickerEdit::parse(const QString &input, TDateTime &value) const
{
    const QString text = input.trimmed();
    if (text.isEmpty()) {
        value = TDateTime(0.0);
        return true;
    }
    if (m_kind == dkMonth) {
        // "marzec 2024", "3.2024", "03-2024", "2024-03"
        const QString lower = text.toLower();
        static const QRegularExpression yearRe(QStringLiteral("(\\d{4})"));
        const auto ym = yearRe.match(lower);
        if (ym.hasMatch()) {
            const int year = ym.captured(1).toInt();
            for (int m = 12; m >= 1; --m) {
                const QString name = FormatSettings.LongMonthNames[m - 1].toLower();
                if (!name.isEmpty() && lower.contains(name))
                    return TryEncodeDate(year, m, 1, value);
            }
            static const QRegularExpression monthFirst(
                    QStringLiteral("^(\\d{1,2})\\s*[./-]\\s*(\\d{4})$"));
            static const QRegularExpression yearFirst(
                    QStringLiteral("^(\\d{4})\\s*[./-]\\s*(\\d{1,2})$"));
            auto a = monthFirst.match(lower);
            if (a.hasMatch())
                return TryEncodeDate(a.captured(2).toInt(), a.captured(1).toInt(), 1, value);
            auto b = yearFirst.match(lower);
            if (b.hasMatch())
                return TryEncodeDate(b.captured(1).toInt(), b.captured(2).toInt(), 1, value);
        }
        TDateTime any;
        if (!TryStrToDateTime(text, any) || std::trunc(any.Val) == 0)
            return false;
        value = firstOfMonth(any);
        return true;
    }
    TDateTime parsed;
    // A time alone names no day: taken, it would stand as the zero date (December 1899).
    if (!TryStrToDateTime(text, parsed) || std::trunc(parsed.Val) == 0)
        return false;
    value = m_kind == dkDateTime ? parsed : TDateTime(std::trunc(parsed.Val));
    return true;
}

// A date is typed in digits and separators; only the month kind takes letters, and only those
// that spell the start of a month's name.
bool TVDXDateTimePickerEdit::acceptsTyped(QChar ch) const
{
    if (!ch.isLetter())
        return true;
    if (m_kind != dkMonth)
        return false;
    QLineEdit *line = edit();
    QString text = line->text();
    int at = line->cursorPosition();
    if (line->hasSelectedText()) {
        at = line->selectionStart();
        text.remove(at, line->selectedText().size());
    }
    text.insert(at, ch);
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    for (auto m = word.globalMatch(text.toLower()); m.hasNext();) {
        const QString typed = m.next().captured();
        bool monthName = false;
        for (const QString &name : FormatSettings.LongMonthNames)
            monthName = monthName || (!name.isEmpty() && name.toLower().startsWith(typed));
        if (!monthName)
            return false;
    }
    return true;
}

bool TVDXDateTimePickerEdit::CommitText()
{
    TDateTime v;
    if (!parse(edit()->text(), v)) {
        showValue();
        return false;
    }
    const bool changed = v.Val != m_value.Val;
    const QString shown = edit()->text();
    m_value = v;
    showValue();
    // The owner hears of a new value also when its text is the one typed (an emptied editor).
    if (changed && edit()->text() == shown && OnChange)
        OnChange(this);
    return true;
}

bool TVDXDateTimePickerEdit::DroppedDown() const
{
    return m_popup && m_popup->isVisible();
}

void TVDXDateTimePickerEdit::DropDown()
{
    if (DroppedDown())
        return;
    if (m_editing)
        CommitText();
    if (OnDropDown)
        OnDropDown(this);
    delete m_popup.data();
    auto *popup = new QFrame(edit(), Qt::Popup);
    popup->setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    const QDate current = IsEmpty() ? QDate::currentDate() : toQDate(m_value);
    if (m_view == dvMonth) {
        layout->addWidget(new MonthPicker(
                current.year(), IsEmpty() ? 0 : current.month(),
                [this](int y, int m) { picked(EncodeDate(y, m, 1)); }, popup));
    } else {
        auto *calendar = new QCalendarWidget(popup);
        calendar->setFirstDayOfWeek(Qt::Monday);
        calendar->setGridVisible(true);
        calendar->setSelectedDate(current);
        QObject::connect(calendar, &QCalendarWidget::clicked, this,
                         [this](const QDate &d) { picked(fromQDate(d)); });
        QObject::connect(calendar, &QCalendarWidget::activated, this,
                         [this](const QDate &d) { picked(fromQDate(d)); });
        layout->addWidget(calendar);
    }
    if (m_allowEmpty) {
        auto *none = new QToolButton(popup);
        none->setObjectName(QStringLiteral("noDate"));
        none->setText(NoDateCaption());
        none->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(none, &QToolButton::clicked, this, [this] { picked(TDateTime(0.0)); });
        layout->addWidget(none);
    }
    popup->installEventFilter(this);
    m_popup = popup;
    m_inDropDown = true;
    popup->adjustSize();
    popup->move(edit()->mapToGlobal(QPoint(0, edit()->height())));
    popup->show();
}

void TVDXDateTimePickerEdit::CloseUp()
{
    if (m_popup)
        m_popup->hide();
}

void TVDXDateTimePickerEdit::picked(TDateTime date)
{
    // No date stays none in every kind: its month would be December 1899.
    if (int(date.Val) == 0)
        SetDateTime(TDateTime(0.0));
    else if (m_kind == dkMonth)
        SetDateTime(firstOfMonth(date));
    else
        SetDate(date);
    CloseUp();
}

void TVDXDateTimePickerEdit::SetShowHintInside(bool v)
{
    m_showHintInside = v;
    applyHintInside();
}

QString TVDXDateTimePickerEdit::HintInside() const
{
    return edit()->placeholderText();
}

void TVDXDateTimePickerEdit::applyHintInside()
{
    edit()->setPlaceholderText(m_showHintInside ? Hint() : QString());
}

bool TVDXDateTimePickerEdit::WidgetEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTipChange:
        applyHintInside();
        break;
    case QEvent::FocusOut:
        // The focus going to the editor's own drop-down is no leaving: the owner hears nothing
        // (the grid ends its edit when its editor is left), and the typed text waits.
        // The move may come only after the drop-down has closed again.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason && m_inDropDown)
            return TControl::WidgetEvent(event);
        m_inDropDown = false;
        // The typed text is taken before the owner hears that the editor was left.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason && m_editing)
            CommitText();
        break;
    case QEvent::FocusIn:
        // Back from the drop-down is no entering either.
        if (std::exchange(m_inDropDown, false)
            && static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason)
            return TControl::WidgetEvent(event);
        break;
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        uint16_t key = vcl::VirtualKeyOf(ke->key(), ke->text());
        const TShiftState shift = shiftOf(ke->modifiers());
        if (OnKeyDown && key) {
            OnKeyDown(this, key, shift);
            if (key == 0)
                return true;
        }
        if (key == VK_RETURN) {
            CommitText();
            return true;
        }
        if (key == VK_ESCAPE && m_editing) {
            showValue();
            return true;
        }
        if (key == VK_F4 || (key == VK_DOWN && shift.Contains(ssAlt))) {
            DropDown();
            return true;
        }
        if (!ke->text().isEmpty() && !acceptsTyped(ke->text().at(0)))
            return true;
        if (OnKeyPress && !ke->text().isEmpty()) {
            QChar ch = ke->text().at(0);
            OnKeyPress(this, ch);
            if (ch.isNull())
                return true;
        }
        return false;
    }
    default:
        break;
    }
    return TWinControl::WidgetEvent(event);
}

bool TVDXDateTimePickerEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup.data() && event->type() == QEvent::Hide) {
        m_popup->deleteLater();
        m_popup = nullptr;
        if (OnCloseUp)
            OnCloseUp(this);
        return false;
    }
    return TWinControl::eventFilter(watched, event);
}

TVDXBoundLabel *TVDXDateTimePickerEdit::BoundLabel() const
{
    if (!m_boundLabel) {
        auto *self = const_cast<TVDXDateTimePickerEdit *>(this);
        m_boundLabel = new TVDXBoundLabel(self);
        m_boundLabel->Attach(self);
    }
    return m_boundLabel;
}

#include "platform/vdx/vdxcontrols.h"

#include "platform/rtl/sysutils.h"

#include <QRegularExpressionValidator>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>

namespace {

constexpr int ObjectRole = Qt::UserRole;
// The check state last seen, so only a change of the check mark counts as a click on it.
constexpr int SeenStateRole = Qt::UserRole + 1;

} // namespace

// ---- TVDXCheckListStrings

void TVDXCheckListStrings::check(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int TVDXCheckListStrings::Count() const
{
    return box_->list()->count();
}

QString TVDXCheckListStrings::Strings(int index) const
{
    check(index);
    return box_->list()->item(index)->text();
}

void TVDXCheckListStrings::SetStrings(int index, const QString &s)
{
    check(index);
    box_->list()->item(index)->setText(s);
}

void *TVDXCheckListStrings::Objects(int index) const
{
    check(index);
    return reinterpret_cast<void *>(box_->list()->item(index)->data(ObjectRole).value<quintptr>());
}

void TVDXCheckListStrings::SetObjects(int index, void *object)
{
    check(index);
    box_->list()->item(index)->setData(ObjectRole,
                                       QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

void TVDXCheckListStrings::Insert(int index, const QString &s)
{
    InsertObject(index, s, nullptr);
}

void TVDXCheckListStrings::InsertObject(int index, const QString &s, void *object)
{
    if (index < 0 || index > Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    auto *item = new QListWidgetItem(s); // owned by the list once inserted
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(SeenStateRole, int(Qt::Unchecked));
    item->setData(ObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    box_->list()->insertItem(index, item);
}

void TVDXCheckListStrings::Delete(int index)
{
    check(index);
    delete box_->list()->takeItem(index);
}

void TVDXCheckListStrings::Clear()
{
    box_->list()->clear();
}

// ---- TVDXCheckListBox

TVDXCheckListBox::TVDXCheckListBox(TComponent *owner)
    : TWinControl(owner, std::make_unique<QListWidget>()),
      items_(std::make_unique<TVDXCheckListStrings>(this))
{
    SetTabStop(true);
    SetColor(clWindow);
    QObject::connect(list(), &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int state = int(item->checkState());
        if (item->data(SeenStateRole).toInt() == state)
            return;
        item->setData(SeenStateRole, state);
        if (!settingState_ && OnClickCheck)
            OnClickCheck(this);
    });
}

TVDXCheckListBox::~TVDXCheckListBox() = default;

QListWidget *TVDXCheckListBox::list() const
{
    return static_cast<QListWidget *>(Widget());
}

TCheckBoxState TVDXCheckListBox::State(int index) const
{
    switch (list()->item(index)->checkState()) {
    case Qt::Checked:
        return cbChecked;
    case Qt::PartiallyChecked:
        return cbGrayed;
    default:
        return cbUnchecked;
    }
}

void TVDXCheckListBox::SetState(int index, TCheckBoxState v)
{
    QListWidgetItem *item = list()->item(index);
    if (!item)
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    settingState_ = true;
    item->setCheckState(v == cbChecked ? Qt::Checked
                                       : v == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    settingState_ = false;
}

bool TVDXCheckListBox::ItemEnabled(int index) const
{
    return list()->item(index)->flags().testFlag(Qt::ItemIsEnabled);
}

void TVDXCheckListBox::SetItemEnabled(int index, bool v)
{
    QListWidgetItem *item = list()->item(index);
    item->setFlags(v ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}

int TVDXCheckListBox::ItemIndex() const
{
    return list()->currentRow();
}

void TVDXCheckListBox::SetItemIndex(int v)
{
    list()->setCurrentRow(v);
}

// ---- TVDXFloatEdit

TVDXFloatEdit::TVDXFloatEdit(TComponent *owner) : TEdit(owner)
{
    applyValidator();
}

void TVDXFloatEdit::SetDecimals(int v)
{
    decimals_ = v;
    applyValidator();
    checkEntry();
}

void TVDXFloatEdit::SetMinValue(long double v)
{
    minValue_ = v;
    checkEntry();
}

void TVDXFloatEdit::SetMaxValue(long double v)
{
    maxValue_ = v;
    checkEntry();
}

void TVDXFloatEdit::SetWymagany(int v)
{
    wymagany_ = v;
}

void TVDXFloatEdit::applyValidator()
{
    // Keys that can make a number pass, so "-", "." and "," never vanish silently; whether the
    // number fits is told by the mark.
    auto *validator = new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("-?[0-9]*([.,][0-9]*)?")), edit());
    const QValidator *old = edit()->validator();
    edit()->setValidator(validator);
    if (old && old->parent() == edit())
        delete old;
}

bool TVDXFloatEdit::parse(double &v) const
{
    QString tekst = Text().trimmed();
    tekst.replace(QLatin1Char('.'), QLatin1Char(','));
    TFormatSettings ustawienia = FormatSettings;
    ustawienia.DecimalSeparator = QLatin1Char(',');
    return TryStrToFloat(tekst, v, ustawienia);
}

double TVDXFloatEdit::Value() const
{
    double v = 0;
    return parse(v) ? v : 0.0;
}

QString TVDXFloatEdit::PowodOdrzucenia() const
{
    if (!odrzucony_)
        return QString();
    QString powod = QStringLiteral("Dozwolone wartości");
    if (maxValue_ > minValue_)
        powod += QStringLiteral(": od %1 do %2").arg(FloatToStr(double(minValue_)),
                                                     FloatToStr(double(maxValue_)));
    if (decimals_ <= 0)
        return powod + QStringLiteral(", bez części ułamkowej.");
    const int n = decimals_;
    const bool kilka = n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14);
    const QString cyfry = n == 1 ? QStringLiteral("cyfra")
                                 : (kilka ? QStringLiteral("cyfry") : QStringLiteral("cyfr"));
    return powod + QStringLiteral(", najwyżej %1 %2 po przecinku.").arg(n).arg(cyfry);
}

void TVDXFloatEdit::checkEntry()
{
    const QString tekst = Text().trimmed();
    bool zle = false;
    if (!tekst.isEmpty()) {
        double v = 0;
        const qsizetype przecinek = std::max(tekst.indexOf(QLatin1Char(',')),
                                             tekst.indexOf(QLatin1Char('.')));
        const qsizetype miejsca = przecinek < 0 ? 0 : tekst.size() - przecinek - 1;
        zle = !parse(v) || miejsca > decimals_
                || (maxValue_ > minValue_ && (v < double(minValue_) || v > double(maxValue_)));
    }
    if (zle == odrzucony_)
        return;
    odrzucony_ = zle;
    if (zle) {
        kolorPrzedOdrzuceniem_ = Color();
        podpowiedzPrzedOdrzuceniem_ = Hint();
        SetColor(TColor(0xC8C8FF)); // light red
        SetHint(PowodOdrzucenia());
    } else {
        SetColor(kolorPrzedOdrzuceniem_);
        SetHint(podpowiedzPrzedOdrzuceniem_);
    }
}

void TVDXFloatEdit::TextChanged()
{
    // Marked before the edit's change event tells anyone of the text.
    checkEntry();
    TEdit::TextChanged();
}

void TVDXFloatEdit::SetValue(double v)
{
    if (maxValue_ > minValue_)
        v = std::clamp(v, double(minValue_), double(maxValue_));
    SetText(FormatFloat(decimals_ > 0 ? QStringLiteral("0.") + QString(decimals_, QLatin1Char('0'))
                                      : QStringLiteral("0"),
                        v));
}

// ---- TVDXBoundLabel

TVDXBoundLabel *TVDXFloatEdit::BoundLabel() const
{
    if (!boundLabel_) {
        auto *self = const_cast<TVDXFloatEdit *>(this);
        boundLabel_ = new TVDXBoundLabel(self);
        boundLabel_->Attach(self);
    }
    return boundLabel_;
}

TVDXBoundLabel::TVDXBoundLabel(TComponent *owner) : TLabel(owner)
{
    SetVisible(false);
}

void TVDXBoundLabel::SetActive(bool v)
{
    active_ = v;
    if (control_)
        Place();
    else
        SetVisible(v);
}

void TVDXBoundLabel::SetLabelLayout(int v)
{
    labelLayout_ = v;
    Place();
}

void TVDXBoundLabel::SetIndent(int v)
{
    indent_ = v;
    Place();
}

void TVDXBoundLabel::SetMaxWidth(int v)
{
    Constraints()->SetMaxWidth(v);
    Place();
}

void TVDXBoundLabel::Attach(TControl *control)
{
    if (control_ && control_->Widget())
        control_->Widget()->removeEventFilter(this);
    control_ = control;
    if (control && control->Widget())
        control->Widget()->installEventFilter(this);
    Place();
}

void TVDXBoundLabel::Place()
{
    if (!control_)
        return;
    if (Parent() != control_->Parent())
        SetParent(control_->Parent());
    AdjustSize();
    constexpr int odstep = 4;
    if (labelLayout_ == 1 || labelLayout_ == 4)
        SetBounds(control_->Left() - odstep - indent_ - Width(),
                  control_->Top() + (control_->Height() - Height()) / 2, Width(), Height());
    else
        SetBounds(control_->Left() + indent_, control_->Top() - Height() - 2, Width(), Height());
    SetVisible(active_ && control_->Visible() && control_->Parent());
}

bool TVDXBoundLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (control_ && watched == control_->Widget()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ParentChange:
            Place();
            break;
        default:
            break;
        }
        return false;
    }
    return TLabel::eventFilter(watched, event);
}

void TVDXBoundLabel::TextChanged()
{
    TLabel::TextChanged();
    Place();
}

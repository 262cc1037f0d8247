#include "platform/vcl/tabs.h"

#include "platform/rtl/exceptions.h"

#include <QTabBar>

TTabSet::TTabSet(TComponent *owner)
    : TWinControl(owner, std::make_unique<QTabBar>())
    , m_tabs(std::make_unique<TTabSetStrings>(this))
{
    bar()->setShape(QTabBar::RoundedSouth);
    bar()->setDrawBase(false);
    QObject::connect(bar(), &QTabBar::currentChanged, this, [this](int) {
        if (OnChange)
            OnChange(this);
    });
    SetColor(m_backgroundColor);
    SetBounds(0, 0, 185, 21);
}

QTabBar *TTabSet::bar() const
{
    return static_cast<QTabBar *>(Widget());
}

int TTabSet::TabIndex() const
{
    return bar()->currentIndex();
}

void TTabSet::SetTabIndex(int v)
{
    bar()->setCurrentIndex(v);
}

void TTabSet::SetBackgroundColor(TColor v)
{
    m_backgroundColor = v;
    SetColor(v);
}

void TTabSetStrings::check(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int TTabSetStrings::Count() const
{
    return m_tabSet->bar()->count();
}

QString TTabSetStrings::Strings(int index) const
{
    check(index);
    return m_tabSet->bar()->tabText(index);
}

void TTabSetStrings::SetStrings(int index, const QString &s)
{
    check(index);
    m_tabSet->bar()->setTabText(index, s);
}

void *TTabSetStrings::Objects(int index) const
{
    check(index);
    return reinterpret_cast<void *>(m_tabSet->bar()->tabData(index).value<quintptr>());
}

void TTabSetStrings::SetObjects(int index, void *object)
{
    check(index);
    m_tabSet->bar()->setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

void TTabSetStrings::Insert(int index, const QString &s)
{
    if (index < 0 || index > Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_tabSet->bar()->insertTab(index, s);
}

void TTabSetStrings::Delete(int index)
{
    check(index);
    m_tabSet->bar()->removeTab(index);
}

void TTabSetStrings::Clear()
{
    while (Count() > 0)
        m_tabSet->bar()->removeTab(0);
}

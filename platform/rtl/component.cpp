/*
 * Keeps an owner tree in which a component holds a list of those it owns and each of those points
 * back to it; InsertComponent and RemoveComponent change both sides together. Non-empty names are
 * unique within an owner, ignoring case, which SetName and InsertComponent both check. Teardown
 * through vcl::Free runs BeforeDestruction, then frees the owned components, then deletes; a plain
 * delete skips that hook for the component itself but still frees what it owns.
 */
#include "platform/rtl/component.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

#include <QMetaObject>

namespace {

bool isIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}

} // namespace

TComponent::TComponent(TComponent *owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    m_state << csDestroying;
    DestroyComponents();
    // A component destroyed on its own must leave the owner's list here, or the owner would later
    // free it a second time.
    if (m_owner)
        m_owner->RemoveComponent(this);
}

TComponent *TComponent::Components(int index) const
{
    if (index < 0 || index >= m_components.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_components.at(index);
}

int TComponent::ComponentIndex() const
{
    return m_owner ? int(m_owner->m_components.indexOf(const_cast<TComponent *>(this))) : -1;
}

TComponent *TComponent::FindComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (TComponent *c : m_components)
        if (SameText(c->m_name, name))
            return c;
    return nullptr;
}

void TComponent::SetName(const QString &name)
{
    if (name == m_name)
        return;
    // An empty name skips both checks, so several components of one owner may be unnamed.
    if (!name.isEmpty() && !isIdentifier(name))
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(name));
    if (m_owner && !name.isEmpty()) {
        TComponent *other = m_owner->FindComponent(name);
        // Finding itself is no clash: changing Edit1 to EDIT1 passes.
        if (other && other != this)
            throw EComponentError(
                QStringLiteral("A component named %1 already exists").arg(name));
    }
    m_name = name;
    setObjectName(name);
}

void TComponent::BeginLoading()
{
    m_state << csLoading;
    for (TComponent *c : std::as_const(m_components))
        c->BeginLoading();
}

void TComponent::EndLoading()
{
    // Loaded may insert or remove components, so the walk uses a copy of the list. Owned
    // components finish first, and their owner's Loaded can rely on that.
    const QList<TComponent *> owned = m_components;
    for (TComponent *c : owned)
        c->EndLoading();
    Loaded();
}

void TComponent::Loaded()
{
    // An override that does not call this one leaves csLoading set.
    m_state >> csLoading;
}

void TComponent::InsertComponent(TComponent *component)
{
    if (!component || component->m_owner == this)
        return;
    // Checked before leaving the old owner, so a clash raises with both lists unchanged.
    if (!component->m_name.isEmpty() && FindComponent(component->m_name))
        throw EComponentError(
            QStringLiteral("A component named %1 already exists").arg(component->m_name));
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    m_components.append(component);
    component->m_owner = this;
}

void TComponent::RemoveComponent(TComponent *component)
{
    if (!component || component->m_owner != this)
        return;
    m_components.removeOne(component);
    component->m_owner = nullptr;
}

void TComponent::DestroyComponents()
{
    // Last inserted first; each one takes itself out of the list as it goes.
    while (!m_components.isEmpty()) {
        TComponent *c = m_components.takeLast();
        // Already off the list, so the owner is cleared to keep the destructor from calling back
        // into RemoveComponent.
        c->m_owner = nullptr;
        vcl::Free(c);
    }
}

QString TComponent::ClassName() const
{
    return QString::fromLatin1(metaObject()->className());
}

QString TComponent::ClassParentName() const
{
    return ClassNameOf(ClassParent());
}

QStringList TComponent::ClassNameChain() const
{
    QStringList chain;
    for (const QMetaObject *m = metaObject(); m; m = m->superClass()) {
        chain << QString::fromLatin1(m->className());
        // Stops short of QObject, which InheritsFrom by contrast does accept.
        if (m == &TComponent::staticMetaObject)
            break;
    }
    return chain;
}

bool TComponent::InheritsFrom(const QString &className) const
{
    for (const QMetaObject *m = metaObject(); m; m = m->superClass())
        if (SameText(QString::fromLatin1(m->className()), className))
            return true;
    return false;
}

QString ClassNameOf(TClass cls)
{
    return cls ? QString::fromLatin1(cls->className()) : QString();
}

namespace vcl {

void Free(TComponent *component)
{
    // The flag stops a second pass when BeforeDestruction itself leads back to Free for the same
    // component.
    if (!component || component->m_beforeDestructionDone)
        return;
    component->m_beforeDestructionDone = true;
    component->m_state << csDestroying;
    component->BeforeDestruction();
    // Owned components go while their owner is still whole, not from ~TComponent.
    component->DestroyComponents();
    delete component;
}

} // namespace vcl

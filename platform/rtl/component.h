// TComponent: the owner tree of the original's component model on a QObject.
//
// Properties are read through a member named after the property (Name(), Tag(), Owner(),
// ComponentCount(), Components(i)) and written through Set<Property>(). A component frees what it
// owns, in reverse order of insertion. A Qt parent is separate from the owner: whichever of the
// two goes first, the other list never keeps a dangling pointer.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>

enum TComponentStateFlag : unsigned {
    csLoading = 0x01,
    csReading = 0x02,
    csWriting = 0x04,
    csDestroying = 0x08,
    csDesigning = 0x10,
};

// The original's set type: Contains(), << to add, >> to remove.
class TComponentState
{
public:
    TComponentState() = default;
    bool Contains(TComponentStateFlag f) const { return (m_bits & f) != 0; }
    TComponentState &operator<<(TComponentStateFlag f) { m_bits |= f; return *this; }
    TComponentState &operator>>(TComponentStateFlag f) { m_bits &= ~unsigned(f); return *this; }
    bool Empty() const { return m_bits == 0; }
    bool operator==(const TComponentState &) const = default;

private:
    unsigned m_bits = 0;
};

using TClass = const QMetaObject *;

class TComponent;
namespace vcl {
void Free(TComponent *component);
}

class TComponent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(qlonglong Tag READ TagValue WRITE SetTagValue)

public:
    explicit TComponent(TComponent *owner);
    ~TComponent() override;

    TComponent *Owner() const { return m_owner; }
    int ComponentCount() const { return int(m_components.size()); }
    TComponent *Components(int index) const; // raises EListError out of range
    int ComponentIndex() const;              // position in the owner's list, -1 without owner
    // Case-insensitive, among the components this one owns; nullptr when there is none.
    TComponent *FindComponent(const QString &name) const;

    QString Name() const { return m_name; }
    // Raises EComponentError for a name that is not an identifier or is taken in the owner.
    virtual void SetName(const QString &name);
    intptr_t Tag() const { return m_tag; }
    void SetTag(intptr_t tag) { m_tag = tag; }

    TComponentState ComponentState() const { return m_state; }
    // Marks this component and what it owns as loading; EndLoading calls Loaded on each.
    void BeginLoading();
    void EndLoading();

    void InsertComponent(TComponent *component);
    void RemoveComponent(TComponent *component);
    void DestroyComponents();

    // The Qt class name, which is the original's class name.
    QString ClassName() const;
    TClass ClassType() const { return metaObject(); }
    TClass ClassParent() const { return metaObject()->superClass(); }
    QString ClassParentName() const; // the direct base class's name
    QStringList ClassNameChain() const; // own class first, up to TComponent
    bool InheritsFrom(const QString &className) const;

    // Run by vcl::Create after every constructor, and by vcl::Free before any destructor.
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}

protected:
    virtual void Loaded();
    void SetDestroyingState() { m_state << csDestroying; }

private:
    qlonglong TagValue() const { return m_tag; }
    void SetTagValue(qlonglong tag) { m_tag = intptr_t(tag); }
    friend void vcl::Free(TComponent *component);

    TComponent *m_owner = nullptr;
    QList<TComponent *> m_components;
    QString m_name;
    intptr_t m_tag = 0;
    TComponentState m_state;
    bool m_beforeDestructionDone = false;
};

QString ClassNameOf(TClass cls);

namespace vcl {

// Constructs, then runs AfterConstruction; a failure there frees the half-made object.
template<class T, class... A>
T *Create(A &&...args)
{
    T *object = new T(std::forward<A>(args)...);
    try {
        object->AfterConstruction();
    } catch (...) {
        delete object;
        throw;
    }
    return object;
}

// Runs BeforeDestruction and deletes. nullptr is fine.
void Free(TComponent *component);

} // namespace vcl

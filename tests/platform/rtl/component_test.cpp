/*
 * Checks ownership, naming, class names and loading state of components through probe classes that
 * write their life-cycle events to a shared log. Components are made with vcl::Create and released
 * with vcl::Free, and freeing an owner also frees what it still owns. The fixture empties the log
 * before each test, so a test sees only its own entries.
 */
#include "platform/rtl/component.h"
#include "platform/rtl/exceptions.h"

#include <QPointer>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

QStringList g_log;

class TProbe : public TComponent
{
    Q_OBJECT
public:
    explicit TProbe(TComponent *owner, const QString &name = QString()) : TComponent(owner)
    {
        if (!name.isEmpty())
            SetName(name);
    }
    // This body runs before the TComponent destructor, so Name() can still be read.
    ~TProbe() override { g_log << "~" + Name(); }
    void AfterConstruction() override { g_log << "after " + Name(); }
    void BeforeDestruction() override { g_log << "before " + Name(); }
};

// Adds a level below TProbe so that the class name tests have a parent and a chain to walk.
class TSpecialProbe : public TProbe
{
    Q_OBJECT
public:
    using TProbe::TProbe;
};

class ComponentTest : public testing::Test
{
protected:
    void SetUp() override { g_log.clear(); }
};

} // namespace

TEST_F(ComponentTest, OwnerKeepsComponentsInOrderAndFreesThemLastFirst)
{
    auto *form = vcl::Create<TProbe>(nullptr, "Form1");
    auto *a = vcl::Create<TProbe>(form, "Panel1");
    auto *b = vcl::Create<TProbe>(form, "Label1");
    a->SetTag(intptr_t(a));
    EXPECT_EQ(form->ComponentCount(), 2);
    EXPECT_EQ(form->Components(0), a);
    EXPECT_EQ(form->Components(1), b);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_EQ(form->FindComponent("label1"), b);
    EXPECT_EQ(form->FindComponent("nothing"), nullptr);
    EXPECT_EQ(a->Tag(), intptr_t(a));
    EXPECT_THROW(form->Components(2), EListError);
    // Drops whatever creation logged, leaving only the entries made by freeing.
    g_log.clear();
    vcl::Free(form);
    // "~Form1" is logged before the base destructor runs, yet it comes last. The owned components
    // are therefore gone before the owner's own destructor body starts, and that body must not use
    // them.
    EXPECT_EQ(g_log, (QStringList{"before Form1", "before Label1", "~Label1", "before Panel1",
                                  "~Panel1", "~Form1"}));
}

TEST_F(ComponentTest, FreeingAnOwnedComponentTakesItOutOfItsOwner)
{
    auto *form = vcl::Create<TProbe>(nullptr, "Form1");
    auto *a = vcl::Create<TProbe>(form, "Panel1");
    vcl::Free(a);
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->FindComponent("Panel1"), nullptr);
    vcl::Free(form);
}

TEST_F(ComponentTest, QtParentAndOwnerNeverDeleteTwice)
{
    // Owner goes first: the Qt parent's child list loses the component.
    auto *owner = vcl::Create<TProbe>(nullptr, "Owner");
    // Lives on the stack and would delete any child still listed when the test ends, so the freed
    // component has to have left its list.
    QObject qtParent;
    auto *c = vcl::Create<TProbe>(owner, "C");
    c->setParent(&qtParent);
    vcl::Free(owner);
    EXPECT_TRUE(qtParent.children().isEmpty());

    // Qt parent goes first: the owner's list loses the component.
    auto *owner2 = vcl::Create<TProbe>(nullptr, "Owner2");
    auto *parent2 = new QObject;
    // QPointer turns null when the object is deleted, where a raw pointer would dangle and could
    // not be checked.
    QPointer<TProbe> d = vcl::Create<TProbe>(owner2, "D");
    d->setParent(parent2);
    delete parent2;
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(owner2->ComponentCount(), 0);
    vcl::Free(owner2);
}

TEST_F(ComponentTest, NamesAreIdentifiersUniqueWithinTheOwner)
{
    auto *form = vcl::Create<TProbe>(nullptr, "Form1");
    vcl::Create<TProbe>(form, "Edit1");
    auto *other = vcl::Create<TProbe>(form);
    // Clashes with "Edit1" because names are compared without regard to case.
    EXPECT_THROW(other->SetName("EDIT1"), EComponentError);
    // An identifier may not begin with a digit.
    EXPECT_THROW(other->SetName("1abc"), EComponentError);
    other->SetName("Edit2");
    EXPECT_EQ(other->objectName(), "Edit2");
    EXPECT_EQ(other->property("Name").toString(), "Edit2");
    vcl::Free(form);
}

TEST_F(ComponentTest, ClassNamesComeFromTheQtMetaObject)
{
    auto *p = vcl::Create<TSpecialProbe>(nullptr);
    EXPECT_EQ(p->ClassName(), "TSpecialProbe");
    EXPECT_EQ(p->ClassParentName(), "TProbe");
    // The chain runs from the most derived class upwards and stops at TComponent, leaving out
    // QObject.
    EXPECT_EQ(p->ClassNameChain(), (QStringList{"TSpecialProbe", "TProbe", "TComponent"}));
    EXPECT_TRUE(p->InheritsFrom("TComponent"));
    EXPECT_FALSE(p->InheritsFrom("TControl"));
    vcl::Free(p);
}

TEST_F(ComponentTest, LoadingStateEndsWithLoadedOnEveryOwnedComponent)
{
    auto *form = vcl::Create<TProbe>(nullptr, "Form1");
    auto *a = vcl::Create<TProbe>(form, "A");
    // Called on the owner alone, yet the flag shows on the owned component too, and EndLoading
    // clears it on both.
    form->BeginLoading();
    EXPECT_TRUE(a->ComponentState().Contains(csLoading));
    form->EndLoading();
    EXPECT_FALSE(a->ComponentState().Contains(csLoading));
    EXPECT_FALSE(form->ComponentState().Contains(csLoading));
    vcl::Free(form);
}

#include "component_test.moc"

// Qt delivers a press that comes within the double-click time as a double click alone; the
// vendor controls still take it as the press it is.
#include "../vcl/window_mouse.h"

#include "platform/vcl/forms.h"
#include "platform/vdx/vdxcontrols.h"
#include "platform/vdx/vdxedits.h"
#include "platform/vdx/virtualtrees.h"

#include <gtest/gtest.h>

#include <QListWidget>

using namespace Qt::StringLiterals;

namespace {

// Lets a unique_ptr give the form back through vcl::Free, the counterpart of the vcl::Create that
// made it, instead of calling delete.
struct FreeComponent
{
    void operator()(TComponent *c) const { vcl::Free(c); }
};

// The cases share one form and one log. For each, make builds and wires the control, the log is
// emptied, two quick clicks go to the widget, and the log is compared as a whole, so a missing,
// extra or misplaced event fails the case.
TEST(QuickClicks, TheSecondOfTwoQuickClicksActsAsAPress)
{
    std::unique_ptr<TForm, FreeComponent> form(vcl::Create<TForm>(nullptr));
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    QStringList happened;

    struct Case
    {
        const char *what;
        // Makes the control, wires its handlers and gives the widget and point to click.
        std::function<std::pair<QWidget *, QPoint>()> make;
        // The events of both clicks in the order they must arrive.
        QStringList expected;
        // May be empty, as for the colour button, so the loop tests it before calling it.
        std::function<void()> check;
    };
    TVirtualStringTree *tree = nullptr;
    TVDXCheckListBox *checks = nullptr;
    // Leaves the new tree in the outer pointer, which onFirstNode and the checks read. The check
    // type is captured by value because the handler outlives this call.
    const auto makeTree = [&](TCheckType checkType = ctCheckBox) {
        tree = new TVirtualStringTree(form.get());
        tree->SetParent(form.get());
        tree->SetBounds(0, 0, 400, 300);
        tree->OnInitNode = [checkType](TBaseVirtualTree *t, PVirtualNode, PVirtualNode n) {
            t->SetCheckType(n, checkType);
        };
        tree->SetRootNodeCount(3);
        // Initialises the nodes at once, so that their check type is set before a hit test looks
        // for the box.
        for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n))
            tree->InitNode(n);
        tree->OnChecked = [&happened](TBaseVirtualTree *, PVirtualNode n) {
            happened << (n->CheckState == csCheckedNormal ? u"ticked"_s : u"unticked"_s);
        };
        // The shift state is what tells the two presses apart: the second must carry ssDouble and
        // still arrive as a mouse down.
        tree->OnMouseDown = [&happened](TObject *, TMouseButton, TShiftState s, int, int) {
            happened << (s.Contains(ssDouble) ? u"down twice"_s : u"down"_s);
        };
        tree->OnNodeClick
            = [&happened](TBaseVirtualTree *, const THitInfo &) { happened << u"click"_s; };
        tree->OnNodeDblClick
            = [&happened](TBaseVirtualTree *, const THitInfo &) { happened << u"double"_s; };
    };
    // A point on the first node's check box, or on its text.
    const auto onFirstNode = [&](bool checkBox) {
        const int y = tree->GetDisplayRect(tree->GetFirst(), NoColumn, false).Top + 3;
        // Scans rightwards until the hit test names the wanted part, then answers one pixel
        // further in, so the click does not land on the part's very edge: a first hit at x = 4
        // gives 5.
        for (int x = 0; x < 60; ++x) {
            THitInfo hit;
            tree->GetHitTestInfoAt(x, y, hit);
            if (hit.HitPositions.Contains(checkBox ? hiOnItemCheckbox : hiOnItemLabel))
                return QPoint(x + 1, y);
        }
        // Marks the test failed but lets it run on, since a lambda that returns a value cannot use
        // ASSERT.
        ADD_FAILURE() << "no such point";
        return QPoint();
    };
    const Case cases[] = {
        { "a tree node's check box",
            [&]() -> std::pair<QWidget *, QPoint> {
                // Has to come first: the next line reads the tree made here.
                makeTree();
                return { tree->ClientWidget(), onFirstNode(true) };
            },
            // A hot area takes both clicks; the row's double click is not its business.
            { "down", "ticked", "click", "down twice", "unticked", "click" },
            [&] { EXPECT_EQ(tree->GetFirst()->CheckState, csUncheckedNormal); } },
        { "a tree node's text",
            [&]() -> std::pair<QWidget *, QPoint> {
                makeTree();
                return { tree->ClientWidget(), onFirstNode(false) };
            },
            { "down", "click", "down twice", "double", "click" },
            [&] { EXPECT_EQ(tree->GetFirst()->CheckState, csUncheckedNormal); } },
        { "a plain tree node",
            [&]() -> std::pair<QWidget *, QPoint> {
                // Without a check box the whole row is plain, so a point near its left end acts as
                // the text does.
                makeTree(ctNone);
                return { tree->ClientWidget(), QPoint(5, 3) };
            },
            { "down", "click", "down twice", "double", "click" },
            [&] { EXPECT_TRUE(tree->Selected(tree->GetFirst())); } },
        { "a tree's space below its nodes",
            [&]() -> std::pair<QWidget *, QPoint> {
                // Three nodes end far above y = 250, so both presses meet no node: no node click
                // or double click is reported and nothing gets selected.
                makeTree();
                return { tree->ClientWidget(), QPoint(5, 250) };
            },
            { "down", "down twice" }, [&] { EXPECT_EQ(tree->GetFirstSelected(), nullptr); } },
        { "a check list's check box",
            [&]() -> std::pair<QWidget *, QPoint> {
                checks = new TVDXCheckListBox(form.get());
                checks->SetParent(form.get());
                checks->SetBounds(0, 0, 200, 100);
                checks->Items()->Add(u"pierwszy"_s);
                checks->OnClickCheck = [&happened](TObject *) { happened << u"check"_s; };
                QListWidget *list = checks->list();
                // The row's rectangle is in viewport coordinates, which is why the viewport gets
                // the clicks. Two toggles bring the mark back to unticked.
                const QRect row = list->visualItemRect(list->item(0));
                // The check mark stands at the row's left end.
                return { list->viewport(), QPoint(row.left() + 8, row.center().y()) };
            },
            { "check", "check" }, [&] { EXPECT_FALSE(checks->Checked(0)); } },
        { "a colour button",
            [&]() -> std::pair<QWidget *, QPoint> {
                auto *b = new TVDXColorButton(form.get());
                b->SetParent(form.get());
                b->OnClick = [&happened](TObject *) { happened << u"click"_s; };
                return { b->Widget(), QPoint(10, 10) };
            },
            { "click", "click" }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto [widget, at] = c.make();
        // Drops whatever building the control may have logged, so that only the clicks count.
        happened.clear();
        window_mouse::twoQuickClicks(widget, at);
        EXPECT_EQ(happened, c.expected);
        if (c.check)
            c.check();
        // The form keeps the controls of finished cases, so they are hidden to stay out of the way
        // of the next one.
        for (int i = 0; i < form->ControlCount(); ++i)
            form->Controls(i)->SetVisible(false);
    }
}

} // namespace

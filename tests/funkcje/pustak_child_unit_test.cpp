/*
 * Checks the messages an MDI child form sends to the host's main window, how it closes together
 * with a window hosted inside it, and the search for an owned form. The fixture replaces the main
 * form's window procedure with one that records the child's messages. Some of them are posted and
 * closing finishes later, so the tests pump the event queue before they look at the records or at
 * the QPointers.
 */
#include "funkcje/pustak_child_unit.h"
#include "platform/vcl/stdctrls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

namespace {

struct Message
{
    unsigned msg;
    uintptr_t wParam;
    bool operator==(const Message &) const = default;
};

// The host's main window, an MDI form that records the messages of its child windows.
class HostChildTest : public testing::Test
{
protected:
    void SetUp() override
    {
        main = vcl::Create<TForm>(nullptr);
        main->SetFormStyle(fsMDIForm);
        main->SetBounds(0, 0, 800, 600);
        Application->SetMainForm(main);
        const TWndMethod previous = main->WindowProc;
        main->WindowProc = [this, previous](TMessage &m) {
            // The range test relies on the WM_OKNO_ numbers lying between these two ends. Recorded
            // messages stop here; the rest must reach the previous procedure or the form would not
            // work as a window.
            if ((m.Msg >= WM_OKNO_NOWE && m.Msg <= WM_OKNO_ROZMIAR) || m.Msg == WM_MODUL_ZWOLNIJ)
                messages.push_back({m.Msg, m.WParam});
            else
                previous(m);
        };
    }
    void TearDown() override
    {
        Application->SetMainForm(nullptr);
        vcl::Free(main);
    }

    std::vector<Message> of(unsigned msg) const
    {
        std::vector<Message> out;
        for (const Message &m : messages)
            if (m.msg == msg)
                out.push_back(m);
        return out;
    }

    TForm *main = nullptr;
    std::vector<Message> messages;
};

} // namespace

TEST_F(HostChildTest, AnnouncesItselfAndWithoutAHostedWindowClosesAndFreesItself)
{
    // The child frees itself, so it is held by a QPointer, which turns null on destruction instead
    // of dangling.
    QPointer<Tpustak_child_form> child = vcl::Create<Tpustak_child_form>(Application);
    // The handle is read now because the child no longer exists when the later messages are
    // compared.
    const uintptr_t window = uintptr_t(child->Handle());
    EXPECT_EQ(child->FormStyle(), fsMDIChild);
    EXPECT_TRUE(of(WM_OKNO_NOWE).empty()); // posted: the host hears after the caller's set-up
    QApplication::processEvents();
    EXPECT_EQ(of(WM_OKNO_NOWE), (std::vector<Message>{{WM_OKNO_NOWE, window}}));

    // A made-up handle, used only to recognise the value that comes back in WM_MODUL_ZWOLNIJ.
    child->UchwytModulu = reinterpret_cast<HINSTANCE>(uintptr_t(0x5000));
    child->Close();
    // Handling the close may queue further work, such as the freeing, so the queue is pumped a
    // second time.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(child.isNull());
    EXPECT_EQ(of(WM_OKNO_USUNIETE), (std::vector<Message>{{WM_OKNO_USUNIETE, window}}));
    EXPECT_EQ(of(WM_MODUL_ZWOLNIJ), (std::vector<Message>{{WM_MODUL_ZWOLNIJ, 0x5000}}));
}

TEST_F(HostChildTest, TheHostedWindowDecidesTheCloseAndClosesWithIt)
{
    QPointer<Tpustak_child_form> child = vcl::Create<Tpustak_child_form>(Application);
    // The child is both owner and parent of the hosted form, so destroying the child destroys it
    // as well.
    QPointer<TForm> hosted = new TForm(child);
    hosted->SetParent(child);
    bool allow = false;
    int closed = 0;
    hosted->OnCloseQuery = [&](TObject *, bool &canClose) { canClose = allow; };
    hosted->OnClose = [&](TObject *, TCloseAction &) { ++closed; };

    child->Close();
    QApplication::processEvents();
    EXPECT_FALSE(child.isNull());
    EXPECT_FALSE(hosted.isNull());
    // A refused close must not run the hosted form's OnClose, only its query.
    EXPECT_EQ(closed, 0);

    allow = true;
    child->Close();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(hosted.isNull());
}

TEST_F(HostChildTest, EachResizeIsReportedWithTheWindow)
{
    Tpustak_child_form *child = vcl::Create<Tpustak_child_form>(Application);
    child->SetWindowState(wsNormal);
    // Drops whatever creation and the change of state reported, so that only the two resizes
    // count.
    messages.clear();
    child->SetBounds(10, 10, 300, 200);
    child->SetBounds(10, 10, 320, 200);
    // The queue is not pumped before this check, so each report arrives during SetBounds itself.
    EXPECT_EQ(of(WM_OKNO_ROZMIAR), (std::vector<Message>{{WM_OKNO_ROZMIAR, uintptr_t(child->Handle())},
                                                          {WM_OKNO_ROZMIAR, uintptr_t(child->Handle())}}));
    vcl::Free(child);
}

TEST(ZnajdzForme, FindsTheFirstOwnedFormInOwnershipOrder)
{
    TComponent owner(nullptr);
    EXPECT_EQ(ZnajdzForme(&owner), nullptr);
    EXPECT_EQ(ZnajdzForme(nullptr), nullptr);
    // An owned component that is not a form is passed over.
    new TButton(&owner);
    EXPECT_EQ(ZnajdzForme(&owner), nullptr);
    auto *first = new TForm(&owner);
    new TForm(&owner);
    EXPECT_EQ(ZnajdzForme(&owner), first);
}

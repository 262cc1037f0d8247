// The event loop's net: whatever a handler lets out reaches Application->HandleException, and
// the program goes on answering.
#include "platform/rtl/hostpath.h"
#include "platform/rtl/textfile.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/messages.h"
#include "tests/support/modal.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

using km::test::ModalResponder;
using km::test::WaitUntil;

namespace {

// Qt's widget layer has no clean-ups for an exception passing through its dispatch: the locals
// of its frames between the handler and the net (a copied mouse point, guarded pointers to the
// control) are not freed. A known cost of the net, paid per exception; not a leak of ours.
class QtFramesSkipped
{
public:
    // While disabled, the leak checker ignores what this thread allocates, including real leaks,
    // so the guard should cover no more than the code that throws. Without the address sanitizer
    // the class does nothing.
    QtFramesSkipped()
    {
#ifdef __SANITIZE_ADDRESS__
        __lsan_disable();
#endif
    }
    ~QtFramesSkipped()
    {
#ifdef __SANITIZE_ADDRESS__
        __lsan_enable();
#endif
    }
    // The checker counts disable and enable calls as pairs. A copy would enable twice for one
    // disable.
    QtFramesSkipped(const QtFramesSkipped &) = delete;
    QtFramesSkipped &operator=(const QtFramesSkipped &) = delete;
};

// Throws from the handler the first time only.
struct Fault
{
    QString kind;
    // Counted before the throw, so a test can wait on it even for the call that fails. The first
    // call makes it 1 and throws; the second makes it 2 and returns normally.
    int calls = 0;
    void operator()()
    {
        if (++calls == 1)
            throw vcl::Exception(QStringLiteral("Błąd w obsłudze: ") + kind);
    }
};

class PaintingPanel : public TPanel
{
public:
    using TPanel::TPanel;
    std::function<void()> onPaint;

protected:
    void Paint() override
    {
        // Runs ahead of the panel's own painting, so a throw here leaves Paint halfway, with the
        // base class not yet called.
        if (onPaint)
            onPaint();
        TPanel::Paint();
    }
};

void Post(QWidget *widget, QEvent *event)
{
    // Posting hands the event to Qt, which deletes it, so it must come from new. It is delivered
    // later by the event loop, which is the path under test; a direct send would throw back into
    // the caller.
    QCoreApplication::postEvent(widget, event);
}

void Click(QWidget *widget)
{
    // Aims at the middle of the widget: (50, 25) for a 100 by 50 panel.
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    Post(widget,
        new QMouseEvent(
            QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // On release the set of held buttons no longer includes the one being let go, hence NoButton
    // where the press has LeftButton.
    Post(widget,
        new QMouseEvent(
            QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

class EventLoopNet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Setting OnException diverts errors from the message box into a list that the tests can
        // read. The handler captures the fixture, so TearDown has to clear it before the fixture
        // goes away.
        Application->OnException = [this](TObject *, Exception *e) {
            handled << e->Message;
            // Once false it stays false, so a single call on the wrong thread is still seen at the
            // end of the test.
            onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
        };
        form = vcl::Create<TForm>(Application);
        form->SetBounds(0, 0, 300, 200);
        form->Show();
    }
    void TearDown() override
    {
        vcl::Free(form);
        Application->OnException = nullptr;
    }

    TForm *form = nullptr;
    QStringList handled;
    // Stays true when nothing was handled at all, so it means something only together with a check
    // of the handled messages.
    bool onUiThread = true;
};

// Each case installs its handler, fires it once to fail and once more to succeed. The first round
// must report exactly one message; the second must reach the handler again and add none, which
// shows that the loop still delivers after the exception.
TEST_F(EventLoopNet, AHandlerOfEachKindThatThrowsIsHandledAndTheProgramStillAnswers)
{
    struct Case
    {
        const char *kind;
        // Installs a handler that runs `fault`; returns how to make the loop run it once.
        std::function<std::function<void()>(TForm *, Fault &)> install;
    };
    const Case cases[] = {
        { "key",
            [](TForm *f, Fault &fault) -> std::function<void()> {
                auto *edit = new TEdit(f);
                edit->SetParent(f);
                edit->OnKeyPress = [&fault](TObject *, QChar &) { fault(); };
                return [edit] {
                    Post(edit->Widget(),
                        new QKeyEvent(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, "e"));
                };
            } },
        { "mouse",
            [](TForm *f, Fault &fault) -> std::function<void()> {
                auto *panel = new TPanel(f);
                panel->SetParent(f);
                panel->SetBounds(0, 0, 100, 50);
                panel->OnMouseDown
                    = [&fault](TObject *, TMouseButton, TShiftState, int, int) { fault(); };
                return [panel] { Click(panel->Widget()); };
            } },
        { "paint",
            [](TForm *f, Fault &fault) -> std::function<void()> {
                auto *panel = new PaintingPanel(f);
                panel->SetParent(f);
                panel->SetBounds(0, 0, 100, 50);
                panel->onPaint = [&fault] { fault(); };
                // update() queues the paint for the loop, whereas repaint() would paint at once,
                // inside this call.
                return [panel] { panel->Widget()->update(); };
            } },
        { "timer",
            [](TForm *f, Fault &fault) -> std::function<void()> {
                auto *timer = new TTimer(f);
                timer->SetInterval(1);
                timer->OnTimer = [&fault, timer](TObject *) {
                    // Stopped before the fault, because the throw would skip anything after it and
                    // the timer would go on ticking every millisecond.
                    timer->SetEnabled(false);
                    fault();
                };
                // Kept off until the case is fired, so that no tick comes during installation.
                timer->SetEnabled(false);
                return [timer] { timer->SetEnabled(true); };
            } },
        { "queued call",
            [](TForm *, Fault &fault) -> std::function<void()> {
                return [&fault] {
                    // A queued connection makes the functor run from the loop even though caller
                    // and receiver share a thread; a direct one would throw out of the firing
                    // function.
                    QMetaObject::invokeMethod(
                        qApp, [&fault] { fault(); }, Qt::QueuedConnection);
                };
            } },
        { "menu",
            [](TForm *f, Fault &fault) -> std::function<void()> {
                auto *item = new TMenuItem(f);
                item->SetCaption(QStringLiteral("Pozycja"));
                item->OnClick = [&fault](TObject *) { fault(); };
                return [item] {
                    QMetaObject::invokeMethod(item->Action(), "trigger", Qt::QueuedConnection);
                };
            } },
        { "button",
            [](TForm *f, Fault &fault) -> std::function<void()> {
                auto *button = new TButton(f);
                button->SetParent(f);
                button->SetBounds(0, 100, 80, 25);
                button->OnClick = [&fault](TObject *) { fault(); };
                return [button] { Click(button->Widget()); };
            } },
        { "posted message",
            [](TForm *f, Fault &fault) -> std::function<void()> {
                HWND window = win::CreateWindowHandle(
                    QStringLiteral("TProbe"), [&fault](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
                        // Other messages that reach this window must not count as calls of the
                        // fault.
                        if (msg == WM_USER + 1)
                            fault();
                        return 0;
                    });
                // The window handle does not belong to the form, so its release is tied to the
                // form's destruction.
                QObject::connect(
                    f, &QObject::destroyed, [window] { win::ReleaseWindowHandle(window); });
                return [window] { PostMessage(window, WM_USER + 1, 0, 0); };
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        QtFramesSkipped throwing;
        handled.clear();
        Fault fault { QString::fromLatin1(c.kind) };
        const std::function<void()> fire = c.install(form, fault);
        // Gets the painting due after installation out of the way. The count is read after it, so
        // a call made by this repaint is not taken for the answer to the firing below.
        form->Widget()->repaint();
        const int before = fault.calls;
        fire();
        // Fatal on failure, since the checks below have no meaning if the handler never ran.
        ASSERT_TRUE(WaitUntil([&] { return fault.calls > before; }));
        EXPECT_EQ(handled, QStringList { QStringLiteral("Błąd w obsłudze: ") + c.kind });
        const int after = fault.calls;
        fire();
        EXPECT_TRUE(WaitUntil([&] { return fault.calls > after; }));
        EXPECT_EQ(handled.size(), 1);
    }
    EXPECT_TRUE(onUiThread);
}

TEST_F(EventLoopNet, AnExceptionMetOnAnotherThreadIsHandledOnTheUiThread)
{
    std::thread worker([] {
        // HandleException is given no exception and has to pick up the one being handled, so it
        // must be called from inside the catch block.
        try {
            throw vcl::Exception(QStringLiteral("Błąd wątku"));
        } catch (...) {
            Application->HandleException(nullptr);
        }
    });
    // The UI thread is blocked here until the worker ends. HandleException must therefore queue
    // the error and return; if it waited for the UI thread, both would hang.
    worker.join();
    EXPECT_TRUE(WaitUntil([&] { return !handled.isEmpty(); }));
    EXPECT_EQ(handled, QStringList { QStringLiteral("Błąd wątku") });
    EXPECT_TRUE(onUiThread);
}

// Unlike the fixture above, this one sets no OnException, so errors go on to the message box and
// the log. The program path points at a temporary directory, which is where debug.log is then read
// from.
class ExceptionDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldPath = rtl::ProgramPath();
        rtl::SetProgramPath(host.path());
        Application->SetTitle(QStringLiteral("Kolmar"));
        // The history of shown windows is shared between tests, and the checks below count its
        // entries from zero.
        vcl::modal::ClearHistory();
    }
    void TearDown() override { rtl::SetProgramPath(oldPath); }

    QString DebugLog() const
    {
        QString text;
        // The result is not checked: a log that does not exist reads as empty text, which the
        // cases that expect no logging rely on.
        rtl::ReadTextFile(
            host.filePath(QStringLiteral("debug.log")), text, rtl::TextEncoding::Utf8);
        return text;
    }
    static void ThrowThroughTheLoop(std::function<void()> thrower)
    {
        // The queued call uses this flag and the thrower by reference, so the wait below keeps
        // both alive until it has run. The flag is set before the throw, which would skip it
        // otherwise.
        bool ran = false;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                ran = true;
                thrower();
            },
            Qt::QueuedConnection);
        WaitUntil([&] { return ran; });
    }

    QTemporaryDir host;
    QString oldPath;
};

// Four kinds of exception and where each must end up. An abort leaves no trace, and our own
// exception shows its text without being logged. The standard and foreign ones show the general
// text, while the technical detail goes to the log.
TEST_F(ExceptionDisplay, AnAbortIsSilentOursShowsItsTextAndAForeignOneAGeneralText)
{
    struct Case
    {
        const char *name;
        std::function<void()> thrower;
        QString shown; // empty: no box
        QString logged; // in debug.log
    };
    const Case cases[] = {
        { "abort", [] { vcl::Abort(); }, {}, {} },
        { "ours", [] { throw EConvertError(QStringLiteral("Niepoprawna liczba")); },
            QStringLiteral("Niepoprawna liczba."), {} },
        { "standard", [] { throw std::out_of_range("vector::_M_range_check: __n (which is 7)"); },
            TApplication::UnexpectedErrorText(),
            QStringLiteral("std::out_of_range: vector::_M_range_check") },
        { "foreign", [] { throw 42; }, TApplication::UnexpectedErrorText(),
            QStringLiteral("unknown type") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // History and log are both emptied so that the checks see this case alone.
        vcl::modal::ClearHistory();
        QFile::remove(host.filePath(QStringLiteral("debug.log")));
        // Answers the message box with OK; the box is modal and nobody else is there to close it.
        ModalResponder ok(
            QStringLiteral("TMessageForm"), [](vcl::modal::Window &w) { w.Close(IDOK); });
        ThrowThroughTheLoop(c.thrower);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(vcl::modal::History().empty());
        } else {
            ASSERT_EQ(vcl::modal::History().size(), 1u);
            EXPECT_EQ(vcl::modal::History()[0].Caption, QStringLiteral("Kolmar"));
            EXPECT_EQ(vcl::modal::History()[0].Text, c.shown);
        }
        if (c.logged.isEmpty())
            EXPECT_EQ(DebugLog(), QString());
        else
            EXPECT_TRUE(DebugLog().contains(c.logged)) << DebugLog().toStdString();
    }
    // The general text says nothing technical, in the user's language.
    EXPECT_TRUE(TApplication::UnexpectedErrorText().startsWith(QStringLiteral("Wystąpił")));
}

// Another process holds debug.log's lock while it writes: an unexpected error's line waits for it
// instead of landing in the middle. The other writer appends once this one waits for the lock, or
// once the log is no longer empty.
TEST_F(ExceptionDisplay, AnUnexpectedErrorsLineWaitsForAnotherWriterOfTheLog)
{
    const QString log = host.filePath(QStringLiteral("debug.log"));
    QProcess other;
    // The script gets the log's path as $0 and holds the lock until it ends. It looks up the
    // file's inode and watches /proc/locks for a waiter on it, marked by an arrow. The second
    // condition ends the loop when something was written without waiting, so that mistake shows as
    // a wrong order in the log and not as a hang.
    other.start(QStringLiteral("flock"),
        { QStringLiteral("-x"), log, QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("ino=$(stat -c %i \"$0\"); echo locked; "
                           "until grep -q -- \"-> FLOCK.*:$ino \" /proc/locks || [ -s \"$0\" ]; "
                           "do :; done; printf 'inny\\r\\n' >> \"$0\""),
            log });
    // The exception must not be thrown before the other process really holds the lock, and its
    // output is the sign of that.
    ASSERT_TRUE(other.waitForReadyRead(60000));
    ASSERT_EQ(other.readAll(), QByteArray("locked\n"));
    ModalResponder ok(QStringLiteral("TMessageForm"), [](vcl::modal::Window &w) { w.Close(IDOK); });
    ThrowThroughTheLoop([] { throw std::runtime_error("po innym"); });
    // waitForFinished returns false for a process that has already ended, so the state is looked
    // at first.
    ASSERT_TRUE(other.state() == QProcess::NotRunning || other.waitForFinished(60000));
    // The line may still be on its way from the log's own thread.
    WaitUntil([&] { return DebugLog().contains(QStringLiteral("po innym")); },
        std::chrono::seconds(30), "the unexpected error's line");
    // The order is the proof: the other writer's line is complete, with its line ending, before
    // ours begins.
    EXPECT_TRUE(DebugLog().startsWith(QStringLiteral("inny\r\nstd::runtime_error: po innym")))
        << DebugLog().toStdString();
}

TEST_F(ExceptionDisplay, AHandlerThatThrowsAgainUnderItsBoxIsLoggedNotStackedInBoxes)
{
    ModalResponder ok(QStringLiteral("TMessageForm"), [](vcl::modal::Window &w) {
        // The responder is called again while the box stays open. At step 0 it raises a second
        // error from the loop running under the box and leaves the box up; at the next step it
        // closes it.
        if (w.Step == 0) {
            // A repaint under the box fails the same way.
            ThrowThroughTheLoop(
                [] { throw vcl::Exception(QStringLiteral("Błąd rysowania pod oknem")); });
            return;
        }
        w.Close(IDOK);
    });
    ThrowThroughTheLoop([] { throw vcl::Exception(QStringLiteral("Błąd rysowania")); });
    // The second error must not have opened a box of its own.
    ASSERT_EQ(vcl::modal::History().size(), 1u);
    EXPECT_EQ(vcl::modal::History()[0].Text, QStringLiteral("Błąd rysowania."));
    // An exception of this kind is normally shown and not logged; under an open box the log takes
    // the place of the display.
    EXPECT_TRUE(DebugLog().contains(QStringLiteral("Błąd rysowania pod oknem")));
    // Once the box is gone, the next one shows again.
    ThrowThroughTheLoop([] { throw vcl::Exception(QStringLiteral("Następny błąd")); });
    ASSERT_EQ(vcl::modal::History().size(), 2u);
    EXPECT_EQ(vcl::modal::History()[1].Text, QStringLiteral("Następny błąd."));
}

} // namespace

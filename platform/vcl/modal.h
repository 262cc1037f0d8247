// The modal driver: every modal window (ShowModal, message boxes, file dialogs) runs its real
// modal loop here. Where no person can answer (tests, the offscreen platform) a responder
// installed for the window's class name or Name answers it from inside that loop; a modal
// window without one, or one that stays open too long, is reported as a failure and closed.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

class TForm;

namespace vcl::modal {

// What a responder sees of the modal window that shows.
class Window
{
public:
    QString ClassName; // "TMessageForm", "TOpenDialog", a form's own class name, ...
    QString Name;      // the component's Name
    QString Caption;
    QString Text;      // a message box's message
    TForm *Form = nullptr;     // the form, when the window is one
    QWidget *Widget = nullptr; // the top-level widget that shows
    int Step = 0;              // 0 on the first call for this showing

    // Ends the window with a result, as its own buttons would (a form's OnCloseQuery still
    // has its say).
    void Close(int result) const
    {
        if (close)
            close(result);
    }
    // File dialogs: the files to answer with; Close(mrOk) then accepts them.
    void SetFiles(const QStringList &files) const
    {
        if (setFiles)
            setFiles(files);
    }

    std::function<void(int)> close;
    std::function<void(const QStringList &)> setFiles;
};

using Responder = std::function<void(Window &)>;
using FailureHandler = std::function<void(const QString &message)>;

struct Limits
{
    int maxSteps = 200;      // responder calls per showing
    int wallClockMs = 20000; // for responders that wait on real worker threads
};

// One shown modal window, for tests that check what was asked in order.
struct Record
{
    QString ClassName;
    QString Name;
    QString Caption;
    QString Text;
    int Result = 0;
};

// Test side. A responder is looked up by the window's Name first, then its class name, then
// "*". Responders and history belong to the UI thread.
void SetResponder(const QString &classOrName, Responder responder);
void RemoveResponder(const QString &classOrName);
void ClearResponders();
// Returns the handler it replaces. Without one, failures go to the error output.
FailureHandler SetFailureHandler(FailureHandler handler);
void SetLimits(Limits limits);
Limits CurrentLimits();
const std::vector<Record> &History();
void ClearHistory();

// Scripted: responders answer. On when set, and on the offscreen and minimal platforms.
bool Scripted();
void SetScripted(bool on);

// Implementation side: how the driver polls and ends one showing.
struct Session
{
    std::function<bool()> stillOpen;      // polled after each pass; may act on a result
    std::function<void(int)> forceClose;  // must close the window whatever its handlers say
    std::function<int()> result;          // the window's result once it closed
};
void Run(Window &window, const Session &session);

constexpr int FailedResult = 2; // mrCancel / IDCANCEL

} // namespace vcl::modal

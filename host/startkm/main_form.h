// The host program's main window: an MDI area for the modules' windows, a menu of modules and
// tools, the image lists the modules take from it by name, and a status line. It answers the
// messages the system's windows send to the host's main window.
#pragma once

#include "contract/messages.h"
#include "platform/vcl/forms.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

class TMainMenu;
class TMenuItem;
class TFrame;
class TImage;
class TPanel;
class TProgressBar;
class TStatusBar;
class TToolBar;
struct HINSTANCE__;

namespace host {

// A module library the host can open from its menu.
struct ModuleEntry
{
    QString library; // DLL name in the host folder
    QString caption;
};
std::vector<ModuleEntry> Modules();

class THostMainForm : public TForm
{
    Q_OBJECT
public:
    explicit THostMainForm(TComponent *owner);
    ~THostMainForm() override;

    // Opens a module's main window as the menu does: loads the library (once), asks the
    // user's rights and calls its _Execute and _SetDllInstance. False (after telling the user)
    // when the library is missing or the user has no right to it.
    bool OpenModule(const QString &library);
    // Opens the window of the company's drivers ("Moduły" / "Kierowcy"), where the import
    // definitions of the chosen driver are embedded from their module.
    TForm *OpenDrivers();

    // Loads the report engine and the report queue when the host folder has them and lets the
    // queue put its panel on this window (repqueue's _Execute). False, after telling the user,
    // when the queue failed to start.
    bool StartReportLibraries();
    // The report queue's panel (repqueue's exported _ramka_repqueue), or null.
    TFrame *ReportQueue() const;
    // Opens or closes the report queue's panel: imgRepqueue's OnClick.
    void ToggleReportQueue(TObject *sender);
    // Lets the report queue's panel go before the program ends (closed, or for a new login),
    // while the queue can still tell the user what its end leaves undone.
    void CloseReportQueue();
    // Starts the launcher of a pending "Zaloguj ponownie", telling the user when it cannot.
    void StartRelogin();

    // Runs the database upgrade library of the host folder on the host's connection, with its
    // progress under the menu, then shows its result and its log; a database already at the
    // library's new version is told so instead. The library's result: 0 upgraded (or already
    // up to date), 1 not; -1 (after telling the user) when the library cannot be used.
    int RunUpgrade();
    TProgressBar *UpgradeProgress() const { return m_upgradeProgress; }

    // "Narzędzia" / "Zaloguj ponownie": closes the program as "Zakończ" does, the windows
    // asking about their unsaved changes, and then starts the launcher to bring the program
    // back for the same user in the same language. False when a window stayed open (the
    // program runs on) or nothing could be started.
    bool LogInAgain();

    // Frees the child windows still open (at the end of the program, once they agreed to
    // close), the newest first.
    void FreeChildWindows();

    // The windows the system announced, in order, and which list opened each of them.
    std::vector<TForm *> Windows() const;
    void FindChildForms(TForm *list, std::vector<TForm *> *windows) const;

    TStatusBar *StatusLine() const { return m_status; }

protected:
    void WndProc(TMessage &message) override;

private:
    void BuildImageLists();
    void BuildReportQueueStrip();
    void BuildMenu();
    void BuildUpgradeProgress();
    void ShowUpgradeResult(int result, const QString &message, const QStringList &log);
    void UpdateWindowMenu();
    void UpdateStatusLine();

    TMainMenu *m_menu = nullptr;
    TMenuItem *m_windowMenu = nullptr;
    TStatusBar *m_status = nullptr;
    TPanel *m_topStrip = nullptr;
    TPanel *m_upgradePanel = nullptr;
    TProgressBar *m_upgradeProgress = nullptr;
    HINSTANCE__ *m_repqueue = nullptr;
    // The launcher's command while "Zaloguj ponownie" closes the program, and whether it came.
    QStringList m_relogin;
    bool m_reloginStarted = false;
    int m_endStep = 0;
    std::vector<QPointer<TForm>> m_windows;
    std::map<TForm *, QPointer<TForm>> m_openedFrom; // window -> the list it was opened from
    QPointer<TForm> m_editingList; // between the two WM_LISTA_EDYCJA
    std::map<QString, HINSTANCE__ *> m_modules; // library -> handle, while loaded
};

} // namespace host

/*
 * Keeps the user informed while the databases are being prepared and words the reason when that
 * fails. The preparation calls the wait object again and again with the time waited so far; the
 * object opens a window after half a second, keeps it responsive and answers whether to go on. The
 * button and the closing of the window only set a flag, which the next answer reports.
 * StartFailureText then turns the error into a sentence in the user's language.
 */
#include "host/startkm/database_wait.h"

#include "host/db/refusal.h"
#include "platform/rtl/language_names.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

#include <QDir>
#include <QFileInfo>

namespace host {

namespace {

// A moment, so that a lock released at once shows no window.
constexpr int QuietWaitMs = 500;

QString Words(const QString &language, const char *polish, const char *english)
{
    // Polish, as the host speaks before anyone logged in, when the database cannot be read.
    return PolishOrEnglish(language.isEmpty() ? QStringLiteral("pl") : language, polish, english);
}

// Shared by the waiting window and the failure text, each of which adds its own second sentence.
QString InUseText(const QString &language)
{
    return Words(language, "Baza danych jest używana przez inny program.",
        "The database is in use by another program.");
}

} // namespace

DatabaseWait::DatabaseWait(const QString &hostFolder, const QString &login)
    : m_hostFolder(hostFolder)
    , m_login(login)
{ }

// The window belongs to the Application and its handlers hold this object's address, so it must
// not outlive the wait.
DatabaseWait::~DatabaseWait()
{
    if (m_window)
        vcl::Free(m_window);
}

// At 499 ms nothing is shown yet, at 500 the window opens, once only. Messages are handled on
// every call, since nothing else does so during the wait and the button would stay dead. A click
// handled here already counts in this call's answer.
bool DatabaseWait::operator()(int waitedMs)
{
    if (!m_window && waitedMs >= QuietWaitMs)
        ShowWindow();
    Application->ProcessMessages();
    return !m_givenUp;
}

void DatabaseWait::ShowWindow()
{
    // Asked for only now, so a start that does not have to wait never reads the language here.
    const QString language = hostdb::UserLanguageCode(m_hostFolder, m_login);
    m_window = vcl::Create<TForm>(Application);
    m_window->SetName(QStringLiteral("BazaZajetaForm"));
    m_window->SetCaption(QStringLiteral("Kolmar"));
    m_window->SetBorderStyle(bsDialog);
    m_window->SetPosition(poScreenCenter);
    m_window->SetClientWidth(420);
    m_window->SetClientHeight(110);
    auto *text = new TLabel(m_window);
    text->SetName(QStringLiteral("TekstL"));
    text->SetParent(m_window);
    text->SetWordWrap(true);
    text->SetBounds(16, 16, 388, 40);
    text->SetCaption(InUseText(language) + QLatin1Char(' ')
        + Words(language, "Program czeka, aż baza zostanie zwolniona.",
            "The program waits until it is released."));
    auto *giveUp = new TButton(m_window);
    giveUp->SetName(QStringLiteral("ZrezygnujBTN"));
    giveUp->SetParent(m_window);
    giveUp->SetBounds(310, 72, 94, 25);
    giveUp->SetCaption(Words(language, "Zrezygnuj", "Give up"));
    // Lets the Esc key press the button.
    giveUp->SetCancel(true);
    giveUp->OnClick = [this](TObject *) { m_givenUp = true; };
    // Closing the window means giving up as well. It is hidden rather than freed, so m_window
    // stays valid for the destructor and no second window is opened.
    m_window->OnClose = [this](TObject *, TCloseAction &action) {
        m_givenUp = true;
        action = caHide;
    };
    m_window->Show();
}

// Tries the known kinds of error one after another and falls back to the error's own message. The
// language is read from the folder's database, and Words takes Polish when none is found.
QString StartFailureText(const hostdb::Error &e, const QString &hostFolder, const QString &login)
{
    const QString language = hostdb::UserLanguageCode(hostFolder, login);
    if (dynamic_cast<const hostdb::InUse *>(&e))
        return InUseText(language) + QLatin1Char(' ')
            + Words(language, "Spróbuj ponownie, gdy zostanie zwolniona.",
                "Try again once it has been released.");
    // Paths are shown absolute and with the system's separators, so that the user can find the
    // file wherever the program was started from.
    if (const auto *refused = dynamic_cast<const hostdb::NotWritable *>(&e))
        return hostdb::NotWritableText(
            QDir::toNativeSeparators(QFileInfo(refused->Path).absoluteFilePath()), refused->Folder,
            language);
    if (const auto *planted = dynamic_cast<const hostdb::NotAFile *>(&e))
        return Words(language,
            "Nie można otworzyć bazy danych: %1 nie jest zwykłym plikiem (to dowiązanie, folder "
            "albo plik specjalny). Program go nie używa; administrator powinien go usunąć.",
            "The database cannot be opened: %1 is not a regular file (a link, a folder or a "
            "special file). The program does not use it; the administrator should remove it.")
            .arg(QDir::toNativeSeparators(QFileInfo(planted->Path).absoluteFilePath()));
    if (const auto *damaged = dynamic_cast<const hostdb::Damaged *>(&e))
        return Words(language, "Plik bazy danych %1 jest uszkodzony. Odtwórz go z kopii zapasowej.",
            "The database file %1 is damaged. Restore it from a backup copy.")
            .arg(QDir::toNativeSeparators(QFileInfo(damaged->Path).absoluteFilePath()));
    return e.Message;
}

} // namespace host

/*
 * Opens files, folders and addresses through the desktop, or a file with a given program, and
 * tells the user when that fails. Both functions first build a message callback from the Telling,
 * then check that the target exists, and only then start anything. The desktop's answer arrives
 * through a callback that may run later, so what it needs is captured by value.
 */
#include "funkcje/desktop_open.h"

#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/controls.h"
#include "platform/win/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <functional>

namespace funkcje {

namespace {

using Tell = std::function<void(const QString &)>;

Tell Teller(const Telling &telling)
{
    // The answer may come after the window has gone: the box then belongs to the application.
    return [owner = QPointer<TWinControl>(telling.owner), type = MB_ICONWARNING | telling.boxFlags](
               const QString &text) {
        PokazKomunikat(text, type, owner ? reinterpret_cast<HWND>(owner->Handle()) : nullptr);
    };
}

QString Named(const char *key, const QString &path)
{
    return TekstZParametrami(QString::fromLatin1(key), path, nullptr);
}

// Whether the file is there to open; the user is told when it is not.
bool FileThere(const QString &path, const Tell &tell)
{
    // A folder at this path does not count as a file and is reported as not found.
    if (QFileInfo(path).isFile())
        return true;
    tell(Named("Resstrings_IDS_nie_znaleziono_pliku", path));
    return false;
}

} // namespace

void OpenOnDesktop(Opened what, const QString &path, const Telling &telling)
{
    const Tell tell = Teller(telling);
    // A file's location is its folder, and what is told names the folder.
    const QString shown = what == Opened::Location
        ? QDir::toNativeSeparators(QFileInfo(path).absolutePath())
        : path;
    if (what == Opened::File && !FileThere(path, tell))
        return;
    // For a Location only the folder is checked, so a missing file in an existing folder still
    // goes on. Addresses are not checked at all.
    if ((what == Opened::Folder || what == Opened::Location) && !QFileInfo(shown).isDir())
        return tell(Named("Resstrings_IDS_nie_znaleziono_folderu", shown));
    QString nothingOpensIt = telling.nothingOpensIt;
    // The caller's own text wins; otherwise the message fits the kind of target, with Location
    // sharing the folder text.
    if (nothingOpensIt.isEmpty())
        nothingOpensIt = Named(what == Opened::File ? "Resstrings_IDS_nie_mozna_otworzyc_pliku"
                : what == Opened::Address           ? "Resstrings_IDS_nie_mozna_otworzyc_adresu"
                                                    : "Resstrings_IDS_nie_mozna_otworzyc_folderu",
            shown);
    const rtl::hooks::Answer answered = [tell, nothingOpensIt](bool taken) {
        if (!taken)
            tell(nothingOpensIt);
    };
    // The desktop gets the full path here, not the folder in shown, so that it knows which file is
    // meant.
    if (what == Opened::Location)
        rtl::hooks::showInFolder(path, answered);
    else
        rtl::hooks::openDocument(path, answered);
}

void OpenWithProgram(const QString &program, const QString &path, const Telling &telling)
{
    const Tell tell = Teller(telling);
    if (!FileThere(path, tell))
        return;
    // A negative result means the program did not start, which is known at once, so no callback is
    // needed. Program and path are passed as separate list elements.
    if (rtl::hooks::startProgram({ program, path }) < 0)
        tell(telling.nothingOpensIt.isEmpty()
                ? Named("Resstrings_IDS_nie_mozna_otworzyc_pliku", path)
                : telling.nothingOpensIt);
}

} // namespace funkcje

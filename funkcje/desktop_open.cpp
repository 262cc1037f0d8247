#include "funkcje/desktop_open.h"

#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/controls.h"
#include "platform/win/messages.h"

#include <QFileInfo>
#include <QPointer>

namespace funkcje {

void OpenOnDesktop(Opened what, const QString &path, const Telling &telling)
{
    // The answer may come after the window has gone: the box then belongs to the application.
    auto tell = [owner = QPointer<TWinControl>(telling.owner),
                    type = MB_ICONWARNING | telling.boxFlags](const QString &text) {
        PokazKomunikat(text, type, owner ? reinterpret_cast<HWND>(owner->Handle()) : nullptr);
    };
    auto named = [path](const char *key) {
        return TekstZParametrami(QString::fromLatin1(key), path, nullptr);
    };
    const QFileInfo found(path);
    if (what == Opened::File && !found.isFile())
        return tell(named("Resstrings_IDS_nie_znaleziono_pliku"));
    if (what == Opened::Folder && !found.isDir())
        return tell(named("Resstrings_IDS_nie_znaleziono_folderu"));
    QString nothingOpensIt = telling.nothingOpensIt;
    if (nothingOpensIt.isEmpty())
        nothingOpensIt = named(what == Opened::File ? "Resstrings_IDS_nie_mozna_otworzyc_pliku"
                : what == Opened::Folder            ? "Resstrings_IDS_nie_mozna_otworzyc_folderu"
                                                    : "Resstrings_IDS_nie_mozna_otworzyc_adresu");
    rtl::hooks::openDocument(path, [tell, nothingOpensIt](bool taken) {
        if (!taken)
            tell(nothingOpensIt);
    });
}

} // namespace funkcje

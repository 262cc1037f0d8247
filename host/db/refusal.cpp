#include "host/db/refusal.h"

#include "platform/rtl/language_names.h"

namespace hostdb {

QString NotWritableText(const QString &path, bool isFolder, const QString &languageCode)
{
    if (isFolder)
        return PolishOrEnglish(languageCode,
            "Nie można zapisywać w bazie danych: folder %1 jest tylko do odczytu albo brak "
            "w nim prawa zapisu.",
            "The database cannot be written: the folder %1 is read-only or you may not write "
            "in it.")
            .arg(path);
    return PolishOrEnglish(languageCode,
        "Nie można zapisywać w bazie danych: plik %1 jest tylko do odczytu albo brak prawa do "
        "jego zapisu.",
        "The database cannot be written: the file %1 is read-only or you may not write to it.")
        .arg(path);
}

} // namespace hostdb

/*
 * Builds the message for a database that cannot be written: a sentence naming the file or folder,
 * followed by a second one naming its owner when that is another user. The wording is chosen by
 * the language code and the owner is looked up in the file system at the time of the call, so
 * nothing here needs a readable database.
 */
#include "host/db/refusal.h"

#include "platform/rtl/language_names.h"

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hostdb {

namespace {

// The login of whoever owns the file or folder when that is another user, so that the office
// knows whom to ask; empty when it is this user's or cannot be told.
QString OtherOwner(const QString &path)
{
    struct stat st;
    // lstat looks at a link itself rather than its target. A path that is gone and one owned by
    // the effective user both give an empty name, and the message then ends after its first
    // sentence.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid == ::geteuid())
        return {};
    passwd entry;
    passwd *found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 for an id without an account and leaves found null, so both are
    // tested. Such an owner is shown by number, as "1005".
    if (::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(st.st_uid);
}

} // namespace

QString NotWritableText(const QString &path, bool isFolder, const QString &languageCode)
{
    QString text = isFolder
        ? PolishOrEnglish(languageCode,
            "Nie można zapisywać w bazie danych: folder %1 jest tylko do odczytu albo brak "
            "w nim prawa zapisu.",
            "The database cannot be written: the folder %1 is read-only or you may not write "
            "in it.")
              .arg(path)
        : PolishOrEnglish(languageCode,
            "Nie można zapisywać w bazie danych: plik %1 jest tylko do odczytu albo brak prawa "
            "do jego zapisu.",
            "The database cannot be written: the file %1 is read-only or you may not write to "
            "it.")
              .arg(path);
    const QString owner = OtherOwner(path);
    if (owner.isEmpty())
        return text;
    const QString whose = isFolder
        ? PolishOrEnglish(languageCode, "Właścicielem folderu jest użytkownik %1.",
            "The folder belongs to the user %1.")
        : PolishOrEnglish(languageCode, "Właścicielem pliku jest użytkownik %1.",
            "The file belongs to the user %1.");
    text += QLatin1Char(' ') + whose.arg(owner);
    return text;
}

} // namespace hostdb

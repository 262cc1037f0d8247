/*
 * Looks for a place where an account other than root or the owner of the running program could
 * replace the code the host loads, and words the refusal to start. ProgramFolderRefusal takes the
 * owner from the running executable, FindReplaceableEntry goes through the code folders and the
 * programs and libraries directly in them, and Check walks each path down from the root. The first
 * finding ends the search and becomes a message in the user's language; an empty message means no
 * objection.
 */
#include "host/startkm/program_folder.h"

#include "host/db/hostdb.h"
#include "platform/rtl/language_names.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <grp.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// Folders of the host folder the programs load code from; each is checked with all above it.
const char *const CodeFolders[] = { "", "aktualizacje", "dane", "dane/Discora" };

// Symbolic links followed before a path is given up as a loop.
constexpr int MaxLinks = 40;

// Checks paths for one owner of the programs. One object serves a whole search, so that what it
// learned about a group is kept from path to path.
class Check
{
public:
    explicit Check(uid_t programsOwner)
        : m_owner(programsOwner)
    { }

    // The path and every folder above it, links followed. `holding`: the path is a folder the
    // programs load from, which no one else may add to, sticky or not.
    std::optional<ReplaceableEntry> Chain(const QString &path, bool holding, int links = 0)
    {
        // Cleaning first removes "." and ".." and doubled slashes, so each part left is a real
        // name to check. The root has no part of its own and is checked before the loop; it counts
        // as the holding folder only when it is the whole path.
        const QStringList parts = QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts);
        QString current = QStringLiteral("/");
        if (auto found = Entry(current, parts.isEmpty() && holding))
            return found;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QString next = (current == u"/" ? QString() : current) + u'/' + parts[i];
            struct stat st;
            if (::lstat(QFile::encodeName(next).constData(), &st) != 0)
                return std::nullopt; // nothing there to load
            // Links are taken out before Entry sees them: on Linux a link's own mode shows write
            // permission for everyone, so Entry would report each one.
            if (S_ISLNK(st.st_mode)) {
                // The link is as safe as the folder it is in; what it names is checked in turn.
                if (links >= MaxLinks)
                    return ReplaceableEntry { next, false, false, 0 };
                // readlink writes no terminating zero, so the string is built from the returned
                // length.
                char buffer[4096];
                const ssize_t n
                    = ::readlink(QFile::encodeName(next).constData(), buffer, sizeof buffer - 1);
                if (n <= 0)
                    return std::nullopt;
                QString target = QFile::decodeName(QByteArray(buffer, n));
                // A relative target counts from the folder of the link: with "/opt/km" naming
                // "../srv/km", the target becomes "/opt/../srv/km", which the next call cleans to
                // "/srv/km".
                if (!target.startsWith(u'/'))
                    target = current + u'/' + target;
                // The walk starts again from the root with the unread parts added: in "/a/link/b",
                // where link names "/x", it goes on with "/x/b". This way the folders above the
                // target are checked as well, and holding still applies to the last part.
                const QString rest = parts.mid(i + 1).join(u'/');
                return Chain(rest.isEmpty() ? target : target + u'/' + rest, holding, links + 1);
            }
            // Only the last part is held to the stricter rule. For "/tmp/km" with both folders at
            // mode 1777, "/tmp" passes because it is sticky, while "km" is reported.
            if (auto found = Entry(next, holding && i == parts.size() - 1))
                return found;
            current = next;
        }
        return std::nullopt;
    }

private:
    // Root can change any file whatever its mode, so its ownership is no reason to refuse.
    bool Trusted(uid_t uid) const { return uid == 0 || uid == m_owner; }

    // A group no one but the owner (or root) is a member of.
    bool TrustedGroup(gid_t gid)
    {
        // The answer is kept per group, because finding it may read the whole account list.
        const auto known = m_groups.find(gid);
        if (known != m_groups.end())
            return known->second;
        bool trusted = true;
        if (const group *gr = ::getgrgid(gid)) {
            for (char **member = gr->gr_mem; trusted && member && *member; ++member) {
                // A member name without an account fails the group, as its user id cannot be
                // compared.
                const passwd *pw = ::getpwnam(*member);
                trusted = pw && Trusted(pw->pw_uid);
            }
        }
        ::setpwent();
        // The group's member list need not name accounts that have it as their primary group, so
        // all accounts are gone through too. The first foreign one ends the loop, and a group that
        // already failed skips it. The enumeration position is shared by the process, so nothing
        // else may enumerate accounts meanwhile.
        while (const passwd *pw = trusted ? ::getpwent() : nullptr)
            trusted = pw->pw_gid != gid || Trusted(pw->pw_uid);
        ::endpwent();
        m_groups[gid] = trusted;
        return trusted;
    }

    std::optional<ReplaceableEntry> Entry(const QString &path, bool holding)
    {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return std::nullopt;
        const bool folder = S_ISDIR(st.st_mode);
        // Ownership comes before the mode: an owner can give himself write permission at any time,
        // so even a read-only entry of a foreign owner is reported.
        if (!Trusted(st.st_uid))
            return ReplaceableEntry { path, folder, true, st.st_uid };
        // Mode 0775 is accepted when the group has no foreign member and reported otherwise; 0777
        // is reported whatever the group.
        const bool others = (st.st_mode & S_IWOTH) != 0
            || ((st.st_mode & S_IWGRP) != 0 && !TrustedGroup(st.st_gid));
        // In a sticky folder only an entry's owner may rename or remove it; adding is harmless
        // above the folders the programs load from.
        const bool sticky = folder && (st.st_mode & S_ISVTX) != 0 && !holding;
        if (others && !sticky)
            return ReplaceableEntry { path, folder, false, 0 };
        return std::nullopt;
    }

    uid_t m_owner;
    std::map<gid_t, bool> m_groups;
};

// A program or a library: what the start runs or loads from a folder.
bool IsCode(const QString &path)
{
    // stat follows links, so a link to a library counts as code, and Chain then checks the file it
    // names.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // A library can be loaded without an execute bit, so its suffix is enough.
    return path.endsWith(QLatin1String(".so")) || (st.st_mode & 0111) != 0;
}

QString UserName(uid_t uid)
{
    // The name is copied into a QString at once, since the next lookup may overwrite the system's
    // record. An id without an account is shown as its number.
    const passwd *pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

} // namespace

std::optional<ReplaceableEntry> FindReplaceableEntry(const QString &hostFolder, uid_t programsOwner)
{
    Check check(programsOwner);
    for (const char *sub : CodeFolders) {
        // The empty first entry gives the host folder itself. A subfolder that does not exist
        // passes the check and lists no files.
        const QString folder = QDir::cleanPath(hostFolder + u'/' + QLatin1String(sub));
        if (auto found = check.Chain(folder, true))
            return found;
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
            const QString file = dir.filePath(name);
            if (!IsCode(file))
                continue;
            // The file's path is walked in full because the file may be a link leading elsewhere.
            // Holding is off, as its folder has already passed the stricter check above.
            if (auto found = check.Chain(file, false))
                return found;
        }
    }
    return std::nullopt;
}

QString ReplaceableEntryText(
    const ReplaceableEntry &entry, uid_t programsOwner, const QString &languageCode)
{
    const QString path = QDir::toNativeSeparators(entry.path);
    if (entry.foreignOwner) {
        // The three values are filled in together, so a "%2" within a folder name is left as it
        // is. The second one appears twice in the folder's text and is replaced in both places.
        return (entry.folder
                ? PolishOrEnglish(languageCode,
                    "Program nie zostanie uruchomiony: folder %1 należy do użytkownika "
                    "%2, a nie do właściciela programów (%3), więc %2 mógłby podmienić "
                    "programy. Administrator powinien oddać ten folder właścicielowi "
                    "programów.",
                    "The program will not start: the folder %1 belongs to the user %2, "
                    "not to the programs' owner (%3), so %2 could replace the programs. "
                    "The administrator should give the folder to the programs' owner.")
                : PolishOrEnglish(languageCode,
                    "Program nie zostanie uruchomiony: plik %1 należy do użytkownika %2, "
                    "a nie do właściciela programów (%3), więc %2 mógłby go podmienić. "
                    "Administrator powinien oddać ten plik właścicielowi programów.",
                    "The program will not start: the file %1 belongs to the user %2, "
                    "not to the programs' owner (%3), so %2 could replace it. The "
                    "administrator should give the file to the programs' owner."))
            .arg(path, UserName(entry.owner), UserName(programsOwner));
    }
    // Here the entry's owner is acceptable or was not examined, and the owner field is just 0, so
    // the text names only the path.
    return (entry.folder ? PolishOrEnglish(languageCode,
                "Program nie zostanie uruchomiony: w folderze %1 mogą zapisywać inni "
                "użytkownicy niż właściciel programów, więc mogliby podmienić programy. "
                "Administrator powinien odebrać grupie i pozostałym użytkownikom prawo "
                "zapisu w tym folderze.",
                "The program will not start: users other than the programs' owner may "
                "write in the folder %1, so they could replace the programs. The "
                "administrator should take the right to write in the folder away from "
                "its group and other users.")
                         : PolishOrEnglish(languageCode,
                             "Program nie zostanie uruchomiony: plik %1 mogą zmieniać inni "
                             "użytkownicy niż właściciel programów. Administrator powinien odebrać "
                             "grupie i pozostałym użytkownikom prawo zapisu do tego pliku.",
                             "The program will not start: users other than the programs' owner may "
                             "change the file %1. The administrator should take the right to write "
                             "to the file away from its group and other users."))
        .arg(path);
}

QString ProgramFolderRefusal(const QString &hostFolder, const QString &login)
{
    struct stat self;
    // stat follows this link to the program file, so st_uid is the owner of the executable and not
    // the user who runs it.
    if (::stat("/proc/self/exe", &self) != 0)
        return {};
    const auto found = FindReplaceableEntry(hostFolder, self.st_uid);
    if (!found)
        return {};
    // The login serves only to choose the language, which is looked up only once there is
    // something to tell.
    return ReplaceableEntryText(*found, self.st_uid, hostdb::UserLanguageCode(hostFolder, login));
}

} // namespace host

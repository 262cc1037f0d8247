/*
 * Keeps registry keys and values in one text file in the host folder, laid out like a .reg export.
 * Nothing parsed is held between calls: reading methods load the file afresh, and changing ones
 * lock it, parse it, alter the result and write it back, so changes by other processes show at the
 * next call. The object itself holds the root, the access rights and the path of the open key.
 * Relative key names are resolved against that path, and full paths starting with the root's name
 * index the store.
 */
#include "platform/win/registry.h"

#include "platform/rtl/hostpath.h"

#include "platform/rtl/shared_file.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Either a number or a text: isDword says which of the two fields counts.
struct Value
{
    bool isDword = false;
    QString text;
    uint32_t dword = 0;
};

// Makes names that differ in case the same entry, for keys as well as values. It also sets the
// order in which they are saved and listed.
struct CaseInsensitiveLess
{
    bool operator()(const QString &a, const QString &b) const
    {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }
};

struct Key
{
    QString name; // as first written
    std::map<QString, Value, CaseInsensitiveLess> values;
};

using Store = std::map<QString, Key, CaseInsensitiveLess>;

// On entry pos is at the opening quote, on return just past the closing one: "a\"b"=1 gives a"b
// and leaves pos at the '='. If the closing quote is absent, pos ends beyond the text, so callers
// must check it before using it. A backslash makes the next character literal.
QString unquote(const QString &s, qsizetype &pos)
{
    QString out;
    ++pos; // opening quote
    while (pos < s.size() && s.at(pos) != QLatin1Char('"')) {
        if (s.at(pos) == QLatin1Char('\\') && pos + 1 < s.size())
            ++pos;
        out += s.at(pos++);
    }
    ++pos;
    return out;
}

QString quote(const QString &s)
{
    QString q = s;
    // Backslashes must be doubled first; the other way round, those put before the quotes would be
    // doubled too, and a"b would no longer read back.
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

[[noreturn]] void throwNotAFile()
{
    throw ERegistryException(
        QStringLiteral("The registry store %1 is not a regular file (a link, a folder or a special "
                       "file): it is not used")
            .arg(TRegistry::StoreFile()));
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        // Reads at explicit offsets, as save writes, so the descriptor's own position does not
        // matter and needs no rewinding in between.
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
        at += n;
    }
    return bytes;
}

// Lines before the first [key], such as the header, belong to no key and are skipped. A key that
// appears twice is merged, and the later of two values with the same name wins.
Store parse(const QByteArray &bytes)
{
    Store store;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    Key *current = nullptr;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2);
            // Entries of a std::map stay where they are when others are added, so the pointer
            // holds until the next key line.
            current = &store[name];
            if (current->name.isEmpty())
                current->name = name;
        } else if (current && line.startsWith(QLatin1Char('"'))) {
            qsizetype pos = 0;
            const QString name = unquote(line, pos);
            // Also catches a name without its closing quote, for which pos lies past the end.
            if (pos >= line.size() || line.at(pos) != QLatin1Char('='))
                continue;
            ++pos;
            Value v;
            if (line.mid(pos).startsWith(QLatin1String("dword:"))) {
                v.isDword = true;
                // The digits are hexadecimal: dword:0000001f is 31.
                v.dword = line.mid(pos + 6).toUInt(nullptr, 16);
            } else if (pos < line.size() && line.at(pos) == QLatin1Char('"')) {
                v.text = unquote(line, pos);
            } else {
                continue;
            }
            current->values[name] = v;
        }
    }
    return store;
}

// The store lies in the program folder, where in an office nobody but the installation may make
// or replace a file: it is read and written in place, never through a link.
Store load()
{
    const int fd = rtl::OpenRegularFile(QFile::encodeName(TRegistry::StoreFile()), O_RDONLY);
    if (fd < 0) {
        // errno must be examined before another call can change it. Something other than a regular
        // file is an error; a store that is not there yet reads as empty.
        if (rtl::IsNotRegular(errno))
            throwNotAFile();
        return {};
    }
    const Store store = parse(readAll(fd));
    ::close(fd);
    return store;
}

void save(int fd, const Store &store)
{
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\n");
    for (const auto &[path, key] : store) {
        text += QLatin1String("\n[") + key.name + QLatin1String("]\n");
        for (const auto &[name, v] : key.values) {
            text += quote(name) + QLatin1Char('=');
            // Numbers are written as eight hex digits, so 255 becomes dword:000000ff and -1,
            // stored unsigned, dword:ffffffff.
            text += v.isDword ? QStringLiteral("dword:%1").arg(v.dword, 8, 16, QLatin1Char('0'))
                              : quote(v.text);
            text += QLatin1Char('\n');
        }
    }
    // Written over the old text and only then cut to its length: the file is never empty.
    const QByteArray bytes = text.toUtf8();
    qsizetype done = 0;
    // pwrite may take fewer bytes than offered, so the loop goes on from where it stopped.
    while (done < bytes.size()) {
        const ssize_t n
            = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // When 420 bytes replace 500, the cut removes the 80 old ones left behind the new text. It
    // comes after a complete write; a partial one throws without cutting.
    if (done != bytes.size() || ::ftruncate(fd, off_t(bytes.size())) != 0)
        throw ERegistryException(QStringLiteral("Failed to write the registry store %1")
                                     .arg(TRegistry::StoreFile()));
}

// Read-modify-write of the store under a lock of the file itself, shared by every process on
// the host folder (no lock file: nobody may make one beside it in an office's program folder).
template<class Fn>
auto modify(Fn fn)
{
    const int fd = rtl::OpenSharedFile(QFile::encodeName(TRegistry::StoreFile()), O_RDWR | O_CREAT);
    if (fd < 0) {
        if (rtl::IsNotRegular(errno))
            throwNotAFile();
        throw ERegistryException(
            QStringLiteral("Failed to write the registry store %1").arg(TRegistry::StoreFile()));
    }
    // Closing the descriptor also releases the lock, and the destructor does so when fn or save
    // throws as well.
    struct Closing
    {
        int fd;
        ~Closing() { ::close(fd); }
    } closing { fd };
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
    // The store must be read after the lock is held; read earlier, it could miss another process's
    // change, and save would then undo that change.
    Store store = parse(readAll(fd));
    // The callback has to return a value, hence the plain true in several of them. The store is
    // written back whatever it returns.
    auto result = fn(store);
    save(fd, store);
    return result;
}

QString rootName(HKEY root)
{
    if (root == HKEY_CLASSES_ROOT)
        return QStringLiteral("HKEY_CLASSES_ROOT");
    if (root == HKEY_LOCAL_MACHINE)
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    if (root == HKEY_USERS)
        return QStringLiteral("HKEY_USERS");
    // HKEY_CURRENT_USER stands for every root not named above.
    return QStringLiteral("HKEY_CURRENT_USER");
}

QString normalize(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

// The backslash test keeps Software\App2 from counting as part of Software\App. A key is not under
// itself.
bool isUnder(const QString &path, const QString &parent)
{
    return path.size() > parent.size() + 1 && path.startsWith(parent, Qt::CaseInsensitive)
        && path.at(parent.size()) == QLatin1Char('\\');
}

} // namespace

TRegistry::TRegistry(DWORD access) : m_access(access) {}

TRegistry::~TRegistry() = default;

QString TRegistry::StoreFile()
{
    return rtl::HostPath(QStringLiteral("registry.reg"));
}

void TRegistry::SetRootKey(HKEY root)
{
    // The open path was relative to the old root and would point elsewhere under the new one.
    CloseKey();
    m_root = root;
}

// A leading backslash, or having no key open, starts from the root; otherwise the name continues
// the open key. With Software\App open under HKEY_CURRENT_USER, View gives
// HKEY_CURRENT_USER\Software\App\View and \View gives HKEY_CURRENT_USER\View.
QString TRegistry::absoluteKey(const QString &key) const
{
    const QString rel = normalize(key);
    QString base = key.startsWith(QLatin1Char('\\')) || !m_open ? QString() : m_currentPath;
    const QString sub = base.isEmpty() ? rel : (rel.isEmpty() ? base : base + QLatin1Char('\\') + rel);
    return sub.isEmpty() ? rootName(m_root) : rootName(m_root) + QLatin1Char('\\') + sub;
}

// Gives the bare root when no key is open, so callers that need an open key must test m_open
// themselves.
QString TRegistry::openKeyPath() const
{
    return m_currentPath.isEmpty() ? rootName(m_root)
                                   : rootName(m_root) + QLatin1Char('\\') + m_currentPath;
}

// On failure the key that was open before stays open. Either of the two rights is enough to create
// a key, but writing values later needs KEY_SET_VALUE.
bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = absoluteKey(key);
    bool exists = KeyExists(key);
    if (!exists && canCreate) {
        if (!(m_access & (KEY_CREATE_SUB_KEY | KEY_SET_VALUE)))
            return false;
        exists = CreateKey(key);
    }
    if (!exists)
        return false;
    // Cuts off the root's name, which openKeyPath and absoluteKey put back:
    // HKEY_CURRENT_USER\Software\App leaves Software\App, and the root alone leaves an empty path.
    m_currentPath = path.section(QLatin1Char('\\'), 1);
    m_open = true;
    m_readOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key)
{
    const QString path = absoluteKey(key);
    if (!KeyExists(key))
        return false;
    m_currentPath = path.section(QLatin1Char('\\'), 1);
    m_open = true;
    // Makes requireWritable refuse changes even where the access rights would allow them.
    m_readOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_open = false;
    m_readOnly = false;
    m_currentPath.clear();
}

bool TRegistry::KeyExists(const QString &key) const
{
    const QString path = absoluteKey(key);
    if (!path.contains(QLatin1Char('\\')))
        return true; // a root always exists
    const Store store = load();
    if (store.count(path))
        return true;
    // Creating A\B stores that one path and no entry for A, so a key also exists when something
    // lies under it.
    for (const auto &[p, k] : store)
        if (isUnder(p, path))
            return true;
    return false;
}

// A key already there keeps its spelling and values, and the answer is still true; failure comes
// as an exception from modify. The key is not opened.
bool TRegistry::CreateKey(const QString &key)
{
    const QString path = absoluteKey(key);
    return modify([&](Store &store) {
        Key &k = store[path];
        if (k.name.isEmpty())
            k.name = path;
        return true;
    });
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QString path = absoluteKey(key);
    return modify([&](Store &store) {
        bool any = false;
        // The whole store is walked because subkeys need not follow their key directly: App2 sorts
        // between App and App\Sub.
        for (auto it = store.begin(); it != store.end();) {
            if (it->first.compare(path, Qt::CaseInsensitive) == 0 || isUnder(it->first, path)) {
                it = store.erase(it);
                any = true;
            } else {
                ++it;
            }
        }
        return any;
    });
}

bool TRegistry::ValueExists(const QString &name) const
{
    if (!m_open)
        return false;
    const Store store = load();
    // The open key may have been deleted since, also by another process; then there is no entry
    // and the answer is false.
    auto k = store.find(openKeyPath());
    return k != store.end() && k->second.values.count(name);
}

// A missing key, a missing value and a text value all throw, unlike ReadString, which gives an
// empty string for what is missing. The cast restores the sign, so a stored ffffffff reads as -1.
int TRegistry::ReadInteger(const QString &name) const
{
    const Store store = load();
    auto k = store.find(openKeyPath());
    if (m_open && k != store.end()) {
        auto v = k->second.values.find(name);
        if (v != k->second.values.end() && v->second.isDword)
            return int(v->second.dword);
    }
    throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
}

bool TRegistry::ReadBool(const QString &name) const
{
    return ReadInteger(name) != 0;
}

QString TRegistry::ReadString(const QString &name) const
{
    const Store store = load();
    auto k = store.find(openKeyPath());
    if (!m_open || k == store.end())
        return QString();
    auto v = k->second.values.find(name);
    if (v == k->second.values.end())
        return QString();
    // A number is not converted to text.
    if (v->second.isDword)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v->second.text;
}

// Changes to values pass through here first, before the file is opened or locked.
void TRegistry::requireWritable(const QString &name) const
{
    if (!m_open || m_readOnly || !(m_access & KEY_SET_VALUE))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    requireWritable(name);
    const QString path = openKeyPath();
    modify([&](Store &store) {
        // Makes the entry when there is none: the open key may exist just through its subkeys, or
        // have been deleted meanwhile.
        Key &k = store[path];
        if (k.name.isEmpty())
            k.name = path;
        Value v;
        v.isDword = true;
        v.dword = uint32_t(value);
        k.values[name] = v;
        return true;
    });
}

void TRegistry::WriteBool(const QString &name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    requireWritable(name);
    const QString path = openKeyPath();
    modify([&](Store &store) {
        Key &k = store[path];
        if (k.name.isEmpty())
            k.name = path;
        Value v;
        v.text = value;
        // Replaces the whole value, so a former number becomes a text.
        k.values[name] = v;
        return true;
    });
}

bool TRegistry::DeleteValue(const QString &name)
{
    requireWritable(name);
    const QString path = openKeyPath();
    return modify([&](Store &store) {
        // Looks the key up with find, since indexing would create it just to delete from it.
        auto k = store.find(path);
        return k != store.end() && k->second.values.erase(name) > 0;
    });
}

void TRegistry::GetValueNames(TStrings &names) const
{
    // Cleared first, so the caller gets an empty list rather than its old contents when no key is
    // open.
    names.Clear();
    if (!m_open)
        return;
    const Store store = load();
    auto k = store.find(openKeyPath());
    if (k != store.end())
        for (const auto &[name, v] : k->second.values)
            names.Add(name);
}

void TRegistry::GetKeyNames(TStrings &names) const
{
    names.Clear();
    // Without an open key this is the root, whose direct subkeys are then listed.
    const QString path = openKeyPath();
    const Store store = load();
    QStringList seen;
    for (const auto &[p, k] : store) {
        if (!isUnder(p, path))
            continue;
        // Takes the first part below the open key: with Software open, Software\App\View gives
        // App. Software\App\Edit gives App again, which is why names already seen are skipped,
        // whatever their case.
        const QString child = k.name.mid(path.size() + 1).section(QLatin1Char('\\'), 0, 0);
        if (!seen.contains(child, Qt::CaseInsensitive)) {
            seen << child;
            names.Add(child);
        }
    }
}

#include "platform/win/registry.h"

#include "platform/rtl/hostpath.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <map>

namespace {

struct Value
{
    bool isDword = false;
    QString text;
    uint32_t dword = 0;
};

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
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

Store load()
{
    Store store;
    QFile f(TRegistry::StoreFile());
    if (!f.open(QIODevice::ReadOnly))
        return store;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    Key *current = nullptr;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2);
            current = &store[name];
            if (current->name.isEmpty())
                current->name = name;
        } else if (current && line.startsWith(QLatin1Char('"'))) {
            qsizetype pos = 0;
            const QString name = unquote(line, pos);
            if (pos >= line.size() || line.at(pos) != QLatin1Char('='))
                continue;
            ++pos;
            Value v;
            if (line.mid(pos).startsWith(QLatin1String("dword:"))) {
                v.isDword = true;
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

void save(const Store &store)
{
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\n");
    for (const auto &[path, key] : store) {
        text += QLatin1String("\n[") + key.name + QLatin1String("]\n");
        for (const auto &[name, v] : key.values) {
            text += quote(name) + QLatin1Char('=');
            text += v.isDword ? QStringLiteral("dword:%1").arg(v.dword, 8, 16, QLatin1Char('0'))
                              : quote(v.text);
            text += QLatin1Char('\n');
        }
    }
    QSaveFile f(TRegistry::StoreFile());
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        throw ERegistryException(QStringLiteral("Failed to write the registry store %1")
                                     .arg(TRegistry::StoreFile()));
}

// Read-modify-write of the store under a lock shared by every process on the host folder.
template<class Fn>
auto modify(Fn fn)
{
    QLockFile lock(TRegistry::StoreFile() + QLatin1String(".lock"));
    lock.lock();
    Store store = load();
    auto result = fn(store);
    save(store);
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
    return QStringLiteral("HKEY_CURRENT_USER");
}

QString normalize(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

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
    CloseKey();
    m_root = root;
}

QString TRegistry::absoluteKey(const QString &key) const
{
    const QString rel = normalize(key);
    QString base = key.startsWith(QLatin1Char('\\')) || !m_open ? QString() : m_currentPath;
    const QString sub = base.isEmpty() ? rel : (rel.isEmpty() ? base : base + QLatin1Char('\\') + rel);
    return sub.isEmpty() ? rootName(m_root) : rootName(m_root) + QLatin1Char('\\') + sub;
}

QString TRegistry::openKeyPath() const
{
    return m_currentPath.isEmpty() ? rootName(m_root)
                                   : rootName(m_root) + QLatin1Char('\\') + m_currentPath;
}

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
    for (const auto &[p, k] : store)
        if (isUnder(p, path))
            return true;
    return false;
}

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
    auto k = store.find(openKeyPath());
    return k != store.end() && k->second.values.count(name);
}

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
    if (v->second.isDword)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v->second.text;
}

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
        k.values[name] = v;
        return true;
    });
}

bool TRegistry::DeleteValue(const QString &name)
{
    requireWritable(name);
    const QString path = openKeyPath();
    return modify([&](Store &store) {
        auto k = store.find(path);
        return k != store.end() && k->second.values.erase(name) > 0;
    });
}

void TRegistry::GetValueNames(TStrings &names) const
{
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
    const QString path = openKeyPath();
    const Store store = load();
    QStringList seen;
    for (const auto &[p, k] : store) {
        if (!isUnder(p, path))
            continue;
        const QString child = k.name.mid(path.size() + 1).section(QLatin1Char('\\'), 0, 0);
        if (!seen.contains(child, Qt::CaseInsensitive)) {
            seen << child;
            names.Add(child);
        }
    }
}

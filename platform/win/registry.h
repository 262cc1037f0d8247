// The registry: keys and values in a text file in the host folder ("registry.reg", the layout of
// a .reg export). Every read sees the file as it is; every write rewrites it under a lock file.
#pragma once

#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/win/wintypes.h"

#include <QString>
#include <cstdint>

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t(0x80000000));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t(0x80000002));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(uintptr_t(0x80000003));

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD KEY_WOW64_64KEY = 0x0100;
constexpr DWORD KEY_WOW64_32KEY = 0x0200;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

KM_DECLARE_EXCEPTION(ERegistryException, vcl::Exception)

class TRegistry
{
public:
    explicit TRegistry(DWORD access = KEY_ALL_ACCESS);
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    HKEY RootKey() const { return m_root; }
    void SetRootKey(HKEY root);
    DWORD Access() const { return m_access; }
    void SetAccess(DWORD access) { m_access = access; }
    QString CurrentPath() const { return m_currentPath; }

    // A key starting with '\' is taken from the root, otherwise from the open key.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key);
    void CloseKey();
    bool KeyExists(const QString &key) const;
    bool CreateKey(const QString &key);
    bool DeleteKey(const QString &key);

    bool ValueExists(const QString &name) const;
    // Raise ERegistryException when the value is missing or of another type.
    int ReadInteger(const QString &name) const;
    bool ReadBool(const QString &name) const;
    // A missing value reads as empty text; one of another type raises.
    QString ReadString(const QString &name) const;
    // Raise ERegistryException when no key is open or it was opened read-only.
    void WriteInteger(const QString &name, int value);
    void WriteBool(const QString &name, bool value);
    void WriteString(const QString &name, const QString &value);
    bool DeleteValue(const QString &name);
    void GetValueNames(TStrings &names) const;
    void GetKeyNames(TStrings &names) const;

    // The store's file in the host folder.
    static QString StoreFile();

private:
    QString absoluteKey(const QString &key) const;
    QString openKeyPath() const;
    void requireWritable(const QString &name) const;

    HKEY m_root = HKEY_CURRENT_USER;
    DWORD m_access;
    bool m_open = false;
    bool m_readOnly = false;
    QString m_currentPath;
};

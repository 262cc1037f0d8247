// A file or folder made read-only for a test's scope: as root (whom chmod does not stop) by a
// read-only bind mount over it, otherwise by taking away its write bits. Files opened before
// stay writable through their open descriptors, as on a real system.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace km::test {

class ReadOnly
{
public:
    explicit ReadOnly(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            struct stat st;
            m_mode = ::stat(m_path.constData(), &st) == 0 ? st.st_mode & 07777 : 0;
            m_held = m_mode && ::chmod(m_path.constData(), m_mode & ~0222) == 0;
            return;
        }
        m_bound = ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
        m_held = m_bound
            && ::mount(
                   nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
                == 0;
    }
    ~ReadOnly()
    {
        if (m_bound)
            ::umount2(m_path.constData(), MNT_DETACH);
        else if (m_held)
            ::chmod(m_path.constData(), m_mode);
    }
    ReadOnly(const ReadOnly &) = delete;
    ReadOnly &operator=(const ReadOnly &) = delete;
    bool Held() const { return m_held; }

private:
    QByteArray m_path;
    mode_t m_mode = 0;
    bool m_bound = false;
    bool m_held = false;
};

} // namespace km::test

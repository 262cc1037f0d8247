// An office for tests of a program folder shared by system users: a group made for the test,
// two users in it and one outside it, each with a home of their own, removed after the test.
// Only root can make them: without root (or without the tools) Made() is false and Why() says
// why, for the test to skip; as root, an office that cannot be made fails the test.
//
//   km::test::OfficeUsers office;
//   if (!office.Made()) GTEST_SKIP() << office.Why();
//   office.Share(host.Path());          // laid out as scripts/office-folder does
//   auto run = office.Run(office.First(), host.FilePath("StartKM"), {"--screenshot", shot});
//
// Link `km_officeusers` to use it.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>
#include <vector>

namespace km::test {

class OfficeUsers
{
public:
    struct User
    {
        QByteArray name;
        uid_t uid = 0;
        gid_t gid = 0;
        QString home; // HOME; XDG_RUNTIME_DIR and the user's data lie under it
    };

    struct Result
    {
        int exitCode = -1; // -1 when the program did not end in time or crashed
        QByteArray out;
        QByteArray err;
    };

    OfficeUsers();
    ~OfficeUsers();
    OfficeUsers(const OfficeUsers &) = delete;
    OfficeUsers &operator=(const OfficeUsers &) = delete;

    bool Made() const { return m_made; }
    QString Why() const { return m_why; }

    const User &First() const { return m_users[0]; }
    const User &Second() const { return m_users[1]; }
    const User &Outsider() const { return m_users[2]; } // no member of the office group
    gid_t Group() const { return m_group; }

    // Lays a copy of the built host folder out in place as the office's program folder, as
    // scripts/office-folder does: the programs' folders the installation's, the office's data
    // folders setgid and writable by the office group. Links are left as they are.
    void Share(const QString &folder) const;

    // The umask the office's programs run under from now on: 002 until set.
    void SetUmask(mode_t mask) { m_umask = mask; }

    // A process started as the user, with the office's umask, its own HOME, runtime folder and
    // offscreen Qt; `env` adds or overrides variables. The caller waits for it.
    std::unique_ptr<QProcess> Start(const User &user, const QString &program,
        const QStringList &arguments, const QStringList &env = {}) const;
    // The same, waited for (at most `timeoutMs`).
    Result Run(const User &user, const QString &program, const QStringList &arguments,
        const QStringList &env = {}, int timeoutMs = 120000) const;

private:
    void Fail(const QString &why);

    bool m_made = false;
    QString m_why;
    QByteArray m_groupName;
    gid_t m_group = 0;
    std::vector<QByteArray> m_names;
    std::vector<User> m_users;
    QString m_homes;
    mode_t m_umask = 002;
};

} // namespace km::test

#include "tests/support/office_users.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace km::test {

namespace {

int System(const QByteArray &command)
{
    const QByteArray line = "PATH=\"$PATH:/usr/sbin:/sbin\" " + command + " >/dev/null 2>&1";
    const int status = std::system(line.constData());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString Homes()
{
    // Beside the test's other temporary folders, reachable by every user.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/km-office-XXXXXX"));
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    return dir.path();
}

} // namespace

// As root with the tools, an office that cannot be made fails the test rather than skipping it:
// a skip would pass a run that checked nothing.
void OfficeUsers::Fail(const QString &why)
{
    m_why = why;
    ADD_FAILURE() << "the office's users could not be made: " << why.toStdString();
}

OfficeUsers::OfficeUsers()
{
    if (::geteuid() != 0) {
        m_why = QStringLiteral("system users are made by root");
        return;
    }
    const QStringList sbin { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") };
    for (const char *tool : { "groupadd", "useradd", "userdel", "groupdel", "setpriv" }) {
        const QString name = QString::fromLatin1(tool);
        if (QStandardPaths::findExecutable(name).isEmpty()
            && QStandardPaths::findExecutable(name, sbin).isEmpty()) {
            m_why = name + QStringLiteral(" is missing");
            return;
        }
    }
    const QByteArray stem = "kmof" + QByteArray::number(qint64(::getpid()));
    m_groupName = stem + "g";
    if (System("groupadd " + m_groupName) != 0) {
        Fail(QStringLiteral("groupadd failed"));
        m_groupName.clear();
        return;
    }
    m_homes = Homes();
    for (const char *who : { "a", "b", "c" }) {
        const QByteArray name = stem + who;
        const QByteArray office = *who == 'c' ? QByteArray() : " -G " + m_groupName;
        if (System("useradd -M -U -s /usr/sbin/nologin" + office + " " + name) != 0) {
            Fail(QStringLiteral("useradd failed"));
            return;
        }
        m_names.push_back(name);
        const passwd *pw = ::getpwnam(name.constData());
        if (!pw) {
            Fail(QStringLiteral("the user made is not found"));
            return;
        }
        User user { name, pw->pw_uid, pw->pw_gid, m_homes + QLatin1Char('/') + name };
        QDir().mkpath(user.home + QStringLiteral("/run"));
        for (const QString &path : { user.home, user.home + QStringLiteral("/run") }) {
            const QByteArray native = QFile::encodeName(path);
            if (::chown(native.constData(), user.uid, user.gid) != 0
                || ::chmod(native.constData(), 0700) != 0) {
                Fail(QStringLiteral("cannot give the user its home"));
                return;
            }
        }
        m_users.push_back(user);
    }
    const group *gr = ::getgrnam(m_groupName.constData());
    if (!gr) {
        Fail(QStringLiteral("the group made is not found"));
        return;
    }
    m_group = gr->gr_gid;
    m_made = true;
}

OfficeUsers::~OfficeUsers()
{
    for (const User &user : m_users)
        QDir(user.home).removeRecursively();
    // Each user's own group goes with the user, or after it.
    for (const QByteArray &name : m_names) {
        System("userdel " + name);
        if (::getgrnam(name.constData()))
            System("groupdel " + name);
    }
    if (!m_groupName.isEmpty())
        System("groupdel " + m_groupName);
}

void OfficeUsers::Share(const QString &folder) const
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(
        QStringLiteral(KM_OFFICE_FOLDER_SCRIPT), { folder, QString::fromLatin1(m_groupName) });
    const bool ended = script.waitForFinished(60000);
    EXPECT_TRUE(ended && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0)
        << "office-folder: " << script.readAll().toStdString();
}

std::unique_ptr<QProcess> OfficeUsers::Start(const User &user, const QString &program,
    const QStringList &arguments, const QStringList &env) const
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The test's own runtime and temporary folders are root's.
    for (const char *name :
        { "KM_RUNTIME_DIR", "TEMP", "TMP", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
        e.remove(QString::fromLatin1(name));
    e.insert(QStringLiteral("HOME"), user.home);
    e.insert(QStringLiteral("USER"), QString::fromLatin1(user.name));
    e.insert(QStringLiteral("LOGNAME"), QString::fromLatin1(user.name));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), user.home + QStringLiteral("/run"));
    if (!e.contains(QStringLiteral("QT_QPA_PLATFORM")))
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &pair : env) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq > 0)
            e.insert(pair.left(eq), pair.mid(eq + 1));
    }
    process->setProcessEnvironment(e);
    // setpriv keeps the environment given above; the shell sets the umask the office works with.
    QStringList withEnv { QStringLiteral("--reuid=") + QString::number(user.uid),
        QStringLiteral("--regid=") + QString::number(user.gid), QStringLiteral("--init-groups"),
        QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
        QStringLiteral("umask %1 && cd \"$HOME\" && exec \"$0\" \"$@\"")
            .arg(uint(m_umask), 3, 8, QLatin1Char('0')),
        program };
    withEnv += arguments;
    process->start(QStringLiteral("setpriv"), withEnv);
    return process;
}

OfficeUsers::Result OfficeUsers::Run(const User &user, const QString &program,
    const QStringList &arguments, const QStringList &env, int timeoutMs) const
{
    Result result;
    const auto process = Start(user, program, arguments, env);
    if (!process->waitForFinished(timeoutMs)) {
        process->kill();
        process->waitForFinished();
    } else if (process->exitStatus() == QProcess::NormalExit) {
        result.exitCode = process->exitCode();
    }
    result.out = process->readAllStandardOutput();
    result.err = process->readAllStandardError();
    return result;
}

} // namespace km::test

#include "tests/support/print_server.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace km::test {

namespace {

constexpr int StartTimeout = 60000;
constexpr const char *PdfDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

QString GroupName(gid_t gid)
{
    const group *g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

} // namespace

// A short folder: the socket's path must fit a socket address.
PrintServer::PrintServer()
    : m_dir(QStringLiteral("/tmp/km-cups-XXXXXX"))
{
    for (const char *tool : { "cupsd", "lpadmin", "lpstat", "cupsreject", "cupsaccept" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool),
                { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                    QStringLiteral("/sbin") })
                .isEmpty())
            m_problem += QStringLiteral("%1 is not installed (scripts/setup installs cups). ")
                             .arg(QString::fromLatin1(tool));
    if (::geteuid() == 0 && !QFile::exists(QString::fromLatin1(PdfDriver)))
        m_problem += QStringLiteral("printer-driver-cups-pdf is not installed. ");
    if (!m_problem.isEmpty())
        return;
    if (!m_dir.isValid() || !WriteConfiguration()) {
        m_problem = QStringLiteral("the print server's folder cannot be made");
        return;
    }
    m_pointed = true;
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_previousServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QFile::encodeName(Socket()));
    // The print library keeps the server it first found for the rest of the thread.
    cupsSetServer(QFile::encodeName(Socket()).constData());
    m_started = QDateTime::currentDateTime();
    if (!Start())
        return;
    const QString device = ::geteuid() == 0
        ? QStringLiteral("cups-pdf:/")
        : QStringLiteral("file://") + m_dir.filePath(QStringLiteral("printed"));
    QStringList queue { QStringLiteral("-p"), QString::fromLatin1(Queue), QStringLiteral("-E"),
        QStringLiteral("-v"), device };
    if (::geteuid() == 0)
        queue << QStringLiteral("-P") << QString::fromLatin1(PdfDriver);
    QString output;
    if (!Run(QStringLiteral("lpadmin"), queue, &output)
        || !Run(QStringLiteral("lpadmin"), { QStringLiteral("-d"), QString::fromLatin1(Queue) },
            &output))
        m_problem = QStringLiteral("the queue could not be added: ") + output;
}

PrintServer::~PrintServer()
{
    // The PDF printer writes each job into its user's PDF folder: the test's own go with it.
    if (::geteuid() == 0 && m_scheduler.state() == QProcess::Running && WaitUntilIdle(30000)) {
        const passwd *user = ::getpwuid(::geteuid());
        QDir out(user ? QString::fromLocal8Bit(user->pw_dir) + QStringLiteral("/PDF") : QString());
        for (const QFileInfo &file :
            out.entryInfoList({ QStringLiteral("*job_*.pdf") }, QDir::Files))
            if (file.lastModified() >= m_started)
                QFile::remove(file.filePath());
    }
    Stop();
    if (!m_pointed)
        return;
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_previousServer);
    else
        qunsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

QString PrintServer::Socket() const
{
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

bool PrintServer::WriteConfiguration()
{
    const QDir dir(m_dir.path());
    for (const char *sub : { "conf", "spool", "cache", "state", "tmp", "log" })
        if (!dir.mkpath(QString::fromLatin1(sub)))
            return false;
    // The scheduler's filters run as lp: they read the configuration and write their temporary
    // files.
    for (const char *sub : { "", "conf", "cache", "state", "log" })
        QFile::setPermissions(dir.filePath(QString::fromLatin1(sub)),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("tmp"))).constData(), 01777);
    const bool root = ::geteuid() == 0;
    QString files
        = QStringLiteral("ServerRoot %1/conf\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                         "StateDir %1/state\nTempDir %1/tmp\nAccessLog %1/log/access_log\n"
                         "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                         "Printcap %1/printcap\nSandboxing Relaxed\n")
              .arg(m_dir.path());
    if (root)
        files += QStringLiteral("User lp\nGroup lp\nSystemGroup root\nFileDevice No\n");
    else
        files += QStringLiteral("SystemGroup %1\nFileDevice Yes\n").arg(GroupName(::getegid()));
    // Every operation is allowed without asking who: only the test talks to this scheduler.
    const QString server = QStringLiteral("Listen %1\nBrowsing No\nWebInterface No\nLogLevel info\n"
                                          "DefaultAuthType None\n<Policy default>\n  <Limit All>\n"
                                          "    Order deny,allow\n  </Limit>\n</Policy>\n")
                               .arg(Socket());
    for (const auto &[name, text] :
        { std::pair { "conf/cups-files.conf", files }, std::pair { "conf/cupsd.conf", server } }) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(text.toUtf8());
    }
    return true;
}

bool PrintServer::Start()
{
    if (m_scheduler.state() != QProcess::NotRunning)
        return true;
    QFile::remove(Socket());
    m_scheduler.setProcessChannelMode(QProcess::MergedChannels);
    // The scheduler ends with the test, also when the test is killed on a timeout.
    m_scheduler.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_scheduler.start(QStringLiteral("/usr/sbin/cupsd"),
        { QStringLiteral("-f"), QStringLiteral("-c"),
            m_dir.filePath(QStringLiteral("conf/cupsd.conf")), QStringLiteral("-s"),
            m_dir.filePath(QStringLiteral("conf/cups-files.conf")) });
    QElapsedTimer timer;
    timer.start();
    QString answer;
    while (timer.elapsed() < StartTimeout && m_scheduler.state() != QProcess::NotRunning) {
        if (QFile::exists(Socket())
            && Run(QStringLiteral("lpstat"), { QStringLiteral("-r") }, &answer)
            && answer.contains(QLatin1String("is running")))
            return true;
        m_scheduler.waitForFinished(100);
    }
    QFile log(m_dir.filePath(QStringLiteral("log/error_log")));
    log.open(QIODevice::ReadOnly);
    m_problem = QStringLiteral("cupsd did not start: ")
        + QString::fromLocal8Bit(m_scheduler.readAll())
        + QString::fromLocal8Bit(log.readAll().right(2000));
    Stop();
    return false;
}

void PrintServer::Stop()
{
    if (m_scheduler.state() == QProcess::NotRunning)
        return;
    m_scheduler.terminate();
    if (!m_scheduler.waitForFinished(10000)) {
        m_scheduler.kill();
        m_scheduler.waitForFinished(5000);
    }
}

bool PrintServer::Reject(const QString &queue)
{
    return Run(QStringLiteral("cupsreject"), { queue });
}

bool PrintServer::Accept(const QString &queue)
{
    return Run(QStringLiteral("cupsaccept"), { queue });
}

int PrintServer::Jobs(const QString &queue)
{
    QString output;
    Run(QStringLiteral("lpstat"),
        { QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue }, &output);
    return int(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

bool PrintServer::WaitUntilIdle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    QString output;
    do {
        if (Run(QStringLiteral("lpstat"),
                { QStringLiteral("-W"), QStringLiteral("not-completed"), QStringLiteral("-o") },
                &output)
            && output.trimmed().isEmpty())
            return true;
        QThread::msleep(100);
    } while (timer.elapsed() < milliseconds);
    return false;
}

bool PrintServer::Run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), Socket());
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(StartTimeout)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace km::test

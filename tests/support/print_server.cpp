/*
 * Runs a private CUPS scheduler for tests and reports what became of the jobs sent to it. The
 * constructor checks the tools, writes a configuration into a temporary folder, points the
 * process's environment at it, starts cupsd and adds the default queue; the destructor waits for
 * jobs, stops cupsd and restores the environment. Queues are changed by running the CUPS
 * command-line tools through Run, while jobs are queried over IPP through libcups, and documents
 * are read straight from the server's folder. The environment and the instance folders belong to
 * the whole process, so servers must follow one another, not overlap.
 */
#include "tests/support/print_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cups/cups.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace km::test {

namespace {

// In milliseconds. It bounds more than the start of cupsd: each helper program and the wait in
// AbortedJob have the same limit.
constexpr int StartTimeout = 60000;
constexpr const char *PdfDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr const char *TwoSidedDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
constexpr const char *PdfPrinterFolder = "/etc/cups";
// The temporary folder, the name of the PDF printer's settings file and the search for orphans all
// build on this prefix, so it must stay the same for all three.
constexpr const char *FolderPrefix = "km-cups-";

// Settings of the PDF printer left by a server whose test was killed: its folder has gone.
void RemoveOrphanedPdfPrinterSettings()
{
    const QDir machine(QString::fromLatin1(PdfPrinterFolder));
    for (const QString &file :
        machine.entryList({ QStringLiteral("cups-pdf-%1*.conf").arg(QLatin1String(FolderPrefix)) },
            QDir::Files)) {
        // Cuts off "cups-pdf-" (9 characters) and ".conf" (5): "cups-pdf-km-cups-Ab12Cd.conf"
        // gives the folder name "km-cups-Ab12Cd".
        const QString folder = file.mid(9).chopped(5);
        // Another test process may be running a server now: its folder still exists, so its
        // settings stay. Both places are checked because the constructor makes folders in /tmp,
        // while QDir::temp may point elsewhere.
        if (!QFileInfo::exists(QDir::temp().filePath(folder))
            && !QFileInfo::exists(QStringLiteral("/tmp/") + folder))
            QFile::remove(machine.filePath(file));
    }
}

// Runs a PDF tool and returns what it writes to standard output. A tool that cannot start or
// overruns the limit gives an empty string; the exit code is not looked at, so callers must cope
// with empty or partial text.
QString ReadPdf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(StartTimeout)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // The channels are not merged here, unlike in Run, so the tool's warnings do not mix with the
    // text or the page count.
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The folder libcups reads the printer instances (lpoptions) from. libcups reads
// CUPS_SERVERROOT once per thread, so every server of the process shares one folder, made by
// the first and kept until the process ends.
QString ClientRoot()
{
    static const std::unique_ptr<QTemporaryDir> folder
        = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/km-cupsclient-XXXXXX"));
    // An empty path tells the constructor that the folder could not be made; it then stops before
    // changing the environment.
    return folder->isValid() ? folder->path() : QString();
}

// The user's home as libcups sees it, for the user's own lpoptions; read once per thread as
// CUPS_SERVERROOT is.
QString ClientHome()
{
    static const std::unique_ptr<QTemporaryDir> folder
        = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/km-cupshome-XXXXXX"));
    return folder->isValid() ? folder->path() : QString();
}

// The group's name for cups-files.conf, or its number as text when the system has no name for it,
// as can happen in a container.
QString GroupName(gid_t gid)
{
    const group *g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

} // namespace

// A short folder: the socket's path must fit a socket address.
PrintServer::PrintServer()
    : m_dir(QStringLiteral("/tmp/%1XXXXXX").arg(QLatin1String(FolderPrefix)))
{
    // Missing tools are collected rather than stopping at the first, so one run names everything
    // to install. The folders are listed because sbin is often not on an ordinary user's PATH.
    for (const char *tool : { "cupsd", "lpadmin", "lpstat", "cupsreject", "cupsaccept" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool),
                { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                    QStringLiteral("/sbin") })
                .isEmpty())
            m_problem += QStringLiteral("%1 is not installed (scripts/setup installs cups). ")
                             .arg(QString::fromLatin1(tool));
    // Only root's queue uses this driver; another user's default queue has none.
    if (::geteuid() == 0 && !QFile::exists(QString::fromLatin1(PdfDriver)))
        m_problem += QStringLiteral("printer-driver-cups-pdf is not installed. ");
    for (const char *tool : { "pdftotext", "qpdf" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            m_problem += QStringLiteral("%1 is not installed (scripts/setup installs it). ")
                             .arg(QString::fromLatin1(tool));
    // Leaving here keeps m_pointed false, so the destructor does not touch an environment that was
    // not changed.
    if (!m_problem.isEmpty())
        return;
    // The settings lie in /etc/cups, which an ordinary user cannot clean up.
    if (::geteuid() == 0)
        RemoveOrphanedPdfPrinterSettings();
    // The order matters: WriteConfiguration runs last, once the server's folder is known to exist.
    if (!m_dir.isValid() || ClientRoot().isEmpty() || ClientHome().isEmpty()
        || !WriteConfiguration()) {
        m_problem = QStringLiteral("the print server's folder cannot be made");
        return;
    }
    // Set before the first change to the environment, so the destructor restores it even when the
    // scheduler or the queue fails below.
    m_pointed = true;
    // qgetenv returns an empty value both for an unset variable and for an empty one; the flag
    // lets the destructor tell them apart and unset what was not set.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_previousServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QFile::encodeName(Socket()));
    // The printer instances the users have (lpoptions); a new server starts without any.
    m_hadServerRoot = qEnvironmentVariableIsSet("CUPS_SERVERROOT");
    m_previousServerRoot = qgetenv("CUPS_SERVERROOT");
    qputenv("CUPS_SERVERROOT", QFile::encodeName(ClientRoot()));
    // The folder is shared by all servers of the process, so instances of an earlier one could
    // still be here.
    QFile::remove(InstancesFile());
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(ClientHome()));
    QFile::remove(UserInstancesFile());
    // The print library keeps the server it first found for the rest of the thread.
    cupsSetServer(QFile::encodeName(Socket()).constData());
    // Start has already put the reason into m_problem, with the end of the scheduler's log.
    if (!Start())
        return;
    QString output;
    if (!AddQueue(&output))
        m_problem = QStringLiteral("the queue could not be added: ") + output;
}

bool PrintServer::AddQueue(QString *output)
{
    // cups-pdf takes the part after "cups-pdf:/" as the name of its settings:
    // "cups-pdf:/km-cups-Ab12Cd" reads cups-pdf-km-cups-Ab12Cd.conf, the file PdfPrinterSettings
    // names. The file: device works only because WriteConfiguration sets FileDevice Yes for
    // ordinary users.
    const QString device = ::geteuid() == 0
        ? QStringLiteral("cups-pdf:/") + QFileInfo(m_dir.path()).fileName()
        : QStringLiteral("file:///dev/null");
    // -E must come after -p: there it enables the queue and makes it accept jobs, while before -p
    // it would ask for encryption.
    QStringList queue { QStringLiteral("-p"), QString::fromLatin1(Queue), QStringLiteral("-E"),
        QStringLiteral("-v"), device };
    if (::geteuid() == 0)
        queue << QStringLiteral("-P") << QString::fromLatin1(PdfDriver);
    // The queue becomes the default only once it exists. Each command overwrites the output, so
    // after a failure it holds the text of the command that failed.
    return Run(QStringLiteral("lpadmin"), queue, output)
        && Run(QStringLiteral("lpadmin"), { QStringLiteral("-d"), QString::fromLatin1(Queue) },
            output);
}

PrintServer::~PrintServer()
{
    // A job still printing finishes into the server's folder, which goes with it.
    if (m_scheduler.state() == QProcess::Running)
        WaitUntilIdle(30000);
    // The scheduler must be down before its files go. The folder itself is removed after this
    // body, when m_dir is destroyed; m_scheduler, declared later, is destroyed before it.
    Stop();
    if (!PdfPrinterSettings().isEmpty())
        QFile::remove(PdfPrinterSettings());
    if (!m_pointed)
        return;
    QFile::remove(InstancesFile());
    QFile::remove(UserInstancesFile());
    if (m_hadHome)
        qputenv("HOME", m_previousHome);
    else
        qunsetenv("HOME");
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_previousServer);
    else
        qunsetenv("CUPS_SERVER");
    if (m_hadServerRoot)
        qputenv("CUPS_SERVERROOT", m_previousServerRoot);
    else
        qunsetenv("CUPS_SERVERROOT");
    // Drops the server name set in the constructor, so libcups goes back to its default choice.
    cupsSetServer(nullptr);
}

QString PrintServer::PdfPrinterSettings() const
{
    // Without a valid folder there is no name to build on, and the path would belong to no server.
    // Callers take the empty string as "no settings file".
    if (::geteuid() != 0 || !m_dir.isValid())
        return {};
    return QStringLiteral("%1/cups-pdf-%2.conf")
        .arg(QLatin1String(PdfPrinterFolder), QFileInfo(m_dir.path()).fileName());
}

QString PrintServer::InstancesFile()
{
    return ClientRoot() + QStringLiteral("/lpoptions");
}

QString PrintServer::UserInstancesFile()
{
    return ClientHome() + QStringLiteral("/.cups/lpoptions");
}

QString PrintServer::Socket() const
{
    // For example "/tmp/km-cups-Ab12Cd/cups.sock", 29 characters, where a Linux socket address
    // holds 108 bytes.
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

// Makes the folders, opens them to the lp user and writes the files cupsd and cups-pdf read; it
// must run before Start. QTemporaryDir makes its folder for the owner only, hence the "" entry
// that opens the folder itself. The temporary folder is set with chmod because QFile's permissions
// cannot express the sticky bit.
bool PrintServer::WriteConfiguration()
{
    const QDir dir(m_dir.path());
    for (const char *sub : { "conf", "spool", "cache", "state", "tmp", "log", "printed" })
        if (!dir.mkpath(QString::fromLatin1(sub)))
            return false;
    // The scheduler's filters run as lp: they read the configuration and write their temporary
    // files.
    for (const char *sub : { "", "conf", "cache", "state", "log", "printed" })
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
    // As root the scheduler hands its filters to lp and prints through cups-pdf. Another user
    // cannot switch users, so their own group administers the server, and FileDevice lets the
    // queue print to /dev/null.
    if (root)
        files += QStringLiteral("User lp\nGroup lp\nSystemGroup root\nFileDevice No\n");
    else
        files += QStringLiteral("SystemGroup %1\nFileDevice Yes\n").arg(GroupName(::getegid()));
    // Every operation is allowed without asking who: only the test talks to this scheduler. The
    // documents of the jobs stay, and so do any number of jobs.
    const QString server = QStringLiteral("Listen %1\nBrowsing No\nWebInterface No\nLogLevel info\n"
                                          "PreserveJobFiles Yes\nMaxJobs 0\nDirtyCleanInterval 0\n"
                                          "DefaultAuthType None\n<Policy default>\n  <Limit All>\n"
                                          "    Order deny,allow\n  </Limit>\n</Policy>\n")
                               .arg(Socket());
    std::vector<std::pair<QString, QString>> settings {
        { dir.filePath(QStringLiteral("conf/cups-files.conf")), files },
        { dir.filePath(QStringLiteral("conf/cupsd.conf")), server },
    };
    // Out and AnonDirName both name the "printed" folder, so the output lands where
    // PrintedDocument looks, whoever sent the job.
    if (root)
        settings.emplace_back(PdfPrinterSettings(),
            QStringLiteral("Out %1/printed\nAnonDirName %1/printed\nSpool %1/tmp\nGSTmp %1/tmp\n"
                           "Log %1/log\nUserUMask 0022\n")
                .arg(m_dir.path()));
    // Each file is closed at the end of its turn, so the texts are on disk before cupsd is
    // started.
    for (const auto &[name, text] : settings) {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(text.toUtf8());
    }
    return true;
}

// Starts cupsd and returns once it answers; on a server already running it does nothing and
// returns true. The kernel sends the parent-death signal when the thread that started the child
// ends, so call this from a thread that lives as long as the server is needed.
bool PrintServer::Start()
{
    if (m_scheduler.state() != QProcess::NotRunning)
        return true;
    // A socket file left by an earlier run would make the check below believe that the new
    // scheduler is already listening.
    QFile::remove(Socket());
    m_scheduler.setProcessChannelMode(QProcess::MergedChannels);
    // The scheduler ends with the test, also when the test is killed on a timeout.
    m_scheduler.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -f keeps cupsd in the foreground: if it went into the background, the process watched here
    // would end and m_scheduler could neither report nor stop the real one.
    m_scheduler.start(QStringLiteral("/usr/sbin/cupsd"),
        { QStringLiteral("-f"), QStringLiteral("-c"),
            m_dir.filePath(QStringLiteral("conf/cupsd.conf")), QStringLiteral("-s"),
            m_dir.filePath(QStringLiteral("conf/cups-files.conf")) });
    QElapsedTimer timer;
    timer.start();
    QString answer;
    while (timer.elapsed() < StartTimeout && m_scheduler.state() != QProcess::NotRunning) {
        // The socket file can exist before requests are answered, so lpstat has to confirm.
        // "scheduler is not running" does not contain "is running", so it does not pass.
        if (QFile::exists(Socket())
            && Run(QStringLiteral("lpstat"), { QStringLiteral("-r") }, &answer)
            && answer.contains(QLatin1String("is running")))
            return true;
        // Serves as the pause between tries, but returns early if cupsd exits, and refreshes the
        // state the loop tests.
        m_scheduler.waitForFinished(100);
    }
    // A cupsd that fails early may only write to its output, a later failure to its log; the
    // message carries both, the log cut to its last 2000 bytes.
    QFile log(m_dir.filePath(QStringLiteral("log/error_log")));
    log.open(QIODevice::ReadOnly);
    m_problem = QStringLiteral("cupsd did not start: ")
        + QString::fromLocal8Bit(m_scheduler.readAll())
        + QString::fromLocal8Bit(log.readAll().right(2000));
    Stop();
    return false;
}

// Asks cupsd to end and kills it after 10 seconds. The folder stays, so a later Start finds the
// same configuration, queues and spool.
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

// Like the other queue switches below, this is false when the tool times out or exits with an
// error.
bool PrintServer::Reject(const QString &queue)
{
    return Run(QStringLiteral("cupsreject"), { queue });
}

bool PrintServer::Accept(const QString &queue)
{
    return Run(QStringLiteral("cupsaccept"), { queue });
}

bool PrintServer::Pause(const QString &queue)
{
    return Run(QStringLiteral("cupsdisable"), { queue });
}

bool PrintServer::Resume(const QString &queue)
{
    return Run(QStringLiteral("cupsenable"), { queue });
}

bool PrintServer::DenyThisUser(const QString &queue)
{
    // cupsUser is also the name libcups sends with this process's requests, so the rule matches
    // the jobs it submits.
    return Run(QStringLiteral("lpadmin"),
        { QStringLiteral("-p"), queue, QStringLiteral("-u"),
            QStringLiteral("deny:") + QString::fromLocal8Bit(cupsUser()) });
}

bool PrintServer::AllowEveryone(const QString &queue)
{
    return Run(QStringLiteral("lpadmin"),
        { QStringLiteral("-p"), queue, QStringLiteral("-u"), QStringLiteral("allow:all") });
}

bool PrintServer::HoldNewJobs(bool hold, const QString &queue)
{
    // Letting jobs through removes the default with -R instead of setting another value. Jobs
    // already held are not released by this.
    QStringList arguments { QStringLiteral("-p"), queue };
    if (hold)
        arguments << QStringLiteral("-o") << QStringLiteral("job-hold-until-default=indefinite");
    else
        arguments << QStringLiteral("-R") << QStringLiteral("job-hold-until-default");
    return Run(QStringLiteral("lpadmin"), arguments);
}

bool PrintServer::SetDefault(const QString &option, const QString &queue)
{
    return Run(
        QStringLiteral("lpadmin"), { QStringLiteral("-p"), queue, QStringLiteral("-o"), option });
}

bool PrintServer::Cancel(int id)
{
    // The last argument, 0, cancels without purging, so the job stays in the history and State can
    // still find it.
    return cupsCancelJob2(CUPS_HTTP_DEFAULT, nullptr, id, 0) == IPP_STATUS_OK;
}

// Returns the job's id, or 0 when the job could not be created. The id is also returned when the
// wait below runs out, so a test that depends on the state should check it.
int PrintServer::AbortedJob(const QString &queue)
{
    const int id
        = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), "bez pliku", 0, nullptr);
    if (id <= 0)
        return 0;
    // Closing a job that has no document makes the scheduler abort it at once.
    ipp_t *request = ippNewRequest(IPP_OP_CLOSE_JOB);
    // The host in the address is only a name: the request travels over the connection libcups
    // already has to the server's socket.
    const QByteArray uri = "ipp://localhost/printers/" + queue.toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    ippAddString(
        request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest frees the request itself; only the response is left to delete.
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    QElapsedTimer timer;
    timer.start();
    while (State(id) != QLatin1String("aborted") && timer.elapsed() < StartTimeout)
        QThread::msleep(100);
    return id;
}

QString PrintServer::State(int id)
{
    // An empty answer, whether the job is missing or the request failed, becomes "unknown", the
    // same word Printed uses.
    const QString state = Attribute(id, "job-state");
    return state.isEmpty() ? QStringLiteral("unknown") : state;
}

QString PrintServer::Attribute(int id, const char *name)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QByteArray("ipp://localhost/jobs/") + QByteArray::number(id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(
        request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // IPP_TAG_ZERO accepts a value of any type, so one method serves keywords, numbers and enums.
    ipp_attribute_t *attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    char text[1024] = {};
    // Turns an enum into its word, such as job-state 9 into "completed", and joins several values
    // with commas. Text beyond the buffer is cut off; without the attribute the zeroed buffer
    // gives an empty string.
    if (attribute)
        ippAttributeString(attribute, text, sizeof text);
    ippDelete(response);
    return QString::fromUtf8(text);
}

// Unlike AddQueue, this names a driver for every user, since the two-sided option comes from the
// driver. The device is the same, so the output also goes to the folder PrintedDocument searches.
bool PrintServer::AddTwoSidedQueue(const QString &queue)
{
    const QString device = ::geteuid() == 0
        ? QStringLiteral("cups-pdf:/") + QFileInfo(m_dir.path()).fileName()
        : QStringLiteral("file:///dev/null");
    return Run(QStringLiteral("lpadmin"),
        { QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"), device,
            QStringLiteral("-P"), QString::fromLatin1(TwoSidedDriver) });
}

bool PrintServer::Remove(const QString &queue)
{
    return Run(QStringLiteral("lpadmin"), { QStringLiteral("-x"), queue });
}

bool PrintServer::AddInstance(const QString &instance, const QStringList &options)
{
    // lpoptions run as root writes the user's own file, outside the server's folder: the
    // machine-wide file says the same to every user.
    QFile file(InstancesFile());
    // Appending keeps the instances added before.
    if (!file.open(QIODevice::Append))
        return false;
    // "PDF/duplex" with "sides=two-sided-long-edge" and "number-up=2" writes "Dest PDF/duplex
    // sides=two-sided-long-edge number-up=2". Nothing is quoted here, so a value containing spaces
    // must come already quoted.
    file.write(
        QStringLiteral("Dest %1 %2\n").arg(instance, options.join(QLatin1Char(' '))).toUtf8());
    // Closing flushes the line to disk; Sees has libcups read the file right after.
    file.close();
    return Sees(instance, InstancesFile());
}

bool PrintServer::AddUserInstance(
    const QString &instance, const QStringList &options, bool asDefault)
{
    // The home folder starts empty, so .cups has to be made before the file can be opened.
    QDir().mkpath(QFileInfo(UserInstancesFile()).path());
    QFile file(UserInstancesFile());
    if (!file.open(QIODevice::Append))
        return false;
    file.write(QStringLiteral("%1 %2 %3\n")
                   .arg(QLatin1String(asDefault ? "Default" : "Dest"), instance,
                       options.join(QLatin1Char(' ')))
                   .toUtf8());
    file.close();
    return Sees(instance, UserInstancesFile());
}

bool PrintServer::Sees(const QString &instance, const QString &file)
{
    // A thread that used libcups before the first server started reads its instances elsewhere.
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // "PDF/duplex" splits at the first slash into the queue "PDF" and the instance "duplex".
    const QByteArray queue = instance.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray name = instance.section(QLatin1Char('/'), 1).toUtf8();
    // The entry found points into dests, so only whether it exists is kept past cupsFreeDests.
    const bool seen = cupsGetDest(queue.constData(), name.constData(), count, dests) != nullptr;
    cupsFreeDests(count, dests);
    if (!seen)
        m_problem = QStringLiteral("libcups does not read the instances from %1: this thread used "
                                   "it before the first print server started")
                        .arg(file);
    return seen;
}

int PrintServer::LastJob()
{
    // Every job the server keeps has its control file in the spool; a list of jobs from the
    // server would give only the oldest 500.
    int last = 0;
    // Control files are named "c" and the padded job number: "c00012" gives 12. A name that is not
    // a number gives 0 and cannot win. This relies on DirtyCleanInterval 0, which has the
    // scheduler write its files without delay.
    for (const QString &file : QDir(m_dir.filePath(QStringLiteral("spool")))
                                   .entryList({ QStringLiteral("c*") }, QDir::Files))
        last = std::max(last, file.mid(1).toInt());
    return last;
}

QString PrintServer::QueuedDocument(int id) const
{
    // Job 7 gives "spool/d00007-001", the first document of the job. The number is padded to five
    // digits and simply grows longer beyond 99999.
    return m_dir.filePath(QStringLiteral("spool/d%1-001").arg(id, 5, 10, QLatin1Char('0')));
}

QString PrintServer::PrintedDocument(int id) const
{
    if (::geteuid() != 0)
        return QueuedDocument(id);
    // "job_" stands right before the number, so the pattern for job 7 does not also match
    // "job_17.pdf".
    const QFileInfoList files
        = QDir(m_dir.filePath(QStringLiteral("printed")))
              .entryInfoList({ QStringLiteral("*job_%1.pdf").arg(id) }, QDir::Files);
    return files.isEmpty() ? QString() : files.front().filePath();
}

PrintedJob PrintServer::Printed(int id, int milliseconds)
{
    PrintedJob job;
    job.id = id;
    QElapsedTimer timer;
    timer.start();
    // The job is queried at least once, even with a limit of 0, and each round overwrites state
    // and sides, so the result holds the last answer.
    for (;;) {
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = QByteArray("ipp://localhost/jobs/") + QByteArray::number(id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
        ippAddString(
            request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        const bool answered = response != nullptr;
        ipp_attribute_t *state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
        ipp_attribute_t *sides = ippFindAttribute(response, "sides", IPP_TAG_KEYWORD);
        const int value = state ? ippGetInteger(state, 0) : 0;
        job.state = state ? QString::fromLatin1(ippEnumString("job-state", value))
                          : QStringLiteral("unknown");
        job.sides = sides ? QString::fromLatin1(ippGetString(sides, 0, nullptr)) : QString();
        ippDelete(response);
        // Pending (3), held (4) and processing (5) go on waiting; stopped (6), canceled (7),
        // aborted (8) and completed (9) end it. No answer at all ends the wait at once, but an
        // answer without a job-state counts as 0 and is polled until the time runs out.
        if (!answered || value >= IPP_JSTATE_STOPPED || timer.elapsed() > milliseconds)
            break;
        QThread::msleep(100);
    }
    // The printer's output is complete once the job is. The PDF printer keeps the pages but not
    // what their letters say: the texts are read from the document the queue was given.
    const QString printed = PrintedDocument(id);
    // With no output the count stays -1; output that qpdf cannot count gives 0.
    if (!printed.isEmpty())
        job.pages = ReadPdf(QStringLiteral("qpdf"), { QStringLiteral("--show-npages"), printed })
                        .trimmed()
                        .toInt();
    // A job without a document, such as one from AbortedJob, keeps its text and page texts empty.
    if (!QFileInfo::exists(QueuedDocument(id)))
        return job;
    job.text = ReadPdf(QStringLiteral("pdftotext"), { QueuedDocument(id), QStringLiteral("-") });
    job.pageTexts = job.text.split(QLatin1Char('\f'));
    // pdftotext ends every page with a form feed, so "A\fB\f" splits into "A", "B" and an empty
    // rest, which is dropped. Only one part goes, so a blank last page still counts: "A\f\f"
    // leaves "A" and "".
    if (!job.pageTexts.isEmpty() && job.pageTexts.back().trimmed().isEmpty())
        job.pageTexts.removeLast();
    return job;
}

int PrintServer::Jobs(const QString &queue)
{
    QString output;
    // -W must come before -o to apply to it; "all" adds the finished jobs. lpstat prints one line
    // for each job, and the lines are counted below.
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
        // No queue is named, so the jobs of all queues count. lpstat must also succeed, or a
        // failed call with no output would pass for an idle server. Held jobs and those of a
        // paused queue are not completed either, so they make the wait run out.
        if (Run(QStringLiteral("lpstat"),
                { QStringLiteral("-W"), QStringLiteral("not-completed"), QStringLiteral("-o") },
                &output)
            && output.trimmed().isEmpty())
            return true;
        QThread::msleep(100);
    } while (timer.elapsed() < milliseconds);
    return false;
}

// Runs a tool against this server and is true only when it exits normally with code 0. Errors are
// merged into the output, so a caller can show why a command failed; on a timeout the caller's
// output is left as it was.
bool PrintServer::Run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Names this server's own socket, whatever CUPS_SERVER holds in the process at the moment.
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
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace km::test

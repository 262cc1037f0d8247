// A print system of the test's own: a CUPS scheduler (cupsd) with its own configuration folder,
// socket, spool and logs, and its PDF printer (cups-pdf) as the default queue "PDF". Starting it
// points this process and every program it starts at it (CUPS_SERVER, CUPS_SERVERROOT for the
// printer instances of its lpoptions, and HOME for the user's own lpoptions), so the tests never
// touch the machine's own printers nor the user's settings. A process may start one server after
// another: they share the folders of the instances, which libcups reads from wherever it first
// found them in each thread.
// Run as root (as CI runs) the queue is the real cups-pdf printer, writing into the server's
// folder; run as another user, who cannot run that backend, the queue discards what it prints
// and the documents the queue was given (kept in its spool) stand for what it printed.
//
// Link `km_printserver` to use it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace km::test {

// One job as the print system ended it, and what the printer made of it.
struct PrintedJob
{
    int id = 0;
    QString state; // "completed", "aborted", "canceled", ...; "unknown": no such job
    QString sides; // the job's "sides" option, as the print system holds it
    int pages = -1; // of what the printer made; -1 when it made nothing
    QString text; // of the document the queue was given, read with pdftotext
    QStringList pageTexts; // the text of each of its pages
};

class PrintServer
{
public:
    static constexpr const char *Queue = "PDF";

    // Starts the scheduler and adds the queue; `Problem` says why when it could not.
    PrintServer();
    ~PrintServer();
    PrintServer(const PrintServer &) = delete;
    PrintServer &operator=(const PrintServer &) = delete;

    bool Ready() const { return m_problem.isEmpty(); }
    QString Problem() const { return m_problem; }
    // The scheduler's socket, as CUPS_SERVER names it.
    QString Socket() const;

    // The queue refuses new jobs (cupsreject), or takes them again (cupsaccept).
    bool Reject(const QString &queue = QString::fromLatin1(Queue));
    bool Accept(const QString &queue = QString::fromLatin1(Queue));
    // The print service stops, as `systemctl stop cups` stops it; Start brings it back.
    void Stop();
    bool Start();
    // The printer is paused (cupsdisable): it takes jobs, which wait; Resume lets them print.
    bool Pause(const QString &queue = QString::fromLatin1(Queue));
    bool Resume(const QString &queue = QString::fromLatin1(Queue));
    // The queue refuses the jobs of this process's user, though it says it takes jobs
    // (lpadmin -u deny:user); AllowEveryone undoes it.
    bool DenyThisUser(const QString &queue = QString::fromLatin1(Queue));
    bool AllowEveryone(const QString &queue = QString::fromLatin1(Queue));
    // New jobs of the queue are held until released (job-hold-until-default=indefinite), or not.
    bool HoldNewJobs(bool hold, const QString &queue = QString::fromLatin1(Queue));
    // A default of the queue's jobs ("number-up-default=2"), as `lpadmin -p queue -o` sets one.
    bool SetDefault(const QString &option, const QString &queue = QString::fromLatin1(Queue));
    // Cancels a job, as the user does in the print system's list of jobs.
    bool Cancel(int id);
    // A job the print system aborted: it was created without a document and closed.
    int AbortedJob(const QString &queue = QString::fromLatin1(Queue));
    // The job's state now ("pending-held", "canceled", ...), as Printed names it.
    QString State(int id);
    // One attribute of the job as the print system holds it ("sides": "two-sided-long-edge";
    // "job-sheets": "standard,none"); empty when it has none.
    QString Attribute(int id, const char *name);
    // A queue printing on both sides, its driver offers it ("Duplex"), beside the PDF printer.
    bool AddTwoSidedQueue(const QString &queue);
    // Removes the queue (lpadmin -x); AddQueue adds the default queue "PDF" again.
    bool Remove(const QString &queue = QString::fromLatin1(Queue));
    bool AddQueue(QString *output = nullptr);
    // A printer instance "queue/instance" with these options ("sides=two-sided-long-edge"), as
    // `lpoptions -p queue/instance -o ...` gives the machine's users; false, saying why in
    // Problem, when this thread's libcups does not see it.
    bool AddInstance(const QString &instance, const QStringList &options);
    // The same in the user's own lpoptions (~/.cups/lpoptions), as `lpoptions -p` run by the
    // user writes it; `asDefault` makes it the user's default printer, as `lpoptions -d` does.
    bool AddUserInstance(
        const QString &instance, const QStringList &options, bool asDefault = false);
    // Jobs the queue was given, in any state.
    int Jobs(const QString &queue = QString::fromLatin1(Queue));
    // The newest job the server was given; 0 for none.
    int LastJob();
    // Waits until the job has ended (or the time ran out) and reads what the printer made of it.
    PrintedJob Printed(int id, int milliseconds = 60000);
    // Waits until no job of the queue is pending or processing; false when the time ran out.
    bool WaitUntilIdle(int milliseconds = 60000);

private:
    bool Run(const QString &program, const QStringList &arguments, QString *output = nullptr);
    bool WriteConfiguration();
    static QString InstancesFile();
    static QString UserInstancesFile();
    bool Sees(const QString &instance, const QString &file);
    // The PDF printer reads its settings only from the machine's configuration folder: one
    // file of this server's own there, named after its folder, sends its output into the folder.
    QString PdfPrinterSettings() const;
    QString PrintedDocument(int id) const;
    QString QueuedDocument(int id) const;

    QTemporaryDir m_dir;
    QString m_problem;
    QProcess m_scheduler;
    QByteArray m_previousServer, m_previousServerRoot, m_previousHome;
    bool m_hadServer = false, m_hadServerRoot = false, m_hadHome = false;
    bool m_pointed = false; // CUPS_SERVER names this server
};

} // namespace km::test

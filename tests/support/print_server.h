// A print system of the test's own: a CUPS scheduler (cupsd) with its own configuration folder,
// socket, spool and logs, and its PDF printer (cups-pdf) as the default queue "PDF". Starting it
// points this process and every program it starts at it (CUPS_SERVER), so the tests never touch
// the machine's own printers. Run as root (as CI runs) the queue is the real cups-pdf printer;
// run as another user, who cannot run that backend, the queue writes to a file in its folder.
//
// Link `km_printserver` to use it.
#pragma once

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace km::test {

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
    // Jobs the queue was given, in any state.
    int Jobs(const QString &queue = QString::fromLatin1(Queue));
    // Waits until no job of the queue is pending or processing; false when the time ran out.
    bool WaitUntilIdle(int milliseconds = 60000);

private:
    bool Run(const QString &program, const QStringList &arguments, QString *output = nullptr);
    bool WriteConfiguration();

    QTemporaryDir m_dir;
    QString m_problem;
    QProcess m_scheduler;
    QDateTime m_started;
    QByteArray m_previousServer;
    bool m_hadServer = false;
    bool m_pointed = false; // CUPS_SERVER names this server
};

} // namespace km::test

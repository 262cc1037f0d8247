// What the print system (CUPS) says of a printer queue, and sending it a document: whether it
// can take a job now, the job it took and whether it waits. A printer name may name an instance
// of a queue ("PDF/duplex", from lpoptions), which prints on its queue with its own options.
#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace crpe {

struct PrinterStatus
{
    enum State {
        Ready,
        NoService, // the print service does not answer
        NoSuchPrinter, // the service knows no queue of that name (nor a default queue)
        NotAccepting, // the queue refuses new jobs
    };
    State state = Ready;
    QString name; // the printer; for the default queue its name, when the service gave one
    bool paused = false; // the queue takes jobs but holds them until it is resumed
};

// The printer `name`, or the system's default queue when it is empty.
PrinterStatus printerStatus(const QString &name);

// The value of a job option ("number-up") the printer `name` gives its jobs: its instance's own
// or its queue's default; empty when it gives none or is no printer.
QString printerJobOption(const QString &name, const char *option);

// Settings of a job that the print system applies, as the printer dialog chose them (name,
// value): two-sided printing, pages per sheet, holding, priority, banners, the driver's own.
using JobOptions = std::vector<std::pair<QString, QString>>;
// The job options as a printer's device settings keep them, and back.
QByteArray packJobOptions(const JobOptions &options);
JobOptions unpackJobOptions(const QByteArray &packed);

// Sends the PDF file to the printer `name` (the default queue when empty) as one job titled
// `title`, with the printer's own options and over them the `chosen` ones; the id the print
// system gave the job, 0 when it took none.
int sendToPrinter(
    const QString &name, const QString &pdf, const QString &title, const JobOptions &chosen = {});

// Whether the print system holds the job of that id and it has not been cancelled or aborted.
bool jobAlive(int id);

} // namespace crpe

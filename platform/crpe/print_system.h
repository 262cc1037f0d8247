// What the print system (CUPS) says of a printer queue: whether it can take a job now, and
// whether a job reached it.
#pragma once

#include <QString>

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
    QString name; // the queue; for the default queue its name, when the service gave one
};

// The queue `name`, or the system's default queue when it is empty.
PrinterStatus printerStatus(const QString &name);

// The newest of this user's jobs the queue has had, in any state; 0 for none or when the
// service does not answer. A print created a job when this grew.
int lastJobId(const QString &name);

} // namespace crpe

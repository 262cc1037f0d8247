#include "platform/crpe/print_system.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstring>

namespace crpe {

namespace {

// Whether the print service takes a connection: a queue it cannot name may be no queue, or no
// service at all.
bool serviceAnswers()
{
    http_t *http = httpConnect2(
        cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

} // namespace

PrinterStatus printerStatus(const QString &name)
{
    PrinterStatus status;
    status.name = name;
    const QByteArray queue = name.toUtf8();
    cups_dest_t *dest = cupsGetNamedDest(
        CUPS_HTTP_DEFAULT, name.isEmpty() ? nullptr : queue.constData(), nullptr);
    if (!dest) {
        status.state = serviceAnswers() ? PrinterStatus::NoSuchPrinter : PrinterStatus::NoService;
        return status;
    }
    if (name.isEmpty())
        status.name = QString::fromUtf8(dest->name);
    const char *accepting
        = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    if (accepting && std::strcmp(accepting, "false") == 0)
        status.state = PrinterStatus::NotAccepting;
    cupsFreeDests(1, dest);
    return status;
}

int lastJobId(const QString &name)
{
    const QByteArray queue = name.toUtf8();
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs,
        name.isEmpty() ? nullptr : queue.constData(), 1, CUPS_WHICHJOBS_ALL);
    int last = 0;
    for (int i = 0; i < count; ++i)
        last = std::max(last, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return last;
}

} // namespace crpe

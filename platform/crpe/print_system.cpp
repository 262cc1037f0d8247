/*
 * Turns a printer name into a CUPS destination and answers from it: the printer's state, the value
 * of one option, or the id of a job sent there. The three calls that take a name look the
 * destination up anew, so a change in the print service shows at the next call. Sending merges two
 * layers of options, the destination's own and the caller's, and hands the file over under the
 * queue's name. The id it returns is what the later question about the job needs. Packing and
 * unpacking turn an option list into plain text and back, without the print service.
 */
#include "platform/crpe/print_system.h"

#include <cups/cups.h>

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace crpe {

namespace {

// Whether the print service takes a connection: a queue it cannot name may be no queue, or no
// service at all.
bool serviceAnswers()
{
    // The connection serves only as a test: it waits up to 5000 ms and is closed again at once.
    http_t *http = httpConnect2(
        cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

// A destination from cupsGetNamedDest stands alone, so it is freed as a list of one.
struct DestFree
{
    void operator()(cups_dest_t *dest) const { cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

// The queue and instance a printer name stands for ("queue/instance"); the default queue when
// the name is empty. Null when the service knows no such queue or instance.
Dest findDest(const QString &name)
{
    // The first slash parts the two: "PDF/duplex" is queue "PDF", instance "duplex". Without a
    // slash, or with nothing after it, the queue alone is meant.
    const int slash = name.indexOf(QLatin1Char('/'));
    const QByteArray queue = (slash < 0 ? name : name.left(slash)).toUtf8();
    const QByteArray instance = slash < 0 ? QByteArray() : name.mid(slash + 1).toUtf8();
    if (!instance.isEmpty()) {
        // An instance nobody set up is no printer, though its queue is.
        cups_dest_t *dests = nullptr;
        // The entry found points into this list, so only the yes or no is kept when the list is
        // freed.
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        const bool known
            = cupsGetDest(queue.constData(), instance.constData(), count, dests) != nullptr;
        cupsFreeDests(count, dests);
        if (!known)
            return nullptr;
    }
    return Dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.isEmpty() ? nullptr : queue.constData(),
        instance.isEmpty() ? nullptr : instance.constData()));
}

// The destination's options that are settings for a job (the queue's defaults and the
// instance's own), not descriptions of the printer.
bool isJobOption(const char *name)
{
    // Matched by the start of the name: "printer-state" is left out, while "number-up" and
    // "number-up-default" pass.
    for (const char *prefix : { "printer-", "marker-", "device-uri", "auth-info-" })
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
            return false;
    return true;
}

} // namespace

PrinterStatus printerStatus(const QString &name)
{
    PrinterStatus status;
    status.name = name;
    const Dest dest = findDest(name);
    if (!dest) {
        // A missing destination has two causes, and only this second question to the service tells
        // them apart.
        status.state = serviceAnswers() ? PrinterStatus::NoSuchPrinter : PrinterStatus::NoService;
        return status;
    }
    if (name.isEmpty()) {
        status.name = QString::fromUtf8(dest->name);
        if (dest->instance)
            status.name += QLatin1Char('/') + QString::fromUtf8(dest->instance);
    }
    const char *accepting
        = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    // A destination that does not give the attribute counts as accepting.
    if (accepting && std::strcmp(accepting, "false") == 0)
        status.state = PrinterStatus::NotAccepting;
    const char *state = cupsGetOption("printer-state", dest->num_options, dest->options);
    // A stopped queue sets only this flag: the state can still be Ready, since such a queue takes
    // jobs.
    status.paused = state && std::atoi(state) == IPP_PSTATE_STOPPED;
    return status;
}

QString printerJobOption(const QString &name, const char *option)
{
    const Dest dest = findDest(name);
    if (!dest)
        return {};
    const char *value = cupsGetOption(option, dest->num_options, dest->options);
    if (!value) {
        // The plain name comes first, as an instance's own setting must win; then "number-up" is
        // tried as "number-up-default".
        const QByteArray queueDefault = QByteArray(option) + "-default";
        value = cupsGetOption(queueDefault.constData(), dest->num_options, dest->options);
    }
    return value ? QString::fromUtf8(value) : QString();
}

QByteArray packJobOptions(const JobOptions &options)
{
    QByteArray packed;
    // One line per option, name and value parted by a tab. Nothing is escaped, so a name must hold
    // no tab or newline and a value no newline.
    for (const auto &[name, value] : options)
        packed += name.toUtf8() + '\t' + value.toUtf8() + '\n';
    return packed;
}

JobOptions unpackJobOptions(const QByteArray &packed)
{
    JobOptions options;
    for (const QByteArray &line : packed.split('\n')) {
        const int tab = line.indexOf('\t');
        // The empty piece after the last newline has no tab and is dropped, as is a line with an
        // empty name. Later tabs belong to the value.
        if (tab > 0)
            options.emplace_back(
                QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
    }
    return options;
}

int sendToPrinter(
    const QString &name, const QString &pdf, const QString &title, const JobOptions &chosen)
{
    const Dest dest = findDest(name);
    if (!dest)
        return 0;
    cups_option_t *options = nullptr;
    int count = 0;
    // cupsAddOption replaces an option of the same name, so the order is the priority: the
    // destination's own, then the chosen ones, then the document format.
    for (int i = 0; i < dest->num_options; ++i)
        if (isJobOption(dest->options[i].name))
            count = cupsAddOption(dest->options[i].name, dest->options[i].value, count, &options);
    for (const auto &[option, value] : chosen)
        count = cupsAddOption(
            option.toUtf8().constData(), value.toUtf8().constData(), count, &options);
    count = cupsAddOption("document-format", "application/pdf", count, &options);
    // The queue's name goes without the instance, whose settings are already among the options.
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, QFile::encodeName(pdf).constData(),
        title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    return id;
}

bool jobAlive(int id)
{
    // Covers the 0 that sendToPrinter returns when no job was taken.
    if (id <= 0)
        return false;
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(
        request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(
        request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    // cupsDoRequest frees the request itself; only the response is freed here. Without a response
    // or the attribute the value stays 0 and the job counts as gone.
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t *state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    const int value = state ? ippGetInteger(state, 0) : 0;
    ippDelete(response);
    // A completed job still counts while the service remembers it.
    return value != 0 && value != IPP_JSTATE_CANCELED && value != IPP_JSTATE_ABORTED;
}

} // namespace crpe

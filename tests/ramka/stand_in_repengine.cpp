/*
 * Records the arguments of each engine call in one shared record that the next call replaces, and
 * answers with a text the test has set beforehand. The functions are exported under plain C names,
 * so a test can look them up in the built library and read the record after the call.
 */
#include "tests/ramka/stand_in_repengine.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {
StandInEngineCall lastCall;
// Stays in force for later calls until it is set again.
QString nextResult;

// With KM_STAND_IN_BARRIER=<prefix> the call says it has begun by making <prefix>.in-engine and
// reads the data file only once <prefix>.go is there: a test orders two processes' prints so.
void waitAtBarrier()
{
    const QString prefix = qEnvironmentVariable("KM_STAND_IN_BARRIER");
    if (prefix.isEmpty())
        return;
    QFile(prefix + ".in-engine").open(QIODevice::WriteOnly);
    // The limit keeps a test that never makes the .go file from hanging; after it the call goes on
    // and reads the data.
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!QFile::exists(prefix + ".go") && !deadline.hasExpired())
        QThread::msleep(2);
}
} // namespace

extern "C" {

__attribute__((visibility("default"))) void
_run_crystal_ext(QString *result, intptr_t tag, TApplication *application, int, crystal_param job,
                 int modal, bool preview, QString *, int *answer, bool progressDialog,
                 TWinControl *dialogParent, int clearDummy, int outputMode, int format,
                 bool keepName)
{
    StandInEngineCall call;
    call.calls = lastCall.calls + 1;
    waitAtBarrier();
    // Backslashes become slashes so that the folder is found on any platform: "/tmp/r\a.rpt" leads
    // to "/tmp/r/SYS_R.xml". The change is made on a copy, so the recorded job keeps the name as
    // given.
    QFile data(QFileInfo(QString(job.ReportName).replace('\\', '/')).absolutePath() + "/SYS_R.xml");
    call.dataFileExisted = data.open(QIODevice::ReadOnly);
    if (call.dataFileExisted)
        call.dataFile = data.readAll();
    call.job = job;
    call.tag = tag;
    call.application = application;
    call.modal = modal;
    call.preview = preview;
    // A null pointer is recorded as 0, the same as an answer of 0.
    call.answer = answer ? *answer : 0;
    call.progressDialog = progressDialog;
    call.dialogParent = dialogParent;
    call.clearDummy = clearDummy;
    call.outputMode = outputMode;
    call.format = format;
    call.keepName = keepName;
    lastCall = call;
    *result = nextResult;
}

__attribute__((visibility("default"))) StandInEngineCall *stand_in_last_call()
{
    return &lastCall;
}

__attribute__((visibility("default"))) void stand_in_set_result(const QString &result)
{
    nextResult = result;
}
}

static_assert(contract::Defines(contract::repengine::run_crystal_ext, &_run_crystal_ext));

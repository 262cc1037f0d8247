#include "tests/ramka/stand_in_repengine.h"

#include <QFile>
#include <QFileInfo>

namespace {
StandInEngineCall lastCall;
QString nextResult;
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
    QFile data(QFileInfo(QString(job.ReportName).replace('\\', '/')).absolutePath() + "/SYS_R.xml");
    call.dataFileExisted = data.open(QIODevice::ReadOnly);
    if (call.dataFileExisted)
        call.dataFile = data.readAll();
    call.job = job;
    call.tag = tag;
    call.application = application;
    call.modal = modal;
    call.preview = preview;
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

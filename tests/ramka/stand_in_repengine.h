// A stand-in for the report engine library in the list printing tests: it records what
// _run_crystal_ext was given and reads the print data file during the call, as the engine does.
#pragma once

#include "contract/crystal_param.h"

#include <QByteArray>
#include <QString>

struct StandInEngineCall
{
    int calls = 0;
    crystal_param job;
    intptr_t tag = 0;
    TApplication *application = nullptr;
    int modal = -1;
    bool preview = false;
    int answer = 0;
    bool progressDialog = true;
    TWinControl *dialogParent = nullptr;
    int clearDummy = -1;
    int outputMode = -1;
    int format = -1;
    bool keepName = true;
    // SYS_R.xml beside the report, as it was during the call (empty when it was missing).
    bool dataFileExisted = false;
    QByteArray dataFile;
};

using StandInLastCallFn = StandInEngineCall *(*)();
using StandInSetResultFn = void (*)(const QString &result);

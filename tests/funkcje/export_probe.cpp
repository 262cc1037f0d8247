// A deliverable in miniature: links the runtime services as every module library does.
#include "funkcje/control_utils.h"
#include "funkcje/host_settings.h"
#include "funkcje/rozczas.h"
#include "funkcje/rozdata.h"

extern "C" __attribute__((visibility("default"))) int export_probe_uses()
{
    TRozCzas czas(90);
    const TDateTime stored = TRozData::ToSQLSmalldatetime(TDateTime(1.0), true);
    return int(czas.GetCzasString().size()) + int(stored.Val) + PobierzIdu()
        + int(ZwrocWartoscCheckList(nullptr).size());
}

// Stands in for the exchange-rate library: records the calls it gets.
#include "contract/exports.h"
#include "platform/rtl/datetime.h"

#include <QString>
#include <QStringList>

namespace {
// Calls are kept in the order they came, and nothing here empties the list, so a reader finds
// earlier calls before its own.
QStringList g_calls;
}

extern "C" {

__attribute__((visibility("default"))) void _PobierzWalutyOdDo(TDateTime od, TDateTime do_,
                                                               HMODULE biblioteka, bool f1, bool f2)
{
    // The dates are written as their raw Val and the handle as 1 or 0, so the text does not depend
    // on the handle's value.
    g_calls << QStringLiteral("OdDo %1 %2 %3 %4 %5")
                   .arg(od.Val)
                   .arg(do_.Val)
                   .arg(biblioteka ? 1 : 0)
                   .arg(int(f1))
                   .arg(int(f2));
}

__attribute__((visibility("default"))) void _PobierzWalutyOdDoModal(TDateTime od, TDateTime do_,
                                                                    HMODULE biblioteka)
{
    g_calls << QStringLiteral("Modal %1 %2 %3").arg(od.Val).arg(do_.Val).arg(biblioteka ? 1 : 0);
}

__attribute__((visibility("default"))) QStringList *fxrates_calls()
{
    // Gives out the live list itself, which stays owned by this library and must not be deleted.
    return &g_calls;
}
}

static_assert(contract::Defines(contract::fxrates::PobierzWalutyOdDo, &_PobierzWalutyOdDo));
static_assert(contract::Defines(contract::fxrates::PobierzWalutyOdDoModal, &_PobierzWalutyOdDoModal));

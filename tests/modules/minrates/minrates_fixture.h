// The rates module as the host uses it: the host's main window on the test's own host folder,
// the module library loaded from there, virtual time, and the messages the main window gets.
#pragma once

#include "contract/exports.h"

#include "host/startkm/main_form.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/win/library.h"
#include "tests/support/module_fixture.h"

#include <QPointer>
#include <memory>
#include <ostream>
#include <vector>

namespace km::test {

class ModulFixture : public ModuleFixture
{
protected:
    ModulFixture()
        : ModuleFixture(
            QStringLiteral("minrates.dll"), QStringLiteral("lista_stawka_minimalna_form"))
    {
    }

    // Opens the rate list from the host's menu; the list window, or null.
    TForm *OtworzZHosta()
    {
        EXPECT_TRUE(glowne->OpenModule(QStringLiteral("minrates.dll")));
        Application->ProcessMessages();
        const std::vector<TForm *> okna = OknaListy();
        return okna.empty() ? nullptr : okna.back();
    }

    // Closes a list as its close button does, and lets the host handle what the list posted.
    void Zamknij(TForm *lista)
    {
        lista->Close();
        Application->ProcessMessages(); // the window goes
        Application->ProcessMessages(); // the host reads its last message
    }

    // A day number of the database (days since 1900-01-01).
    static double Dzien(int rok, int miesiac, int dzien)
    {
        return EncodeDate(rok, miesiac, dzien).Val - 2;
    }

};

} // namespace km::test

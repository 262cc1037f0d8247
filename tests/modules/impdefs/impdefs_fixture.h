// The import definitions module on the test's own host folder: the host's main window, virtual
// time, the messages the main window gets, and helpers over the demo drivers and definitions.
#pragma once

#include "contract/exports.h"
#include "tests/support/wait_until.h"

#include "host/startkm/main_form.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/thread.h"
#include "platform/win/library.h"
#include "tests/support/module_fixture.h"

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace km::test {

// The messages the host window got, as this module's tests name them.
using KomunikatHosta = HostMessage;

// A control of this name among the children of a control, at any depth.
inline TControl *Znajdz(TWinControl *w, const QString &nazwa)
{
    for (int i = 0; w && i < w->ControlCount(); ++i) {
        TControl *k = w->Controls(i);
        if (k->Name() == nazwa)
            return k;
        if (TControl *g = Znajdz(qobject_cast<TWinControl *>(k), nazwa))
            return g;
    }
    return nullptr;
}

class ImpdefsFixture : public ModuleFixture
{
protected:
    ImpdefsFixture()
        : ModuleFixture(
            QStringLiteral("impdefs.dll"), QStringLiteral("lista_definicja_importu_wartosc_form"))
    {
    }

    // The module loaded as the host loads it (its list opened from the menu and closed again
    // when `zamknij`).
    void Zaladuj()
    {
        ASSERT_TRUE(glowne->OpenModule(QStringLiteral("impdefs.dll")));
        Application->ProcessMessages();
    }

    // The rows of a dataset, each as the named fields' texts joined with "|" (NULL as "NULL"),
    // sorted; the dataset's position is kept.
    static QStringList Wiersze(TDataSet *zbior, const QStringList &pola)
    {
        QStringList wynik = ModuleFixture::Wiersze(zbior, pola);
        wynik.sort();
        return wynik;
    }

    // Serves the UI thread's queued work until `gotowe` (bounded, for the debounce threads).
    static void Poczekaj(const std::function<bool()> &gotowe)
    {
        km::test::WaitUntil(gotowe);
    }

    // The first column of the first row; Null without rows.
    Variant Wartosc(const QString &sql) { return QueryValue(sql); }
};

} // namespace km::test

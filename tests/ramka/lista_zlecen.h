// A small list of orders for the list-frame tests: its table in the test's own database, a frame
// over it with designed columns and a date range, and a fixture that hosts the frame in a window
// under an MDI main window whose messages are recorded.
#pragma once

#include "ramka/ramka_lista_vt.h"
#include "ramka/ramka_services.h"

#include "framework/szablon_edycja_unit.h"

#include "host/core/session.h"
#include "platform/rtl/hooks.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_messages.h"
#include "tests/support/modal.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include <ostream>

namespace km::test {

// The order list: a check column and seven designed columns over zlecenie_test, the range on
// the order date.
class RamkaZlecen : public Tramka_lista_vtree
{
public:
    explicit RamkaZlecen(TComponent *owner);

    // What the placement steps were asked, in order ("EdytujRekord 17 0", ...).
    std::vector<QString> wywolania;
    // Set to make the module's edit step throw.
    bool rzucaj = false;
    // The window a host-child-window step puts into its container; false for a refused copy.
    bool tworzOkno = true;

    using Tramka_lista_vtree::DopasujSzerokosci;
    using Tramka_lista_vtree::KlauzulaSortowania;
    using Tramka_lista_vtree::OtworzListe;
    using Tramka_lista_vtree::UstawPrzyciski;

protected:
    void NowyRekord() override;
    void NowyRekordWZakladce(TTabSheet *zakladka) override;
    void NowyRekordWOknie(TForm *okno) override;
    void EdytujRekord(bool kopia, int id, const TGUID &guid) override;
    void EdytujRekordWZakladce(TTabSheet *zakladka, bool kopia, int id, const TGUID &guid) override;
    void EdytujRekordWOknie(TForm *okno, bool kopia, int id, const TGUID &guid) override;
};

// The edit window the test frame opens.
class OknoZlecenia : public Tszablon_edycja_form
{
public:
    explicit OknoZlecenia(TComponent *owner);
};

class ListaZlecenFixture : public HostFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills zlecenie_test with n orders: order i (from 1) on 2024-03-01 minus i days, realised
    // a day later, numbered "Z/<i>".
    void WypelnijZlecenia(int n);
    // A frame in a fresh window named "lista_zlecen_form", set up as a module does.
    RamkaZlecen *OtworzRamke(int uprawnienia = 1, bool osadzony = false);
    void ZamknijRamke();
    // A setting of module ALL for this session.
    void Ustaw(const char *nazwa, const Variant &wartosc)
    {
        SetSessionSetting(QString::fromLatin1(nazwa), wartosc);
    }
    int Licz(const QString &sql) { return QueryValue(sql).toInt(); }

    std::unique_ptr<rtl::VirtualTime> czas;
    TForm *glowne = nullptr;
    QPointer<TForm> okno;
    RamkaZlecen *ramka = nullptr;
    std::vector<HostMessage> komunikaty;
};

} // namespace km::test

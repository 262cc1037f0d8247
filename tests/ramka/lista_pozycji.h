// A small list of items for the grid list frame's tests: its table in the test's own host
// database, a frame of the tests' own over it, and a fixture that sets the frame up in a window
// under a main window, as a module's list does.
#pragma once

#include "ramka/ramka_lista_fr.h"
#include "ramka/ramka_services.h"

#include "platform/rtl/hooks.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <QPointer>
#include <memory>
#include <vector>

namespace km::test {

// The item list: the check column and four designed columns over pozycja_test.
class RamkaPozycji : public Tramka_lista_frame
{
public:
    explicit RamkaPozycji(TComponent *owner);

    // What the record steps were asked, in order ("EdytujRekord 0", ...).
    std::vector<QString> wywolania;

    // Set to make the open fail with an error, as a derived list's own open step may.
    bool rzucajPrzyOtwarciu = false;

    using Tramka_lista_frame::UstawPrzyciski;
    using Tramka_lista_frame::UtworzFiltryKolumn;
    void OtworzListe() override;

protected:
    void EdytujRekord(bool kopia) override;
    void PodwojneKlikniecie() override;
};

class ListaPozycjiFixture : public HostFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills pozycja_test with n items: item i (from 1) "Pozycja <i>", kwota i * 1.5, dated
    // 2024-03-01 minus i days, paid when i is even.
    void Wypelnij(int n);
    // A frame in a fresh window named "lista_pozycji_form", set up and opened.
    RamkaPozycji *Otworz(int prawa = 1);
    void Zamknij();
    // A setting of module ALL for this session.
    void Ustaw(const char *nazwa, const Variant &wartosc)
    {
        SetSessionSetting(QString::fromLatin1(nazwa), wartosc);
    }
    int Licz(const QString &sql) { return QueryValue(sql).toInt(); }

    std::unique_ptr<rtl::VirtualTime> czas;
    TForm *glowne = nullptr;
    QPointer<TForm> okno;
    RamkaPozycji *ramka = nullptr;
    // Called between construction and opening, to configure the frame as a derived list would.
    std::function<void(RamkaPozycji *)> przygotuj;
    // The frame the fixture opens; a test may open a list of its own kind.
    virtual RamkaPozycji *UtworzRamke(TComponent *owner);
};

} // namespace km::test

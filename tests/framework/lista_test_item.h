// A business-object list frame over the tests' own business object, as a module writes one:
// columns nazwa, kwota and aktywny, rows from the query in dataset mode or from the bound list
// in business-list mode; and a fixture that hosts it in a form on the demo database.
#pragma once

#include "framework/ramka_lista_core_vcl.h"
#include "framework/szablon_edycja_core_VCL_unit.h"
#include "tests/framework/test_item.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <QPointer>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>

class TSysFirma;
class TToolButton;
class TVDXEdit;

namespace km::test {

// An item that refuses to be deleted.
class TPozycjaChroniona : public TTestItem
{
public:
    using TTestItem::TTestItem;
    TRozObiekt *KopiaW(TRozKontekst *kontekst) const override;

protected:
    bool CzyMoznaUsunac(QString &powod) const override;
};

// The bulk actions of the test binder, set before a frame is opened (the fixture resets them):
// 101 switches aktywny on for each row, 201 adds 5 to the kwota of all rows.
struct UstawieniaMultiakcji
{
    std::deque<int> zmiana{TestItem::kwota, TestItem::nazwa};
    std::deque<int> grupa2{101};
    std::deque<int> wlasne{201};
    std::map<int, std::deque<int>> powiazane;
    bool wynikWlasnej = true;
};
extern UstawieniaMultiakcji Multiakcje;

class TBinderMultiakcji : public TTestItemBinder
{
public:
    using TTestItemBinder::TTestItemBinder;
    std::deque<int> MultiakcjeZmiana() override { return Multiakcje.zmiana; }
    std::deque<int> MultiakcjeGrupa2() override { return Multiakcje.grupa2; }
    std::deque<int> MultiakcjeWlasne() override { return Multiakcje.wlasne; }
    std::deque<int> MultiakcjePowiazane(int propertyId) override;
    void WykonajMultiakcje(int akcja) override;
    bool WykonajMultiakcjeWlasna(int akcja, std::deque<TRozObiekt *> *obiekty) override;
};

// The module's edit window of an item: nazwa and kwota edited through the item's binder.
class OknoPozycji : public Tszablon_edycja_core_VCL
{
public:
    OknoPozycji(KontekstVCL *kontekst, TRozObiekt *obiekt);
    TTestItem *Obiekt() const;

    TVDXEdit *nazwa;
    TVDXEdit *kwota;

protected:
    Tszablon_edycja_base *NowaBaza(TRozObiekt *obiekt, KontekstVCL *kontekst) override;
    void ZarejestrujVCL() override;
    void InicjalizujWszystkieVCL() override;
    void InicjalizujWszystkieListyVCL() override {}
    void OdswiezWidok() override;
};

class RamkaTestItem : public Tramka_lista_core_VCL
{
public:
    explicit RamkaTestItem(KontekstVCL *ctx);

    // What the module's steps were asked, in order ("Konfiguruj", "UtworzBazeEdycji", ...).
    QStringList kroki;
    // NowaListaObiektow makes a list of the frame's company when set.
    bool dajNowaListe = false;
    // Row hints by object id.
    std::map<int, QString> podpowiedzi;
    // What ImportZPliku saw: the company's id and the dialog's file and filter.
    std::function<void(TSysFirma *)> przyImporcie;
    int odswiezenia = 0;
    // The objects the edit windows were made for, and their owners, in order.
    std::vector<std::pair<TRozObiekt *, TComponent *>> okna;
    // An extra tool button of the module, and its clicks.
    TToolButton *dodatkowy;
    int klikniecia = 0;
    Tszablon_edycja_base *bazaSzybkiegoDodania = nullptr;

    TRozListaObiekt *NowaListaObiektow() override;
    TRozListaObiekt *ListaObiektowKontekstu() override;
    TRozObiekt *Obiekt(int id) override;
    Tszablon_edycja_base *UtworzBazeEdycji(KontekstVCL *kontekst) override;
    Tszablon_edycja_form *UtworzOknoEdycjiObiektu(TRozObiekt *obiekt, KontekstVCL *kontekst) override;
    QString NazwaWlasciwosci(int propertyId) override;
    void OnFillDataset() override;
    QString TekstPodpowiedzi(int kolumna, const sIdGuid &klucz) override;
    void ImportZPliku(TSysFirma *firma) override;
    int Odswiez() override;
    void PoSzybkimDodaniu(Tszablon_edycja_base *baza) override { bazaSzybkiegoDodania = baza; }

    using Tramka_lista_core_VCL::PoczekajNaOdswiezenie;
    using Tramka_lista_vtree::Usuwanie_rekordu;
    using Tramka_lista_core_VCL::KlawiszListy;
    using Tramka_lista_core_VCL::PodwojneKlikniecie;
    using Tramka_lista_core_VCL::CofnijZmiany;
    using Tramka_lista_core_VCL::CzySzybkaEdycja;

protected:
    void Konfiguruj() override;
};

// Answers the system's own message boxes (title and text on a plain form) in order.
class OknaKomunikatow
{
public:
    explicit OknaKomunikatow(std::deque<int> odpowiedzi = {})
        : m_odpowiedzi(std::move(odpowiedzi))
        , m_r(QStringLiteral("TForm"), [this](vcl::modal::Window &w) {
            QStringList napisy;
            for (int i = 0; w.Form && i < w.Form->ComponentCount(); ++i)
                if (auto *l = qobject_cast<TLabel *>(w.Form->Components(i)))
                    napisy << l->Caption();
            Okna << napisy;
            if (przyOknie)
                przyOknie();
            int wynik = mrOk;
            if (!m_odpowiedzi.empty()) {
                wynik = m_odpowiedzi.front();
                m_odpowiedzi.pop_front();
            }
            w.Close(wynik);
        })
    {}

    // Per box: its title, then its text.
    QList<QStringList> Okna;
    std::function<void()> przyOknie;

private:
    std::deque<int> m_odpowiedzi;
    ModalResponder m_r;
};

class ListaTestItemFixture : public HostFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A frame in a fresh form; business-list mode over the company's list when obiektowy.
    // The refresh the construction queued has run when it returns.
    RamkaTestItem *OtworzRamke(bool obiektowy, int fl = 1,
                               const std::function<void(KontekstVCL &)> &ustaw = {});
    void ZamknijRamke();
    // Ids of the grid's rows in order.
    std::vector<int> Wiersze();
    // Selects the rows of these ids.
    void Zaznacz(const std::vector<int> &ids);
    TTestItem *Element(int id) const;
    Variant Zapisane(int id, const char *kolumna) const;

    // Sleeps of the refresh thread take no time.
    std::unique_ptr<rtl::VirtualTime> czas;
    std::unique_ptr<TSysFirma> firma;
    TTestItemList *lista = nullptr;
    TForm *glowne = nullptr;
    QPointer<TForm> forma;
    RamkaTestItem *ramka = nullptr;
};

} // namespace km::test

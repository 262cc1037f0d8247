// One rate in its edit window, shown modally for another module through the loaded library:
// the amount or the value rows, the kinds and the help page by country, committing without
// saving, and the user's rights.
#include "tests/modules/minrates/minrates_fixture.h"

#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/rozstawkaminimalnawartosc.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/ostoja/syspanstwo.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/shdocvw.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxcontrols.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/vdx/vdxedits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <limits>

namespace {


class EdycjaStawki : public km::test::ModulFixture
{
protected:
    void SetUp() override
    {
        ModulFixture::SetUp();
        // The window's lists fill from a refresh thread: a pass waits for them as long as the
        // driver's time bound allows, however many steps a loaded machine takes.
        vcl::modal::SetLimits(
            { std::numeric_limits<int>::max(), vcl::modal::Limits {}.wallClockMs });
        modul = LoadLibrary(QStringLiteral("minrates.dll"));
        ASSERT_NE(modul, nullptr);
        firma = std::make_unique<TSysFirma>(1, Baza(), true, false);
        lista = firma->Get_Kontekst()->Get_RozListaStawkaMinimalna();
        lista->PobierzListe(true, false);
    }
    void TearDown() override
    {
        firma.reset();
        if (modul)
            FreeLibrary(modul);
        vcl::modal::SetLimits({});
        ModulFixture::TearDown();
    }

    TRozStawkaMinimalna *Stawka(int id) const
    {
        return static_cast<TRozStawkaMinimalna *>((*lista)(RozObiekt::id, Variant(id)));
    }

    // Shows the rate's edit window; krok is called on every pass of its modal loop with the
    // window and the pass number until it closes the window (or the driver's time bound ends
    // it as a failure).
    void Edytuj(
        TRozStawkaMinimalna *stawka, bool zapis, const std::function<bool(TForm *, int)> &krok)
    {
        km::test::ModalResponder odpowiedz(
            "edycja_stawka_minimalna_form", [&](vcl::modal::Window &w) {
                if (krok(w.Form, w.Step))
                    w.Close(mrCancel);
            });
        const auto edycja
            = contract::Resolve(modul, contract::minrates::ShowStawkaMinimalnaEdycja);
        ASSERT_NE(edycja, nullptr);
        edycja(stawka, zapis, TDateTime(0.0), TDateTime(0.0));
    }

    static QStringList Pozycje(TForm *okno, const char *combo)
    {
        QStringList wynik;
        TStrings *items = Komponent<TComboBox>(okno, combo)->Items();
        for (int i = 0; i < items->Count(); ++i)
            wynik << items->Strings(i);
        return wynik;
    }
    static void Wybierz(TForm *okno, const char *combo, const QString &tekst)
    {
        auto *c = Komponent<TComboBox>(okno, combo);
        c->SetItemIndex(c->Items()->IndexOf(tekst));
        ASSERT_GE(c->ItemIndex(), 0) << tekst.toStdString();
        c->OnSelect(c);
    }
    static bool Zmienione(TForm *okno)
    {
        return Komponent<TButton>(okno, "zapisz_zamknij")->Enabled();
    }

    HMODULE modul = nullptr;
    std::unique_ptr<TSysFirma> firma;
    TRozListaStawkaMinimalna *lista = nullptr;
};

TEST_F(EdycjaStawki, EveryDemoRateOpensWithTheKindItIsListedWith)
{
    // A kind of code 0 is one never chosen: its window shows no kind, so no stored rate of the
    // demonstration may carry it under a name.
    ASSERT_GT(lista->Size(), 10);
    for (TRozObiekt *obiekt : *lista) {
        auto *stawka = static_cast<TRozStawkaMinimalna *>(obiekt);
        SCOPED_TRACE(stawka->Get_id());
        const QString rodzaj = stawka->Get_Wlasciwosc(RozStawkaMinimalna::rodzaj).toString();
        EXPECT_FALSE(rodzaj.isEmpty());
        QString pokazany;
        Edytuj(stawka, false, [&](TForm *okno, int) {
            auto *combo = Komponent<TComboBox>(okno, "rodzajCB");
            if (combo->ItemIndex() >= 0)
                pokazany = combo->Items()->Strings(combo->ItemIndex());
            return true;
        });
        EXPECT_EQ(pokazany, rodzaj);
    }
}

TEST_F(EdycjaStawki, OneValueRowShowsTheAmountOtherwiseTheRowsShow)
{
    struct Widok
    {
        bool kwota, waluta, wiersze;
        QString tekst, tekstWaluty;
    };
    const auto pokaz = [this](int id) {
        Widok widok {};
        Edytuj(Stawka(id), false, [&](TForm *okno, int) {
            widok = { Komponent<TVDXFloatEdit>(okno, "kwotaFE")->Visible(),
                Komponent<TLabel>(okno, "walutaL")->Visible(),
                Komponent<TPanel>(okno, "st_min_wartP")->Visible(),
                Komponent<TVDXFloatEdit>(okno, "kwotaFE")->Text(),
                Komponent<TLabel>(okno, "walutaL")->Caption() };
            return true;
        });
        return widok;
    };
    const Widok jedna = pokaz(5); // France, one row
    EXPECT_TRUE(jedna.kwota);
    EXPECT_TRUE(jedna.waluta);
    EXPECT_FALSE(jedna.wiersze);
    EXPECT_EQ(jedna.tekst, "12,1000");
    EXPECT_EQ(jedna.tekstWaluty, "EUR");
    const Widok cztery = pokaz(7); // Austria, by years of service
    EXPECT_FALSE(cztery.kwota);
    EXPECT_FALSE(cztery.waluta);
    EXPECT_TRUE(cztery.wiersze);
}

TEST_F(EdycjaStawki, TheValueRowsListInTheirOrderWithoutNewDeleteMenuOrStatusBar)
{
    Edytuj(Stawka(7), false, [&](TForm *okno, int) {
        auto *ramka = Komponent<TFrame>(okno, "lista_stawka_minimalna_wartosc_frame");
        // The rows may be in the middle of their first delayed refill.
        if (!Komponent<TVDXADODataSet>(ramka, "Lista")->Active())
            return false;
        EXPECT_EQ(ramka->Parent(), Komponent<TPanel>(okno, "st_min_wartP"));
        EXPECT_EQ(Wiersze(Komponent<TVDXADODataSet>(ramka, "Lista"), { "opis", "kwota", "waluta" }),
            (QStringList { "Staż od 0 lat|13,1|EUR", "Staż od 3 lat|13,55|EUR",
                "Staż od 6 lat|14|EUR", "Staż od 10 lat|14,5|EUR" }));
        EXPECT_FALSE(Komponent<TToolButton>(ramka, "nowy")->Visible());
        EXPECT_FALSE(Komponent<TToolButton>(ramka, "usun")->Visible());
        EXPECT_FALSE(Komponent<TPanel>(ramka, "pPanelGlowny")->Visible());
        EXPECT_FALSE(Komponent<TStatusBar>(ramka, "StatusBar")->Visible());
        EXPECT_EQ(Komponent<TVDXVirtualDBGrid>(ramka, "ListaGrid")->PopupMenu(), nullptr);
        return true;
    });
}

TEST_F(EdycjaStawki, TheCountryDecidesTheKindsAndTheHelpPage)
{
    // Leaving, the window asks about the changed country: they are dropped.
    km::test::ModalResponder pytanie("TMessageForm", [](vcl::modal::Window &w) { w.Close(IDNO); });
    int etap = 0;
    Edytuj(Stawka(2), false, [&](TForm *okno, int) {
        auto *pomoc = Komponent<TWebBrowser>(okno, "panstwoWB");
        const QStringList rodzaje = Pozycje(okno, "rodzajCB");
        // A change shows once the window's delayed refresh has run.
        if (etap == 0) {
            // Only the countries whose minimum wages are kept.
            EXPECT_EQ(Pozycje(okno, "panstwoCB"),
                (QStringList {
                    "Austria", "Belgia", "Francja", "Hiszpania", "Holandia", "Niemcy", "Włochy" }));
            EXPECT_EQ(Komponent<TComboBox>(okno, "panstwoCB")->Text(), "Francja");
            EXPECT_EQ(rodzaje.size(), 11); // codes 0 to 10
            EXPECT_TRUE(pomoc->Visible());
            EXPECT_TRUE(pomoc->LocationURL().endsWith("tutorial_minimalnafrancjakwalifikacje.html"))
                << pomoc->LocationURL().toStdString();
            Wybierz(okno, "panstwoCB", "Włochy");
            etap = 1;
            return false;
        }
        if (etap == 1) {
            if (rodzaje.size() == 11)
                return false;
            EXPECT_EQ(
                rodzaje, (QStringList { "Nie określono", "Poziom 3S", "Poziom 3", "Poziom 4" }));
            EXPECT_TRUE(
                pomoc->LocationURL().endsWith("tutorial_minimalnawlochytabelaminimalnych.html"));
            EXPECT_TRUE(pomoc->Visible());
            Wybierz(okno, "panstwoCB", "Niemcy");
            etap = 2;
            return false;
        }
        if (rodzaje.size() == 4)
            return false;
        EXPECT_EQ(rodzaje, QStringList { "Stawka minimalna" });
        EXPECT_FALSE(pomoc->Visible());
        return true;
    });
    EXPECT_EQ(etap, 2);
}

// The country's help page opens in the desktop's browser; without one the user is told its
// address.
TEST_F(EdycjaStawki, AHelpPageNoBrowserOpensIsToldWithItsAddress)
{
    QStringList opened;
    rtl::hooks::setOpenDocument([&](const QString &address) {
        opened << address;
        return false;
    });
    QStringList told;
    km::test::ModalResponder box("MessageBox", [&](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    QString address;
    Edytuj(Stawka(2), false, [&](TForm *okno, int) {
        auto *pomoc = Komponent<TWebBrowser>(okno, "panstwoWB");
        if (pomoc->LocationURL().isEmpty())
            return false;
        address = pomoc->LocationURL();
        emit static_cast<QLabel *>(pomoc->Widget())->linkActivated(address);
        return true;
    });
    rtl::hooks::setOpenDocument({});
    EXPECT_EQ(opened, QStringList { address });
    EXPECT_EQ(told,
        QStringList {
            "Nie można otworzyć adresu " + address + ":\nbrak przeglądarki, która go otwiera." });
}

TEST_F(EdycjaStawki, AKindWithAScaleBringsItsValueRows)
{
    km::test::ModalResponder pytanie("TMessageForm", [](vcl::modal::Window &w) { w.Close(IDNO); });
    int etap = 0;
    QStringList wiersze;
    Edytuj(Stawka(5), false, [&](TForm *okno, int) {
        auto *ramka = Komponent<TFrame>(okno, "lista_stawka_minimalna_wartosc_frame");
        const bool kwota = Komponent<TVDXFloatEdit>(okno, "kwotaFE")->Visible();
        if (etap == 0) {
            EXPECT_TRUE(kwota);
            Wybierz(okno, "panstwoCB", "Austria");
            etap = 1;
            return false;
        }
        if (etap == 1) {
            if (!Pozycje(okno, "rodzajCB").contains("Przewóz rzeczy, kategoria 1"))
                return false;
            Wybierz(okno, "rodzajCB", "Przewóz rzeczy, kategoria 1");
            etap = 2;
            return false;
        }
        auto *zbior = Komponent<TVDXADODataSet>(ramka, "Lista");
        if (!zbior->Active())
            return false;
        wiersze = Wiersze(zbior, { "opis", "waluta" });
        if (kwota || wiersze.size() != 4)
            return false;
        EXPECT_FALSE(kwota);
        EXPECT_TRUE(Komponent<TPanel>(okno, "st_min_wartP")->Visible());
        return true;
    });
    EXPECT_EQ(wiersze,
        (QStringList {
            "Staż od 0 lat|EUR", "Staż od 3 lat|EUR", "Staż od 6 lat|EUR", "Staż od 10 lat|EUR" }));
}

TEST_F(EdycjaStawki, AValueRowEditedInItsWindowReachesTheRateWhenTheRateIsCommitted)
{
    TRozStawkaMinimalna *stawka = Stawka(7);
    // The row's window: a new amount, committed into the rate's edited copy.
    km::test::ModalResponder wiersz(
        "edycja_stawka_minimalna_wartosc_form", [&](vcl::modal::Window &w) {
            auto *kwota = Komponent<TVDXFloatEdit>(w.Form, "kwotaFE");
            if (w.Step == 0) {
                EXPECT_EQ(kwota->Text(), "13,5500");
                EXPECT_EQ(Komponent<TLabel>(w.Form, "walutaL")->Caption(), "EUR");
                kwota->SetText("14,25");
            }
            if (Zmienione(w.Form))
                Komponent<TButton>(w.Form, "zapisz_zamknij")->Click();
        });
    int etap = 0;
    Edytuj(stawka, false, [&](TForm *okno, int) {
        auto *ramka = Komponent<TFrame>(okno, "lista_stawka_minimalna_wartosc_frame");
        auto *zbior = Komponent<TVDXADODataSet>(ramka, "Lista");
        if (!zbior->Active())
            return false;
        if (etap == 0) {
            auto *siatka = Komponent<TVDXVirtualDBGrid>(ramka, "ListaGrid");
            for (PVirtualNode n = siatka->GetFirst(); n; n = siatka->GetNext(n)) {
                siatka->GotoNode(n);
                if (zbior->FieldByName("wartosc")->AsInteger() == 3) {
                    siatka->ClearSelection();
                    siatka->AddToSelection(n);
                    siatka->SetFocusedNode(n);
                }
            }
            etap = 1;
            // Enter, as a double click, opens the row's window: the amount is never changed
            // in the grid itself.
            PostMessage(siatka->Handle(), WM_KEYDOWN, 0x0D /* Enter */, 0);
            return false;
        }
        // The row's change reaches the rate window, which may now commit.
        if (!Zmienione(okno) || !Wiersze(zbior, { "kwota" }).contains("14,25"))
            return false;
        Komponent<TButton>(okno, "zapisz_zamknij")->Click();
        return false;
    });
    EXPECT_EQ(etap, 1);
    const auto *w = static_cast<TRozStawkaMinimalnaWartosc *>(
        stawka->Get_RozListaStawkaMinimalnaWartosc()->Get(1));
    EXPECT_EQ(w->Get_kwota(), Currency(14.25));
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText("select kwota from RozStawkaMinimalnaWartosc where id_sm = 7 and wartosc = 3");
    q.Open();
    EXPECT_EQ(q.Fields()->Fields(0)->AsFloat(), 13.55);
}

// Undoing and leaving with "Nie" put the stored rate back into the window: the edited copy and
// its rows are replaced while the value-row list shows them, and the window then closes.
TEST_F(EdycjaStawki, RevertingPutsTheStoredRateAndItsRowsBack)
{
    TRozStawkaMinimalna *stawka = Stawka(5); // France, one row
    int pytania = 0;
    km::test::ModalResponder pytanie("TMessageForm", [&](vcl::modal::Window &w) {
        ++pytania;
        const bool okAnuluj = w.Form->FindComponent(QStringLiteral("Cancel"))
            && !w.Form->FindComponent(QStringLiteral("No"));
        w.Close(okAnuluj ? IDOK : IDNO);
    });
    int etap = 0;
    int wierszePoCofnieciu = -1;
    const auto naSkalePrzewozu = [&](TForm *okno, int nastepny) {
        if (!Pozycje(okno, "rodzajCB").contains("Przewóz rzeczy, kategoria 1"))
            return false;
        Wybierz(okno, "rodzajCB", "Przewóz rzeczy, kategoria 1");
        etap = nastepny;
        return false;
    };
    Edytuj(stawka, true, [&](TForm *okno, int) {
        auto *ramka = Komponent<TFrame>(okno, "lista_stawka_minimalna_wartosc_frame");
        auto *zbior = Komponent<TVDXADODataSet>(ramka, "Lista");
        const bool kwota = Komponent<TVDXFloatEdit>(okno, "kwotaFE")->Visible();
        switch (etap) {
        case 0:
            Wybierz(okno, "panstwoCB", "Austria");
            etap = 1;
            return false;
        case 1:
            return naSkalePrzewozu(okno, 2);
        case 2:
            if (kwota || !zbior->Active() || Wiersze(zbior, { "opis" }).size() != 4)
                return false;
            Komponent<TToolButton>(okno, "OdswiezTB")->Click(); // undo all, as F5
            etap = 3;
            return false;
        case 3:
            if (!kwota || Zmienione(okno))
                return false;
            EXPECT_EQ(Komponent<TComboBox>(okno, "panstwoCB")->Text(), "Francja");
            EXPECT_EQ(Komponent<TVDXFloatEdit>(okno, "kwotaFE")->Text(), "12,1000");
            Wybierz(okno, "panstwoCB", "Austria");
            etap = 4;
            return false;
        case 4:
            return naSkalePrzewozu(okno, 5);
        case 5:
            // The list shows the rows of the copy that replaced the one it showed before.
            if (!zbior->Active() || Wiersze(zbior, { "opis" }).size() != 4 || !Zmienione(okno))
                return false;
            wierszePoCofnieciu = 4;
            etap = 6;
            return true; // leaving asks, "Nie" drops the changes
        default:
            return true;
        }
    });
    EXPECT_EQ(etap, 6);
    EXPECT_EQ(wierszePoCofnieciu, 4);
    EXPECT_EQ(pytania, 2);
    EXPECT_EQ(stawka->Get_SysPanstwo()->Get_nazwa(), "Francja");
    EXPECT_EQ(stawka->IleWierszy(), 1);
    EXPECT_FALSE(stawka->Get_zmiana());
}

TEST_F(EdycjaStawki, AMonthChosenAsTheEndIsValidThroughItsLastDay)
{
    TRozStawkaMinimalna *stawka = Stawka(5);
    Edytuj(stawka, false, [&](TForm *okno, int krok) {
        if (krok == 0) {
            // The month pickers give the first day of the month chosen.
            Komponent<TVDXDateTimePickerEdit>(okno, "data_odDTPE")->SetDate(EncodeDate(2026, 6, 1));
            auto *koniec = Komponent<TVDXDateTimePickerEdit>(okno, "data_doDTPE");
            koniec->SetDate(EncodeDate(2026, 12, 1));
            EXPECT_EQ(koniec->EditText(), "grudzień 2026");
            return false;
        }
        if (Zmienione(okno))
            Komponent<TButton>(okno, "zapisz_zamknij")->Click();
        return false;
    });
    EXPECT_EQ(stawka->Get_data_od().Val, EncodeDate(2026, 6, 1).Val);
    EXPECT_EQ(stawka->Get_data_do().Val, EncodeDate(2026, 12, 31).Val);
}

// An emptied end date makes the rate open-ended: a change the window counts and stores as
// NULL, also with another change beside it (the start moved past the old end).
TEST_F(EdycjaStawki, AnEmptiedEndDateStoresAnOpenEndedRate)
{
    TRozStawkaMinimalna *stawka = Stawka(4); // valid to April 2024
    QStringList komunikaty;
    km::test::ModalResponder pytanie("TMessageForm", [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDYES); // the overlap with the next rate of its kind is accepted
    });
    int etap = 0;
    Edytuj(stawka, true, [&](TForm *okno, int) {
        auto *koniec = Komponent<TVDXDateTimePickerEdit>(okno, "data_doDTPE");
        auto *pole = static_cast<QLineEdit *>(koniec->Widget());
        switch (etap) {
        case 0: {
            EXPECT_EQ(koniec->EditText(), "kwiecień 2024");
            EXPECT_FALSE(Zmienione(okno));
            pole->setFocus();
            pole->selectAll();
            QKeyEvent usun(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(pole, &usun);
            QFocusEvent wyjscie(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(pole, &wyjscie);
            Komponent<TVDXDateTimePickerEdit>(okno, "data_odDTPE")->SetDate(EncodeDate(2024, 6, 1));
            etap = 1;
            return false;
        }
        case 1:
            if (!Zmienione(okno))
                return false;
            EXPECT_EQ(koniec->EditText(), "");
            Komponent<TButton>(okno, "zapisz_zamknij")->Click();
            etap = 2;
            return false;
        default:
            return false;
        }
    });
    EXPECT_EQ(etap, 2);
    for (const QString &k : komunikaty)
        EXPECT_FALSE(k.contains("przed datą początku")) << k.toStdString();
    EXPECT_EQ(stawka->Get_data_do().Val, 0.0);
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText("select data_do, data_od from RozStawkaMinimalna where id_sm = 4");
    q.Open();
    EXPECT_TRUE(q.Fields()->Fields(0)->IsNull());
    EXPECT_EQ(q.Fields()->Fields(1)->AsFloat(), EncodeDate(2024, 6, 1).Val);
}

// The end date's drop-down offers "no date", and choosing it is the same change as emptying
// the field: the rate is stored open-ended. The start, which a rate must have, offers none.
TEST_F(EdycjaStawki, NoDateChosenWithTheMouseStoresAnOpenEndedRate)
{
    TRozStawkaMinimalna *stawka = Stawka(4); // valid to April 2024
    km::test::ModalResponder pytanie("TMessageForm", [&](vcl::modal::Window &w) {
        w.Close(IDYES); // the overlap with the next rate of its kind is accepted
    });
    const auto brakDaty = [](TVDXDateTimePickerEdit *data) {
        data->DropDown();
        return data->DropDownWidget()->findChild<QAbstractButton *>("noDate");
    };
    int etap = 0;
    Edytuj(stawka, true, [&](TForm *okno, int) {
        auto *koniec = Komponent<TVDXDateTimePickerEdit>(okno, "data_doDTPE");
        switch (etap) {
        case 0: {
            auto *poczatek = Komponent<TVDXDateTimePickerEdit>(okno, "data_odDTPE");
            EXPECT_EQ(brakDaty(poczatek), nullptr);
            poczatek->CloseUp();
            QAbstractButton *brak = brakDaty(koniec);
            if (!brak) {
                ADD_FAILURE() << "the end date offers no \"no date\"";
                koniec->CloseUp();
                return true;
            }
            EXPECT_FALSE(Zmienione(okno));
            brak->click();
            etap = 1;
            return false;
        }
        case 1:
            if (!Zmienione(okno))
                return false;
            EXPECT_EQ(koniec->EditText(), "");
            Komponent<TButton>(okno, "zapisz_zamknij")->Click();
            etap = 2;
            return false;
        default:
            return false;
        }
    });
    EXPECT_EQ(etap, 2);
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText("select data_do is null from RozStawkaMinimalna where id_sm = 4");
    q.Open();
    EXPECT_EQ(q.Fields()->Fields(0)->AsInteger(), 1);
}

// Either separator is the decimal one; an amount out of the field's range stays as typed,
// marked, never reaches the rate and keeps the window from saving until it is corrected.
TEST_F(EdycjaStawki, AnAmountTakesEitherSeparatorAndARefusedOneIsNeverSaved)
{
    TRozStawkaMinimalna *stawka = Stawka(5);
    QStringList komunikaty;
    km::test::ModalResponder pytanie("TMessageForm", [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDOK);
    });
    int etap = 0;
    Edytuj(stawka, false, [&](TForm *okno, int) {
        auto *kwota = Komponent<TVDXFloatEdit>(okno, "kwotaFE");
        switch (etap) {
        case 0:
            kwota->SetText("1234567");
            EXPECT_EQ(kwota->Wymagany(), 3);
            EXPECT_EQ(kwota->Text(), "1234567");
            etap = 1;
            return false;
        case 1:
            // Nothing reached the rate: nothing to save, and the entry stays as typed.
            EXPECT_FALSE(Zmienione(okno));
            EXPECT_EQ(stawka->Get_kwota(), Currency(12.1));
            kwota->SetText("-5");
            EXPECT_EQ(kwota->Wymagany(), 3);
            kwota->SetText("13.75");
            EXPECT_EQ(kwota->Wymagany(), 1);
            etap = 2;
            return false;
        case 2:
            if (!Zmienione(okno))
                return false;
            kwota->SetText("13,123456"); // more decimals than the field keeps
            Komponent<TButton>(okno, "zapisz")->Click();
            EXPECT_EQ(komunikaty.size(), 1);
            EXPECT_TRUE(Zmienione(okno));
            kwota->SetText("13.75");
            Komponent<TButton>(okno, "zapisz_zamknij")->Click();
            etap = 3;
            return false;
        default:
            return false;
        }
    });
    EXPECT_EQ(etap, 3);
    ASSERT_EQ(komunikaty.size(), 1);
    EXPECT_TRUE(komunikaty[0].contains("99999,9")) << komunikaty[0].toStdString();
    EXPECT_EQ(stawka->Get_kwota(), Currency(13.75));
}

// A kind the new country does not know leaves with the old country: France's kind 3 is neither
// kept nor offered for Italy, and the rate saves once an Italian kind is chosen.
TEST_F(EdycjaStawki, AKindTheNewCountryDoesNotKnowIsNotKeptNorOffered)
{
    TRozStawkaMinimalna *stawka = Stawka(5); // France, kind 3
    QStringList komunikaty;
    km::test::ModalResponder pytanie("TMessageForm", [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDOK);
    });
    int etap = 0;
    Edytuj(stawka, false, [&](TForm *okno, int) {
        auto *rodzaj = Komponent<TComboBox>(okno, "rodzajCB");
        if (etap == 0) {
            EXPECT_GE(rodzaj->ItemIndex(), 0);
            Wybierz(okno, "panstwoCB", "Włochy");
            etap = 1;
            return false;
        }
        if (etap == 1) {
            if (Pozycje(okno, "rodzajCB").size() == 11)
                return false;
            EXPECT_EQ(Pozycje(okno, "rodzajCB"),
                (QStringList { "Nie określono", "Poziom 3S", "Poziom 3", "Poziom 4" }));
            EXPECT_EQ(rodzaj->ItemIndex(), -1);
            Wybierz(okno, "rodzajCB", "Poziom 4");
            etap = 2;
            return false;
        }
        if (Zmienione(okno))
            Komponent<TButton>(okno, "zapisz_zamknij")->Click();
        return false;
    });
    EXPECT_EQ(etap, 2);
    EXPECT_TRUE(komunikaty.isEmpty()) << komunikaty.join('\n').toStdString();
    EXPECT_EQ(stawka->Get_SysPanstwo()->Get_nazwa(), "Włochy");
    EXPECT_EQ(stawka->Get_tools_kod(), 14);
}

TEST_F(EdycjaStawki, AKindOfCodeZeroOpensWithNoKindChosen)
{
    Wykonaj(QStringLiteral("update RozStawkaMinimalna set tools_kod = 0 where id_sm = 2"));
    lista->UsunListe();
    lista->PobierzListe(true, false);
    Edytuj(Stawka(2), false, [&](TForm *okno, int) {
        EXPECT_EQ(Komponent<TComboBox>(okno, "rodzajCB")->ItemIndex(), -1);
        EXPECT_EQ(Pozycje(okno, "rodzajCB").size(), 11);
        return true;
    });
}

TEST_F(EdycjaStawki, ACommittedRateChangesInMemoryOnly)
{
    TRozStawkaMinimalna *stawka = Stawka(5);
    Edytuj(stawka, false, [&](TForm *okno, int krok) {
        auto *kwota = Komponent<TVDXFloatEdit>(okno, "kwotaFE");
        if (krok == 0) {
            EXPECT_EQ(kwota->Decimals(), 4);
            kwota->SetValue(123456); // beyond the range
            EXPECT_EQ(kwota->Value(), 99999.9);
            kwota->SetText("13,5");
            return false;
        }
        if (Zmienione(okno))
            Komponent<TButton>(okno, "zapisz_zamknij")->Click();
        return false;
    });
    EXPECT_EQ(stawka->Get_kwota(), Currency(13.5));
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText("select kwota from RozStawkaMinimalna where id_sm = 5");
    q.Open();
    EXPECT_EQ(q.Fields()->Fields(0)->AsFloat(), 12.1);
}

TEST_F(EdycjaStawki, ANullRateOpensNothing)
{
    Edytuj(nullptr, true, [](TForm *, int) {
        ADD_FAILURE() << "a window showed";
        return true;
    });
}

class EdycjaStawkiDoOdczytu : public EdycjaStawki
{
protected:
    QString Login() const override { return QStringLiteral("jkowalski"); }
};

TEST_F(EdycjaStawkiDoOdczytu, AUserWhoMayOnlyReadCannotChangeTheRate)
{
    Wykonaj(QStringLiteral("update uprawnienia set fl = 0 where id_u = 2 and id_dll = 1"));
    TRozStawkaMinimalna *stawka = Stawka(5);
    Edytuj(stawka, false, [&](TForm *okno, int) {
        for (const char *nazwa :
            { "panstwoCB", "data_odDTPE", "data_doDTPE", "rodzajCB", "kwotaFE" })
            EXPECT_FALSE(Komponent<TControl>(okno, nazwa)->Enabled()) << nazwa;
        EXPECT_FALSE(Zmienione(okno));
        Komponent<TButton>(okno, "zapisz")->Click();
        return true;
    });
    EXPECT_FALSE(stawka->Get_zmiana());
    EXPECT_EQ(stawka->Get_kwota(), Currency(12.1));
}

} // namespace

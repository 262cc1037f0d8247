#include "tests/ramka/lista_zlecen.h"

#include "ramka/date_presets.h"

#include "platform/ado/faults.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

using namespace km::test;

namespace {

class RamkaListy : public ListaZlecenFixture
{
protected:
    // The statements the list ran on the host connection since the last call.
    QStringList Zapytania()
    {
        const QStringList log = Baza()->StatementLog();
        Baza()->ClearStatementLog();
        QStringList listy;
        for (const QString &s : log)
            if (s.contains(QLatin1String("zlecenie_test")))
                listy << s;
        return listy;
    }
    void Loguj() { Baza()->SetStatementLogging(true); }
    int Wiersze() { return ramka->Lista->Active() ? ramka->Lista->RecordCount() : -1; }
    int Kod() { return int(reinterpret_cast<intptr_t>(
                ramka->zakres_dat->Items()->Objects(ramka->zakres_dat->ItemIndex()))); }
    void Wybierz(int kod)
    {
        ramka->zakres_dat->SetItemIndex(
                ramka->zakres_dat->Items()->IndexOfObject(reinterpret_cast<void *>(intptr_t(kod))));
        ramka->zakres_datChange(ramka->zakres_dat);
    }
};

// ---------------------------------------------------------------------------------------------
// Opening

TEST_F(RamkaListy, OpensWithTheDefaultRangeWrittenIntoItsSql)
{
    WypelnijZlecenia(400); // orders from 2024-02-29 back to 2023-01-26
    Loguj();
    OtworzRamke();

    // Today is 2024-03-31: the default preset (12) starts on 2023-04-01 and has no end.
    EXPECT_EQ(Kod(), 12);
    EXPECT_EQ(ramka->okres_od->Date().Val, EncodeDate(2023, 4, 1).Val);
    EXPECT_EQ(ramka->okres_do->Date().Val, 0.0);
    const QStringList sql = Zapytania();
    ASSERT_EQ(sql.size(), 1);
    const int od = int(EncodeDate(2023, 4, 1).Val) - 2;
    // The designed date column (a field name) stands in the where clause.
    EXPECT_TRUE(sql[0].contains(QStringLiteral("where data_zlec >= %1 and data_zlec <= 1000000").arg(od)))
            << sql[0].toStdString();
    EXPECT_EQ(Wiersze(), Licz("select count(*) from zlecenie_test where data_zlec >= " + QString::number(od)));
    EXPECT_TRUE(ramka->Zaladowano);
    EXPECT_FALSE(ramka->Zajety);
    // Closed again, the list keeps its markers for the next open.
    ramka->Lista->Close();
    EXPECT_TRUE(ramka->Lista->CommandText().contains(QLatin1String(":okres_od")));
}

TEST_F(RamkaListy, EndDateRunsToTheEndOfItsDayOrMonth)
{
    WypelnijZlecenia(40);
    OtworzRamke();
    Loguj();
    Wybierz(ramka::kPresetOwn);
    ramka->okres_od->SetDate(EncodeDate(2024, 1, 1));
    ramka->okres_do->SetDate(EncodeDate(2024, 2, 15));
    ramka->odswiezClick(nullptr);
    QStringList sql = Zapytania();
    ASSERT_FALSE(sql.isEmpty());
    EXPECT_TRUE(sql.last().contains(QLatin1String(
            ">= 45290 and data_zlec <=  convert(datetime,'2024-02-15 23:59:59',120) ")))
            << sql.last().toStdString();
    EXPECT_EQ(Wiersze(), 26); // orders of 2024-01-21 to 2024-02-15

    ramka->okres_do->SetView(dvMonth);
    ramka->okres_do->SetDate(EncodeDate(2024, 2, 15));
    ramka->odswiezClick(nullptr);
    sql = Zapytania();
    ASSERT_FALSE(sql.isEmpty());
    EXPECT_TRUE(sql.last().contains(QLatin1String("convert(datetime,'2024-02-29 23:59:51',120)")))
            << sql.last().toStdString();
}

TEST_F(RamkaListy, RightsShowInTheStatusBarAndGateNewAndDelete)
{
    WypelnijZlecenia(5);
    Ustaw("upr_usun_rekord", true);
    OtworzRamke(0);
    EXPECT_EQ(ramka->StatusBar->Panels()->Items(3)->Text(), "Resstrings_IDS_Tryb_do_odczytu");
    EXPECT_FALSE(ramka->nowy->Enabled());
    EXPECT_FALSE(ramka->usun->Enabled());
    EXPECT_TRUE(ramka->edycja->Enabled());

    ramka->Inicjalizuj(QStringLiteral("testmod.dll"), false, -1, QString(), QString(), false);
    EXPECT_EQ(ramka->StatusBar->Panels()->Items(3)->Text(), "Resstrings_IDS_Tryb_do_odczytu");
    EXPECT_TRUE(ramka->nowy->Enabled());
    EXPECT_TRUE(ramka->usun->Enabled());
    // A second set-up only reopened: the title, library and layout key stay.
    EXPECT_EQ(ramka->TytulListy, "Zlecenia");
    EXPECT_EQ(ramka->NazwaFormy, "lista_zlecen_form");
}

TEST_F(RamkaListy, EmbeddedListHidesItsFileToolsAndNeverOpensTabs)
{
    WypelnijZlecenia(5);
    OtworzRamke(1, true);
    for (TToolButton *b : {ramka->zapisz, ramka->podglad, ramka->widoczne, ramka->usunfiltry})
        EXPECT_FALSE(b->Visible()) << b->Name().toStdString();
    EXPECT_FALSE(ramka->EdycjaWZakladkach);
    EXPECT_TRUE(ramka->WidocznoscPrzyciskow.empty());
}

// ---------------------------------------------------------------------------------------------
// Refresh

TEST_F(RamkaListy, RefreshKeepsTopRowSelectionAndFocusedColumn)
{
    WypelnijZlecenia(500);
    OtworzRamke();
    Wybierz(ramka::kPresetAll);
    ASSERT_EQ(Wiersze(), 500);
    TVDXVirtualDBGrid *siatka = ramka->ListaGrid;
    siatka->SetTopNode(siatka->NodeAt(200));
    siatka->Set_Selected({{210, TGUID()}, {220, TGUID()}});
    siatka->SetFocusedColumn(2);

    ramka->odswiezClick(nullptr);
    EXPECT_EQ(siatka->TopNode()->Index, 200u);
    std::vector<int> ids;
    for (const TVDXIdGuid &k : siatka->Get_Selected())
        ids.push_back(k.id);
    EXPECT_EQ(ids, (std::vector<int>{210, 220}));
    EXPECT_EQ(siatka->FocusedColumn(), 2);

    // Shrunk below the old top row: scrolled to the last row, as far as the grid scrolls.
    Baza()->Execute(QStringLiteral("delete from zlecenie_test where id > 150"));
    ramka->odswiezClick(nullptr);
    ASSERT_EQ(siatka->RootNodeCount(), 150u);
    EXPECT_GT(siatka->TopNode()->Index, 100u);
    EXPECT_LE(siatka->GetDisplayRect(siatka->GetLast(), NoColumn, false).Bottom,
              siatka->ClientHeight());
}

TEST_F(RamkaListy, FailedRefreshLeavesTheListUsableAndClosable)
{
    WypelnijZlecenia(20);
    OtworzRamke();
    ado::faults::failNext(host.FilePath(QStringLiteral("baza/KolmarMDF.db")), 50, 208, "42S02",
                          QStringLiteral("no such table"));
    vcl::modal::SetResponder(QStringLiteral("*"), [](vcl::modal::Window &w) { w.Close(mrOk); });
    ramka->odswiezClick(nullptr);
    ado::faults::clearAll();
    EXPECT_FALSE(ramka->Lista->Active());
    EXPECT_FALSE(ramka->Zajety);
    bool mozna = true;
    ramka->MozeZamknac(mozna);
    EXPECT_TRUE(mozna);
    ramka->odswiezClick(nullptr);
    EXPECT_EQ(Wiersze(), 20);
}

TEST_F(RamkaListy, BusyListRefusesToCloseAndToRefresh)
{
    WypelnijZlecenia(5);
    OtworzRamke();
    Loguj();
    ramka->Zajety = true;
    ramka->odswiezClick(nullptr);
    EXPECT_TRUE(Zapytania().isEmpty());
    bool mozna = true;
    ramka->MozeZamknac(mozna);
    EXPECT_FALSE(mozna);
    ramka->Zajety = false;
}

// ---------------------------------------------------------------------------------------------
// Date ranges

TEST_F(RamkaListy, PresetsReloadOnlyWhenTheUserChangesTheRange)
{
    WypelnijZlecenia(40);
    OtworzRamke();
    Loguj();
    Wybierz(150); // not in the short list: nothing selected, nothing happens
    EXPECT_TRUE(Zapytania().isEmpty());

    Wybierz(ramka::kPresetMore);
    EXPECT_EQ(ramka->zakres_dat->Items()->Count(), 18);
    EXPECT_EQ(Kod(), 12); // the previously applied preset stays selected
    EXPECT_TRUE(Zapytania().isEmpty());

    Wybierz(160); // previous month: February 2024
    EXPECT_EQ(ramka->okres_od->Date().Val, EncodeDate(2024, 2, 1).Val);
    EXPECT_EQ(int(ramka->okres_do->Date().Val), int(EncodeDate(2024, 2, 29).Val));
    EXPECT_EQ(Zapytania().size(), 1);
    EXPECT_EQ(Wiersze(), 29);

    Wybierz(160); // the same dates again
    EXPECT_TRUE(Zapytania().isEmpty());

    Wybierz(ramka::kPresetAll);
    EXPECT_EQ(ramka->okres_od->Date().Val, 0.0);
    EXPECT_EQ(ramka->okres_do->Date().Val, 0.0);
    EXPECT_FALSE(ramka->ktora_data->Enabled());
    EXPECT_EQ(Wiersze(), 40);
}

TEST_F(RamkaListy, DateKindExchangesTheBoundColumnInTheSql)
{
    WypelnijZlecenia(10);
    OtworzRamke();
    ASSERT_EQ(ramka->ktora_data->Items()->Count(), 2);
    EXPECT_TRUE(ramka->ktora_data->Visible());
    EXPECT_EQ(ramka->PolaDat.ToStringList(), (QStringList{"data_zlec", "data_real"}));
    Loguj();
    ramka->ktora_data->SetItemIndex(1);
    ramka->ktora_data->OnChange(ramka->ktora_data);
    EXPECT_EQ(ramka->KolumnaDaty, "data_real");
    const QStringList sql = Zapytania();
    ASSERT_EQ(sql.size(), 1);
    EXPECT_TRUE(sql[0].contains(QLatin1String("where data_real >= "))) << sql[0].toStdString();
    EXPECT_TRUE(sql[0].contains(QLatin1String("z.data_zlec, z.data_real"))); // select list stays
    EXPECT_TRUE(sql[0].startsWith(QLatin1String("select z.id")));
}

TEST_F(RamkaListy, PickersKeepTheRangeInOrder)
{
    OtworzRamke();
    Wybierz(ramka::kPresetOwn);
    ramka->okres_od->SetDate(EncodeDate(2024, 3, 10));
    ramka->okres_do->SetDate(EncodeDate(2024, 3, 5));
    ramka->okres_odExit(ramka->okres_od);
    EXPECT_EQ(ramka->okres_do->Date().Val, EncodeDate(2024, 3, 10).Val);

    ramka->okres_do->SetDate(0.0); // an open end is never touched
    ramka->okres_od->SetDate(EncodeDate(2024, 3, 20));
    ramka->okres_odExit(ramka->okres_od);
    EXPECT_EQ(ramka->okres_do->Date().Val, 0.0);

    ramka->okres_do->SetDate(EncodeDate(2024, 3, 1));
    ramka->okres_doExit(ramka->okres_do);
    EXPECT_EQ(ramka->okres_od->Date().Val, EncodeDate(2024, 3, 1).Val);
}

} // namespace

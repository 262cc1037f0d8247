/*
 * Checks how the list frame loads its rows, keeps its date range in order, stores its column
 * layout and closes. Tests set options and stored rows first, because the frame reads them while
 * opening; closing writes layout and range back, so tests of storage open, change, close and open
 * again. The statement log of the host connection shows whether a reload happened and with which
 * condition. Expected dates and row counts rest on a today of 2024-03-31 and on one order a day,
 * running back from 2024-02-29.
 */
#include "tests/ramka/lista_zlecen.h"

#include "ramka/date_presets.h"

#include "platform/ado/faults.h"
#include "platform/rtl/sysutils.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace km::test;

namespace {

class RamkaListy : public ListaZlecenFixture
{
protected:
    // The statements the list ran on the host connection since the last call.
    QStringList Zapytania()
    {
        // Reading empties the log, so a call sees just the statements since the one before.
        // Queries on settings and layout tables are filtered out by the table name.
        const QStringList log = Baza()->StatementLog();
        Baza()->ClearStatementLog();
        QStringList listy;
        for (const QString &s : log)
            if (s.contains(QLatin1String("zlecenie_test")))
                listy << s;
        return listy;
    }
    void Loguj() { Baza()->SetStatementLogging(true); }
    // A closed list gives -1, so that it cannot be mistaken for an open list without rows.
    int Wiersze() { return ramka->Lista->Active() ? ramka->Lista->RecordCount() : -1; }
    // An entry keeps its preset code in the object slot, because positions change when the list of
    // presets is extended. An entry must be selected.
    int Kod()
    {
        return int(reinterpret_cast<intptr_t>(
            ramka->zakres_dat->Items()->Objects(ramka->zakres_dat->ItemIndex())));
    }
    void Wybierz(int kod)
    {
        // IndexOfObject gives -1 for a code that is not in the list, which clears the selection.
        // Setting ItemIndex from code raises no change event, so the handler is called directly.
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
    // Logging starts before opening, so the statement that loads the list is caught.
    Loguj();
    OtworzRamke();

    // Today is 2024-03-31: the default preset (12) starts on 2023-04-01 and has no end.
    EXPECT_EQ(Kod(), 12);
    EXPECT_EQ(ramka->okres_od->Date().Val, EncodeDate(2023, 4, 1).Val);
    EXPECT_EQ(ramka->okres_do->Date().Val, 0.0);
    const QStringList sql = Zapytania();
    ASSERT_EQ(sql.size(), 1);
    // SQL day numbers count from 1900-01-01 and TDateTime from 1899-12-30, hence the 2: 2023-04-01
    // is 45017 here and 45015 in the query. An open end becomes the high limit 1000000.
    const int od = int(EncodeDate(2023, 4, 1).Val) - 2;
    // The designed date column (a field name) stands in the where clause.
    EXPECT_TRUE(
        sql[0].contains(QStringLiteral("where data_zlec >= %1 and data_zlec <= 1000000").arg(od)))
        << sql[0].toStdString();
    EXPECT_EQ(Wiersze(),
        Licz("select count(*) from zlecenie_test where data_zlec >= " + QString::number(od)));
    EXPECT_TRUE(ramka->Zaladowano);
    EXPECT_FALSE(ramka->Zajety);
    // Closed again, the list keeps its markers for the next open.
    ramka->Lista->Close();
    EXPECT_TRUE(ramka->Lista->CommandText().contains(QLatin1String(":okres_od")));
}

TEST_F(RamkaListy, TheFilterStripsControlsEachStandWholeInTheirOwnPlace)
{
    OtworzRamke();
    TWinControl *pasek = ramka->pPanelFiltry;
    std::vector<TControl *> kontrolki;
    for (int i = 0; i < pasek->ControlCount(); ++i)
        if (pasek->Controls(i)->Visible())
            kontrolki.push_back(pasek->Controls(i));
    // Guards the pair check below, which would pass without comparing anything on an almost empty
    // strip.
    ASSERT_GE(kontrolki.size(), 8u);
    for (size_t i = 0; i < kontrolki.size(); ++i) {
        const TControl *a = kontrolki[i];
        EXPECT_GE(a->Top(), 0) << a->Name().toStdString();
        EXPECT_LE(a->Top() + a->Height(), pasek->Height()) << a->Name().toStdString();
        EXPECT_LT(a->Width(), 200) << a->Name().toStdString();
        for (size_t j = i + 1; j < kontrolki.size(); ++j) {
            const TControl *b = kontrolki[j];
            // Compares horizontal extents, and edges may touch: a control from 0 to 50 and one
            // that starts at 50 are apart.
            const bool osobno = a->Left() + a->Width() <= b->Left()
                || b->Left() + b->Width() <= a->Left();
            EXPECT_TRUE(osobno) << a->Name().toStdString() << " " << b->Name().toStdString();
        }
    }
}

TEST_F(RamkaListy, EndDateRunsToTheEndOfItsDayOrMonth)
{
    WypelnijZlecenia(40);
    OtworzRamke();
    Loguj();
    // This preset leaves the two dates to the user; a preset with a range of its own would set
    // them.
    Wybierz(ramka::kPresetOwn);
    ramka->okres_od->SetDate(EncodeDate(2024, 1, 1));
    ramka->okres_do->SetDate(EncodeDate(2024, 2, 15));
    ramka->odswiezClick(nullptr);
    QStringList sql = Zapytania();
    ASSERT_FALSE(sql.isEmpty());
    // The start 2024-01-01 is day 45292 less 2. The end is widened to the last second of its day,
    // so orders made during that day are included.
    EXPECT_TRUE(sql.last().contains(
        QLatin1String(">= 45290 and data_zlec <=  convert(datetime,'2024-02-15 23:59:59',120) ")))
        << sql.last().toStdString();
    EXPECT_EQ(Wiersze(), 26); // orders of 2024-01-21 to 2024-02-15

    // An end that carries a time of day ends there, and the editor keeps it.
    const TDateTime wPolowieDnia = EncodeDateTime(2024, 2, 15, 12, 30, 0, 0);
    ramka->okres_do->SetDateTime(wPolowieDnia);
    ramka->odswiezClick(nullptr);
    sql = Zapytania();
    ASSERT_FALSE(sql.isEmpty());
    EXPECT_TRUE(sql.last().contains(QLatin1String("convert(datetime,'2024-02-15 12:30:00',120)")))
        << sql.last().toStdString();
    EXPECT_EQ(ramka->okres_do->DateTime().Val, wPolowieDnia.Val);

    // In month view the day within the month does not count: 15 February runs to 29 February, 2024
    // being a leap year.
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
    // The delete setting is on, so a disabled usun comes from the rights value 0 passed to
    // OtworzRamke.
    Ustaw("upr_usun_rekord", true);
    OtworzRamke(0);
    EXPECT_EQ(
        ramka->StatusBar->Panels()->Items(3)->Text(), QStringLiteral("Tryb: \"Tylko do odczytu\""));
    EXPECT_FALSE(ramka->nowy->Enabled());
    EXPECT_FALSE(ramka->usun->Enabled());
    EXPECT_TRUE(ramka->edycja->Enabled());

    // The second call, with -1, enables both buttons while the status text from the first call
    // stays.
    ramka->Inicjalizuj(QStringLiteral("testmod.dll"), false, -1, QString(), QString(), false);
    EXPECT_EQ(
        ramka->StatusBar->Panels()->Items(3)->Text(), QStringLiteral("Tryb: \"Tylko do odczytu\""));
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
    for (TToolButton *b : { ramka->zapisz, ramka->podglad, ramka->widoczne, ramka->usunfiltry })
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
    // The default range would load the orders from 2023-04-01 on, 335 of the 500; this test needs
    // them all.
    Wybierz(ramka::kPresetAll);
    ASSERT_EQ(Wiersze(), 500);
    TVDXVirtualDBGrid *siatka = ramka->ListaGrid;
    siatka->SetTopNode(siatka->NodeAt(200));
    siatka->Set_Selected({ { 210, TGUID() }, { 220, TGUID() } });
    siatka->SetFocusedColumn(2);

    ramka->odswiezClick(nullptr);
    EXPECT_EQ(siatka->TopNode()->Index, 200u);
    std::vector<int> ids;
    for (const TVDXIdGuid &k : siatka->Get_Selected())
        ids.push_back(k.id);
    // The test fixes which rows are selected, not the order in which the grid lists them.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int> { 210, 220 }));
    EXPECT_EQ(siatka->FocusedColumn(), 2);

    // Shrunk below the old top row: scrolled to the last row, as far as the grid scrolls.
    Baza()->Execute(QStringLiteral("delete from zlecenie_test where id > 150"));
    // Old top row 200 and both selected orders are gone. The view must end at the last of the 150
    // rows, neither back at the top nor beyond the end.
    ramka->odswiezClick(nullptr);
    ASSERT_EQ(siatka->RootNodeCount(), 150u);
    EXPECT_GT(siatka->TopNode()->Index, 100u);
    EXPECT_LE(
        siatka->GetDisplayRect(siatka->GetLast(), NoColumn, false).Bottom, siatka->ClientHeight());
}

TEST_F(RamkaListy, FailedRefreshLeavesTheListUsableAndClosable)
{
    WypelnijZlecenia(20);
    OtworzRamke();
    // The fault is set after opening, so it hits the refresh. The responder closes whatever window
    // reports it, and clearAll removes what is left of the fault before the next refresh.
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
    // The failed load left the data set closed; the same button has to open it again.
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
    // Cleared again, as a list that counts as busy refuses to close, which would also concern the
    // fixture's tear-down.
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
    // This entry is no range but extends the list to 18 presets, among them 160, which is used
    // next.
    EXPECT_EQ(ramka->zakres_dat->Items()->Count(), 18);
    EXPECT_EQ(Kod(), 12); // the previously applied preset stays selected
    EXPECT_TRUE(Zapytania().isEmpty());

    Wybierz(160); // previous month: February 2024
    EXPECT_EQ(ramka->okres_od->Date().Val, EncodeDate(2024, 2, 1).Val);
    // The end may carry a time of day, so whole days are compared.
    EXPECT_EQ(int(ramka->okres_do->Date().Val), int(EncodeDate(2024, 2, 29).Val));
    EXPECT_EQ(Zapytania().size(), 1);
    EXPECT_EQ(Wiersze(), 29);

    Wybierz(160); // the same dates again
    EXPECT_TRUE(Zapytania().isEmpty());

    Wybierz(ramka::kPresetAll);
    EXPECT_EQ(ramka->okres_od->Date().Val, 0.0);
    EXPECT_EQ(ramka->okres_do->Date().Val, 0.0);
    // Without a date limit the choice of date column has no effect, so it is disabled.
    EXPECT_FALSE(ramka->ktora_data->Enabled());
    EXPECT_EQ(Wiersze(), 40);
}

TEST_F(RamkaListy, DateKindExchangesTheBoundColumnInTheSql)
{
    WypelnijZlecenia(10);
    OtworzRamke();
    ASSERT_EQ(ramka->ktora_data->Items()->Count(), 2);
    EXPECT_TRUE(ramka->ktora_data->Visible());
    EXPECT_EQ(ramka->PolaDat.ToStringList(), (QStringList { "data_zlec", "data_real" }));
    Loguj();
    ramka->ktora_data->SetItemIndex(1);
    // As with the presets, the index set from code starts no reload, so the handler is called.
    ramka->ktora_data->OnChange(ramka->ktora_data);
    EXPECT_EQ(ramka->KolumnaDaty, "data_real");
    const QStringList sql = Zapytania();
    ASSERT_EQ(sql.size(), 1);
    // The column name is exchanged in the condition. Replacing it throughout the text would also
    // change the select list, where data_zlec has to stay a loaded field.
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
    // The picker being left wins: a start of 10 March pushes the end from 5 to 10 March. Below, an
    // end of 1 March pulls the start back from 20 March.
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

// ---------------------------------------------------------------------------------------------
// Layout storage

class UkladListy : public RamkaListy
{
protected:
    void SetUp() override
    {
        // A list marked as fitted keeps its designed or stored widths when it opens. Without the
        // mark, opening would fit the columns to their contents and hide what the storage did.
        RamkaListy::SetUp();
        WypelnijZlecenia(30);
        // The widths of this list and user were fitted once already.
        Baza()->Execute(
            QStringLiteral("insert into ustawienia (co, wartosc, kod, id_u, id_f) "
                           "values('lista_zlecen_form_', '1', 'ramka_lista_fr', %1, NULL)")
                .arg(host::Session::Instance().UserId()));
    }
    // Names in display order, hidden columns included.
    QStringList Kolumny()
    {
        QStringList pola;
        TDBGridColumns *k = ramka->ListaGrid->Columns();
        for (int i = 0; i < k->Count(); ++i)
            pola << k->Items(i)->FieldName();
        return pola;
    }
    TColumn *Kolumna(const char *pole)
    {
        return ramka->ListaGrid->Columns()->ColumnByFieldName(QString::fromLatin1(pole));
    }
    // Counts stored rows of one kind: TColumn has a row per column, TFilterCollector holds the
    // sort and TDateTimePicker the date range.
    int Wierszy(const char *typ)
    {
        return Licz(
            QStringLiteral("select count(*) from ust_form where typ = '%1' and "
                           "formularz = 'lista_zlecen_form' and kod_dll = 'TST_TESTMOD_MOD'")
                .arg(QLatin1String(typ)));
    }
    const QStringList kProjekt { "czy_zaznaczono_ramka", "numer", "kontrahent", "data_zlec",
        "data_real", "kwota", "zaplacone" };
};

TEST_F(UkladListy, ColumnsSortAndRangeComeBackAtTheNextOpening)
{
    OtworzRamke();
    EXPECT_EQ(Kolumny(), kProjekt);
    EXPECT_EQ(Kolumna("numer")->Title()->Caption(), "Numer"); // translated, key kept
    EXPECT_EQ(Kolumna("numer")->ImeName(), "Resstrings_IDS_Numer_zlecenia");

    Kolumna("kwota")->SetIndex(2);
    Kolumna("kontrahent")->SetWidth(260);
    Kolumna("data_real")->SetVisible(false);
    ramka->SortujWgKolumny(Kolumna("numer")->Index()); // ascending
    ramka->SortujWgKolumny(Kolumna("numer")->Index()); // and descending
    Wybierz(ramka::kPresetOwn);
    ramka->okres_od->SetDate(EncodeDate(2024, 2, 1));
    ramka->okres_do->SetDate(EncodeDate(2024, 2, 20));
    ZamknijRamke();

    EXPECT_EQ(Wierszy("TColumn"), 6); // every column but the check column
    EXPECT_EQ(Wierszy("TFilterCollector"), 1);
    EXPECT_EQ(
        Licz("select count(*) from ust_form where typ = 'TDateTimePicker' and nazwa = 'okres' "
             "and kolejnosc = 0 and data_od is not null and data_do is not null"),
        1);

    OtworzRamke();
    EXPECT_EQ(Kolumny(),
        (QStringList { "czy_zaznaczono_ramka", "numer", "kwota", "kontrahent", "data_zlec",
            "data_real", "zaplacone" }));
    EXPECT_EQ(Kolumna("kontrahent")->Width(), 260);
    EXPECT_FALSE(Kolumna("data_real")->Visible());
    EXPECT_EQ(Kolumna("numer")->Title()->Caption(), "Numer");
    EXPECT_EQ(ramka->Get_FilterCollector()->SortColumn(), "numer");
    // The id follows the chosen column as a second key in the same direction, so rows with equal
    // numbers keep a fixed order.
    EXPECT_EQ(ramka->Get_FilterCollector()->SortText(), "numer DESC,id  DESC");
    // The header holds the direction of the next click on the column.
    EXPECT_EQ(ramka->ListaGrid->Header()->SortDirection(), sdAscending);
    EXPECT_EQ(ramka->ListaGrid->Header()->SortColumn(), 1);
    EXPECT_EQ(Kod(), ramka::kPresetOwn);
    EXPECT_EQ(ramka->okres_od->Date().Val, EncodeDate(2024, 2, 1).Val);
    EXPECT_EQ(int(ramka->okres_do->Date().Val), int(EncodeDate(2024, 2, 20).Val));
    // One order a day from 1 to 20 February: orders 29 down to 10. As text, 'Z/29' is the greatest
    // of them and comes first when descending.
    EXPECT_EQ(Wiersze(), 20);
    ramka->Lista->First();
    EXPECT_EQ(ramka->Lista->FieldByName("numer")->AsString(), "Z/29"); // sorted descending
}

TEST_F(UkladListy, APlainTextTitleComesBackWithItsStoredLayout)
{
    // The list as a module sets it up, with one title that is text, not a key.
    const auto otworz = [this] {
        // The title has to change after the frame exists and before Inicjalizuj, which translates
        // titles and loads the stored layout. OtworzRamke leaves no room for that step.
        okno = vcl::Create<TForm>(Application);
        okno->SetName(QStringLiteral("lista_zlecen_form"));
        okno->SetBounds(0, 0, 1000, 600);
        ramka = vcl::Create<RamkaZlecen>(okno.data());
        Kolumna("kontrahent")->Title()->SetCaption(QStringLiteral("Nabywca"));
        ramka->SetParent(okno);
        ramka->SetAlign(alClient);
        okno->Show();
        ramka->Inicjalizuj(QStringLiteral("testmod.dll"), false, 1, QStringLiteral("Zlecenia"),
            okno->Name(), false);
    };
    otworz();
    // A changed width is needed, as an unchanged layout is not written when the list closes.
    Kolumna("kontrahent")->SetWidth(250);
    ZamknijRamke();
    ASSERT_EQ(Wierszy("TColumn"), 6);

    otworz();
    EXPECT_EQ(Kolumna("kontrahent")->Width(), 250);
    EXPECT_EQ(Kolumna("kontrahent")->Title()->Caption(), "Nabywca");
    EXPECT_EQ(Kolumna("numer")->Title()->Caption(), "Numer");
}

TEST_F(UkladListy, StoredColumnsMeetTheDesign)
{
    const auto wiersz = [this](const char *nazwa, int kolejnosc, int szer) {
        Baza()->Execute(QStringLiteral(
            "insert into ust_form (formularz, id_u, kod_dll, typ, nazwa, menu, kolejnosc, napis, "
            "czy_widoczny, szerokosc, wyrownanie) values ('lista_zlecen_form', %1, "
            "'TST_TESTMOD_MOD', 'TColumn', '%2', 'lista_zlecen_frame', %3, 'Resstrings_IDS_Kwota', "
            "1, %4, 1)")
                            .arg(host::Session::Instance().UserId())
                            .arg(QLatin1String(nazwa))
                            .arg(kolejnosc)
                            .arg(szer));
    };
    wiersz("kwota", 0, 80);
    wiersz("usunieta", 1, 80); // a column the list no longer has
    wiersz("kontrahent", 2, 5000); // wider than the grid
    OtworzRamke();
    // Stored order first, the check column in front, designed columns missing from the store at
    // the end in their designed order.
    EXPECT_EQ(Kolumny(),
        (QStringList { "czy_zaznaczono_ramka", "kwota", "kontrahent", "numer", "data_zlec",
            "data_real", "zaplacone" }));
    // A stored width of 80 comes back as 101.
    EXPECT_EQ(Kolumna("kwota")->Width(), 80 + 21);
    EXPECT_LT(Kolumna("kontrahent")->Width(), 1000);
    // The stored 5000 is cut down to the grid, but still fills it to within 10 pixels.
    EXPECT_GE(Kolumna("kontrahent")->Width(), ramka->ListaGrid->ClientWidth() - 10);

    // Unchanged since it opened: closing writes no column rows.
    Baza()->Execute(QStringLiteral("delete from ust_form where typ = 'TColumn'"));
    ZamknijRamke();
    EXPECT_EQ(Wierszy("TColumn"), 0);
}

TEST_F(UkladListy, ResetPutsTheDesignBackAndKeepsTheRange)
{
    OtworzRamke();
    Kolumna("zaplacone")->SetIndex(1);
    Kolumna("numer")->SetVisible(false);
    ramka->SortujWgKolumny(Kolumna("kwota")->Index());
    Wybierz(1);
    ramka->bZapiszFiltryListyClick(nullptr); // the range alone, at once
    EXPECT_EQ(Wierszy("TDateTimePicker"), 1);
    // The column changes are still unsaved at this point; closing writes them.
    EXPECT_EQ(Wierszy("TColumn"), 0);
    ZamknijRamke();
    ASSERT_EQ(Wierszy("TColumn"), 6);
    ASSERT_EQ(Wierszy("TFilterCollector"), 1);

    OtworzRamke();
    // Reset deletes the stored columns and sort at once, not at closing, but leaves the stored
    // range.
    ramka->resetClick(ramka->reset);
    EXPECT_EQ(Wierszy("TColumn"), 0);
    EXPECT_EQ(Wierszy("TFilterCollector"), 0);
    EXPECT_EQ(Wierszy("TDateTimePicker"), 1);
    EXPECT_EQ(Kolumny(), kProjekt);
    EXPECT_TRUE(Kolumna("numer")->Visible());
    EXPECT_EQ(Kolumna("numer")->Width(), 90);
    EXPECT_EQ(Kolumna("numer")->Title()->Caption(), "Numer");
    // The default sort: the first visible column, then the id.
    EXPECT_EQ(ramka->Get_FilterCollector()->SortColumn(), "czy_zaznaczono_ramka");
    EXPECT_TRUE(ramka->reset->Enabled());

    ZamknijRamke(); // the reset layout is the baseline: nothing changed since
    EXPECT_EQ(Wierszy("TColumn"), 0);
    OtworzRamke();
    EXPECT_EQ(Kod(), 1); // the stored range is used at the next opening
}

TEST_F(UkladListy, WithoutTheSettingClosingKeepsTheStoredRange)
{
    // The preset chosen next holds for this opening but is not stored, so the following one starts
    // with the default 12 again.
    Ustaw("zapisuj_filtry_przy_zamknieciu", false);
    OtworzRamke();
    Wybierz(3);
    ZamknijRamke();
    EXPECT_EQ(Wierszy("TDateTimePicker"), 0);
    OtworzRamke();
    EXPECT_EQ(Kod(), 12);
}

TEST_F(RamkaListy, WidthsAreFittedOncePerListAndUser)
{
    WypelnijZlecenia(30);
    OtworzRamke();
    // Opening leaves this mark, the same row that UkladListy writes by hand to prevent the
    // fitting.
    EXPECT_EQ(Licz("select count(*) from ustawienia where co = 'lista_zlecen_form_' and "
                   "kod = 'ramka_lista_fr'"),
        1);
    TColumn *kontrahent = ramka->ListaGrid->Columns()->ColumnByFieldName("kontrahent");
    TCanvas plotno;
    UstawCzcionkeListy(plotno.Font());
    // A fitted column shows its widest value and its whole title as the header draws it, with
    // room for the sort arrow and the filter funnel.
    TCanvas naglowek;
    naglowek.SetFont(ramka->ListaGrid->TitleFont());
    naglowek.Font()->SetSize(ramka->ListaGrid->TitleFont()->Size() - 2);
    naglowek.Font()->SetStyle(TFontStyles { fsBold });
    // The wider of values and title decides, the title with 36 pixels added: a title of 60 needs
    // 96, so it wins over values of 80 and loses to values of 120.
    const auto dopasowana = [&naglowek](TColumn *k, int wartosci) {
        return std::max(wartosci, naglowek.TextWidth(k->Title()->Caption()) + 16 + 16 + 4);
    };
    EXPECT_EQ(kontrahent->Width(), dopasowana(kontrahent, plotno.TextWidth("Kontrahent 0") + 15));
    // A column of NULLs only keeps the minimum width, or its title's.
    Baza()->Execute(QStringLiteral("update zlecenie_test set kwota = null"));
    ramka->odswiezClick(nullptr);
    // A column fitted by name is measured again in spite of the mark. With no value to measure, 50
    // is the least width.
    ramka->DopasujSzerokosci(QStringLiteral("kwota"));
    TColumn *kwota = ramka->ListaGrid->Columns()->ColumnByFieldName("kwota");
    EXPECT_EQ(kwota->Width(), dopasowana(kwota, 50));

    kontrahent->SetWidth(300);
    ramka->odswiezClick(nullptr); // fitted once: not again
    EXPECT_EQ(kontrahent->Width(), 300);
}

// ---------------------------------------------------------------------------------------------
// Closing

TEST_F(RamkaListy, FormsOwnCloseHandlerRunsOnceAndComesBackWhenTheFrameGoes)
{
    WypelnijZlecenia(3);
    okno = vcl::Create<TForm>(Application);
    okno->SetName(QStringLiteral("lista_zlecen_form"));
    int zamkniec = 0;
    // Set before Inicjalizuj, so the frame finds a handler it has to preserve. caHide keeps the
    // form alive, so it can be shown and closed again.
    okno->OnClose = [&zamkniec](TObject *, TCloseAction &a) {
        ++zamkniec;
        a = caHide;
    };
    ramka = vcl::Create<RamkaZlecen>(okno.data());
    ramka->SetParent(okno);
    okno->Show();
    ramka->Inicjalizuj("testmod.dll", false, 1, "Zlecenia", okno->Name(), false);
    // Set up twice on purpose: hooking the form's event a second time could run the handler twice
    // or make the frame call itself.
    ramka->Inicjalizuj("testmod.dll", false, 1, "Zlecenia", okno->Name(), false);
    okno->Close();
    EXPECT_EQ(zamkniec, 1);

    // The form outlives its frame here, so the frame must give the form its own handler back as it
    // goes. The pointer is cleared so that it is not used again.
    vcl::Free(ramka);
    ramka = nullptr;
    okno->Show();
    okno->Close(); // no destroyed frame in the way
    EXPECT_EQ(zamkniec, 2);
}

} // namespace

namespace {

TEST_F(RamkaListy, ATimedOutLongRangeIsOfferedTheLastThirtyDays)
{
    WypelnijZlecenia(60); // 2024-02-29 back to 2023-12-31
    OtworzRamke();
    Wybierz(ramka::kPresetOwn);
    const QString baza = host.FilePath(QStringLiteral("baza/KolmarMDF.db"));
    int pytania = 0;
    ModalResponder odpowiedz(QStringLiteral("*"), [&pytania](vcl::modal::Window &w) {
        ++pytania;
        w.Close(mrYes);
    });

    // 31 days: not shortened, nobody asked.
    ramka->okres_od->SetDate(EncodeDate(2024, 1, 30));
    // 30 January to 1 March spans 31 days, the longest range that is not offered for shortening.
    ramka->okres_do->SetDate(EncodeDate(2024, 3, 1));
    ado::faults::failNext(baza, 1, 0, "HYT00", QStringLiteral("Query timeout expired"));
    ramka->odswiezClick(nullptr);
    EXPECT_EQ(pytania, 0);
    EXPECT_EQ(ramka->okres_od->Date().Val, EncodeDate(2024, 1, 30).Val);

    // 32 days: asked once; Yes leaves the 30 days up to the old end.
    ramka->Lista->Close();
    ramka->okres_od->SetDate(EncodeDate(2024, 1, 29));
    // The fault hits one statement, so the retry with the shorter range succeeds. From 29 January
    // the span is 32 days; 30 days before 1 March is 31 January.
    ado::faults::failNext(baza, 1, 0, "HYT00", QStringLiteral("Query timeout expired"));
    ramka->odswiezClick(nullptr);
    EXPECT_EQ(pytania, 1);
    EXPECT_EQ(ramka->okres_od->Date().Val, EncodeDate(2024, 1, 31).Val);
    EXPECT_EQ(Wiersze(), 30); // 2024-01-31 to 2024-02-29
    EXPECT_FALSE(ramka->Zajety);
}

TEST_F(RamkaListy, ColoursComeFromTheSettingsThenFromKoloryIni)
{
    QFile ini(host.FilePath(QStringLiteral("kolory.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Three cases in one file: a number, a text that is no number, and keys left out. It is
    // written before opening, when the frame reads its colours.
    ini.write("[Listy]\r\nlista_zaznaczone=255\r\nlista_niezaznaczony_pom=abc\r\n");
    ini.close();
    OtworzRamke();
    EXPECT_EQ(ramka->KoloryListy.zaznaczone, 255); // the file wins
    EXPECT_EQ(ramka->KoloryListy.niezaznaczonyPom, 15394017); // not a number: the setting
    EXPECT_EQ(ramka->KoloryListy.czcionkaZaznaczona, 16777215); // no key in the file
    EXPECT_EQ(
        ramka->KoloryListy.naglowekFiltrNieaktywny2, ramka->KoloryListy.naglowekFiltrNieaktywny);
    EXPECT_EQ(ramka->ListaGrid->FixedColor(), ramka->KoloryListy.naglowekNiezaznaczony);
}

TEST_F(RamkaListy, StoredRangeInThePastOrFutureIsBroughtToToday)
{
    // Clears ust_form, since the previous closing may have stored a range, and writes one. The 2
    // turns a TDateTime into the SQL day number; an end of 0 is written as NULL, an open end.
    const auto zakres = [this](double od, double do_) {
        Baza()->Execute(
            QStringLiteral("delete from ust_form; insert into ust_form (formularz, id_u, "
                           "kod_dll, typ, nazwa, kolejnosc, data_od, data_do) values "
                           "('lista_zlecen_form', %1, 'TST_TESTMOD_MOD', 'TDateTimePicker', "
                           "'okres', 0, %2, %3)")
                .arg(host::Session::Instance().UserId())
                .arg(od - 2)
                .arg(do_ ? QString::number(do_ - 2) : QStringLiteral("null")));
    };
    const double dzis = EncodeDate(2024, 3, 31).Val;
    // Turns on the correction of stored ranges that do not reach today. One lying 5 to 9 days
    // ahead keeps its end and starts today; one that ended yesterday keeps its start and ends
    // today.
    Ustaw("sprawdz_date", -1);
    zakres(dzis + 5, dzis + 9); // wholly in the future: starts today
    OtworzRamke();
    EXPECT_EQ(ramka->okres_od->Date().Val, dzis);
    EXPECT_EQ(int(ramka->okres_do->Date().Val), int(dzis + 9));
    ZamknijRamke();

    zakres(dzis - 9, dzis - 1); // ended yesterday: ends today
    OtworzRamke();
    EXPECT_EQ(ramka->okres_od->Date().Val, dzis - 9);
    EXPECT_EQ(int(ramka->okres_do->Date().Val), int(dzis));
    ZamknijRamke();

    zakres(dzis - 9, 0); // an open end stays open
    OtworzRamke();
    EXPECT_EQ(ramka->okres_do->Date().Val, 0.0);
}

} // namespace

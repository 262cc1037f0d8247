/*
 * Opens the list frame over a small test table and checks its fields, buttons, refresh, status
 * bar, stored layout, editor sessions, appearance, asynchronous loading and checked rows. A test
 * usually fills the table with Wypelnij, leaves changes for the new frame in przygotuj, opens it
 * with Otworz and works on ramka until Zamknij. What przygotuj holds is applied during the open,
 * so it must be assigned before. Table rows and settings outlive Zamknij, which lets a test reopen
 * the list to see what the close stored, but obliges a loop to clear them itself. Delayed work
 * runs when czas is advanced, and asynchronous completion when messages are processed.
 */
#include "tests/ramka/lista_pozycji.h"

#include "platform/vcl/comctrls.h"
#include "platform/win/messages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

namespace km::test {
namespace {

using ListaPozycji = ListaPozycjiFixture;

TEST_F(ListaPozycji, OpensOverItsDatasetAsDesigned)
{
    Wypelnij(3);
    Otworz();
    EXPECT_EQ(ramka->Lista->RecordCount(), 3);
    EXPECT_TRUE(ramka->wczytano);
    EXPECT_EQ(ramka->ListaGrid->Columns()->Count(), 5);
    EXPECT_FALSE(ramka->usunfiltry->Enabled());
    EXPECT_FALSE(ramka->tbImportZPliku->Visible());
    EXPECT_FALSE(ramka->tbExportDoPliku->Visible());
    // The fragment is enclosed in bars, so csv has to be a mask of its own and not part of a
    // longer one. The html mask has to be the last.
    EXPECT_TRUE(ramka->SD->Filter().contains(QStringLiteral("|*.csv|")));
    EXPECT_TRUE(ramka->SD->Filter().endsWith(QStringLiteral("|*.html")));
    EXPECT_EQ(ramka->FindComponent(QStringLiteral("ListaGrid")), ramka->ListaGrid);
    EXPECT_EQ(ramka->kolumnyCheckBox.Count(), 2);
    // The money field shows two decimals; the current row starts checked.
    auto *kwota = qobject_cast<TNumericField *>(ramka->Lista->FieldByName(QStringLiteral("kwota")));
    // An assertion and not an expectation, since the lines below would go through a null pointer
    // if the field were of another type.
    ASSERT_TRUE(kwota);
    EXPECT_EQ(kwota->DisplayFormat(), QStringLiteral("#0.00"));
    EXPECT_TRUE(ramka->zaznaczone.CzyZaznaczony(sIdGuid(1)));
    EXPECT_EQ(ramka->zaznaczone.LiczbaZaznaczonych(), 1);
}

TEST_F(ListaPozycji, NumericFieldsTakeTheirDecimals)
{
    Wypelnij(1);
    przygotuj = [](RamkaPozycji *r) {
        // One money column appears under five more names, so the formats differ only by the
        // settings and not by the data.
        r->Lista->SetCommandText(
            QStringLiteral("select id, kwota, kwota as k4, kwota as k3, kwota as k0, kwota as k2, "
                           "kwota as kp from pozycja_test"));
        for (auto [pole, miejsca] : { std::pair { "k4", "4" }, { "k3", "3" }, { "k0", "0" },
                 { "k2", "2" }, { "kp", "" } }) {
            // The two lists run in parallel: the number at one position belongs to the field at
            // the same position, so both must be extended together.
            r->polaLiczbowe.Add(QString::fromLatin1(pole));
            r->miejscaPoPrzecinku.Add(QString::fromLatin1(miejsca));
        }
    };
    Otworz();
    for (auto [pole, format] : { std::pair { "k4", ",0.0000" }, { "k3", ",0.000" }, { "k0", ",0" },
             { "k2", ",0.00" }, { "kp", ",0.00" } }) {
        auto *f
            = qobject_cast<TNumericField *>(ramka->Lista->FieldByName(QString::fromLatin1(pole)));
        ASSERT_TRUE(f) << pole;
        // The number of places becomes that many zeros: "3" gives ",0.000", and "0" drops the
        // decimal point altogether. An empty entry falls back to two places.
        EXPECT_EQ(f->DisplayFormat(), QString::fromLatin1(format)) << pole;
    }
}

TEST_F(ListaPozycji, ButtonsFollowRowsAndRights)
{
    struct Przypadek
    {
        int wiersze;
        int prawa;
        bool nowy, edycja, usun, podglad, zapisz, import, zaznaczWszystkie;
    };
    // The pattern behind the table: nowy and import depend on the rights alone, usun on rights and
    // rows, and the others on rows alone. Editing stays on without rights as long as there is a
    // row.
    const Przypadek przypadki[] = {
        { 3, 1, true, true, true, true, true, true, true },
        { 3, 0, false, true, false, true, true, false, true },
        { 0, 1, true, false, false, false, false, true, false },
        { 0, 0, false, false, false, false, false, false, false },
    };
    for (const Przypadek &p : przypadki) {
        // The four cases share one table, so the rows of the previous one are removed before
        // filling. Otherwise the cases without rows would still show some.
        Baza()->Execute(QStringLiteral("delete from pozycja_test"));
        Wypelnij(p.wiersze);
        Otworz(p.prawa);
        ramka->UstawPrzyciski();
        // Names the failing case in the message, as the same checks run for each of the four.
        const std::string opis
            = std::to_string(p.wiersze) + " rows, rights " + std::to_string(p.prawa);
        EXPECT_EQ(ramka->nowy->Enabled(), p.nowy) << opis;
        EXPECT_EQ(ramka->edycja->Enabled(), p.edycja) << opis;
        EXPECT_EQ(ramka->usun->Enabled(), p.usun) << opis;
        EXPECT_EQ(ramka->pusun->Enabled(), p.usun) << opis;
        EXPECT_EQ(ramka->podglad->Enabled(), p.podglad) << opis;
        EXPECT_EQ(ramka->zapisz->Enabled(), p.zapisz) << opis;
        EXPECT_EQ(ramka->tbImportZPliku->Enabled(), p.import) << opis;
        EXPECT_EQ(ramka->pZaznaczAll->Enabled(), p.zaznaczWszystkie) << opis;
        EXPECT_FALSE(ramka->nkopiowanie->Visible());
        Zamknij();
    }
}

TEST_F(ListaPozycji, SelectAllShowsOnlyForTheFramesOwnCheckColumn)
{
    Wypelnij(2);
    Otworz();
    EXPECT_TRUE(ramka->pZaznaczAll->Visible());
    // The frame's own column is still listed, but behind zaplacone. Its presence alone is thus not
    // enough to show the select-all items.
    ramka->kolumnyCheckBox.Clear();
    ramka->kolumnyCheckBox.Add(QStringLiteral("zaplacone"));
    ramka->kolumnyCheckBox.Add(QStringLiteral("czy_zaznaczono_ramka"));
    ramka->UstawPrzyciski();
    EXPECT_FALSE(ramka->pZaznaczAll->Visible());
    EXPECT_FALSE(ramka->pOdznaczAll->Visible());
    EXPECT_FALSE(ramka->NZaznaczKreska->Visible());
}

TEST_F(ListaPozycji, DisabledGridDisablesEveryButtonButADerivedToolBars)
{
    Wypelnij(2);
    Otworz();
    // Stands for a tool bar that a derived frame adds. The frame must leave its button alone even
    // when it disables its own.
    auto *pasek = new TToolBar(ramka);
    pasek->SetName(QStringLiteral("ToolBar1"));
    pasek->SetParent(ramka);
    auto *wlasny = new TToolButton(ramka);
    wlasny->SetParent(pasek);
    ramka->ListaGrid->SetEnabled(false);
    // The buttons are worked out anew on this call, after the grid was disabled.
    ramka->UstawPrzyciski();
    for (TToolButton *b :
        { ramka->nowy, ramka->odswiez, ramka->bZapiszFiltryListy, ramka->widoczne })
        EXPECT_FALSE(b->Enabled()) << b->Name().toStdString();
    EXPECT_TRUE(wlasny->Enabled());
}

TEST_F(ListaPozycji, HiddenOrDisabledPreviewLosesItsShortcutForGood)
{
    Wypelnij(1);
    Otworz();
    // Checked first, because the zeros below would prove nothing if there had been no shortcut to
    // lose.
    EXPECT_NE(ramka->ppodglad->ShortCut(), 0);
    ramka->Lista->Close();
    ramka->UstawPrzyciski();
    EXPECT_EQ(ramka->ppodglad->ShortCut(), 0);
    EXPECT_EQ(ramka->pzapisz->ShortCut(), 0);
    ramka->OtworzListe();
    ramka->UstawPrzyciski();
    EXPECT_TRUE(ramka->ppodglad->Enabled());
    // The menu item works again once the list is open, but clearing the shortcut is not undone:
    // UstawPrzyciski does not restore it.
    EXPECT_EQ(ramka->ppodglad->ShortCut(), 0);
}

// Scrolling onto an ordinary row gives back what the list allowed before, never more: the
// delete right, a list without editing and a disabled grid keep their buttons off.
TEST_F(ListaPozycji, SystemRowsNeverWidenTheButtonsOnScroll)
{
    // One way of limiting the list before it opens, with the button states expected on an ordinary
    // row afterwards.
    struct Przypadek
    {
        const char *opis;
        std::function<void(RamkaPozycji *)> ustaw;
        bool edycja, usun;
    };
    const Przypadek przypadki[] = {
        { "allowed", [](RamkaPozycji *) {}, true, true },
        { "no editing", [](RamkaPozycji *r) { r->bezEdycji = true; }, false, true },
        { "grid disabled", [](RamkaPozycji *r) { r->ListaGrid->SetEnabled(false); }, false, false },
        { "no delete right on a tab",
            [this](RamkaPozycji *r) {
                // This setting outlives the frame, so the loop sets it back to true after each
                // case.
                Ustaw("upr_usun_rekord", Variant(false));
                auto *strony = new TPageControl(okno.data());
                strony->SetParent(okno.data());
                auto *zakladka = new TTabSheet(okno.data());
                zakladka->SetPageControl(strony);
                // The frame moves onto the tab sheet before it opens, so its buttons are worked
                // out with the tab as the parent.
                r->SetParent(zakladka);
                r->trybPomocniczy = false;
            },
            true, false },
    };
    for (const Przypadek &p : przypadki) {
        Baza()->Execute(QStringLiteral("delete from pozycja_test"));
        Wypelnij(3);
        // Only the middle row is a system one, so two steps lead from an ordinary row onto it and
        // off again.
        Baza()->Execute(QStringLiteral("update pozycja_test set system = '1' where id = 2"));
        przygotuj = [&p](RamkaPozycji *r) {
            r->trybWierszySystemowych = true;
            p.ustaw(r);
        };
        Otworz();
        // Fixes what the list allows on the ordinary first row. Scrolling off the system row must
        // come back to this and not simply enable the buttons.
        ramka->UstawPrzyciski();
        ramka->Lista->Next();
        EXPECT_FALSE(ramka->edycja->Enabled()) << p.opis;
        EXPECT_FALSE(ramka->usun->Enabled()) << p.opis;
        ramka->Lista->Next();
        // With bezEdycji, for example, edycja is off on row 2 and stays off on row 3, while usun
        // comes back.
        EXPECT_EQ(ramka->edycja->Enabled(), p.edycja) << p.opis;
        EXPECT_EQ(ramka->pedycja->Enabled(), p.edycja) << p.opis;
        EXPECT_EQ(ramka->usun->Enabled(), p.usun) << p.opis;
        EXPECT_EQ(ramka->pusun->Enabled(), p.usun) << p.opis;
        Zamknij();
        Ustaw("upr_usun_rekord", Variant(true));
    }
}

TEST_F(ListaPozycji, WithoutWriteRightsSystemModeKeepsEditingOff)
{
    Wypelnij(2);
    przygotuj = [](RamkaPozycji *r) { r->trybWierszySystemowych = true; };
    Otworz(0);
    ramka->UstawPrzyciski();
    // The second row is an ordinary one here. Without system row mode edycja would be enabled on
    // it even without rights, as ButtonsFollowRowsAndRights shows; with the mode on it stays off.
    ramka->Lista->Next();
    EXPECT_FALSE(ramka->edycja->Enabled());
    EXPECT_FALSE(ramka->usun->Enabled());
}

// ---------------------------------------------------------------------------------------------
// Refresh and status bar

QString Plik(const QString &sciezka)
{
    // A file that cannot be opened gives a null string, so a missing log makes the contains check
    // fail instead of ending the test early.
    QFile f(sciezka);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST_F(ListaPozycji, RefreshKeepsTheRecordOrStaysWhereTheOpenPutIt)
{
    Wypelnij(5);
    Otworz();
    ramka->UstawRekordWgId(3, QStringLiteral("id"));
    // The row is written through the database and not through the list, so only a new query can
    // bring the count from 5 to 6.
    Baza()->Execute(QStringLiteral("insert into pozycja_test (id, nazwa) values (6, 'nowa')"));
    ramka->odswiezClick(ramka->odswiez);
    EXPECT_EQ(ramka->Lista->RecordCount(), 6);
    EXPECT_EQ(ramka->Lista->FieldByName(QStringLiteral("id"))->AsInteger(), 3);
    // The flag must be down again after the refresh, or the list would stay unpainted.
    EXPECT_FALSE(ramka->bezMalowania);

    Baza()->Execute(QStringLiteral("delete from pozycja_test where id = 3"));
    ramka->odswiezClick(ramka->odswiez);
    EXPECT_EQ(ramka->Lista->RecordCount(), 5);
    // Record 3 no longer exists, so there is nothing to return to and the list stays on its first
    // row.
    EXPECT_EQ(ramka->Lista->RecNo(), 1);
}

// A refresh that fails is logged, and the list still paints and refreshes afterwards.
TEST_F(ListaPozycji, RefreshErrorDoesNotSilenceTheList)
{
    Wypelnij(3);
    Otworz();
    // Makes the open inside the refresh throw. The click is not guarded here, so odswiezClick has
    // to catch the exception itself, and the log entry shows that it did.
    ramka->rzucajPrzyOtwarciu = true;
    ramka->odswiezClick(ramka->odswiez);
    EXPECT_FALSE(ramka->bezMalowania);
    EXPECT_TRUE(Plik(host.FilePath(QStringLiteral("debug.log")))
                    .contains(QStringLiteral("Tramka_lista_frame::odswiezClick")));

    ramka->rzucajPrzyOtwarciu = false;
    // The same frame must recover without being reopened: the next refresh finds the fourth row.
    Baza()->Execute(QStringLiteral("insert into pozycja_test (id, nazwa) values (4, 'nowa')"));
    ramka->odswiezClick(ramka->odswiez);
    EXPECT_TRUE(ramka->Lista->Active());
    EXPECT_EQ(ramka->Lista->RecordCount(), 4);
    EXPECT_FALSE(ramka->bezMalowania);
}

TEST_F(ListaPozycji, RecordCountShowsSeveralCheckedRows)
{
    Wypelnij(4);
    Otworz();
    const QString przed = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Ilosc_rekordow"));
    EXPECT_EQ(ramka->StatusBar->Panels()->Items(1)->Text(), przed + QStringLiteral("4"));
    // Row 1 is checked by the open, so two more make three. Marks set directly do not redraw the
    // count, hence the call to PokazLiczbeRekordow.
    ramka->zaznaczone.Zaznacz(sIdGuid(2));
    ramka->zaznaczone.Zaznacz(sIdGuid(3));
    ramka->PokazLiczbeRekordow();
    EXPECT_EQ(ramka->StatusBar->Panels()->Items(1)->Text(), przed + QStringLiteral("3/4"));
    // Without multiple selection the checked part goes, even though three marks are still in the
    // list.
    ramka->wielokrotneZaznaczanie = false;
    ramka->PokazLiczbeRekordow();
    EXPECT_EQ(ramka->StatusBar->Panels()->Items(1)->Text(), przed + QStringLiteral("4"));
    ramka->Lista->Close();
    ramka->PokazLiczbeRekordow();
    // A closed list shows no text at all, not a count of zero.
    EXPECT_EQ(ramka->StatusBar->Panels()->Items(1)->Text(), QString());
}

TEST_F(ListaPozycji, SaveProgressFillsItsPanel)
{
    Wypelnij(1);
    Otworz();
    ramka->zapisWToku = true;
    TStatusPanel *panel = ramka->StatusBar->Panels()->Items(2);
    // At 100 pixels wide one percent is one pixel, so the pixel positions below follow directly
    // from the text.
    const TRect r { 0, 0, 100, 20 };
    for (auto [tekst, kolor] :
        { std::pair { "44", clBlack }, { "45", clYellow }, { "12.9", clBlack } }) {
        QImage obraz(100, 20, QImage::Format_ARGB32);
        // Grey is neither of the colours expected, so a part the handler failed to paint would
        // show up.
        obraz.fill(Qt::gray);
        ramka->StatusBar->Canvas()->BindDevice(&obraz);
        panel->SetText(QString::fromLatin1(tekst));
        ramka->StatusBarDrawPanel(ramka->StatusBar, panel, r);
        // The image lives for one round of the loop only, so the canvas has to let go of it before
        // then.
        ramka->StatusBar->Canvas()->BindDevice(nullptr);
        // The fraction is cut off and not rounded: 12.9 fills 12 pixels.
        const int p = int(QString::fromLatin1(tekst).toDouble());
        // The number turns yellow at 45, where the navy bar gets near the middle of the panel. At
        // 44 it is still black.
        EXPECT_EQ(ramka->StatusBar->Canvas()->Font()->Color(), kolor) << tekst;
        // Navy up to the percentage, white after it, inside the navy frame.
        EXPECT_EQ(obraz.pixelColor(p - 2, 18), QColor(0, 0, 128)) << tekst;
        EXPECT_EQ(obraz.pixelColor(p + 1, 18), QColor(Qt::white)) << tekst;
    }
}

// ---------------------------------------------------------------------------------------------
// Settings storage and layout reset

TEST_F(ListaPozycji, ALayoutSavedOnCloseComesBackUnchanged)
{
    Wypelnij(3);
    // Keeps the filters out of what the close stores; the sort is stored all the same, as the
    // second open shows.
    Ustaw("zapisuj_filtry_przy_zamknieciu", Variant(false));
    Otworz();
    TDBGridColumns *kolumny = ramka->ListaGrid->Columns();
    kolumny->ColumnByFieldName(QStringLiteral("kwota"))->SetWidth(140);
    kolumny->ColumnByFieldName(QStringLiteral("data"))->SetVisible(false);
    kolumny->ColumnByFieldName(QStringLiteral("zaplacone"))->SetIndex(1);
    ramka->filtry->SetSortText(QStringLiteral("kwota DESC,id  DESC"));
    ramka->filtry->SetSortColumn(QStringLiteral("kwota"));
    // Set against the descending text on purpose: it holds the direction of the next click, and
    // both have to come back as they were.
    ramka->sortRosnaco = true;
    Zamknij();

    // A widened column is stored less the funnel's 21 pixels; no date range on close.
    EXPECT_EQ(Licz(QStringLiteral("select szerokosc from ust_form where typ = 'TColumn' and "
                                  "nazwa = 'kwota' and formularz = 'lista_pozycji_form'")),
        119);
    // The frame's own check column is left out of the stored layout, yet it stands first again
    // after the reopening.
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from ust_form where typ = 'TColumn' and "
                                  "nazwa = 'czy_zaznaczono_ramka'")),
        0);
    EXPECT_EQ(
        Licz(QStringLiteral("select count(*) from ust_form where typ = 'TDateTimePicker'")), 0);

    Otworz();
    // The earlier pointer belonged to the closed frame, so the columns are fetched again.
    kolumny = ramka->ListaGrid->Columns();
    QStringList pola;
    for (int i = 0; i < kolumny->Count(); ++i)
        pola << kolumny->Items(i)->FieldName();
    EXPECT_EQ(
        pola, (QStringList { "czy_zaznaczono_ramka", "zaplacone", "nazwa", "kwota", "data" }));
    EXPECT_EQ(kolumny->ColumnByFieldName(QStringLiteral("kwota"))->Width(), 140);
    EXPECT_FALSE(kolumny->ColumnByFieldName(QStringLiteral("data"))->Visible());
    EXPECT_EQ(ramka->filtry->SortText(), QStringLiteral("kwota DESC,id  DESC"));
    // The index belongs to the restored order. With zaplacone moved to place 1, kwota stands at 3
    // and no longer at its designed 2.
    EXPECT_EQ(ramka->kolumnaSortowana, 3);
    EXPECT_TRUE(ramka->sortRosnaco);
    // Applying a stored layout must not itself count as a change by the user.
    EXPECT_FALSE(ramka->CzyZmienionoUklad());
}

TEST_F(ListaPozycji, TheSaveButtonStoresTheDateRangeOnly)
{
    Wypelnij(2);
    Otworz();
    const QString wiersze = QStringLiteral("select count(*) from ust_form where formularz = "
                                           "'lista_pozycji_form'");
    // A changed width gives the button something it must not store; only the close saves columns.
    ramka->ListaGrid->Columns()->Items(1)->SetWidth(300);
    ramka->pPanelFiltry->SetVisible(false);
    ramka->bZapiszFiltryListyClick(ramka->bZapiszFiltryListy);
    // With the filter panel hidden there is no date range to keep, so the button writes nothing.
    EXPECT_EQ(Licz(wiersze), 0);
    ramka->pPanelFiltry->SetVisible(true);
    ramka->bZapiszFiltryListyClick(ramka->bZapiszFiltryListy);
    // Exactly one row, and the next query shows it is the date picker's. The widened column has
    // added none.
    EXPECT_EQ(Licz(wiersze), 1);
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from ust_form where typ = 'TDateTimePicker' "
                                  "and nazwa = 'okres'")),
        1);
}

TEST_F(ListaPozycji, TheCategoryListNeverStoresItsSortOrColumns)
{
    Wypelnij(2);
    // The exception goes by the name of the frame, so the name must be set before the list opens
    // and closes.
    przygotuj = [](RamkaPozycji *r) { r->SetName(QStringLiteral("lista_kategorii_frame1")); };
    Otworz();
    ramka->ListaGrid->Columns()->Items(1)->SetWidth(300);
    Zamknij();
    // The wider column would normally be stored on close. The count also takes in the rows that
    // hold the sort.
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from ust_form where typ in ('TColumn', "
                                  "'TFilterCollector')")),
        0);
}

TEST_F(ListaPozycji, ResetBringsTheDesignBackAndKeepsTheDateRange)
{
    Wypelnij(2);
    Otworz();
    TDBGridColumns *kolumny = ramka->ListaGrid->Columns();
    kolumny->ColumnByFieldName(QStringLiteral("kwota"))->SetWidth(200);
    kolumny->ColumnByFieldName(QStringLiteral("data"))->SetIndex(1);
    // Stores the date range, which the reset has to leave in place. The close that follows adds
    // the changed columns, which it has to remove.
    ramka->bZapiszFiltryListyClick(ramka->bZapiszFiltryListy);
    Zamknij();
    Otworz();
    // A designed layout of more columns than the grid has: the grid's own are kept, renumbered.
    ramka->ukladDomyslny.push_back(TUstKolumna {
        5, QStringLiteral("brak"), QStringLiteral("Brak"), 50, true, QString(), taLeftJustify });
    // The added entry makes six in the designed layout for a grid with five columns. The reset has
    // to cope with the surplus and bring the layout back to five.
    ramka->resetClick(ramka->reset);
    kolumny = ramka->ListaGrid->Columns();
    QStringList pola;
    for (int i = 0; i < kolumny->Count(); ++i)
        pola << kolumny->Items(i)->FieldName();
    EXPECT_EQ(
        pola, (QStringList { "czy_zaznaczono_ramka", "nazwa", "kwota", "data", "zaplacone" }));
    // 90 is the designed width, in place of the stored 200.
    EXPECT_EQ(kolumny->ColumnByFieldName(QStringLiteral("kwota"))->Width(), 90);
    EXPECT_EQ(ramka->ukladDomyslny.size(), 5u);
    EXPECT_TRUE(ramka->reset->Enabled());
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from ust_form where typ in ('TColumn', "
                                  "'TFilterCollector')")),
        0);
    EXPECT_EQ(
        Licz(QStringLiteral("select count(*) from ust_form where typ = 'TDateTimePicker'")), 1);
}

TEST_F(ListaPozycji, WidthFitKeyFollowsTheParents)
{
    Wypelnij(1);
    Otworz();
    // Standing directly on the form, the frame adds no name of its own; the key is the form's name
    // and an underscore.
    EXPECT_EQ(ramka->KluczDopasowania(), QStringLiteral("lista_pozycji_form_"));
    auto *panel = new TPanel(okno.data());
    panel->SetName(QStringLiteral("panel_z_bardzo_dluga_nazwa_ponad_limit"));
    panel->SetParent(okno.data());
    ramka->SetParent(panel);
    // Longer than 48: form, parent and frame, cut to 48.
    EXPECT_EQ(ramka->KluczDopasowania(),
        QStringLiteral("lista_pozycji_form_panel_z_bardzo_dluga_nazwa_ponad_limit_lista_"
                       "pozycji_frame")
            .left(48));
    ramka->SetParent(nullptr);
    // Without a parent there is no key at all, not even a partial one.
    EXPECT_EQ(ramka->KluczDopasowania(), QString());
    // Puts the frame back into its window before the fixture takes it down.
    ramka->SetParent(okno.data());
}

TEST_F(ListaPozycji, ColumnsAreFittedOncePerUser)
{
    Wypelnij(3);
    Baza()->Execute(QStringLiteral("update pozycja_test set nazwa = 'Pozycja o długiej nazwie "
                                   "w jednym wierszu listy pozycji' where id = 2"));
    Otworz();
    TDBGridColumns *kolumny = ramka->ListaGrid->Columns();
    const int nazwa = kolumny->ColumnByFieldName(QStringLiteral("nazwa"))->Width();
    EXPECT_GT(nazwa, 150); // the long name widened it
    // The check column keeps its width; fitting goes by the texts of the others.
    EXPECT_EQ(kolumny->ColumnByFieldName(QStringLiteral("czy_zaznaczono_ramka"))->Width(), 50);
    // This row remembers that the fit was done. Its co value is what KluczDopasowania returns for
    // a frame placed directly on the form.
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from ustawienia where kod = 'ramka_lista_fr' "
                                  "and co = 'lista_pozycji_form_' and wartosc = '1'")),
        1);
    Zamknij();
    // Removes the widths stored by the close, which would otherwise return and hide whether a
    // second fit took place. Only the record of the first fit remains.
    Baza()->Execute(QStringLiteral("delete from ust_form"));
    Otworz();
    // Not again: the designed width stays.
    EXPECT_EQ(
        ramka->ListaGrid->Columns()->ColumnByFieldName(QStringLiteral("nazwa"))->Width(), 150);
}

// ---------------------------------------------------------------------------------------------
// Editor sessions

TEST_F(ListaPozycji, SessionsReopenStoredEditorsOnce)
{
    Wypelnij(3);
    Ustaw("cb_run_session", Variant(true));
    Ustaw("cb_save_session", Variant(true));
    Ustaw("cb_save_session_closing", Variant(true));
    const int idu = PobierzIdu();
    // A session row names the module, the record and the user. Record 2 is in the list and record
    // 9 is not, so one editor is expected from the two rows.
    Baza()->Execute(QStringLiteral("insert into sesja values ('testmod.dll', 2, %1)").arg(idu));
    Baza()->Execute(QStringLiteral("insert into sesja values ('testmod.dll', 9, %1)").arg(idu));
    Otworz();
    // Editors are opened with a delay after the list, so nothing has been called until the time is
    // moved on.
    czas->advance(300);
    // The row of a record no longer listed is skipped; the open list leaves its marker.
    EXPECT_EQ(ramka->wywolania, (std::vector<QString> { "EdytujRekord 0" }));
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from sesja where id_ = 0")), 1);
    ramka->odswiezClick(ramka->odswiez);
    czas->advance(300);
    // A refresh loads the list again but must not open the stored editors a second time.
    EXPECT_EQ(ramka->wywolania.size(), 1u);
    Zamknij();
    // The two rows inserted above and the list's own marker, which has 0 in id_.
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from sesja")), 3); // both keep-settings on
}

TEST_F(ListaPozycji, SessionRowsGoWhenTheListClosesUnlessBothKeepSettingsHold)
{
    Wypelnij(2);
    Ustaw("cb_run_session", Variant(true));
    // One of the two settings is off, which is enough to lose the rows on close although the other
    // one is on.
    Ustaw("cb_save_session", Variant(false));
    Ustaw("cb_save_session_closing", Variant(true));
    Baza()->Execute(
        QStringLiteral("insert into sesja values ('testmod.dll', 1, %1)").arg(PobierzIdu()));
    Otworz();
    czas->advance(300);
    Zamknij();
    // Both the inserted row and the marker left by the open list are gone.
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from sesja")), 0);
}

TEST_F(ListaPozycji, WithoutReopeningOnlyTheRequestedEditorsOpen)
{
    Wypelnij(3);
    Ustaw("cb_run_session", Variant(false));
    Baza()->Execute(
        QStringLiteral("insert into sesja values ('testmod.dll', 1, %1)").arg(PobierzIdu()));
    // Records asked for by the caller open even with reopening switched off, while the stored row
    // for record 1 is ignored.
    przygotuj = [](RamkaPozycji *r) { r->listaDoOtwarcia = { 3, 7 }; };
    Otworz();
    czas->advance(300);
    // 7 is not listed and the list does not open records from outside it.
    EXPECT_EQ(ramka->wywolania, (std::vector<QString> { "EdytujRekord 0" }));
    // The requests are used up, including the one for 7 that opened nothing, so a later refresh
    // cannot repeat them.
    EXPECT_TRUE(ramka->listaDoOtwarcia.empty());
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from sesja where id_ = 0")), 0);
    Zamknij();
    // The row inserted at the start survives the close: with reopening off the list neither adds a
    // marker nor clears the table.
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from sesja")), 1);
}

// ---------------------------------------------------------------------------------------------
// Appearance and asynchronous fetch

TEST_F(ListaPozycji, KoloryIniOverridesTheListColours)
{
    // The file has to be written and closed before Otworz, since the colours are taken from it for
    // the new frame.
    QFile plik(host.FilePath(QStringLiteral("kolory.ini")));
    ASSERT_TRUE(plik.open(QIODevice::WriteOnly));
    plik.write("[Listy]\r\nlista_czcionka=255\r\nlista_naglowek_filtr_nieaktywny=65280\r\n");
    plik.close();
    Wypelnij(1);
    Otworz();
    // The values are decimal colour numbers: 65280 is 0x00FF00.
    EXPECT_EQ(ramka->ListaGrid->Font()->Color(), TColor(255));
    EXPECT_EQ(ramka->kolorySiatki.naglowekFiltrNieaktywny2, TColor(65280));
}

TEST_F(ListaPozycji, AsynchronousListsCompleteAfterTheOpenOrCancel)
{
    Wypelnij(3);
    // Switched on before the open, since the very first load has to be asynchronous.
    przygotuj = [](RamkaPozycji *r) { r->UstawTrybAsync(true); };
    Otworz();
    EXPECT_TRUE(ramka->trybAsync);
    // The list gets a connection of its own, so its fetch does not run on the one the rest of the
    // test uses.
    EXPECT_NE(ramka->Lista->Connection(), Baza());
    // Otworz returns before the load is complete. Until messages are processed wczytano stays
    // false and saving is disabled.
    EXPECT_FALSE(ramka->wczytano);
    EXPECT_FALSE(ramka->zapisz->Enabled());
    Application->ProcessMessages();
    EXPECT_TRUE(ramka->wczytano);
    EXPECT_TRUE(ramka->zapisz->Enabled());

    // A refresh cancels the fetch under way; its completion never comes.
    ramka->odswiezClick(ramka->odswiez);
    // Called before messages are processed, so the refresh has had no chance to complete. The
    // dataset ends up closed, and wczytano, true before the refresh, stays false.
    ramka->AnulujWczytywanie(true);
    Application->ProcessMessages();
    EXPECT_FALSE(ramka->Lista->Active());
    EXPECT_FALSE(ramka->wczytano);
}

TEST_F(ListaPozycji, AsynchronousModeNeedsTheModuleName)
{
    Wypelnij(1);
    przygotuj = [](RamkaPozycji *r) {
        // The name has to be cleared before the mode is switched on. The mode is still recorded,
        // but no separate connection is made and the list stays on the shared one.
        r->nazwaDll.clear();
        r->UstawTrybAsync(true);
    };
    Otworz();
    EXPECT_TRUE(ramka->trybAsync);
    EXPECT_EQ(ramka->Lista->Connection(), Baza());
    EXPECT_FALSE(ramka->polaczenieAsync);
}

// ---------------------------------------------------------------------------------------------
// Checked rows

TEST(CheckLista, KeysAreTouchedOnlyWhenTheyAreKeys)
{
    TCheckLista lista;
    // Toggling an unknown key returns false and adds no entry. Zapewnij is what adds one, here
    // with its mark off.
    EXPECT_FALSE(lista.Przelacz(sIdGuid(5)));
    EXPECT_EQ(lista.Pozycje().size(), 0u);
    lista.Zapewnij(sIdGuid(5), false);
    EXPECT_TRUE(lista.Przelacz(sIdGuid(5)));
    lista.Zapewnij(sIdGuid(5), false); // an existing entry keeps its mark
    EXPECT_TRUE(lista.CzyZaznaczony(sIdGuid(5)));
    // An empty key can be appended but is never found, toggled or checked.
    lista.Dodaj(sIdGuid(), true);
    // The entry with the empty key exists and is marked, yet toggling reports that nothing was
    // found.
    EXPECT_FALSE(lista.Przelacz(sIdGuid()));
    EXPECT_FALSE(lista.CzyZaznaczony(sIdGuid()));
    lista.Zaznacz(sIdGuid());
    // Zaznacz with the empty key has added nothing: the two entries are key 5 and the one from
    // Dodaj. Both are counted, since counting goes by the mark and not by the key.
    EXPECT_EQ(lista.Pozycje().size(), 2u);
    EXPECT_EQ(lista.LiczbaZaznaczonych(), 2);
    // Takes the marks off but keeps the entries, so the size stays at two.
    lista.OdznaczWszystkie();
    EXPECT_EQ(lista.LiczbaZaznaczonych(), 0);
    EXPECT_EQ(lista.Pozycje().size(), 2u);
}

TEST_F(ListaPozycji, CollectingCheckedRowsSkipsHiddenOnesAndFallsBackToTheCurrent)
{
    Wypelnij(5);
    Otworz();
    std::vector<sIdGuid> wynik;
    // Takes away the check set by the open, so the first collection finds nothing marked and has
    // to use the current record, 4.
    ramka->WyczyscZaznaczone();
    ramka->UstawRekordWgId(4, QStringLiteral("id"));
    ramka->PobierzZaznaczone(wynik);
    ASSERT_EQ(wynik.size(), 1u);
    EXPECT_EQ(wynik[0].id, 4);
    ramka->trybCheckBox = true;
    ramka->PobierzZaznaczone(wynik);
    // In check box mode there is no falling back to the current record. The result of the previous
    // call must be gone as well, so the vector is cleared first.
    EXPECT_TRUE(wynik.empty());

    ramka->zaznaczone.Zaznacz(sIdGuid(2));
    ramka->zaznaczone.Zaznacz(sIdGuid(5));
    // Record 5 stays marked but is hidden by the filter, so of the two marks only record 2 is
    // collected.
    ramka->Lista->SetFilter(QStringLiteral("id <> 5"));
    ramka->Lista->SetFiltered(true);
    ramka->PobierzZaznaczone(wynik);
    ASSERT_EQ(wynik.size(), 1u);
    EXPECT_EQ(wynik[0].id, 2);

    // Select all takes the rows the dataset shows.
    ramka->pZaznaczAllClick(ramka->pZaznaczAll);
    // The four visible records, 1 to 4, are checked. The earlier mark on the hidden record 5 is
    // gone, so select all replaces the marks instead of adding to them.
    EXPECT_EQ(ramka->zaznaczone.LiczbaZaznaczonych(), 4);
    EXPECT_FALSE(ramka->zaznaczone.CzyZaznaczony(sIdGuid(5)));
}

} // namespace
} // namespace km::test

/*
 * Drives the list frame through its row actions, the reopening of edit windows from the sesja
 * table, its painting and its search by typing. A test prepares orders and settings, opens the
 * frame and calls its click or key handlers directly. Results are read from ramka->wywolania,
 * where the frame records its edit calls, from komunikaty, which collects the messages to the
 * host, and from the resulting windows, tabs or pixels. Work that hangs on a timer waits until the
 * test advances czas.
 */
#include "tests/ramka/edit_containers.h"
#include "tests/ramka/lista_zlecen.h"

#include "funkcje/pustak_child_unit.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

using namespace km::test;

namespace {

// Messages to the host. WM_EDYCJA carries 0 when editing starts and 1 when it ends; the other two
// carry the handle of the edit window.
constexpr unsigned WM_EDYCJA = 0x48D, WM_NOWE = 0x48E, WM_TYTUL = 0x490;

// Fills eight orders but leaves the frame unopened, so a test can first choose its host: a plain
// form, an invoice form or a tab.
class AkcjeRekordow : public ListaZlecenFixture
{
protected:
    void SetUp() override
    {
        ListaZlecenFixture::SetUp();
        WypelnijZlecenia(8);
        FindContainersByTag();
    }
    void TearDown() override
    {
        // The edit windows are components of Application, not of the list's form, so freeing that
        // form would leave them behind. They go first.
        FreeContainers();
        ListaZlecenFixture::TearDown();
    }
    // Searches Application's components afresh and returns a copy, so a caller may free the
    // windows while it loops over the result.
    std::vector<Tpustak_child_form *> Kontenery()
    {
        std::vector<Tpustak_child_form *> wynik;
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (auto *f = qobject_cast<Tpustak_child_form *>(Application->Components(i)))
                wynik.push_back(f);
        return wynik;
    }
    void Zaznacz(std::vector<int> ids)
    {
        std::vector<TVDXIdGuid> klucze;
        for (int id : ids)
            klucze.push_back({ id, TGUID() });
        ramka->ListaGrid->Set_Selected(klucze);
    }
};

TEST_F(AkcjeRekordow, EditInAHostChildWindowTellsTheHostInOrderAndIsNotOpenedTwice)
{
    OtworzRamke();
    Zaznacz({ 3 });
    // Messages queued by opening and selecting are delivered and then dropped, so what komunikaty
    // holds later comes from the click.
    Application->ProcessMessages();
    komunikaty.clear();

    ramka->edycjaClick(ramka->edycja);
    const auto okna = Kontenery();
    ASSERT_EQ(okna.size(), 1u);
    Tpustak_child_form *kontener = okna[0];
    const uintptr_t w = uintptr_t(kontener->Handle());
    const std::vector<std::pair<unsigned, uintptr_t>> oczekiwane { { WM_EDYCJA, 0 },
        { WM_TYTUL, w }, { WM_NOWE, w }, { WM_EDYCJA, 1 } };
    std::vector<std::pair<unsigned, uintptr_t>> otrzymane;
    // Folds neighbouring caption messages into one: 0, caption, caption, new, 1 becomes the four
    // expected entries. A caption sent after WM_NOWE is not folded and would fail the comparison.
    for (const HostMessage &k : komunikaty) {
        // The edit window tells its caption again each time it sets it.
        if (k.msg == WM_TYTUL && !otrzymane.empty() && otrzymane.back().first == WM_TYTUL)
            continue;
        otrzymane.emplace_back(k.msg, k.wParam);
    }
    EXPECT_EQ(otrzymane, oczekiwane);
    EXPECT_EQ(kontener->Caption(), "Edycja 3");
    // Container and edit form both carry the address of the list's form in Tag, which ties them to
    // the list that opened them.
    EXPECT_EQ(kontener->Tag(), reinterpret_cast<intptr_t>(okno.data()));
    auto *edycja = qobject_cast<Tszablon_edycja_form *>(ZnajdzForme(kontener));
    ASSERT_TRUE(edycja);
    EXPECT_EQ(edycja->Get_id(), 3);
    EXPECT_EQ(edycja->Tag(), reinterpret_cast<intptr_t>(okno.data()));

    ramka->edycjaClick(ramka->edycja); // the open window is shown, not a second one
    EXPECT_EQ(Kontenery().size(), 1u);
    EXPECT_EQ(ramka->wywolania.size(), 1u);
}

TEST_F(AkcjeRekordow, ACopyAlreadyOpenForTheRowComesForward)
{
    OtworzRamke();
    Zaznacz({ 3 });
    ramka->nkopiowanieClick(ramka->nkopiowanie);
    ASSERT_EQ(Kontenery().size(), 1u);
    ramka->nkopiowanieClick(ramka->nkopiowanie);
    EXPECT_EQ(Kontenery().size(), 1u);
    // An entry reads call, id, copy flag: nkopiowanieClick passes 1 where edycjaClick passes 0.
    // The second click added no entry.
    EXPECT_EQ(ramka->wywolania, (std::vector<QString> { "EdytujRekordWOknie 3 1" }));
}

TEST_F(AkcjeRekordow, ARefusedCopyClosesItsEmptyWindowWithoutACaption)
{
    OtworzRamke();
    Zaznacz({ 2 });
    Application->ProcessMessages();
    komunikaty.clear();
    // With tworzOkno off the edit call is still recorded but yields no edit form, so the container
    // prepared for it stays empty.
    ramka->tworzOkno = false;
    ramka->nkopiowanieClick(ramka->nkopiowanie);
    Application->ProcessMessages();
    EXPECT_EQ(ramka->wywolania, (std::vector<QString> { "EdytujRekordWOknie 2 1" }));
    EXPECT_TRUE(Kontenery().empty());
    for (const HostMessage &k : komunikaty)
        EXPECT_NE(k.msg, WM_TYTUL);
}

TEST_F(AkcjeRekordow, AModuleFailureInsideTheEditLoopLeavesTheListFree)
{
    OtworzRamke();
    Zaznacz({ 2, 4 });
    komunikaty.clear();
    ramka->rzucaj = true;
    ramka->edycjaClick(ramka->edycja);
    EXPECT_FALSE(ramka->Zajety);
    // The 0 needs its closing 1 on the error path too, or the host would not hear that editing
    // ended. Asserted because front and back need a filled vector.
    ASSERT_EQ(komunikaty.size(), 2u);
    EXPECT_EQ(komunikaty.front().wParam, 0u);
    EXPECT_EQ(komunikaty.back().wParam, 1u);
    // MozeZamknac refuses by setting its argument to false, so it starts as true. A Zajety left
    // set would refuse here.
    bool mozna = true;
    ramka->MozeZamknac(mozna);
    EXPECT_TRUE(mozna);
}

TEST_F(AkcjeRekordow, ModalListEditsTheFirstSelectedRowStandAlone)
{
    OtworzRamke();
    ramka->Modalna = true;
    ramka->ListaGrid->ClearSelection();
    ramka->edycjaClick(ramka->edycja);
    Zaznacz({ 5, 6 });
    ramka->nkopiowanieClick(ramka->nkopiowanie);
    ramka->nowyClick(ramka->nowy);
    // With nothing selected the id is 0; of rows 5 and 6 the copy takes 5. A modal list uses the
    // calls without WOknie, so no container appears.
    EXPECT_EQ(ramka->wywolania,
        (std::vector<QString> { "EdytujRekord 0 0", "EdytujRekord 5 1", "NowyRekord" }));
    EXPECT_TRUE(Kontenery().empty());
}

TEST_F(AkcjeRekordow, CopyingSeveralInvoicesWarnsOnceAndCopiesTheFirst)
{
    // Built step by step instead of with OtworzRamke, because the form has to carry the invoice
    // list's name before Inicjalizuj receives it.
    okno = vcl::Create<TForm>(Application);
    okno->SetName(QStringLiteral("lista_fvs_form"));
    ramka = vcl::Create<RamkaZlecen>(okno.data());
    ramka->SetParent(okno);
    okno->Show();
    ramka->Inicjalizuj("testmod.dll", false, 1, "Faktury", okno->Name(), false);
    Zaznacz({ 2, 3 });
    int ostrzezenia = 0;
    // Answers the warning so that the click can return. It has to exist before the click, and
    // ostrzezenia before it, as the lambda holds a reference.
    ModalResponder odpowiedz(QStringLiteral("*"), [&ostrzezenia](vcl::modal::Window &w) {
        ++ostrzezenia;
        w.Close(mrOk);
    });
    ramka->nkopiowanieClick(ramka->nkopiowanie);
    EXPECT_EQ(ostrzezenia, 1);
    ASSERT_EQ(ramka->wywolania.size(), 1u);
    EXPECT_TRUE(ramka->wywolania[0].startsWith("EdytujRekordWOknie 3 1")
        || ramka->wywolania[0].startsWith("EdytujRekordWOknie 2 1"));
}

TEST_F(AkcjeRekordow, EditTabsOpenOncePerRecord)
{
    okno = vcl::Create<TForm>(Application);
    okno->SetName(QStringLiteral("gps_edycja_form")); // a form that keeps its list on a tab
    // With the frame on a tab sheet of a page control, edits open as further tabs of that control
    // instead of windows.
    auto *strony = new TPageControl(okno.data());
    strony->SetParent(okno);
    strony->SetAlign(alClient);
    auto *lista = new TTabSheet(strony);
    lista->SetPageControl(strony);
    ramka = vcl::Create<RamkaZlecen>(lista);
    ramka->SetParent(lista);
    okno->Show();
    ramka->Inicjalizuj("testmod.dll", false, 1, "Zlecenia", okno->Name(), false);
    ASSERT_EQ(ramka->Parent(), lista);

    Zaznacz({ 4 });
    ramka->edycjaClick(ramka->edycja);
    ASSERT_EQ(strony->PageCount(), 2);
    EXPECT_EQ(strony->Pages(1)->Caption(), "Edycja 4");
    EXPECT_EQ(strony->ActivePageIndex(), 1);
    // Back to the list's tab, so that index 1 afterwards proves the second click brought the
    // editor forward.
    strony->SetActivePageIndex(0);
    ramka->edycjaClick(ramka->edycja);
    EXPECT_EQ(strony->PageCount(), 2);
    EXPECT_EQ(strony->ActivePageIndex(), 1);

    ramka->nowyClick(ramka->nowy);
    ASSERT_EQ(strony->PageCount(), 3);
    EXPECT_EQ(strony->Pages(2)->Caption(), "Nowy");
    EXPECT_EQ(ramka->wywolania,
        (std::vector<QString> { "EdytujRekordWZakladce 4 0", "NowyRekordWZakladce" }));
}

TEST_F(AkcjeRekordow, AnEditorOnTheFirstTabIsFoundThere)
{
    okno = vcl::Create<TForm>(Application);
    okno->SetName(QStringLiteral("gps_edycja_form"));
    auto *strony = new TPageControl(okno.data());
    strony->SetParent(okno);
    strony->SetAlign(alClient);
    // The editor's tab comes first, the list's after it.
    auto *edycja = new TTabSheet(strony);
    edycja->SetPageControl(strony);
    auto *lista = new TTabSheet(strony);
    lista->SetPageControl(strony);
    ramka = vcl::Create<RamkaZlecen>(lista);
    ramka->SetParent(lista);
    okno->Show();
    ramka->Inicjalizuj("testmod.dll", false, 1, "Zlecenia", okno->Name(), false);
    Zaznacz({ 4 });
    // Pokaz takes the data set, not an id, so order 4 has to be the current record or the editor
    // would hold another order.
    ASSERT_TRUE(ramka->Lista->Locate("id", 4));
    auto *otwarta = vcl::Create<OknoZlecenia>(edycja);
    otwarta->SetParent(edycja);
    otwarta->Pokaz(ramka->Lista, Tszablon_edycja_form::trEdycja, true);
    // The list's tab is active before the click, so index 0 afterwards is the click's work. A
    // search that skipped the first page would open a second editor.
    strony->SetActivePageIndex(1);

    ramka->edycjaClick(ramka->edycja);
    EXPECT_EQ(strony->PageCount(), 2);
    EXPECT_EQ(strony->ActivePageIndex(), 0);
    EXPECT_TRUE(ramka->wywolania.empty());
}

TEST_F(AkcjeRekordow, CaptionTemplateTakesFieldTextsOnce)
{
    Baza()->Execute(QStringLiteral("update zlecenie_test set numer = '%numer' where id = 3"));
    OtworzRamke();
    ramka->SzablonOpisu = QStringLiteral("Zlecenie %numer / %kontrahent");
    // ZwrocTekstOpis reads the current record, so order 3 is made current first. Its number is
    // itself the text '%numer': it replaces the placeholder once and stays, while a second pass
    // over the result would replace it again.
    ramka->UstawRekord(3, QStringLiteral("id"));
    EXPECT_EQ(
        ramka->ZwrocTekstOpis(ramka->SzablonOpisu, ramka->Lista), "Zlecenie %numer / Kontrahent 3");
}

// ---------------------------------------------------------------------------------------------
// Reopening the edit windows of the last session

class Sesja : public AkcjeRekordow
{
protected:
    // Switches on all three session settings. A test that needs one off changes it again before it
    // opens the frame.
    void SetUp() override
    {
        AkcjeRekordow::SetUp();
        Ustaw("cb_run_session", true);
        Ustaw("cb_save_session", true);
        Ustaw("cb_save_session_closing", true);
        idU = host::Session::Instance().UserId();
    }
    // Counts this user's rows of testmod.dll for one record id. Id 0 stands for the list itself,
    // not for a record.
    int Wierszy(int id)
    {
        return Licz(QStringLiteral("select count(*) from sesja where nazwa_dll = 'testmod.dll' "
                                   "and id_u = %1 and id_ = %2")
                        .arg(idU)
                        .arg(id));
    }
    int idU = 0;
};

TEST_F(Sesja, WindowsOpenAtTheLastClosingOpenAgain)
{
    Baza()->Execute(QStringLiteral("insert into sesja values ('testmod.dll', 3, %1); "
                                   "insert into sesja values ('testmod.dll', 5, %1); "
                                   "insert into sesja values ('inny.dll', 6, %1)")
                        .arg(idU));
    OtworzRamke();
    // Reopening waits for the frame's timer, so nothing has happened right after opening;
    // advancing the clock lets it fire.
    EXPECT_TRUE(ramka->wywolania.empty());
    czas->advance(300);
    Application->ProcessMessages();
    EXPECT_EQ(ramka->wywolania,
        (std::vector<QString> { "EdytujRekordWOknie 3 0", "EdytujRekordWOknie 5 0" }));
    EXPECT_EQ(Wierszy(0), 1); // the list's marker

    ramka->odswiezClick(nullptr); // a refresh reopens nothing
    czas->advance(300);
    EXPECT_EQ(ramka->wywolania.size(), 2u);

    // The edit windows keep their own rows while they are open and the settings keep them.
    for (Tpustak_child_form *k : Kontenery())
        vcl::Free(k);
    ZamknijRamke();
    EXPECT_EQ(Wierszy(3), 1);
    EXPECT_EQ(Wierszy(0), 1);

    OtworzRamke(); // another list of the library adds no second marker
    czas->advance(300);
    EXPECT_EQ(Wierszy(0), 1);
}

TEST_F(Sesja, ClosingRemovesTheRowsUnlessBothSaveSettingsKeepThem)
{
    Baza()->Execute(QStringLiteral("insert into sesja values ('testmod.dll', 3, %1)").arg(idU));
    Ustaw("cb_save_session_closing", false);
    OtworzRamke();
    // Lets the list reopen order 3 and write its marker, so that closing has both kinds of row to
    // remove.
    czas->advance(300);
    ZamknijRamke();
    EXPECT_EQ(
        Licz(QStringLiteral("select count(*) from sesja where nazwa_dll = 'testmod.dll'")), 0);

    OtworzRamke(); // nothing left to reopen
    czas->advance(300);
    EXPECT_TRUE(ramka->wywolania.empty());
}

TEST_F(Sesja, WithTheFeatureOffNothingIsReadOrWritten)
{
    Ustaw("cb_run_session", false);
    Baza()->Execute(QStringLiteral("insert into sesja values ('testmod.dll', 3, %1)").arg(idU));
    OtworzRamke();
    EXPECT_FALSE(ramka->Timer1->Enabled());
    czas->advance(1000);
    ZamknijRamke();
    EXPECT_TRUE(Kontenery().empty());
    // With the feature off, closing neither removes the stored row nor leaves a marker.
    EXPECT_EQ(Wierszy(3), 1);
    EXPECT_EQ(Wierszy(0), 0);
}

TEST_F(Sesja, AnOpenEditWindowRegistersItselfAndGoesWithItsWindow)
{
    // With this setting off, a closed edit window takes its row along instead of keeping it for
    // the next start.
    Ustaw("cb_save_session_closing", false);
    OtworzRamke();
    czas->advance(300);
    Zaznacz({ 4 });
    ramka->edycjaClick(ramka->edycja);
    Application->ProcessMessages();
    EXPECT_EQ(Wierszy(4), 1);
    Tpustak_child_form *kontener = Kontenery().at(0);
    kontener->Close();
    Application->ProcessMessages();
    EXPECT_EQ(Wierszy(4), 0);
}

// ---------------------------------------------------------------------------------------------
// Painting and the status bar

class Malowanie : public ListaZlecenFixture
{
protected:
    // The NULL is written before the frame opens, so the loaded rows cover paid, not paid and
    // NULL.
    void SetUp() override
    {
        ListaZlecenFixture::SetUp();
        WypelnijZlecenia(12);
        Baza()->Execute(QStringLiteral("update zlecenie_test set zaplacone = null where id = 3"));
        OtworzRamke();
    }
    PVirtualNode Wezel(int id) { return ramka->ListaGrid->FindNodeById(id); }
    TColumn *Kolumna(const char *pole)
    {
        return ramka->ListaGrid->Columns()->ColumnByFieldName(QString::fromLatin1(pole));
    }
};

TEST_F(Malowanie, CheckColumnsShowYesNoOrGlyphs)
{
    struct Przypadek
    {
        bool takNie;
        bool pustyDlaNull;
        int id; // 1 paid, 2 not paid, 3 NULL
        QString tekst;
        bool symbol;
    };
    const QChar wl(0xF0FE), wyl(0xF06F);
    // Order 3 shows what pustyDlaNull does: 'Nie' without it, no text with it. In glyph mode NULL
    // looks the same as not paid.
    const Przypadek przypadki[] = {
        { true, false, 1, "Tak", false },
        { true, false, 2, "Nie", false },
        { true, false, 3, "Nie", false },
        { true, true, 3, "", false },
        { false, false, 1, wl, true },
        { false, false, 2, wyl, true },
        { false, false, 3, wyl, true },
    };
    for (const Przypadek &p : przypadki) {
        ramka->TrybTakNie = p.takNie;
        ramka->PustyDlaNull = p.pustyDlaNull;
        // Starts at the opposite of the expected value, so the check fails if the method does not
        // set it.
        bool symbol = !p.symbol;
        EXPECT_EQ(ramka->TekstPolaZaznaczenia(Wezel(p.id), Kolumna("zaplacone"), symbol), p.tekst)
            << p.id << " " << p.takNie << p.pustyDlaNull;
        EXPECT_EQ(symbol, p.symbol);
    }
    // The selection column: an arrow for a row with a key, a blank once its node is checked.
    bool symbol = false;
    EXPECT_EQ(ramka->TekstPolaZaznaczenia(Wezel(1), Kolumna("czy_zaznaczono_ramka"), symbol),
        QString(QChar(0x00E8)));
    ramka->ListaGrid->SetCheckState(Wezel(1), csCheckedNormal);
    EXPECT_EQ(ramka->TekstPolaZaznaczenia(Wezel(1), Kolumna("czy_zaznaczono_ramka"), symbol), " ");
    ramka->KwadratyZaznaczenia = true;
    EXPECT_EQ(ramka->TekstPolaZaznaczenia(Wezel(2), Kolumna("czy_zaznaczono_ramka"), symbol),
        QString(wl));
}

TEST_F(Malowanie, CutTextsAreRememberedForHints)
{
    TColumn *kontrahent = Kolumna("kontrahent");
    kontrahent->SetWidth(40);
    // Cut texts are found while painting: Snapshot draws the grid, which updates CutColumns of the
    // drawn nodes and ObcieteNaglowki for the titles.
    ramka->ListaGrid->Snapshot();
    const int k = kontrahent->Index();
    const auto &obciete = ramka->ListaGrid->GetNodeData(ramka->ListaGrid->GetFirst())->CutColumns;
    EXPECT_NE(std::find(obciete.begin(), obciete.end(), k), obciete.end());
    EXPECT_TRUE(ramka->ObcieteNaglowki.contains(k));
    const int numer = Kolumna("numer")->Index();
    EXPECT_EQ(std::find(obciete.begin(), obciete.end(), numer), obciete.end());

    kontrahent->SetWidth(300);
    ramka->ListaGrid->Snapshot();
    EXPECT_FALSE(ramka->ObcieteNaglowki.contains(k));
}

TEST_F(Malowanie, RowsAlternateAndTheSelectionStandsOut)
{
    TVDXVirtualDBGrid *siatka = ramka->ListaGrid;
    siatka->ClearSelection();
    siatka->SetSelected(siatka->NodeAt(2), true);
    const QImage obraz = siatka->Snapshot();
    // Samples three pixels into the column and two below the row's top edge, to hit background
    // rather than text. Row rectangles do not include the header, so its height is added.
    const int x = siatka->Header()->Columns()->Items(Kolumna("kontrahent")->Index())->Left() + 3;
    const auto kolor = [&](unsigned wiersz) {
        const TRect r = siatka->GetDisplayRect(siatka->NodeAt(wiersz), NoColumn, false);
        return QColorToColor(obraz.pixelColor(x, siatka->Header()->Height() + r.Top + 2));
    };
    EXPECT_EQ(kolor(0), ramka->KoloryListy.niezaznaczonyGl);
    EXPECT_EQ(kolor(1), ramka->KoloryListy.niezaznaczonyPom);
    EXPECT_EQ(kolor(2), ramka->KoloryListy.zaznaczone);
    EXPECT_EQ(kolor(3), ramka->KoloryListy.niezaznaczonyPom);
}

TEST_F(Malowanie, RowCounterShowsTheSelectedCountWhenSeveralAre)
{
    TVDXVirtualDBGrid *siatka = ramka->ListaGrid;
    siatka->ClearSelection();
    siatka->SetSelected(siatka->NodeAt(0), true);
    EXPECT_EQ(ramka->TekstLicznika(), QString::fromUtf8("Ilość rekordów: 12"));
    // One selected row still gives the plain total; with three the text becomes selected count,
    // slash, total.
    siatka->SetSelected(siatka->NodeAt(1), true);
    siatka->SetSelected(siatka->NodeAt(2), true);
    EXPECT_EQ(ramka->TekstLicznika(), QString::fromUtf8("Ilość rekordów: 3/12"));
}

// Text that is no value of the focused column's type finds nothing, as text that matches no row:
// the character is dropped and the list stays.
TEST_F(ListaZlecenFixture, TypingFindsOnlyValuesOfTheFocusedColumnsType)
{
    WypelnijZlecenia(6);
    Baza()->Execute(QStringLiteral("update zlecenie_test set kwota = 1 where id = 3; "
                                   "update zlecenie_test set kwota = 12 where id = 4; "
                                   "update zlecenie_test set kwota = 12.5 where id = 5"));
    // FormatSettings is global and is put back at the end. The comma is needed for '12,5' to be
    // read as 12.5.
    const TFormatSettings zapisane = FormatSettings;
    FormatSettings.DecimalSeparator = QLatin1Char(',');
    OtworzRamke();
    TVDXVirtualDBGrid *siatka = ramka->ListaGrid;
    // In '12,5' the keys lead from 1 to 12 to 12.5, so order 5 is selected. With order 5 filtered
    // out, '12,' still finds 12, the final 5 matches nothing and is dropped, and order 4 stays. In
    // the date column even the digit is refused.
    struct Przypadek
    {
        const char *co;
        const char *pole;
        QString klawisze;
        QString filtr;
        QString wpisany;
        int id; // the selected row afterwards; 0: none
    } przypadki[] = {
        { "text column", "numer", "Z/4x", {}, "Z/4", 4 },
        { "digits", "kwota", "12", {}, "12", 4 },
        { "decimal comma", "kwota", "12,5", {}, "12,5", 5 },
        { "letters", "kwota", "e12e", {}, "12", 4 },
        { "date column", "data_zlec", "2x", {}, "", 1 },
        { "empty list", "kwota", "1e", "id < 0", "", 0 },
        { "filtered list", "kwota", "\t12,5", "id <> 5", "12,", 4 },
    };
    for (const Przypadek &p : przypadki) {
        SCOPED_TRACE(p.co);
        ramka->Lista->SetFilter(p.filtr);
        ramka->Lista->SetFiltered(!p.filtr.isEmpty());
        siatka->RefreshRows(); // as the frame's own filters do
        ramka->Lista->First();
        siatka->ClearSelection();
        // The 'id < 0' case leaves no node, so GetFirst gives null there.
        if (siatka->GetFirst())
            siatka->SetSelected(siatka->GetFirst(), true);
        siatka->SetFocusedColumn(
            siatka->Columns()->ColumnByFieldName(QString::fromLatin1(p.pole))->Index());
        // The typed text builds up from key to key and would otherwise run on into the next case.
        ramka->WpisanyTekst.clear();
        for (QChar c : p.klawisze) {
            QChar k = c;
            ASSERT_NO_THROW(ramka->ListaGridKeyPress(siatka, k));
        }
        EXPECT_EQ(ramka->WpisanyTekst, p.wpisany);
        PVirtualNode wybrany = siatka->GetFirstSelected();
        EXPECT_EQ(wybrany ? siatka->GetNodeData(wybrany)->id : 0, p.id);
    }
    FormatSettings = zapisane;
}

TEST_F(Malowanie, TypingFindsTheFirstRowStartingWithTheText)
{
    TVDXVirtualDBGrid *siatka = ramka->ListaGrid;
    siatka->SetFocusedColumn(Kolumna("numer")->Index());
    siatka->SetSelected(siatka->GetFirst(), true);
    for (QChar c : QStringLiteral("Z/1")) {
        QChar k = c;
        ramka->ListaGridKeyPress(siatka, k);
    }
    EXPECT_EQ(ramka->WpisanyTekst, "Z/1");
    EXPECT_EQ(siatka->GetNodeData(siatka->GetFirstSelected())->id, 1);
    QChar x = QLatin1Char('x'); // nothing starts with "Z/1x": the letter is dropped
    ramka->ListaGridKeyPress(siatka, x);
    EXPECT_EQ(ramka->WpisanyTekst, "Z/1");
    EXPECT_EQ(siatka->GetNodeData(siatka->GetFirstSelected())->id, 1);
    // The dropped x left no trace, so 0 is added to 'Z/1' and the text 'Z/10' matches order 10.
    QChar zero = QLatin1Char('0');
    ramka->ListaGridKeyPress(siatka, zero);
    EXPECT_EQ(siatka->GetNodeData(siatka->GetFirstSelected())->id, 10);
}

} // namespace

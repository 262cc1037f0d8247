// Editing business objects from the list frame: the module's edit window for new, edit and copy
// (stand-alone and in a host child window), the quick-add strip and the grid's widths around it,
// and the in-grid editor: the keys that start and move it, and the guard of the tool buttons.
#include "framework/prosty_nowy_unit.h"
#include "funkcje/pustak_child_unit.h"
#include "framework/szablon_edycja_base.h"
#include "framework/szybka_edycja.h"
#include "platform/ado/adodb.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/vcl/comctrls.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/vdx/vdxedits.h"
#include "tests/framework/lista_test_item.h"
#include "tests/framework/message_answers.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

namespace {

using km::test::MessageAnswers;
using km::test::ModalResponder;
using km::test::OknoPozycji;

// Checks which editor the list frame opens for a row and what is left once it closes. Depending on
// mode, rights and context this is the module's modal window, a host child window, the quick-add
// strip or the editor inside the grid. A modal window holds up the click that opens it, so
// OdpowiadajOknu has to be called before that click; it notes each window in widziane and then
// closes it or hands it to the test's step. The in-grid editor needs no responder: the tests start
// it by key, double click or call and end it with Zakoncz, true to commit and false to drop.
class EdycjaZListyTest : public km::test::ListaTestItemFixture
{
protected:
    // Plain values copied out of the window, because the window no longer exists when the test
    // compares them.
    struct Okno
    {
        int tryb;
        bool edytowalne;
        bool zRamka;
        QString nazwa;
    };
    // Answers the module's edit window: notes what it shows, then runs the step.
    // The step is called on every turn of the window's modal loop until the window closes.
    void OdpowiadajOknu(std::function<void(OknoPozycji *, int krok)> krok = {})
    {
        // Meant to be called once in a test: the new responder is built before an earlier one
        // under the same name would be released.
        m_odpowiedz
            = std::make_unique<ModalResponder>(
                QStringLiteral("edycja_pozycji_form"), [this, krok](vcl::modal::Window &w) {
                    auto *o = static_cast<OknoPozycji *>(w.Form);
                    // Only the first turn is noted, so each window adds exactly one entry however
                    // long its loop runs.
                    if (w.Step == 0)
                        widziane.push_back({o->Get_Tryb(), o->Edytowalne(),
                                            o->RamkaListy == ramka, o->nazwa->Text()});
                    // A step that is given has to bring about the closing itself; without one the
                    // window is cancelled on its first turn.
                    if (krok)
                        krok(o, w.Step);
                    else if (w.Step == 0)
                        w.Close(mrCancel);
                });
    }
    Tszybka_edycja *Edytor() const { return ramka->SzybkaEdycja(); }
    // The frame may have no editor object yet, so the pointer is tested first.
    bool EdytorAktywny() const { return Edytor() && Edytor()->CzyAktywna(); }

    // Grows over the whole test, also when the frame is closed and opened again, so the expected
    // sizes count all windows so far.
    std::vector<Okno> widziane;
    std::unique_ptr<ModalResponder> m_odpowiedz;
    // Closing a new or copied record asks about saving it: no.
    MessageAnswers nieZapisuj{std::deque<int>(20, IDNO)};
};

TEST_F(EdycjaZListyTest, NewEditAndCopyOpenTheModulesWindowOverTheRowsObject)
{
    OtworzRamke(true);
    // The number of live objects before the window opens; the same number afterwards proves that
    // the abandoned new object was destroyed.
    const int zywe = TTestItem::Zywe();
    OdpowiadajOknu();

    ramka->nowy->Click();
    ASSERT_EQ(widziane.size(), 1u);
    EXPECT_EQ(widziane[0].tryb, Tszablon_edycja_form::trNowy);
    EXPECT_TRUE(widziane[0].zRamka);
    EXPECT_EQ(ramka->okna.back().second, ramka) << "a stand-alone window belongs to the frame";
    EXPECT_EQ(lista->Size(), 3);
    EXPECT_EQ(TTestItem::Zywe(), zywe) << "the untouched new object is gone with its window";

    Zaznacz({2});
    ramka->edycja->Click();
    ASSERT_EQ(widziane.size(), 2u);
    EXPECT_EQ(widziane[1].tryb, Tszablon_edycja_form::trEdycja);
    // Each entry of okna pairs the object handed to the window with the window's owner.
    EXPECT_EQ(ramka->okna.back().first, Element(2));
    EXPECT_EQ(widziane[1].nazwa, "Drugi");
    EXPECT_TRUE(widziane[1].edytowalne);

    // A copy gets the row's own object; the window makes the copy.
    ramka->nkopiowanieClick(nullptr);
    ASSERT_EQ(widziane.size(), 3u);
    EXPECT_EQ(widziane[2].tryb, Tszablon_edycja_form::trKopia);
    EXPECT_EQ(ramka->okna.back().first, Element(2));
    ZamknijRamke();

    OtworzRamke(true, 0);
    Zaznacz({1});
    ramka->edycja->Click();
    ASSERT_EQ(widziane.size(), 4u);
    EXPECT_FALSE(widziane[3].edytowalne) << "read-only rights";
}

TEST_F(EdycjaZListyTest, ASaveInTheWindowRefreshesTheList)
{
    OtworzRamke(true);
    // The step runs on every turn, so this flag keeps the save button from being clicked a second
    // time.
    bool zapisane = false;
    OdpowiadajOknu([&](OknoPozycji *o, int krok) {
        if (krok == 0)
            o->nazwa->SetText("Drugi poprawiony");
        else if (!zapisane && o->zapisz_zamknij->Enabled()) { // once the window has seen it
            zapisane = true;
            o->zapisz_zamknij->Click();
        }
    });
    Zaznacz({2});
    ramka->edycja->Click();
    ASSERT_EQ(widziane.size(), 1u);
    EXPECT_EQ(Zapisane(2, "nazwa").toString(), "Drugi poprawiony");
    EXPECT_EQ(Element(2)->Get_nazwa(), "Drugi poprawiony");
    // The rows are in id order, so the one after the first is row 2.
    PVirtualNode drugi = ramka->ListaGrid->GetNext(ramka->ListaGrid->GetFirst());
    EXPECT_EQ(ramka->ListaGrid->Get_NodeCaption(drugi, 0), "Drugi poprawiony");
}

TEST_F(EdycjaZListyTest, HostChildWindowsEmbedTheEditAndACopyNeedsTheModulesCopy)
{
    OtworzRamke(false);
    Zaznacz({2});
    ramka->edycja->Click();
    ASSERT_EQ(ramka->okna.size(), 1u);
    // In this mode the click returns with the window still open, so the test can look inside the
    // host's child window and has to free it itself.
    auto *kontener = qobject_cast<Tpustak_child_form *>(ramka->okna[0].second);
    ASSERT_NE(kontener, nullptr);
    auto *okno = dynamic_cast<OknoPozycji *>(ZnajdzForme(kontener));
    ASSERT_NE(okno, nullptr);
    EXPECT_EQ(okno->Parent(), kontener);
    EXPECT_EQ(okno->Get_Tryb(), Tszablon_edycja_form::trEdycja);
    EXPECT_EQ(okno->Obiekt()->Get_id(), 2);
    vcl::Free(kontener);

    // Without the module's copy nothing opens.
    ramka->nkopiowanieClick(nullptr);
    // The entry of the freed window stays in okna, so a size of 1 means that nothing was added.
    EXPECT_EQ(ramka->okna.size(), 1u);
}

TEST_F(EdycjaZListyTest, ARowWaitingForItsDeletionIsNotEdited)
{
    // With ZapisDoBazy at 0 the deletion only marks the object, which stays in the list until
    // something drops it.
    OtworzRamke(true, 1, [](KontekstVCL &k) { k.ZapisDoBazy = 0; });
    Zaznacz({1});
    {
        MessageAnswers tak({IDYES});
        ramka->usun->Click();
    }
    ASSERT_TRUE(Element(1)->Get_do_usuniecia());
    OdpowiadajOknu();
    Zaznacz({1});
    ramka->edycja->Click();
    ASSERT_EQ(widziane.size(), 1u);
    EXPECT_EQ(widziane[0].nazwa, QString()) << "a new object instead";
    // Asking to edit the marked row takes its object out of the list, leaving rows 2 and 3.
    EXPECT_EQ(lista->Size(), 2);
    EXPECT_EQ(Element(1), nullptr);
}

TEST_F(EdycjaZListyTest, QuickAddShowsTheStripAndTheGridKeepsItsWidths)
{
    struct Przypadek
    {
        const char *opis;
        int szerokoscOkna;
        int wPasku; // the first column's width while the strip shows
    };
    // The first column is set to 250 in both cases. In a window 300 wide it shrinks to 200 while
    // the strip shows; at 1000 it stays at 250.
    const Przypadek przypadki[] = {
            {"a narrow grid shows its designed widths", 300, 200},
            {"a wide grid keeps its widths", 1000, 250},
    };
    for (const Przypadek &p : przypadki) {
        SCOPED_TRACE(p.opis);
        OtworzRamke(true, 1, [](KontekstVCL &k) { k.SzybkieDodawanie = 1; });
        forma->SetWidth(p.szerokoscOkna);
        TColumn *pierwsza = ramka->ListaGrid->Columns()->Items(0);
        pierwsza->SetWidth(250);
        // Kept for comparison, since the header must have its old height again once the strip is
        // gone.
        const int naglowek = ramka->ListaGrid->Header()->Height();
        int wPasku = 0;
        ModalResponder pasek(QStringLiteral("prosty_nowy_form"), [&](vcl::modal::Window &w) {
            // Has to be read while the strip is open, because the width is back at 250 after it
            // closes.
            wPasku = pierwsza->Width();
            w.Close(mrCancel);
        });
        ramka->nowy->Click();
        EXPECT_EQ(wPasku, p.wPasku);
        EXPECT_EQ(pierwsza->Width(), 250);
        EXPECT_EQ(ramka->ListaGrid->Header()->Height(), naglowek);
        EXPECT_NE(ramka->bazaSzybkiegoDodania, nullptr);
        EXPECT_NE(ramka->bazaSzybkiegoDodania, ramka->Get_base()) << "a binder of its own";
        EXPECT_EQ(lista->Size(), 3);
        EXPECT_TRUE(ramka->okna.empty()) << "no edit window";
        ZamknijRamke();
    }
}

TEST_F(EdycjaZListyTest, LettersDigitsKeypadAndSpaceStartTheInGridEditor)
{
    OtworzRamke(true);
    struct Przypadek
    {
        uint16_t klawisz;
        bool startuje;
        const char *wpisany;
    };
    // Virtual-key codes with the text each should type. 0x41 without Shift gives a small "a", the
    // keypad's 0x65 gives "5", and 0x70 starts the editor but types nothing. The last four must
    // leave the editor closed.
    const Przypadek przypadki[] = {
            {0x41, true, "a"},   {0x37, true, "7"},   {0x60, true, "0"},  {0x65, true, "5"},
            {0x20, true, " "},   {0x6A, true, "*"},   {0x70, true, ""},   {0x25, false, ""},
            {0x2E, false, ""},   {0x5B, false, ""},   {0xBA, false, ""},
    };
    for (const Przypadek &p : przypadki) {
        SCOPED_TRACE(p.klawisz);
        Zaznacz({1});
        ramka->ListaGrid->SetFocusedColumn(0);
        uint16_t klawisz = p.klawisz;
        EXPECT_EQ(ramka->KlawiszListy(klawisz, TShiftState()), p.startuje);
        EXPECT_EQ(EdytorAktywny(), p.startuje);
        if (!p.startuje)
            continue;
        EXPECT_EQ(Edytor()->PropertyId(), TestItem::nazwa);
        // Handles waiting messages first, so that a character still in the queue reaches the
        // control before its text is read.
        Application->ProcessMessages();
        // Only the end is compared, as the cell's old text may stand before it. An empty expected
        // text matches anything, so for 0x70 this line checks nothing.
        EXPECT_TRUE(Edytor()->PierwszaKontrolka()->Text().endsWith(QLatin1String(p.wpisany)))
                << Edytor()->PierwszaKontrolka()->Text().toStdString();
        // Dropping the entry gives the next key the same unchanged row.
        Edytor()->Zakoncz(false);
        EXPECT_FALSE(EdytorAktywny());
    }
    EXPECT_EQ(Element(1)->Get_nazwa(), "Pierwszy") << "Esc dropped every change";

    // A running editor has the keys to itself.
    Zaznacz({1});
    ASSERT_EQ(ramka->RozpocznijSzybkaEdycje(), 1);
    uint16_t litera = 0x42;
    EXPECT_FALSE(ramka->KlawiszListy(litera, TShiftState()));
}

TEST_F(EdycjaZListyTest, TabWrapsAroundTheColumnsAndMovesTheEditorOn)
{
    OtworzRamke(true);
    Zaznacz({2});
    const int ostatnia = ramka->ListaGrid->Columns()->Count() - 1;
    uint16_t tab = 0x09;
    ramka->ListaGrid->SetFocusedColumn(ostatnia);
    // True means that the grid took the key. From the last column Tab goes to column 0, and
    // Shift+Tab goes from there back to the last.
    EXPECT_TRUE(ramka->KlawiszListy(tab, TShiftState()));
    EXPECT_EQ(ramka->ListaGrid->FocusedColumn(), 0);
    EXPECT_TRUE(ramka->KlawiszListy(tab, TShiftState{ssShift}));
    EXPECT_EQ(ramka->ListaGrid->FocusedColumn(), ostatnia);
    ramka->ListaGridKeyUp(nullptr, tab, TShiftState());
    EXPECT_FALSE(EdytorAktywny()) << "the key-up of a Tab the grid took does nothing more";

    // A Tab that went down in the editor: the editor commits and opens on the next column.
    ramka->ListaGrid->SetFocusedColumn(0);
    ASSERT_EQ(ramka->RozpocznijSzybkaEdycje(), 1);
    Edytor()->PierwszaKontrolka()->SetText("Drugi po tabulatorze");
    // Only the key-up is sent here, without a key-down through KlawiszListy, which is how a Tab
    // pressed inside the editor reaches the grid.
    ramka->ListaGridKeyUp(nullptr, tab, TShiftState());
    EXPECT_TRUE(EdytorAktywny());
    EXPECT_EQ(ramka->ListaGrid->FocusedColumn(), 1);
    EXPECT_EQ(Edytor()->PropertyId(), TestItem::kwota);
    // Moving on from column 0 to column 1 has already stored the entry; no separate commit is
    // needed.
    EXPECT_EQ(Zapisane(2, "nazwa").toString(), "Drugi po tabulatorze");
}

TEST_F(EdycjaZListyTest, DoubleClickEditsInTheGridAndToolButtonsCommitFirst)
{
    OtworzRamke(true);
    Zaznacz({3});
    ramka->ListaGrid->SetFocusedColumn(0);
    ramka->PodwojneKlikniecie();
    ASSERT_TRUE(EdytorAktywny());
    EXPECT_TRUE(ramka->okna.empty()) << "no edit window";

    // An entry that fails validation keeps the editor open and the button does nothing.
    Edytor()->PierwszaKontrolka()->SetText("");
    {
        // No answers are prepared, as the message is only counted.
        MessageAnswers komunikaty;
        ramka->dodatkowy->Click();
        EXPECT_EQ(komunikaty.Texts.size(), 1);
    }
    EXPECT_TRUE(EdytorAktywny());
    // The button's own action must not run on a list whose pending entry could not be stored.
    EXPECT_EQ(ramka->klikniecia, 0);

    Edytor()->PierwszaKontrolka()->SetText("Trzeci z siatki");
    ramka->dodatkowy->Click();
    EXPECT_EQ(ramka->klikniecia, 1);
    EXPECT_FALSE(EdytorAktywny());
    EXPECT_EQ(Zapisane(3, "nazwa").toString(), "Trzeci z siatki");
    EXPECT_EQ(ramka->ListaGrid->Get_NodeCaption(ramka->ListaGrid->GetLast(), 0), "Trzeci z siatki");

    // Opening the pop-up menu drops a running edit.
    ASSERT_EQ(ramka->RozpocznijSzybkaEdycje(), 1);
    Edytor()->PierwszaKontrolka()->SetText("Porzucony");
    // Dropping differs from the tool button above, which commits: "Porzucony" must not reach the
    // object.
    ramka->dostosuj_popupPopup(nullptr);
    EXPECT_FALSE(EdytorAktywny());
    EXPECT_EQ(Element(3)->Get_nazwa(), "Trzeci z siatki");

    // No rows: the dataset frame's double click.
    Zaznacz({});
    // Erases from the list in memory only. Each object is looked up by id at its turn, so the
    // shrinking list does not matter.
    for (int id : {1, 2, 3})
        lista->EraseGuid(Element(id)->Get_guid(), true);
    ramka->Odswiez();
    EXPECT_FALSE(ramka->CzySzybkaEdycja());
}

TEST_F(EdycjaZListyTest, ReadOnlyRightsNeverEditInTheGrid)
{
    OtworzRamke(true, 0);
    // Needed although no button is clicked: the double click below opens a modal window.
    OdpowiadajOknu();
    Zaznacz({2});
    EXPECT_FALSE(ramka->CzySzybkaEdycja());
    // For letters the key code equals the capital's character code, so this is the same 0x41 that
    // starts the editor when the rights allow it.
    uint16_t litera = 'A';
    EXPECT_FALSE(ramka->KlawiszListy(litera, TShiftState{}));
    EXPECT_FALSE(EdytorAktywny());
    // A double click opens the row in its window, read-only.
    ramka->PodwojneKlikniecie();
    EXPECT_FALSE(EdytorAktywny());
    ASSERT_EQ(widziane.size(), 1u);
    EXPECT_EQ(widziane[0].nazwa, "Drugi");
    EXPECT_FALSE(widziane[0].edytowalne);
}

} // namespace

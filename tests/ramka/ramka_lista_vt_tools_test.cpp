// The list tools on the order list of a test host: filters from the header, phrase search,
// summary row, export, printing through a stand-in report engine, and deletion.
#include "tests/ramka/lista_zlecen.h"
#include "tests/ramka/stand_in_repengine.h"

#include "ramka/ramka_dostosuj_unit.h"

#include "host/core/libraries.h"
#include "platform/rtl/textfile.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/clipbrd.h"
#include "platform/vcl/headerctrl.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/listview.h"
#include "platform/vcl/menus.h"
#include "platform/vdx/virtualtrees.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace km::test;

namespace {

// The order list with a summary of its amounts and the steps the tests look into.
class RamkaNarzedzi : public RamkaZlecen
{
public:
    // Each test frame is set up the way a real list's own constructor would do it: which columns
    // are summed, how many summary sections there are, and which table the delete procedures work
    // on. All of it must be in place before Inicjalizuj runs in Otworz.
    explicit RamkaNarzedzi(TComponent *owner) : RamkaZlecen(owner)
    {
        KolumnyPodsumowania = std::make_unique<TStringList>();
        KolumnyPodsumowania->Add(QStringLiteral("kwota"));
        // One section is added per grid column, so a section and its column share an index. The
        // summary test relies on this when it reads section 5 for the amount in column 5.
        for (int i = 0; i < ListaGrid->Columns()->Count(); ++i)
            PodsumowanieHeader->Sections()->Add();
        pPanelDoRozPodsumowania->SetVisible(true);
        // Both procedures need the table name, while the key column is set only on usun_rekord.
        // Tests that delete from another table overwrite these two parameters on usun_rekord.
        for (TADOStoredProc *p : {usuwanie, usun_rekord})
            p->Parameters()->ParamByName(QStringLiteral("@tabela"))->SetValue(QStringLiteral("zlecenie_test"));
        usun_rekord->Parameters()->ParamByName(QStringLiteral("@nazwa_id"))->SetValue(QStringLiteral("id"));
    }

    // The two overrides below return these texts. They start empty, so a test that leaves them
    // alone gets no extra search condition and no extra printed title.
    QString dodatkowyWarunek;
    QString tytulDodatkowy;

    using Tramka_lista_vtree::UsunZaznaczone;
    using Tramka_lista_vtree::WarunekWyszukiwania;
    using Tramka_lista_vtree::widoczneClick;

protected:
    // The phrase passed in is ignored, so a test can put in a condition of its own, even one that
    // names a field the list does not have.
    QString WarunekFrazyDodatkowy(const QString &) override { return dodatkowyWarunek; }
    QString TytulDodatkowyWydruku() override { return tytulDodatkowy; }
};

class NarzedziaListy : public ListaZlecenFixture
{
protected:
    // The frame is closed before the base fixture tears down, so it goes while the rest of the
    // fixture is still there. The base call must stay last.
    void TearDown() override
    {
        ZamknijRamke();
        ListaZlecenFixture::TearDown();
    }

    // Fills the order table with n orders and opens the frame on a visible form. The order of
    // steps matters: the rows exist before the list is loaded, and the form has its name before
    // Inicjalizuj receives it. That name is also the key under which the print tests find stored
    // columns in ust_form.
    RamkaNarzedzi *Otworz(int n)
    {
        WypelnijZlecenia(n);
        okno = vcl::Create<TForm>(Application);
        okno->SetName(QStringLiteral("lista_zlecen_form"));
        okno->SetBounds(0, 0, 1000, 600);
        // The form owns the frame. The fixture's ramka and r point at the same object; r has the
        // derived type, so tests can reach the members published above.
        r = vcl::Create<RamkaNarzedzi>(okno.data());
        ramka = r;
        r->SetParent(okno);
        r->SetAlign(alClient);
        okno->Show();
        r->Inicjalizuj(QStringLiteral("testmod.dll"), false, 1, QStringLiteral("Zlecenia 2024/03"),
                       okno->Name(), false);
        // Every order, whatever its date.
        r->okres_od->SetDate(0.0);
        // Both dates are set after Inicjalizuj and before the refresh, because the refresh is what
        // loads the rows with them.
        r->okres_do->SetDate(0.0);
        r->odswiezClick(nullptr);
        return r;
    }

    // Returns the ids in the order the data set holds them, filters applied. The walk moves the
    // current record to the end of the list, so a test that cares about the current row must check
    // it before calling this or locate it again.
    QList<int> Wiersze()
    {
        QList<int> ids;
        for (r->Lista->First(); !r->Lista->Eof(); r->Lista->Next())
            ids << r->Lista->FieldByName(QStringLiteral("id"))->AsInteger();
        return ids;
    }

    // A left click on the funnel at the right of a header cell.
    void KliknijLejek(int kolumna)
    {
        // Adds up the widths of the visible columns up to and including the wanted one, which
        // gives its right edge; hidden columns take no room and are skipped. With widths 20, 100
        // and 150, column 2 ends at 270 and the click lands at 265, inside the funnel. The sum
        // starts at the left edge of the header, so it assumes a grid that is not scrolled
        // sideways.
        int x = 0;
        for (int i = 0; i <= kolumna; ++i)
            if (r->ListaGrid->Header()->Columns()->Items(i)->Visible())
                x += r->ListaGrid->Header()->Columns()->Items(i)->Width();
        r->ListaGridHeaderClick(r->ListaGrid->Header(), {x - 5, 5, mbLeft, TShiftState(), kolumna});
    }

    // Answers message boxes by their text and records them.
    void OdpowiadajNa(std::function<int(const QString &)> odpowiedz)
    {
        // The text is recorded before the box is closed, so pytania lists the questions in the
        // order they were shown. Calling this again in the same test changes the answers but does
        // not clear pytania.
        vcl::modal::SetResponder(QStringLiteral("MessageBox"), [this, odpowiedz](vcl::modal::Window &w) {
            pytania << w.Text;
            w.Close(odpowiedz(w.Text));
        });
    }

    int Licz(const QString &sql) { return ListaZlecenFixture::Licz(sql); }

    // Null until Otworz has run, so every test calls Otworz before it touches the frame.
    RamkaNarzedzi *r = nullptr;
    QStringList pytania;
};

// ---------------------------------------------------------------------------------------------
// Filters and the header

TEST_F(NarzedziaListy, FunnelOpensTheColumnsValuesAndOkHidesTheirRows)
{
    Otworz(14);
    KliknijLejek(2); // kontrahent: "Kontrahent 0" .. "Kontrahent 6"
    TComboFiltr *f = r->Filtry->Filters()[2];
    ASSERT_TRUE(f->CzyPokazany());
    // Seven customers make eight rows, because the first row of the filter is not a value. Value
    // rows therefore start at index 1.
    ASSERT_EQ(f->Pokazane().size(), 8u);
    f->KliknijWiersz(1); // Kontrahent 0: orders 7 and 14
    // The filter is applied by the button's mouse-up handler, so the test calls that directly. Two
    // of the fourteen orders belong to the unchecked customer, which leaves 12.
    f->OK()->OnMouseUp(f->OK(), mbLeft, TShiftState(), 1, 1);
    EXPECT_EQ(r->ListaGrid->RootNodeCount(), 12u);
    EXPECT_FALSE(Wiersze().contains(7));
    EXPECT_TRUE(r->usunfiltry->Enabled());

    // Dragging the column to the front takes its filter along.
    r->ListaGrid->Columns()->Items(2)->SetIndex(0);
    r->ListaGridHeaderDragged(r->ListaGrid->Header(), 0, 2);
    EXPECT_EQ(r->Filtry->Filters()[0]->Pole(), "kontrahent");
    EXPECT_TRUE(r->Filtry->Filters()[0]->Aktywny());
    EXPECT_EQ(r->Filtry->Filters()[1]->Pole(), "czy_zaznaczono_ramka");

    r->usunfiltry->Click();
    EXPECT_EQ(r->ListaGrid->RootNodeCount(), 14u);
    EXPECT_FALSE(r->usunfiltry->Enabled());
}

TEST_F(NarzedziaListy, ActiveFiltersStayAcrossARefresh)
{
    Otworz(14);
    KliknijLejek(6); // zaplacone: Tak / Nie
    // The same pointer is used again after the refresh, so a refresh has to keep the filter
    // objects and not build new ones.
    TComboFiltr *f = r->Filtry->Filters()[6];
    ASSERT_EQ(f->Pokazane().size(), 3u);
    f->KliknijWiersz(1); // Nie
    f->OK()->OnMouseUp(f->OK(), mbLeft, TShiftState(), 1, 1);
    EXPECT_EQ(r->ListaGrid->RootNodeCount(), 7u);
    // Order 2 is one of the seven unpaid orders hidden by the filter. Once it is paid and the list
    // is read again, it passes the filter that is still active, and 7 rows become 8.
    Baza()->Execute(QStringLiteral("update zlecenie_test set zaplacone = 1 where id = 2"));
    r->odswiezClick(nullptr);
    EXPECT_TRUE(f->Aktywny());
    EXPECT_EQ(r->ListaGrid->RootNodeCount(), 8u);
}

TEST_F(NarzedziaListy, RightClickOpensTheColumnChooser)
{
    Otworz(3);
    // The chooser is modal: the header click below returns only after it has closed. The answer
    // must therefore be in place before the click.
    km::test::ModalResponder wybor(QStringLiteral("ramka_dostosuj_form"), [](vcl::modal::Window &w) {
        auto *f = static_cast<Tramka_dostosuj_form *>(w.Form);
        // Rows are found by the field name in the attached Tcols object, not by position or
        // caption, so the test does not depend on how the list is ordered or worded.
        for (int i = 0; i < f->widoczne->Count(); ++i)
            if (static_cast<Tcols *>(f->widoczne->Items()->Objects(i))->pole == "kwota")
                f->widoczne->SetSelected(i, true);
        f->LWD_usunClick(f->LWD_usun);
        w.Close(mrOk);
    });
    r->ListaGridHeaderClick(r->ListaGrid->Header(), {5, 5, mbRight, TShiftState(), 1});
    EXPECT_FALSE(r->ListaGrid->Columns()->ColumnByFieldName(QStringLiteral("kwota"))->Visible());
}

// A column moved in the chooser takes its width and the sort mark along; a column shown there
// and moved gets its width fitted, not the column that took its place.
TEST_F(NarzedziaListy, TheChooserMovesAColumnWithItsWidthAndSortMark)
{
    Otworz(3);
    TDBGridColumns *kolumny = r->ListaGrid->Columns();
    const auto kolumna
        = [&](const char *pole) { return kolumny->ColumnByFieldName(QString::fromLatin1(pole)); };
    kolumna("data_real")->SetVisible(false);
    // A width of 5 is too narrow for a date, so any fitting of the column shows up as a larger
    // value at the end.
    kolumna("data_real")->SetWidth(5);
    // An unusual width makes it easy to see whether the width moved with the column or stayed at
    // the old position.
    kolumna("numer")->SetWidth(300);
    r->SortujWgKolumny(kolumna("numer")->Index());
    QMap<QString, int> szerokosci;
    // Widths are remembered by field name because the indexes change once the chooser has moved
    // the columns.
    for (int i = 0; i < kolumny->Count(); ++i)
        szerokosci[kolumny->Items(i)->FieldName()] = kolumny->Items(i)->Width();

    km::test::ModalResponder wybor(
        QStringLiteral("ramka_dostosuj_form"), [](vcl::modal::Window &w) {
            auto *f = static_cast<Tramka_dostosuj_form *>(w.Form);
            // Leaves exactly one item both selected and current. A multi-select list box keeps
            // these two states apart, and a selection left over from an earlier step would be
            // moved along with the wanted item.
            const auto wybierz = [](TListBox *lista, const char *pole) {
                lista->ClearSelection();
                for (int i = 0; i < lista->Count(); ++i)
                    if (static_cast<Tcols *>(lista->Items()->Objects(i))->pole == pole) {
                        lista->SetSelected(i, true);
                        lista->SetItemIndex(i);
                    }
            };
            wybierz(f->widoczne, "numer");
            // Two steps down take numer past kontrahent and data_zlec. The added data_real then
            // lands directly below numer, which is still selected, and one step up puts it between
            // data_zlec and numer, the order expected below.
            f->downClick(f->down);
            f->downClick(f->down);
            wybierz(f->dostepne, "data_real");
            f->LWD_dodajClick(f->LWD_dodaj);
            wybierz(f->widoczne, "data_real");
            f->upClick(f->up);
            w.Close(mrOk);
        });
    r->widoczneClick(nullptr);

    QStringList pola;
    for (int i = 0; i < kolumny->Count(); ++i)
        pola << kolumny->Items(i)->FieldName();
    EXPECT_EQ(pola,
        (QStringList { "czy_zaznaczono_ramka", "kontrahent", "data_zlec", "data_real", "numer",
            "kwota", "zaplacone" }));
    // data_real is left out on purpose: it was hidden before, so its width is fitted anew and not
    // kept.
    for (const char *pole : { "numer", "kontrahent", "data_zlec", "kwota" })
        EXPECT_EQ(kolumna(pole)->Width(), szerokosci[QString::fromLatin1(pole)]) << pole;
    EXPECT_GT(kolumna("data_real")->Width(), 5) << "shown, its width is fitted";
    // The grid stores the sort mark as an index. numer went from 1 to 4, so a mark left at 1 would
    // now sit over kontrahent. The filters remember the sort by field name, which the move does
    // not change.
    EXPECT_EQ(r->ListaGrid->Header()->SortColumn(), kolumna("numer")->Index());
    EXPECT_EQ(r->Filtry->SortColumn(), "numer");
}

TEST_F(NarzedziaListy, HintsWaitHalfASecondAndStayThreeSeconds)
{
    Otworz(3);
    const QString tekst = QStringLiteral("Kontrahent o bardzo długiej nazwie");
    r->PlanujHint(tekst, TRect{0, 0, 50, 18});
    // The test clock stops one millisecond short of the half second, then takes the last one, so
    // both sides of the limit are checked without real waiting.
    czas->advance(499);
    EXPECT_FALSE(r->HintWidoczny);
    czas->advance(1);
    ASSERT_TRUE(r->HintWidoczny);
    ASSERT_NE(r->Get_hint_listaKHW(), nullptr);
    EXPECT_TRUE(r->Get_hint_listaKHW()->Showing());
    r->PlanujHint(QStringLiteral("inny"), TRect{0, 0, 10, 10}); // none while one shows
    EXPECT_EQ(r->TekstHintu, tekst);
    // The three seconds count from the moment the hint appeared, not from when it was planned.
    czas->advance(3000);
    EXPECT_FALSE(r->HintWidoczny);
    EXPECT_TRUE(r->TekstHintu.isEmpty());
    EXPECT_FALSE(r->Get_hint_listaKHW()->Showing());

    // Over a funnel the hint names the filter; a cell that fits asks for no hint of ours.
    int x = 0;
    // All three columns are visible here, so their widths can be added without the check
    // KliknijLejek makes.
    for (int i = 0; i <= 2; ++i)
        x += r->ListaGrid->Header()->Columns()->Items(i)->Width();
    r->ListaGridHeaderMouseMove(r->ListaGrid->Header(), TShiftState(), x - 5, 5);
    EXPECT_EQ(r->TekstHintu, r->PodpowiedzFiltru);
    // The hover above has already planned a hint. It is dropped here so that it cannot affect the
    // next check.
    r->UkryjHint();
    // The handler gets the kind by reference. Column 1 holds a short order number that fits its
    // cell, so the value set here must come back unchanged.
    TVTHintKind rodzaj = vhkText;
    r->ListaGridGetHintKind(r->ListaGrid, r->ListaGrid->GetFirst(), 1, rodzaj);
    EXPECT_EQ(rodzaj, vhkText);

    // A click into empty grid space selects the first row.
    r->ListaGrid->ClearSelection();
    r->ListaGridClick(r->ListaGrid);
    EXPECT_TRUE(r->ListaGrid->Selected(r->ListaGrid->GetFirst()));
}

// ---------------------------------------------------------------------------------------------
// Phrase search

TEST_F(NarzedziaListy, PhraseSearchFiltersTheLoadedRowsAndItsMenuChoosesColumns)
{
    Otworz(30);
    // Logging starts after the list has been loaded, and the log is cleared. An empty log after
    // the search then proves that the phrase filtered the rows in memory and sent no statement to
    // the database.
    Baza()->SetStatementLogging(true);
    Baza()->ClearStatementLog();
    r->szukany_tekst->SetText(QStringLiteral("Z/2"));
    // The key has to be a variable because key handlers take it by reference and may change it.
    uint16_t enter = 13;
    r->szukany_tekst->OnKeyDown(r->szukany_tekst, enter, TShiftState());
    EXPECT_EQ(r->ListaGrid->RootNodeCount(), 11u); // Z/2 and Z/20 .. Z/29
    EXPECT_TRUE(Baza()->StatementLog().isEmpty());
    EXPECT_TRUE(r->StatusBar->Panels()->Items(1)->Text().endsWith(QStringLiteral("11")));

    // Only the customer column: no customer holds "Z/2".
    TMenuItem *menu = r->pmWyszWgFrazy->Items();
    ASSERT_GE(menu->Count(), 3);
    TMenuItem *kontrahent = nullptr;
    // The loop starts at 1 because item 0 is not a column: it loses its check as soon as a single
    // column is chosen.
    for (int i = 1; i < menu->Count(); ++i)
        if (menu->Items(i)->Name() == "kontrahent")
            kontrahent = menu->Items(i);
    ASSERT_NE(kontrahent, nullptr);
    kontrahent->Click();
    EXPECT_FALSE(menu->Items(0)->Checked());
    EXPECT_EQ(r->ListaGrid->RootNodeCount(), 0u);
    EXPECT_EQ(r->bSzukany_tekst->ImageIndex(), 4);

    // A reopen keeps the searched columns as the menu shows them.
    r->odswiezClick(nullptr);
    EXPECT_EQ(r->KolumnyWyszukiwania.ToStringList(), QStringList{"kontrahent"});
    EXPECT_EQ(r->ListaGrid->RootNodeCount(), 0u);
    kontrahent->Click(); // the last checked item stays checked
    EXPECT_TRUE(kontrahent->Checked());
}

TEST_F(NarzedziaListy, ABadExtraConditionIsToldAndTheListShowsWithoutIt)
{
    Otworz(5);
    // The table has no such field, so the combined condition cannot be applied to the list.
    r->dodatkowyWarunek = QStringLiteral("brak_pola = 1");
    OdpowiadajNa([](const QString &) { return IDOK; });
    r->szukany_tekst->SetText(QStringLiteral("Z/1"));
    r->WarunekWyszukiwania();
    ASSERT_EQ(pytania.size(), 1);
    EXPECT_TRUE(pytania[0].contains(QStringLiteral("WarunekWyszukiwania")));
    // The phrase alone would leave one order of five. All five show, so the whole condition was
    // dropped, the phrase included, and not just the faulty part.
    EXPECT_EQ(r->ListaGrid->RootNodeCount(), 5u);
}

// ---------------------------------------------------------------------------------------------
// Summary row

TEST_F(NarzedziaListy, SummaryRowSumsTheLoadedRowsAndFollowsFilters)
{
    Otworz(4); // amounts 101 .. 104
    r->pPanelDoRozPodsumowania->Click();
    ASSERT_TRUE(r->PodsumowanieHeader->Visible());
    const int kwota = 5;
    // 101 + 102 + 103 + 104 = 410, shown with a decimal comma and two places.
    EXPECT_EQ(r->PodsumowanieHeader->Sections()->Items(kwota)->Text(), "410,00");
    EXPECT_FALSE(r->Zajety);

    r->szukany_tekst->SetText(QStringLiteral("Z/1"));
    // Z/1 matches only the first of the four orders, so the sum falls to its amount, 101, with no
    // further click on the summary panel.
    r->WarunekWyszukiwania();
    EXPECT_EQ(r->PodsumowanieHeader->Sections()->Items(kwota)->Text(), "101,00");

    // The sections follow their columns as the grid paints.
    r->ListaGrid->Snapshot();
    km::test::ModalResponder menu(QStringLiteral("pmPodsumowanie"),
                                  [](vcl::modal::Window &w) { w.Close(0); });
    // The menu notes which section lies under the point where it opens, and the copy command then
    // takes that section's text. The point is 3 pixels inside the left edge of the amount section,
    // in screen coordinates. The responder closes the menu without a choice, and the copy handler
    // is then called directly.
    r->pmPodsumowanie->Popup(r->PodsumowanieHeader->ClientToScreen(TPoint(0, 0)).X
                                     + r->PodsumowanieHeader->Sections()->Items(kwota)->Left() + 3,
                             0);
    r->KopiujdoschowkaClick(nullptr);
    EXPECT_EQ(Clipboard()->AsText(), "101,00");

    r->pPanelDoRozPodsumowania->Click();
    EXPECT_FALSE(r->PodsumowanieHeader->Visible());
}

// ---------------------------------------------------------------------------------------------
// Export

TEST_F(NarzedziaListy, SavesTheListWhateverTheCaseOfTheEnding)
{
    Otworz(3);
    // The ending is in capitals so that the format cannot be chosen by comparing with lower case
    // only.
    const QString plik = host.FilePath(QStringLiteral("lista.CSV"));
    km::test::ModalResponder dialog(QStringLiteral("TSaveDialog"), [&](vcl::modal::Window &w) {
        w.SetFiles({plik});
        w.Close(mrOk);
    });
    r->zapiszClick(nullptr);
    QString tekst;
    ASSERT_TRUE(rtl::ReadTextFile(plik, tekst));
    EXPECT_TRUE(tekst.startsWith(QStringLiteral("Zlecenia 2024/03\r\n")));
    EXPECT_EQ(tekst.count(QStringLiteral("\r\n")), 6);
    EXPECT_EQ(r->SD->FileName(), plik);
    EXPECT_EQ(r->StatusBar->Panels()->Items(2)->Text(), "0");
    EXPECT_FALSE(r->Zajety);
}

TEST_F(NarzedziaListy, AFailedOverwriteKeepsTheOldFileAndLeavesTheListUsable)
{
    Otworz(3);
    const QString plik = host.FilePath(QStringLiteral("lista.html"));
    QFile stary(plik);
    ASSERT_TRUE(stary.open(QIODevice::WriteOnly));
    // A short known content, so the comparison at the end shows whether even one byte of the old
    // file was touched.
    stary.write("stary");
    stary.close();
    // A column over a field the list does not have makes the writing fail half-way.
    TColumn *zla = r->ListaGrid->Columns()->Add();
    zla->SetFieldName(QStringLiteral("brak_pola"));
    km::test::ModalResponder dialog(QStringLiteral("TSaveDialog"), [&](vcl::modal::Window &w) {
        w.SetFiles({plik});
        w.Close(mrOk);
    });
    // Only the overwrite question contains this part of a word and gets a Yes; the error message
    // that follows gets OK.
    OdpowiadajNa([](const QString &t) { return t.contains(QStringLiteral("nadpisa")) ? IDYES : IDOK; });
    r->zapiszClick(nullptr);
    ASSERT_EQ(pytania.size(), 2); // overwrite?, then the error
    QFile teraz(plik);
    ASSERT_TRUE(teraz.open(QIODevice::ReadOnly));
    // The old content survives only if the new list does not replace the file until it has been
    // written in full.
    EXPECT_EQ(teraz.readAll(), QByteArray("stary"));
    EXPECT_FALSE(r->Zajety);
    // The error leaves the writing half-way, so the busy flag, the disabled controls and the
    // status panel must all be restored on the failing path too. Otherwise the list would look
    // frozen.
    EXPECT_FALSE(r->Lista->ControlsDisabled());
    EXPECT_EQ(r->StatusBar->Panels()->Items(2)->Text(), "0");
}

TEST_F(NarzedziaListy, NoToTheOverwriteQuestionAsksForAnotherFile)
{
    Otworz(2);
    const QString pierwszy = host.FilePath(QStringLiteral("a.csv"));
    const QString drugi = host.FilePath(QStringLiteral("b.csv"));
    // The temporary object creates an empty file and closes it at the end of the statement. Its
    // size must still be 0 at the end, which shows that No left it alone.
    QFile(pierwszy).open(QIODevice::WriteOnly);
    int dialogi = 0;
    km::test::ModalResponder dialog(QStringLiteral("TSaveDialog"), [&](vcl::modal::Window &w) {
        // The counter is read before it goes up: the first dialog returns a.csv, which exists and
        // raises the question, and the second returns b.csv, which does not.
        w.SetFiles({dialogi++ == 0 ? pierwszy : drugi});
        w.Close(mrOk);
    });
    OdpowiadajNa([](const QString &) { return IDNO; });
    r->zapiszClick(nullptr);
    EXPECT_EQ(dialogi, 2);
    EXPECT_EQ(QFile(pierwszy).size(), 0);
    EXPECT_GT(QFile(drugi).size(), 0);
}

// ---------------------------------------------------------------------------------------------
// Printing

class DrukListy : public NarzedziaListy
{
protected:
    // Puts an empty report definition and the recording engine into the host folder before any
    // print. The engine file must be swapped before the library is loaded, since a library already
    // loaded would not notice the new file.
    void SetUp() override
    {
        NarzedziaListy::SetUp();
        QDir().mkpath(host.FilePath(QStringLiteral("dane/Raporty")));
        QFile(host.FilePath(QStringLiteral("dane/Raporty/SYS_R.rpt"))).open(QIODevice::WriteOnly);
        // The frame's call is recorded by a stand-in in place of the host's engine.
        QFile::remove(host.FilePath(QStringLiteral("repengine.so")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KM_STAND_IN_ENGINE_SO), host.FilePath(QStringLiteral("repengine.so"))));
        silnik = host::LoadHostLibrary(QStringLiteral("repengine.dll"));
        ASSERT_NE(silnik, nullptr);
        // The test reads the recorded call and sets the engine's answer through these two entry
        // points. The frame must reach the same loaded library, since the record is kept there.
        wywolanie = reinterpret_cast<StandInLastCallFn>(GetProcAddress(silnik, "stand_in_last_call"));
        wynik = reinterpret_cast<StandInSetResultFn>(GetProcAddress(silnik, "stand_in_set_result"));
    }

    // Presses the print button of the chooser, first checking its box when wlasne.
    void Drukuj(std::function<void(TForm *)> przed = {})
    {
        km::test::ModalResponder wybor(QStringLiteral("print_preview"), [&](vcl::modal::Window &w) {
            if (przed)
                przed(w.Form);
            // The real button is clicked, instead of closing the window with a result, so that the
            // chooser's own code for storing and closing runs.
            static_cast<TControl *>(w.Form->FindComponent(QStringLiteral("print_preview_button")))->Click();
        });
        r->podgladClick(nullptr);
    }

    HINSTANCE__ *silnik = nullptr;
    StandInLastCallFn wywolanie = nullptr;
    StandInSetResultFn wynik = nullptr;
};

TEST_F(DrukListy, PrintsTheVisibleColumnsThroughTheHostsEngine)
{
    Otworz(3);
    r->tytulDodatkowy = QStringLiteral("Razem");
    // One order is selected, yet three rows are expected in the data file: the selection narrows
    // neither the printed rows nor the title.
    r->ListaGrid->Set_Selected({{2, TGUID()}});
    Drukuj();
    const StandInEngineCall *c = wywolanie();
    ASSERT_EQ(c->calls, 1);
    EXPECT_EQ(c->job.ReportName, host.FilePath(QStringLiteral("dane/Raporty/SYS_R.rpt")));
    ASSERT_EQ(c->job.ParamsByName.size(), 7u);
    EXPECT_EQ(c->job.ParamsByName[2].value, "Zlecenia 2024/03");
    EXPECT_EQ(c->job.ParamsByName[6].value, "") << "one title whatever rows are selected";
    // Six visible columns besides the row check, then the extra title.
    ASSERT_EQ(c->job.Pola.size(), 7u);
    EXPECT_EQ(c->job.Pola[0].nazwa, "pole1");
    EXPECT_EQ(c->job.Pola[0].lewa, 155);
    // Widths are scaled from pixels and cut to a whole number: 100 pixels give 1554.4, stored as
    // 1554. The row check in grid column 0 is not printed, so Pola[0] belongs to grid column 1 and
    // Pola[4] to the amount in column 5.
    EXPECT_EQ(c->job.Pola[0].szerokosc, int(r->ListaGrid->Columns()->Items(1)->Width() * 15.544011f));
    EXPECT_EQ(c->job.Pola[4].wyrownanie, 1); // the amount, right-aligned
    EXPECT_EQ(c->job.Pola[6].nazwa, "!podsumowanie");
    EXPECT_EQ(c->job.Pola[6].tytul, "Razem");
    EXPECT_EQ(c->dataFile.count("<row>"), 3);
    // The tags in the data file must equal the field names in the job, because that is how the
    // report finds its values.
    EXPECT_TRUE(c->dataFile.contains("<pole1>Z/1</pole1>"));
    EXPECT_EQ(c->modal, 0);
    EXPECT_TRUE(c->preview);
    EXPECT_FALSE(QFile::exists(host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml"))));
    EXPECT_FALSE(r->Zajety);
}

TEST_F(DrukListy, TheEnginesAnswerIsTold)
{
    Otworz(2);
    wynik(QStringLiteral("NO_DATA"));
    OdpowiadajNa([](const QString &) { return IDOK; });
    Drukuj();
    ASSERT_EQ(pytania.size(), 1);
    EXPECT_EQ(pytania[0], PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Brak_danych")));
}

// While the print waits for another print of the folder, the list behind the wait paints its
// rows (it paints none while busy or disabled); it stands still once its rows are written.
TEST_F(DrukListy, TheListShowsItsRowsWhileThePrintWaits)
{
    Otworz(3);
    const QString lock = host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml.lock"));
    // The test plays the other print by holding the lock file. A flock lock belongs to the open
    // file description, not to the process, so the frame's own open of the file has to wait even
    // though both run in one process.
    int held = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Each value starts as the opposite of what is expected, so the test fails if the wait window
    // never appears.
    bool waited = false, busy = true, enabled = false, still = true;
    km::test::ModalResponder wait(QStringLiteral("NewProgressForm"), [&](vcl::modal::Window &w) {
        // Only the first step looks at the list and lets go of the lock. On a later step the
        // descriptor would already be closed, and its number could belong to another file.
        if (w.Step != 0)
            return;
        waited = true;
        busy = r->Zajety;
        enabled = r->ListaGrid->Enabled();
        still = r->Lista->ControlsDisabled();
        ::close(held);
    });
    Drukuj();
    EXPECT_TRUE(waited);
    EXPECT_FALSE(busy);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(still);
    EXPECT_EQ(wywolanie()->calls, 1);
    EXPECT_EQ(wywolanie()->dataFile.count("<row>"), 3);
    EXPECT_FALSE(r->Zajety);
    EXPECT_TRUE(r->ListaGrid->Enabled());
    EXPECT_FALSE(r->Lista->ControlsDisabled());
}

// A data file the print cannot write is told, naming it; the engine is not called.
TEST_F(DrukListy, ADataFileThatCannotBeWrittenIsTold)
{
    Otworz(2);
    const QString data = host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml"));
    const QString target = host.FilePath(QStringLiteral("cel.txt"));
    // The data file's path becomes a link to a file that does not exist. Writing through the link
    // would create cel.txt, so its absence at the end shows that the print refused before writing.
    ASSERT_TRUE(QFile::link(target, data));
    OdpowiadajNa([](const QString &) { return IDOK; });
    Drukuj();
    EXPECT_EQ(wywolanie()->calls, 0);
    ASSERT_EQ(pytania.size(), 1);
    EXPECT_EQ(pytania[0],
        TekstZParametrami(QStringLiteral("Resstrings_IDS_wydruk_listy_plik_danych"), data,
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_plik_jest_dowiazaniem"))));
    EXPECT_TRUE(pytania[0].contains(data));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(r->Zajety);
}

// The chooser's own list is stored per window and user and offered again.
TEST_F(DrukListy, ChosenColumnsAreStoredAndOfferedAgain)
{
    Otworz(2);
    Drukuj([](TForm *f) {
        auto *box = static_cast<TCheckBox *>(f->FindComponent(QStringLiteral("ignore_column_check")));
        box->SetChecked(true);
        auto *lista = static_cast<TVDXVirtualStringTree *>(f->FindComponent(QStringLiteral("list")));
        // Only the number and the amount.
        for (PVirtualNode n = lista->GetFirst(); n; n = lista->GetNext(n))
            if (n->Index != 1 && n->Index != 5)
                lista->SetCheckState(n, csUncheckedNormal);
    });
    // Three records: one for each of the two chosen columns and one marker named 'check', which
    // records that the own list is in use.
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from ust_form where typ = 'columns' and formularz = "
                                  "'lista_zlecen_form'")),
              3);
    const StandInEngineCall *c = wywolanie();
    ASSERT_EQ(c->job.Pola.size(), 2u);
    EXPECT_EQ(c->job.Pola[1].tytul, r->ListaGrid->Columns()->Items(5)->Title()->Caption());

    // Next time the box is checked and the stored columns come first.
    int wiersze = 0;
    Drukuj([&](TForm *f) {
        auto *box = static_cast<TCheckBox *>(f->FindComponent(QStringLiteral("ignore_column_check")));
        EXPECT_TRUE(box->Checked());
        // Read while the chooser is open. All seven columns are offered again, the two stored ones
        // first and the others after them, unchecked.
        wiersze = int(r->WierszeWydruku.size());
    });
    EXPECT_EQ(wiersze, 7);
    EXPECT_EQ(r->WierszeWydruku[0].pole, "numer");
    EXPECT_EQ(r->WierszeWydruku[1].pole, "kwota");
    EXPECT_EQ(r->WierszeWydruku[2].stan, 0);

    // Back to the grid's columns: the stored list and its marker go.
    Drukuj([](TForm *f) {
        static_cast<TCheckBox *>(f->FindComponent(QStringLiteral("ignore_column_check")))->SetChecked(false);
    });
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from ust_form where typ = 'columns'")), 0);
}

// A stored column the list no longer has (one an upgrade removed) is neither offered nor printed;
// the rest of the choice prints as it was stored.
TEST_F(DrukListy, AStoredColumnTheListNoLongerHasIsLeftOut)
{
    Otworz(2);
    Drukuj([](TForm *f) {
        static_cast<TCheckBox *>(f->FindComponent(QStringLiteral("ignore_column_check")))
            ->SetChecked(true);
        auto *lista
            = static_cast<TVDXVirtualStringTree *>(f->FindComponent(QStringLiteral("list")));
        for (PVirtualNode n = lista->GetFirst(); n; n = lista->GetNext(n))
            if (n->Index != 1 && n->Index != 5)
                lista->SetCheckState(n, csUncheckedNormal);
    });
    // The row is copied from the marker so that it gets the right kind, window and user; otherwise
    // the frame would not read it as part of this choice.
    Baza()->Execute(QStringLiteral(
        "insert into ust_form (nazwa, napis, typ, formularz, kolejnosc, id_u) select 'usunieta', "
        "'120', typ, formularz, 0, id_u from ust_form where nazwa = 'check'"));

    std::deque<PrintColumn> offered;
    Drukuj([&](TForm *) { offered = r->WierszeWydruku; });
    // Seven is the number of grid columns. Had the removed column been offered as well, there
    // would be eight.
    EXPECT_EQ(offered.size(), 7u);
    TDBGridColumns *kolumny = r->ListaGrid->Columns();
    for (const PrintColumn &w : offered) {
        bool wLiscie = false;
        for (int i = 0; i < kolumny->Count(); ++i)
            wLiscie = wLiscie || kolumny->Items(i)->FieldName() == w.pole;
        EXPECT_TRUE(wLiscie) << w.pole.toStdString();
    }
    const StandInEngineCall *c = wywolanie();
    ASSERT_EQ(c->calls, 2);
    ASSERT_EQ(c->job.Pola.size(), 2u);
    EXPECT_EQ(c->job.Pola[0].tytul, r->ListaGrid->Columns()->Items(1)->Title()->Caption());
    EXPECT_EQ(c->job.Pola[1].tytul, r->ListaGrid->Columns()->Items(5)->Title()->Caption());
}

// A stored choice of which no column is left in the list offers the grid's columns at once: the
// first print is the grid's, not an empty report, and the stale choice goes.
TEST_F(DrukListy, AChoiceWithNoColumnLeftPrintsTheGridsColumns)
{
    Otworz(2);
    // Writes a stored choice by hand: the marker and a single column the list does not have. arg
    // puts the current user's id in both places where %1 stands.
    Baza()->Execute(QStringLiteral(
        "insert into ust_form (nazwa, napis, typ, formularz, kolejnosc, id_u) values "
        "('check', null, 'columns', 'lista_zlecen_form', null, '%1'), "
        "('usunieta', '120', 'columns', 'lista_zlecen_form', 0, '%1')")
                        .arg(PobierzIdu()));
    // Starts as true, so the expected false can only come from the chooser itself.
    bool wlasne = true;
    Drukuj([&](TForm *f) {
        wlasne = static_cast<TCheckBox *>(f->FindComponent(QStringLiteral("ignore_column_check")))
                     ->Checked();
    });
    EXPECT_FALSE(wlasne);
    const StandInEngineCall *c = wywolanie();
    ASSERT_EQ(c->calls, 1);
    // The six visible columns besides the row check. There is no seventh field here, as the extra
    // title is empty.
    ASSERT_EQ(c->job.Pola.size(), 6u);
    EXPECT_EQ(c->job.Pola[0].tytul, r->ListaGrid->Columns()->Items(1)->Title()->Caption());
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from ust_form where typ = 'columns'")), 0);
}

// Field names go into the stored statements as literals; a choice without any printed column
// stores only its marker.
TEST_F(DrukListy, StoredNamesAreQuotedAndAnEmptyChoiceBuildsNoBrokenStatement)
{
    Otworz(2);
    // Put into a statement unchanged, this name would end the literal after the o and break the
    // insert. It has to be stored with the quote doubled, as the query below writes it.
    r->ListaGrid->Columns()->Add()->SetFieldName(QStringLiteral("o'brien"));
    Drukuj([](TForm *f) {
        static_cast<TCheckBox *>(f->FindComponent(QStringLiteral("ignore_column_check")))->SetChecked(true);
    });
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from ust_form where typ = 'columns' and nazwa = "
                                  "'o''brien'")),
              1);

    // With no column in the grid the chooser offers no printed row.
    Baza()->Execute(QStringLiteral("delete from ust_form where typ = 'columns'"));
    for (int i = 0; i < r->ListaGrid->Columns()->Count(); ++i)
        r->ListaGrid->Columns()->Items(i)->SetVisible(false);
    Drukuj([](TForm *f) {
        static_cast<TCheckBox *>(f->FindComponent(QStringLiteral("ignore_column_check")))->SetChecked(true);
    });
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from ust_form where typ = 'columns'")), 1);
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from ust_form where nazwa = 'check'")), 1);
}

TEST_F(DrukListy, TheChooserTakesTheEditionsBackgroundColour)
{
    Otworz(2);
    // Two settings work together: the first switches the colour on, the second holds it. Both are
    // set before the chooser opens, which is when its colour is decided.
    host::Session::Instance().SetVariable(QStringLiteral("czy_kolor_tla_formatek_KM_4_0"),
                                          QStringLiteral("ALL"), Variant(true));
    host::Session::Instance().SetVariable(QStringLiteral("kolor_tla_formatek_KM_4_0"),
                                          QStringLiteral("ALL"), Variant(0x123456));
    int kolor = -1;
    Drukuj([&](TForm *f) { kolor = f->Color(); });
    EXPECT_EQ(kolor, 0x123456);
}

TEST_F(DrukListy, PrintWidthsAreMeasuredUpToEightHundredPixels)
{
    Otworz(3);
    // Three hundred wide letters need far more than 800 pixels, so the exact 800 below is the
    // upper limit and not a measured width.
    Baza()->Execute(QStringLiteral("update zlecenie_test set kontrahent = '%1' where id = 2")
                            .arg(QString(300, QLatin1Char('W'))));
    // The measuring goes over the loaded rows, so the changed name must be read in first.
    r->odswiezClick(nullptr);
    EXPECT_EQ(r->ZmierzSzerokoscWydruku({0, QString(), 0, QStringLiteral("kontrahent")}), 800);
    const int numer = r->ZmierzSzerokoscWydruku({0, QString(), 0, QStringLiteral("numer")});
    EXPECT_GT(numer, 10);
    EXPECT_LT(numer, 800);
}

TEST_F(DrukListy, WithoutTheEngineOrTheReportNothingIsPrintedTheUserIsToldWhyAndTheRowStays)
{
    Otworz(5);
    OdpowiadajNa([](const QString &) { return IDOK; });
    // The library is released and its file removed, so that the next print has to load the engine
    // again and cannot.
    host::FreeHostLibrary(silnik);
    QFile::remove(host.FilePath(QStringLiteral("repengine.so")));
    // Printing walks the data set, so the current row is put in the middle first. Finding it on
    // order 3 afterwards shows that the position was restored even though nothing was printed.
    r->Lista->Locate(QStringLiteral("id"), 3);
    Drukuj();
    EXPECT_EQ(wywolanie()->calls, 0);
    EXPECT_EQ(r->Lista->FieldByName(QStringLiteral("id"))->AsInteger(), 3);
    EXPECT_TRUE(r->ListaGrid->Enabled());

    // Now both the engine and the report are gone, and the message names the report. The report is
    // therefore looked for before the engine.
    QFile::remove(host.FilePath(QStringLiteral("dane/Raporty/SYS_R.rpt")));
    Drukuj();
    ASSERT_EQ(pytania.size(), 2);
    EXPECT_EQ(pytania[0], PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Brak_modulu_raportow")));
    EXPECT_EQ(pytania[1],
              PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Brak_definicji_wydruku_listy")));
    EXPECT_TRUE(pytania[0].contains(QStringLiteral("niedostępny")));
}

// ---------------------------------------------------------------------------------------------
// Deletion

TEST_F(NarzedziaListy, OneRowIsDeletedOnTheSpotAndTheRowAboveTakesTheSelection)
{
    Otworz(5);
    OdpowiadajNa([](const QString &) { return IDYES; });
    // A row is chosen by its key: a number, with an empty GUID beside it because this table has
    // numeric keys.
    r->ListaGrid->Set_Selected({{3, TGUID()}});
    r->usun->Click();
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from zlecenie_test")), 4);
    EXPECT_EQ(Wiersze(), (QList<int>{1, 2, 4, 5}));
    ASSERT_EQ(r->ListaGrid->Get_Selected().size(), 1u);
    // The row above the deleted 3 is 2. It becomes the only selected row, so the user keeps their
    // place in the list.
    EXPECT_EQ(r->ListaGrid->Get_Selected()[0].id, 2);
    EXPECT_FALSE(r->Zajety);
}

TEST_F(NarzedziaListy, SeveralRowsGoThroughTheWorkerAndCancelStopsAfterTheRowAtHand)
{
    Otworz(6);
    OdpowiadajNa([](const QString &) { return IDYES; });
    bool ukryta = false;
    QString tytul;
    km::test::ModalResponder postep(QStringLiteral("NewProgressForm"), [&](vcl::modal::Window &w) {
        auto *f = static_cast<TNewProgressForm *>(w.Form);
        ukryta = !r->ListaGrid->Visible();
        tytul = f->lblTitle->Caption();
        // Cancel is pressed at the first step, while order 2 is being deleted. That row is
        // finished and 3 and 4 stay, so six orders become five.
        if (w.Step == 0) {
            EXPECT_FALSE(f->btnSuspend->Visible());
            f->btnCancel->Click();
        }
    });
    r->ListaGrid->Set_Selected({{2, TGUID()}, {3, TGUID()}, {4, TGUID()}});
    r->usun->Click();
    EXPECT_TRUE(ukryta);
    EXPECT_EQ(tytul, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Usuwanie")));
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from zlecenie_test")), 5);
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from zlecenie_test where id = 2")), 0);
    EXPECT_TRUE(r->ListaGrid->Visible());
    EXPECT_EQ(r->ListaGrid->RootNodeCount(), 5u);

    // Takes over from the responder above, which would cancel again. With no Cancel both selected
    // rows go, and five orders become three.
    km::test::ModalResponder dalej(QStringLiteral("NewProgressForm"), [](vcl::modal::Window &) {});
    r->ListaGrid->Set_Selected({{3, TGUID()}, {4, TGUID()}});
    r->usun->Click();
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from zlecenie_test")), 3);
}

TEST_F(NarzedziaListy, RelationsRefuseAndTheProceduresAnswerCounts)
{
    Otworz(4);
    Baza()->Execute(QStringLiteral("create table pozycja_test (id int, id_zlec int)"));
    Baza()->Execute(QStringLiteral("insert into pozycja_test values (1, 2)"));
    // Tells the frame that rows of pozycja_test point at orders through id_zlec. The item inserted
    // above points at order 2, so the check finds it and refuses the deletion.
    Baza()->Execute(QStringLiteral("insert into definicja_powiazania (tabela, tabela_powiazana, "
                                   "kolumna, opis, rodzaj) values ('zlecenie_test', 'pozycja_test', "
                                   "'id_zlec', 'Resstrings_IDS_Pozycje', 2)"));
    OdpowiadajNa([](const QString &) { return IDYES; });
    r->ListaGrid->Set_Selected({{2, TGUID()}});
    r->usun->Click();
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from zlecenie_test")), 4);
    EXPECT_GE(pytania.size(), 2); // the question, then the refusal

    // Without the check the delete procedure refuses by itself: nothing counts as deleted.
    pytania.clear();
    // With the frame's own check off, the request reaches the procedure, which refuses with an
    // answer of its own. The frame must read that answer, since the call itself does not fail, and
    // show it to the user.
    r->SprawdzajPowiazania = false;
    r->ListaGrid->Set_Selected({{2, TGUID()}});
    r->usun->Click();
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from zlecenie_test")), 4);
    ASSERT_EQ(pytania.size(), 2);
    EXPECT_TRUE(pytania[1].contains(QStringLiteral("103")));
}

// A cost that belongs to a leasing deletes the leasing instead, and the procedure's table and
// key are the cost's again afterwards.
TEST_F(NarzedziaListy, ACostOfALeasingDeletesTheLeasing)
{
    Otworz(3);
    Baza()->Execute(QStringLiteral("insert into flota_leasing (id_leasing, id_koszt) values (40, 2)"));
    // The procedure now works on costs, while the list still shows orders. Only the key is passed
    // on, so selecting row 2 stands for cost 2, the one tied to leasing 40.
    r->usun_rekord->Parameters()->ParamByName(QStringLiteral("@tabela"))->SetValue(QStringLiteral("koszt"));
    r->usun_rekord->Parameters()->ParamByName(QStringLiteral("@nazwa_id"))->SetValue(QStringLiteral("id_koszt"));
    r->SprawdzajPowiazania = false;
    OdpowiadajNa([](const QString &) { return IDYES; });
    r->ListaGrid->Set_Selected({{2, TGUID()}});
    r->usun->Click();
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from flota_leasing")), 0);
    // To delete the leasing, the frame points the same procedure at another table and key for a
    // moment. If these were not put back, the next deletion would run on the wrong table.
    EXPECT_EQ(r->usun_rekord->Parameters()->ParamByName(QStringLiteral("@tabela"))->Value().toString(),
              "koszt");
    EXPECT_EQ(r->usun_rekord->Parameters()->ParamByName(QStringLiteral("@nazwa_id"))->Value().toString(),
              "id_koszt");
}

TEST_F(NarzedziaListy, LinkedFilesGoOnlyWithYesAndOnlyFromTheDocumentsFolder)
{
    Otworz(3);
    const QString dokumenty = host.FilePath(QStringLiteral("dokumenty"));
    QDir().mkpath(dokumenty);
    Ustaw("sciezka_dokumenty", Variant(dokumenty));
    QFile(dokumenty + "/umowa.pdf").open(QIODevice::WriteOnly);
    QFile(host.FilePath(QStringLiteral("poza.txt"))).open(QIODevice::WriteOnly);
    // The number 77 joins the parts: the frame looks up its table by the name in
    // NazwaTabeliPlikow, and the file records below refer to that table by the number.
    Baza()->Execute(QStringLiteral("insert into definicja_tabela values (77, 'Zlecenia testowe', "
                                   "'zlecenie_test', 'id')"));
    // Order 1 has two files. The second path, ..\poza.txt, leads out of the documents folder.
    Baza()->Execute(QStringLiteral("insert into dokument_plik (tabela, id_, sciezka) values "
                                   "(77, 1, 'umowa.pdf'), (77, 1, '..\\poza.txt')"));
    r->NazwaTabeliPlikow = QStringLiteral("Zlecenia testowe");
    r->ListaGrid->Set_Selected({{1, TGUID()}});

    // Every question gets a No here, and the file, its record and the order all have to stay.
    OdpowiadajNa([](const QString &) { return IDNO; });
    r->usun->Click();
    EXPECT_TRUE(QFile::exists(dokumenty + "/umowa.pdf"));
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from dokument_plik")), 2);
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from zlecenie_test")), 3);

    OdpowiadajNa([](const QString &) { return IDYES; });
    r->ListaGrid->Set_Selected({{1, TGUID()}});
    r->usun->Click();
    EXPECT_FALSE(QFile::exists(dokumenty + "/umowa.pdf"));
    // The file outside the folder stays on the disk although its record is deleted along with the
    // order.
    EXPECT_TRUE(QFile::exists(host.FilePath(QStringLiteral("poza.txt"))));
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from dokument_plik")), 0);
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from zlecenie_test")), 2);
}

// The files are asked about first, but nothing goes before the rows' question has its Yes, and
// a row that stays keeps its files.
TEST_F(NarzedziaListy, LinkedFilesGoOnlyWithTheRowsThatWent)
{
    Otworz(3);
    const QString dokumenty = host.FilePath(QStringLiteral("dokumenty"));
    QDir().mkpath(dokumenty);
    Ustaw("sciezka_dokumenty", Variant(dokumenty));
    for (const char *plik : { "umowa1.pdf", "umowa2.pdf" })
        QFile(dokumenty + QLatin1Char('/') + QLatin1String(plik)).open(QIODevice::WriteOnly);
    Baza()->Execute(QStringLiteral("insert into definicja_tabela values (77, 'Zlecenia testowe', "
                                   "'zlecenie_test', 'id')"));
    Baza()->Execute(QStringLiteral("insert into dokument_plik (tabela, id_, sciezka) values "
                                   "(77, 1, 'umowa1.pdf'), (77, 2, 'umowa2.pdf')"));
    r->NazwaTabeliPlikow = QStringLiteral("Zlecenia testowe");
    // Row 2 has an item: its relations keep it.
    Baza()->Execute(QStringLiteral("create table pozycja_test (id int, id_zlec int)"));
    Baza()->Execute(QStringLiteral("insert into pozycja_test values (1, 2)"));
    Baza()->Execute(
        QStringLiteral("insert into definicja_powiazania (tabela, tabela_powiazana, "
                       "kolumna, opis, rodzaj) values ('zlecenie_test', 'pozycja_test', "
                       "'id_zlec', 'Resstrings_IDS_Pozycje', 2)"));
    // Deleting several rows opens the progress window. An empty responder lets it run to its end
    // without a cancel.
    km::test::ModalResponder postep(QStringLiteral("NewProgressForm"), [](vcl::modal::Window &) {});
    const QString pytaniePlikow = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_czyusunpliki"));
    const QString pytanieWierszy
        = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Czy_usunac_zaznaczone_pozycje"));

    // The cases share one database and folder, and nothing is reset between them, so their order
    // matters. The first two must leave everything in place; only the third removes order 1 and
    // its file.
    const struct
    {
        const char *what;
        QList<int> selected;
        int rowsAnswer;
        QStringList filesLeft;
        QList<int> rowsLeft;
    } cases[] = {
        { "No to the rows", { 1 }, IDNO, { "umowa1.pdf", "umowa2.pdf" }, { 1, 2, 3 } },
        { "a row its relations keep", { 2 }, IDYES, { "umowa1.pdf", "umowa2.pdf" }, { 1, 2, 3 } },
        { "two rows, one kept", { 1, 2 }, IDYES, { "umowa2.pdf" }, { 2, 3 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pytania.clear();
        OdpowiadajNa([&](const QString &tekst) {
            // The files question is matched by its beginning because more text follows it. The
            // rows question is compared whole, and other messages, such as the refusal, get OK.
            if (tekst.startsWith(pytaniePlikow))
                return IDYES;
            return tekst == pytanieWierszy ? c.rowsAnswer : IDOK;
        });
        std::vector<TVDXIdGuid> wybrane;
        for (int id : c.selected)
            wybrane.push_back({ id, TGUID() });
        r->ListaGrid->Set_Selected(wybrane);
        r->usun->Click();
        // At least two, because a refusal can add further messages after the two questions.
        ASSERT_GE(pytania.size(), 2);
        EXPECT_TRUE(pytania[0].startsWith(pytaniePlikow));
        EXPECT_EQ(pytania[1], pytanieWierszy);
        // The folder is listed by name, so it can be compared directly with the expected names.
        // The records in dokument_plik must agree with the files: after the third case one file
        // and one record are left, both of order 2.
        EXPECT_EQ(QDir(dokumenty).entryList(QDir::Files, QDir::Name), c.filesLeft);
        EXPECT_EQ(Licz(QStringLiteral("select count(*) from dokument_plik")), c.filesLeft.size());
        EXPECT_EQ(Wiersze(), c.rowsLeft);
    }
}

} // namespace

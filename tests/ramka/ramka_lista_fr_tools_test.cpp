// The grid list's tools on the item list of a test host: the range in the list's SQL, date
// presets, phrase search, summary row, saving to a file, printing, editor captions and
// deletion.
#include "tests/ramka/lista_pozycji.h"
#include "tests/ramka/stand_in_repengine.h"

#include "funkcje/progress_unit.h"
#include "host/core/libraries.h"
#include "platform/rtl/textfile.h"
#include "platform/vcl/headerctrl.h"
#include "platform/vcl/menus.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace km::test;

namespace {

// The rows come back ordered by id, so the tests can compare whole id lists. Both ends of the
// range are inclusive, and the start marker carries a trailing 1 that a replacement of ":okres_od"
// alone would leave behind as stray text.
const QString kZapytanie
    = QStringLiteral("select p.id, p.guid, p.nazwa, p.kwota, p.data, p.system, p.zaplacone, "
                     "0 as czy_zaznaczono_ramka from pozycja_test p "
                     "where p.data >= :okres_od1 and p.data <= :okres_do order by p.id");

// The helpers drive the frame through its own controls and handlers, then read the result back
// from its dataset. They need an open frame, so a test fills the table and calls Otworz before
// using them; OdpowiadajNa alone does not touch the frame.
class NarzedziaSiatki : public ListaPozycjiFixture
{
protected:
    // Walks the dataset from First to Eof and returns the ids in list order. An empty list gives
    // an empty result. The walk moves the cursor, so the row it started on is bookmarked first;
    // tests check the current row after calling this.
    QList<int> Wiersze()
    {
        QList<int> ids;
        const TBookmark b = ramka->Lista->GetBookmark();
        for (ramka->Lista->First(); !ramka->Lista->Eof(); ramka->Lista->Next())
            ids << ramka->Lista->FieldByName(QStringLiteral("id"))->AsInteger();
        // A bookmark that is not valid is not followed; the cursor then stays where the walk
        // ended.
        if (ramka->Lista->BookmarkValid(b))
            ramka->Lista->GotoBookmark(b);
        return ids;
    }

    // Answers message boxes by their text and records them.
    void OdpowiadajNa(std::function<int(const QString &)> odpowiedz)
    {
        // The answer function is captured by copy because the responder runs long after this call
        // has returned. The text is recorded before the box closes, so pytania also counts the
        // questions answered with No.
        vcl::modal::SetResponder(
            QStringLiteral("MessageBox"), [this, odpowiedz](vcl::modal::Window &w) {
                pytania << w.Text;
                w.Close(odpowiedz(w.Text));
            });
    }

    // Finds the preset by the code kept in its entry's object slot, not by its position, so the
    // order of the entries does not matter. Setting ItemIndex from code raises no change event in
    // the VCL, hence the direct call of the handler.
    void WybierzZakres(int kod)
    {
        ramka->zakres_dat->SetItemIndex(
            ramka->zakres_dat->Items()->IndexOfObject(reinterpret_cast<void *>(intptr_t(kod))));
        ramka->zakres_datChange(ramka->zakres_dat);
    }

    // Runs a search as a click on the search button would. An empty phrase lifts the filter and
    // brings all rows back.
    void Szukaj(const QString &fraza)
    {
        ramka->szukany_tekst->SetText(fraza);
        ramka->bSzukany_tekstClick(nullptr);
    }

    // Texts of the message boxes in the order they appeared. It is not cleared between steps, so a
    // count that stays the same proves that nothing new was asked.
    QStringList pytania;
};

// ---------------------------------------------------------------------------------------------
// The list's SQL and the date range

TEST_F(NarzedziaSiatki, TheRangeReachesTheSqlThroughWholeMarkersAndTheTextComesBack)
{
    Wypelnij(12); // item i is dated 2024-03-01 minus i days
    // Set before Otworz, so that the list already has this query when the test first reads its
    // rows.
    przygotuj = [](RamkaPozycji *r) { r->Lista->SetCommandText(kZapytanie); };
    Otworz();
    EXPECT_EQ(Wiersze().size(), 12);

    // 2024 is a leap year, so one day before March 1 is February 29. Item 3 falls on the 27th,
    // item 4 on the 26th and item 5 on the 25th; both boundary days must be included.
    ramka->okres_od->SetDate(EncodeDate(2024, 2, 25));
    ramka->okres_do->SetDate(EncodeDate(2024, 2, 27));
    ramka->odswiezClick(ramka->odswiez);
    // ":okres_od1" takes the start as a whole, and the end runs to the end of its day.
    EXPECT_EQ(Wiersze(), (QList<int> { 3, 4, 5 }));
    ramka->Lista->Close();
    // The dates were filled in for the open only. Were they left in the text, the next range would
    // find no markers to replace.
    EXPECT_EQ(ramka->Lista->CommandText(), kZapytanie);
}

TEST_F(NarzedziaSiatki, TheDateColumnIsExchangedByWholeNamesOnly)
{
    Otworz();
    // Here "a.data" is also the beginning of "a.data_k". A plain text replacement would turn that
    // column into "a.data_w_k"; the last condition is there to catch it.
    ramka->Lista->SetCommandText(QStringLiteral(
        "select * from t where (a.data >= :okres_od and a.data <= :okres_do) or a.data_k > 1"));
    ramka->UstawKolumneDaty(QStringLiteral("a.data_w"));
    EXPECT_EQ(ramka->Lista->CommandText(),
        "select * from t where (a.data_w >= :okres_od and a.data_w <= :okres_do) or a.data_k > 1");
}

TEST_F(NarzedziaSiatki, PresetsSetThePickersAndOnlyAChangedRangeReopens)
{
    Wypelnij(3);
    przygotuj = [](RamkaPozycji *r) { r->Lista->SetCommandText(kZapytanie); };
    Otworz(); // on Sunday 2024-03-31
    // Preset 1 starts on the first day of the current month and leaves the end picker at 0. The
    // three items are dated February 29, 28 and 27, all before March 1, so the list is empty.
    WybierzZakres(1);
    EXPECT_EQ(ramka->okres_od->Date().Val, EncodeDate(2024, 3, 1).Val);
    EXPECT_EQ(ramka->okres_do->Date().Val, 0.0);
    EXPECT_TRUE(Wiersze().isEmpty());

    WybierzZakres(100); // the long list
    // With the clock on a Sunday, preset 130 gives the Monday of that same week, March 25, as the
    // start. The end is the last second of the Sunday, so rows with a time of day on it still
    // count.
    WybierzZakres(130);
    EXPECT_EQ(ramka->okres_od->Date().Val, EncodeDate(2024, 3, 25).Val);
    EXPECT_EQ(
        FormatDateTime("yyyy-mm-dd hh:nn:ss", ramka->okres_do->DateTime()), "2024-03-31 23:59:59");

    // Preset 90 lifts the range: the start goes to 0, the choice of date column is disabled, and
    // the February rows are back.
    WybierzZakres(90);
    EXPECT_EQ(ramka->okres_od->Date().Val, 0.0);
    EXPECT_FALSE(ramka->ktora_data->Enabled());
    EXPECT_EQ(Wiersze().size(), 3);
    ramka->Lista->Close(); // the same preset again changes nothing and reopens nothing
    WybierzZakres(90);
    // The closed list is the probe: a handler that reopened without comparing the ranges would
    // have made it active again.
    EXPECT_FALSE(ramka->Lista->Active());
}

// ---------------------------------------------------------------------------------------------
// Phrase search and the summary row

TEST_F(NarzedziaSiatki, PhraseSearchNarrowsTheLoadedRowsAndTakesQuotesLiterally)
{
    Wypelnij(12);
    Otworz();
    // "all columns" and the one searched text column the grid shows.
    ASSERT_EQ(ramka->pmWyszWgFrazy->Items()->Count(), 2);
    EXPECT_EQ(ramka->pmWyszWgFrazy->Items()->Items(1)->Name(), "nazwa");

    // The phrase matches anywhere in the text, so "Pozycja 1" also finds 10, 11 and 12.
    Szukaj(QStringLiteral("Pozycja 1"));
    EXPECT_EQ(Wiersze(), (QList<int> { 1, 10, 11, 12 }));
    // The apostrophe must be escaped on its way into the filter. Unescaped, it would end the
    // string literal early and break the expression instead of simply matching nothing.
    Szukaj(QStringLiteral("ab'c"));
    EXPECT_TRUE(Wiersze().isEmpty());
    Szukaj(QString());
    EXPECT_EQ(Wiersze().size(), 12);
}

TEST_F(NarzedziaSiatki, PhraseSearchKeepsToTheMenusColumnsAfterARefreshOrTheColumnDialog)
{
    Wypelnij(12);
    // Every row has "Inna" in the added column and in no other text column. A search for it
    // therefore tells whether that column is being searched: all rows if it is, none if it is not.
    przygotuj = [](RamkaPozycji *r) {
        TColumn *k = r->ListaGrid->Columns()->Add();
        k->SetFieldName(QStringLiteral("opis"));
        k->Title()->SetCaption(QStringLiteral("Opis"));
        r->Lista->SetCommandText(QStringLiteral(
            "select p.id, p.guid, p.nazwa, 'Inna ' || p.id as opis, p.kwota, p.data, p.system, "
            "p.zaplacone, 0 as czy_zaznaczono_ramka from pozycja_test p order by p.id"));
    };
    Otworz();
    TMenuItem *menu = ramka->pmWyszWgFrazy->Items();
    // Looks the entry up by name on each use, so no item pointer is kept across a refresh or the
    // dialog. It starts at 1 because entry 0 stands for all columns, and returns null when there
    // is no such entry.
    const auto pozycja = [menu](const char *nazwa) -> TMenuItem * {
        for (int i = 1; i < menu->Count(); ++i)
            if (menu->Items(i)->Name() == QLatin1String(nazwa))
                return menu->Items(i);
        return nullptr;
    };
    ASSERT_NE(pozycja("opis"), nullptr);
    ASSERT_NE(pozycja("nazwa"), nullptr);
    pozycja("nazwa")->Click(); // only the names are searched now
    Szukaj(QStringLiteral("Inna"));
    ASSERT_TRUE(Wiersze().isEmpty());

    // Each path is a step after which the choice of searched columns could be lost. The name is
    // printed with a failed check to show which one broke it.
    const struct
    {
        const char *droga;
        std::function<void()> wykonaj;
    } drogi[] = {
        { "refresh", [this] { ramka->odswiezClick(ramka->odswiez); } },
        { "column dialog",
            [this] {
                // The responder is a local object, so it is in place just for this click. It
                // closes the dialog with OK and changes nothing in it.
                ModalResponder dialog(QStringLiteral("ramka_dostosuj_form"),
                    [](vcl::modal::Window &w) { w.Close(mrOk); });
                ramka->widoczne->Click();
            } },
    };
    // The paths run one after the other on the same frame, so the second starts from the state the
    // first left, including its last phrase.
    for (const auto &d : drogi) {
        d.wykonaj();
        EXPECT_EQ(ramka->kolumnyFrazy.ToStringList(), QStringList { "nazwa" }) << d.droga;
        EXPECT_TRUE(pozycja("nazwa") && pozycja("nazwa")->Checked()) << d.droga;
        EXPECT_FALSE(menu->Items(0)->Checked()) << d.droga;
        Szukaj(QStringLiteral("Inna"));
        EXPECT_TRUE(Wiersze().isEmpty()) << d.droga;
        // The empty result above would also come from a search over no columns at all. Finding
        // these four rows proves that the names are still searched.
        Szukaj(QStringLiteral("Pozycja 1"));
        EXPECT_EQ(Wiersze(), (QList<int> { 1, 10, 11, 12 })) << d.droga;
    }
}

TEST_F(NarzedziaSiatki, TheSummaryRowSumsTheRowsInViewUnderTheirColumn)
{
    Wypelnij(4);
    przygotuj = [](RamkaPozycji *r) {
        r->kolumnyPodsumowania = std::make_unique<TStringList>();
        r->kolumnyPodsumowania->Add(QStringLiteral("kwota"));
        // One header section is added per grid column, so a section and its column share an index.
        // Column 2 is the amount, the one column named for summing.
        for (int i = 0; i < r->ListaGrid->Columns()->Count(); ++i)
            r->PodsumowanieHeader->Sections()->Add();
        r->pPanelDoRozPodsumowania->SetVisible(true);
    };
    Otworz();
    THeaderSections *sekcje = ramka->PodsumowanieHeader->Sections();
    ramka->pPanelDoRozPodsumowaniaClick(nullptr);
    // The amounts are 1.5 times the item number: 1.5 + 3 + 4.5 + 6 = 15. The search below leaves
    // item 3 alone, and its 4.50 must appear without another click on the panel.
    EXPECT_EQ(sekcje->Items(2)->Text(), "15,00");
    Szukaj(QStringLiteral("Pozycja 3"));
    EXPECT_EQ(sekcje->Items(2)->Text(), "4,50");

    // Hiding the column is followed by an explicit recalculation, which must empty the section
    // rather than leave the old sum standing.
    ramka->ListaGrid->Columns()->Items(2)->SetVisible(false);
    ramka->PrzeliczPodsumowanie();
    EXPECT_EQ(sekcje->Items(2)->Text(), "");
}

// ---------------------------------------------------------------------------------------------
// Saving to a file

TEST_F(NarzedziaSiatki, SavesTheVisibleColumnsWhateverTheCaseOfTheEnding)
{
    Wypelnij(2);
    // The name holds a semicolon, which forces quotes in the CSV, and the characters HTML must
    // escape. It is changed before Otworz so that the list loads it.
    Baza()->Execute(QStringLiteral("update pozycja_test set nazwa = 'a;b <c> & d' where id = 2"));
    Otworz();
    ramka->tytulListy = QStringLiteral("Pozycje 2024/03");
    QString plik = host.FilePath(QStringLiteral("lista.CSV"));
    // The path is captured by reference, so assigning a new one to plik later makes the same
    // responder answer the second save with the HTML name.
    ModalResponder dialog(QStringLiteral("TSaveDialog"), [&](vcl::modal::Window &w) {
        w.SetFiles({ plik });
        w.Close(mrOk);
    });
    ramka->zapiszClick(nullptr);
    QString tekst;
    ASSERT_TRUE(rtl::ReadTextFile(plik, tekst));
    // The title comes first, then the captions. The line of captions starts with a semicolon
    // because the check column has an empty caption but still takes its place.
    EXPECT_TRUE(
        tekst.startsWith(QStringLiteral("Pozycje 2024/03\r\n;Nazwa;Kwota;Data;Zapłacone;\r\n")));
    EXPECT_TRUE(tekst.contains(QStringLiteral(";\"a;b <c> & d\";")));
    EXPECT_EQ(ramka->StatusBar->Panels()->Items(2)->Text(), "0");
    EXPECT_FALSE(ramka->zapisWToku);

    plik = host.FilePath(QStringLiteral("lista.HTML"));
    ramka->zapiszClick(nullptr);
    QFile html(plik);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QByteArray bajty = html.readAll();
    ASSERT_TRUE(bajty.startsWith("\xFF\xFE"));
    // The page is UTF-16 with a little-endian byte order mark. The two bytes of the mark are
    // skipped, and the rest is halved to give the length in 16-bit units.
    const QString strona = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bajty.constData() + 2), (bajty.size() - 2) / 2);
    EXPECT_TRUE(strona.contains(QStringLiteral("charset=utf-16")));
    EXPECT_TRUE(strona.contains(QStringLiteral("a;b &lt;c&gt; &amp; d")));
}

// ---------------------------------------------------------------------------------------------
// Printing

class DrukSiatki : public NarzedziaSiatki
{
protected:
    // The base set-up runs first because the paths below lie in the test host's folder. A failed
    // assertion ends the set-up, so no test runs with a null entry point.
    void SetUp() override
    {
        NarzedziaSiatki::SetUp();
        QDir().mkpath(host.FilePath(QStringLiteral("dane/Raporty")));
        // Creates an empty report file. The temporary QFile closes it at the end of the statement.
        QFile(host.FilePath(QStringLiteral("dane/Raporty/SYS_R.rpt"))).open(QIODevice::WriteOnly);
        // The frame's call is recorded by a stand-in in place of the host's engine.
        QFile::remove(host.FilePath(QStringLiteral("repengine.so")));
        // QFile::copy refuses to overwrite, which is why an engine already in the folder is
        // removed first.
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(KM_STAND_IN_ENGINE_SO), host.FilePath(QStringLiteral("repengine.so"))));
        // The library is asked for by its .dll name although the file on disk is a .so; the host's
        // loader makes the match.
        HINSTANCE__ *silnik = host::LoadHostLibrary(QStringLiteral("repengine.dll"));
        ASSERT_NE(silnik, nullptr);
        wywolanie
            = reinterpret_cast<StandInLastCallFn>(GetProcAddress(silnik, "stand_in_last_call"));
        ASSERT_NE(wywolanie, nullptr);
    }

    // Answers the print column chooser with its print button, or closes it with Cancel.
    void Drukuj(bool anuluj = false)
    {
        // Printing goes through a click on the form's own button, so the form's handler runs,
        // while Cancel just closes the window. The chooser must open and close within
        // podgladClick, as the responder ends with this method.
        ModalResponder wybor(QStringLiteral("print_preview"), [&](vcl::modal::Window &w) {
            if (anuluj)
                w.Close(mrCancel);
            else
                static_cast<TControl *>(
                    w.Form->FindComponent(QStringLiteral("print_preview_button")))
                    ->Click();
        });
        ramka->podgladClick(ramka->podglad);
    }

    StandInLastCallFn wywolanie = nullptr;
};

TEST_F(DrukSiatki, PrintsTheVisibleColumnsThroughTheHostsEngineAndPutsTheRowBack)
{
    Wypelnij(4);
    Otworz(); // the open checks its first row
    ramka->tytulListy = QStringLiteral("Pozycje");
    // Row 3 is neither the first nor the last, so a cursor left where the print's walk began or
    // ended would be noticed at the end of the test.
    ASSERT_TRUE(ramka->Lista->Locate(QStringLiteral("id"), 3));
    Drukuj();

    const StandInEngineCall *c = wywolanie();
    ASSERT_EQ(c->calls, 1);
    EXPECT_EQ(c->job.ReportName, host.FilePath(QStringLiteral("dane/Raporty/SYS_R.rpt")));
    ASSERT_EQ(c->job.ParamsByName.size(), 7u);
    EXPECT_EQ(c->job.ParamsByName[2].value, "Pozycje");
    EXPECT_EQ(c->job.ParamsByName[6].value, "") << "one title whatever rows are selected";
    // The grid's visible columns but its check column, in grid order.
    ASSERT_EQ(c->job.Pola.size(), 4u);
    // Fields are named pole1, pole2 and so on in grid order, and the data file uses the same names
    // as its tags. The fourth column, Zapłacone, is therefore read from pole4 below.
    EXPECT_EQ(c->job.Pola[0].nazwa, "pole1");
    EXPECT_EQ(c->job.Pola[0].tytul, "Nazwa");
    EXPECT_EQ(c->job.Pola[0].lewa, 155);
    EXPECT_EQ(c->job.Pola[1].wyrownanie, 1); // the amount, right-aligned
    EXPECT_EQ(c->job.Pola[3].tytul, "Zapłacone");
    EXPECT_TRUE(c->dataFileExisted);
    EXPECT_EQ(c->dataFile.count("<row>"), 4);
    EXPECT_TRUE(c->dataFile.contains("<row><pole1>Pozycja 1</pole1>"));
    // A check-box column prints the list's yes and no texts.
    EXPECT_TRUE(c->dataFile.contains(("<pole4>" + ramka->tekstTak + "</pole4>").toUtf8()));
    EXPECT_TRUE(c->dataFile.contains(("<pole4>" + ramka->tekstNie + "</pole4>").toUtf8()));
    EXPECT_TRUE(c->preview);
    EXPECT_FALSE(QFile::exists(host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml"))));

    EXPECT_EQ(ramka->Lista->FieldByName(QStringLiteral("id"))->AsInteger(), 3);
    EXPECT_TRUE(ramka->ListaGrid->Enabled());
    EXPECT_FALSE(ramka->Lista->ControlsDisabled());
    EXPECT_FALSE(ramka->bezMalowania);
}

// While the print waits for another print of the folder, the grid behind the wait paints its
// rows (it paints none while held still or disabled); it stands still once its rows are written.
TEST_F(DrukSiatki, TheGridShowsItsRowsWhileThePrintWaits)
{
    Wypelnij(4);
    Otworz();
    const QString lock = host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml.lock"));
    // A flock lock belongs to the open file description, not to the process. The print's own open
    // of this file therefore conflicts with the lock even though both happen in this test.
    int held = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Each flag starts at the opposite of what is expected, so a wait that never happens fails the
    // checks instead of passing them.
    bool waited = false, heldStill = true, enabled = false, still = true;
    ModalResponder wait(QStringLiteral("NewProgressForm"), [&](vcl::modal::Window &w) {
        // Just the first step is handled. Later steps would overwrite the observed state and close
        // the descriptor a second time.
        if (w.Step != 0)
            return;
        waited = true;
        heldStill = ramka->bezMalowania;
        enabled = ramka->ListaGrid->Enabled();
        // The state is recorded before the descriptor is closed, because closing it releases the
        // lock and lets the print go on.
        still = ramka->Lista->ControlsDisabled();
        ::close(held);
    });
    Drukuj();
    EXPECT_TRUE(waited);
    EXPECT_FALSE(heldStill);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(still);
    EXPECT_EQ(wywolanie()->calls, 1);
    EXPECT_EQ(wywolanie()->dataFile.count("<row>"), 4);
    EXPECT_FALSE(ramka->bezMalowania);
    EXPECT_TRUE(ramka->ListaGrid->Enabled());
    EXPECT_FALSE(ramka->Lista->ControlsDisabled());
}

TEST_F(DrukSiatki, ACancelledChooserPrintsNothingAndPutsTheRowBack)
{
    Wypelnij(4);
    Otworz();
    // Moves off the first row, so that a cursor reset by the chooser would show.
    ASSERT_TRUE(ramka->Lista->Locate(QStringLiteral("id"), 2));
    Drukuj(true);
    EXPECT_EQ(wywolanie()->calls, 0);
    EXPECT_EQ(ramka->Lista->FieldByName(QStringLiteral("id"))->AsInteger(), 2);
    EXPECT_TRUE(ramka->ListaGrid->Enabled());
    EXPECT_FALSE(ramka->bezMalowania);
}

// ---------------------------------------------------------------------------------------------
// Editor captions

TEST_F(NarzedziaSiatki, CaptionsFillEachPlaceholderOnce)
{
    Wypelnij(1);
    // The stored name itself contains placeholders. They must stay as plain text once inserted,
    // since a second pass would replace them again.
    Baza()->Execute(QStringLiteral("update pozycja_test set nazwa = '%nazwa %id' where id = 1"));
    Otworz();
    // %nazwa becomes "%nazwa %id" and is not expanded further. %brak matches no field and becomes
    // empty, which leaves the space before it at the end.
    EXPECT_EQ(ramka->ZwrocTekstOpis(QStringLiteral("Edycja %nazwa %brak"), ramka->Lista),
        "Edycja %nazwa %id ");
    ramka->dopiszIdDoOpisu = true;
    // With dopiszIdDoOpisu set, the id is appended after a space. For partsreg.dll the id is left
    // out but the space remains.
    EXPECT_EQ(ramka->ZwrocTekstOpis(QStringLiteral("Edycja"), ramka->Lista), "Edycja 1");
    ramka->nazwaDll = QStringLiteral("partsreg.dll");
    EXPECT_EQ(ramka->ZwrocTekstOpis(QStringLiteral("Edycja"), ramka->Lista), "Edycja ");
}

TEST_F(NarzedziaSiatki, AStandAloneListEditsAndCopiesThroughItsOwnStep)
{
    Wypelnij(2);
    Otworz();
    ramka->edycjaSamodzielna = true;
    ramka->edycjaClick(ramka->edycja);
    ramka->nkopiowanieClick(ramka->nkopiowanie);
    // Both buttons end in the same step and differ in its argument: 0 for editing, 1 for copying.
    EXPECT_EQ(ramka->wywolania, (std::vector<QString> { "EdytujRekord 0", "EdytujRekord 1" }));
}

// ---------------------------------------------------------------------------------------------
// Deletion

class UsuwanieSiatki : public NarzedziaSiatki
{
protected:
    void SetUp() override
    {
        NarzedziaSiatki::SetUp();
        // Prepares the procedures for each test's Otworz. Both get the list's connection and the
        // table name, and usun_rekord also the name of the key column. A test that assigned its
        // own przygotuj would lose all this.
        przygotuj = [](RamkaPozycji *r) {
            for (TADOStoredProc *p : { r->usuwanie, r->usun_rekord }) {
                p->SetConnection(r->Lista->Connection());
                p->Parameters()
                    ->ParamByName(QStringLiteral("@tabela"))
                    ->SetValue(QStringLiteral("pozycja_test"));
            }
            r->usun_rekord->Parameters()
                ->ParamByName(QStringLiteral("@nazwa_id"))
                ->SetValue(QStringLiteral("id"));
            // Deletion does nothing while bibliotekaWspolna is null, so it is pointed at the data
            // library here.
            r->bibliotekaWspolna = r->bibliotekaDanych;
        };
    }
    // Checks the rows by their keys, as clicks in the check column do.
    void Zaznacz(std::vector<int> ids)
    {
        // Opening the list checks its first row. Without this clearing, that row would be deleted
        // along with the chosen ones.
        ramka->zaznaczone.Wyczysc();
        for (int id : ids) {
            // Locate moves the cursor, so the list is left on the last id given. The key is made
            // of both the id and the guid of that row.
            ASSERT_TRUE(ramka->Lista->Locate(QStringLiteral("id"), id));
            ramka->zaznaczone.Zaznacz(sIdGuid(ramka->Lista->FieldByName(QStringLiteral("id")),
                ramka->Lista->FieldByName(QStringLiteral("guid"))));
        }
    }
};

TEST_F(UsuwanieSiatki, OneRowIsDeletedOnTheSpotAndTheListReopensOnTheRowAbove)
{
    Wypelnij(5);
    Otworz();
    OdpowiadajNa([](const QString &) { return IDYES; });
    // The cursor now stands on row 3. After the deletion the list reopens on row 2, the one above,
    // and not on the first row.
    Zaznacz({ 3 });
    ramka->usun->Click();
    EXPECT_EQ(pytania.size(), 1);
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from pozycja_test")), 4);
    EXPECT_EQ(Wiersze(), (QList<int> { 1, 2, 4, 5 }));
    EXPECT_EQ(ramka->Lista->FieldByName(QStringLiteral("id"))->AsInteger(), 2);
    EXPECT_EQ(ramka->zaznaczone.LiczbaZaznaczonych(), 0);
    EXPECT_FALSE(ramka->bezMalowania);
}

// The worker deletes on a connection of its own and gives the procedures back the connection
// they had; every row's deletion runs on the UI thread.
TEST_F(UsuwanieSiatki, SeveralRowsGoThroughTheWorkerAndTheProceduresKeepTheirConnection)
{
    Wypelnij(6);
    Otworz();
    TADOConnection *wlasne = ramka->usun_rekord->Connection();
    OdpowiadajNa([](const QString &) { return IDYES; });
    bool ukryta = false;
    // The progress window appears while the worker deletes, which makes it the moment to see that
    // the grid is hidden. The grid must be visible again once the click returns.
    ModalResponder postep(QStringLiteral("NewProgressForm"),
        [&](vcl::modal::Window &) { ukryta = !ramka->ListaGrid->Visible(); });
    Zaznacz({ 2, 3, 4 });
    ramka->usun->Click();
    EXPECT_TRUE(ukryta);
    EXPECT_TRUE(ramka->ListaGrid->Visible());
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from pozycja_test")), 3);
    EXPECT_EQ(Wiersze(), (QList<int> { 1, 5, 6 }));
    EXPECT_EQ(ramka->usun_rekord->Connection(), wlasne);
    EXPECT_EQ(ramka->usuwanie->Connection(), wlasne);
}

TEST_F(UsuwanieSiatki, WithoutTheSharedLibraryOrAnAnswerNothingIsDeleted)
{
    Wypelnij(3);
    Otworz();
    OdpowiadajNa([](const QString &) { return IDNO; });
    // Row 1 stays checked through both attempts, so neither of them stops merely for want of a row
    // to delete.
    Zaznacz({ 1 });
    ramka->usun->Click();
    EXPECT_EQ(pytania.size(), 1);
    ramka->bibliotekaWspolna = nullptr;
    // Without the shared library the handler returns before asking, so the number of questions
    // stays at the one from the refused attempt.
    ramka->usunClick(nullptr);
    EXPECT_EQ(pytania.size(), 1);
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from pozycja_test")), 3);
}

} // namespace

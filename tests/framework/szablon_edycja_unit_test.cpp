// The edit-window template over a dataset row of the tests' own table: showing, saving through
// the window's stored procedure, failed saves, the unsaved-data question, navigation along the
// list, the shortcuts, captions and host messages, the `sesja` rows and the linked-files icon.
#include "framework/szablon_edycja_unit.h"
#include "funkcje/messages.h"
#include "funkcje/pustak_child_unit.h"
#include "funkcje/translation.h"
#include "host/core/session.h"
#include "platform/ado/adodb.h"
#include "platform/ado/faults.h"
#include "platform/vcl/extctrls.h"
#include "platform/vdx/vdxedits.h"
#include "platform/win/messages.h"
#include "platform/win/virtual_keys.h"
#include "tests/framework/message_answers.h"
#include "tests/framework/test_item.h"
#include "tests/support/host_fixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <utility>

namespace {

using km::test::MessageAnswers;


// The edit window a module would derive: the record's name in an edit, saved through
// PZapTestItemOkno.
class OknoTestowe : public Tszablon_edycja_form
{
public:
    // Names the resources for the titles, adds the one edit and points the base's save procedure
    // at the test's own. The edit is owned by the window and freed with it.
    explicit OknoTestowe(TComponent *owner)
        : Tszablon_edycja_form(owner, QStringLiteral("testmod.dll"),
                               QStringLiteral("Resstrings_IDS_Nowy"),
                               QStringLiteral("Resstrings_IDS_Edycja"))
    {
        nazwa = new TVDXEdit(this);
        nazwa->SetName(QStringLiteral("nazwa"));
        nazwa->SetParent(GroupBox1);
        // Every change of the text goes to EditChange, those made by Wypelnij_Pola and
        // Wyczysc_Pola included. The tests still expect the save button to be off once a new
        // record is shown, so filling the fields must not count as an edit.
        nazwa->OnChange = [this](TObject *s) { EditChange(s); };
        spZapisz->SetProcedureName(QStringLiteral("PZapTestItemOkno;1"));
    }

    using Tszablon_edycja_form::Nastepny_Nowy;
    using Tszablon_edycja_form::Przygotuj;
    using Tszablon_edycja_form::ZapiszZmiany;

    TVDXEdit *nazwa;
    int przywrocenia = 0;

protected:
    // The base fills its part first and its result is what the caller gets. Without an owner
    // dataset there is no row to read, and the edit is left as it is.
    bool Wypelnij_Pola() override
    {
        const bool wynik = Tszablon_edycja_form::Wypelnij_Pola();
        if (ZbiorWlasciciela())
            nazwa->SetText(ZbiorWlasciciela()->FieldByName(QStringLiteral("nazwa"))->AsString());
        return wynik;
    }
    // Empties the edit for a record that has no stored values yet, as after Ctrl+N.
    bool Wyczysc_Pola() override
    {
        nazwa->SetText(QString());
        return true;
    }
    // Fetches the procedure's parameters from the server on the first save and reuses them later.
    // ParamByName needs them to be there, so the fetch has to come before the value is set.
    bool Przed_Zapisem() override
    {
        if (spZapisz->Parameters()->Count() == 0)
            spZapisz->Parameters()->Refresh();
        spZapisz->Parameters()->ParamByName(QStringLiteral("@nazwa"))->SetValue(nazwa->Text());
        return true;
    }
    // Just counts the call. The text of the edit is not put back, so a test learns that a revert
    // was asked for and not what it would restore.
    void Przywroc() override { ++przywrocenia; }
};

struct FreeComponent
{
    void operator()(TComponent *c) const { vcl::Free(c); }
};

// Gives each test a fresh table, a query over it that plays the owner's list, a main form that
// records messages and a container form for embedded windows. Windows are shown for the row the
// query stands on, so a test moves the query first and opens the window second.
class SzablonEdycjiTest : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        km::test::PrepareTestItems(Baza());
        glowne = vcl::Create<TForm>(Application);
        glowne->SetName(QStringLiteral("glowne_form"));
        glowne->SetFormStyle(fsMDIForm);
        glowne->SetBounds(0, 0, 1100, 800);
        Application->SetMainForm(glowne);
        // Stands in for the host's window procedure. Messages from 0x48D to 0x492 are recorded
        // with their WParam in the order they came; each message, recorded or not, is answered
        // with 0.
        glowne->WindowProc = [this](TMessage &m) {
            if (m.Msg >= 0x48D && m.Msg <= 0x492)
                komunikaty.push_back({m.Msg, m.WParam});
            m.Result = 0;
        };
        glowne->Show();
        lista = std::make_unique<TADOQuery>(nullptr);
        lista->SetConnection(Baza());
        // The order by id matters: the tests count on the first row being 1, the next 2 and the
        // last 3.
        lista->SQL()->SetText(QStringLiteral("select id, nazwa from test_item order by id"));
        lista->Open();
        kontener.reset(vcl::Create<TForm>(Application));
        kontener->SetName(QStringLiteral("kontener"));
        kontener->SetBounds(0, 0, 900, 500);
    }
    // The container and the windows in it go before the dataset they were shown with. Messages are
    // processed once the forms are gone, so none are left waiting for the next test.
    void TearDown() override
    {
        kontener.reset();
        lista.reset();
        vcl::Free(glowne);
        Application->SetMainForm(nullptr);
        Application->ProcessMessages();
        vcl::modal::ClearResponders();
        HostFixture::TearDown();
    }

    // A window embedded in the container, shown for the dataset's current row.
    OknoTestowe *Otworz(int tryb)
    {
        auto *okno = vcl::Create<OknoTestowe>(kontener.get());
        okno->SetParent(kontener.get());
        // Does what a list window would on a refresh: closes the query and opens it again. That
        // puts it on its first row, so a window that wants the saved record shown has to find it
        // again itself. The sender is kept so a test can check who asked.
        okno->OdswiezListe = [this](TObject *sender) {
            odswiezenia.push_back(sender);
            lista->Close();
            lista->Open();
        };
        kontener->Show();
        // An embedded window doesn't wait for the user, so Pokaz returns mrCancel at once and the
        // window stays open for the test.
        EXPECT_EQ(okno->Pokaz(lista.get(), tryb, true), mrCancel);
        return okno;
    }
    // Runs a query that yields a single number and returns the first field of its first row. It
    // uses a query of its own, so the position of lista is not disturbed.
    int Licz(const QString &sql) const
    {
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText(sql);
        q.Open();
        return q.Fields()->Fields(0)->AsInteger();
    }
    // Looks for message 0x490 carrying the container's handle, that is, a title change reported
    // for the form around the window and not for the window itself.
    bool WyslanoTytul() const
    {
        for (const auto &[msg, wparam] : komunikaty)
            if (msg == 0x490 && wparam == uintptr_t(kontener->Handle()))
                return true;
        return false;
    }

    TForm *glowne = nullptr;
    std::unique_ptr<TADOQuery> lista;
    std::unique_ptr<TForm, FreeComponent> kontener;
    std::vector<std::pair<unsigned, uintptr_t>> komunikaty;
    std::vector<TObject *> odswiezenia;
};

TEST_F(SzablonEdycjiTest, AModalWindowWithoutADatasetIsNotShown)
{
    // With no owner there is nobody else to free the window, so the smart pointer has to.
    std::unique_ptr<OknoTestowe, FreeComponent> okno(vcl::Create<OknoTestowe>(nullptr));
    // With no dataset there is no row to edit: the call comes back as cancelled, and the empty
    // history shows that no modal loop was started.
    EXPECT_EQ(okno->Pokaz(nullptr, Tszablon_edycja_form::trEdycja, true), mrCancel);
    EXPECT_FALSE(okno->Visible());
    EXPECT_TRUE(vcl::modal::History().empty());
}

TEST_F(SzablonEdycjiTest, AModalWindowShowsTheListsRowAndReturnsItsResult)
{
    lista->Locate(QStringLiteral("id"), Variant(2));
    std::unique_ptr<OknoTestowe, FreeComponent> okno(vcl::Create<OknoTestowe>(nullptr));
    QString tekst;
    // The responder runs while the window is modal, which is the one moment when its content can
    // be read before Pokaz returns. It is registered under the base's class name, not the name of
    // the test's class.
    km::test::ModalResponder odpowiedz(QStringLiteral("Tszablon_edycja_form"),
                                       [&](vcl::modal::Window &w) {
                                           tekst = okno->nazwa->Text();
                                           w.Close(mrOk);
                                       });
    // Unlike the embedded case, the result here is the one the window was closed with.
    EXPECT_EQ(okno->Pokaz(lista.get(), Tszablon_edycja_form::trEdycja, true), mrOk);
    EXPECT_EQ(tekst, QStringLiteral("Drugi"));
    EXPECT_EQ(okno->Get_id(), 2);
    EXPECT_EQ(okno->Caption(), okno->TytulEdycja);
}

TEST_F(SzablonEdycjiTest, ASavedNewRecordIsEditedFromThenOn)
{
    OknoTestowe *okno = Otworz(Tszablon_edycja_form::trNowy);
    EXPECT_EQ(okno->Caption(), okno->TytulNowy);
    EXPECT_EQ(kontener->Caption(), okno->TytulNowy);
    EXPECT_TRUE(WyslanoTytul());
    EXPECT_FALSE(okno->zapisz->Enabled());
    EXPECT_FALSE(okno->poprzButton->Enabled());
    EXPECT_FALSE(okno->nastButton->Enabled());

    okno->nazwa->SetText(QStringLiteral("Czwarty"));
    EXPECT_TRUE(okno->zapisz->Enabled());
    okno->zapiszClick(okno->zapisz);
    const int id = okno->Get_id();
    // The table starts with the ids 1 to 3, so a greater one proves that a row was added.
    EXPECT_GT(id, 3);
    // The switch to editing is what keeps the second save below from adding another row.
    EXPECT_EQ(okno->Get_Tryb(), Tszablon_edycja_form::trEdycja);
    EXPECT_EQ(okno->Caption(), okno->TytulEdycja);
    EXPECT_FALSE(okno->zapisz->Enabled());
    EXPECT_EQ(km::test::StoredTestItem(Baza(), id, QStringLiteral("nazwa")).toString(),
              QStringLiteral("Czwarty"));
    // One save asks for one refresh, with the window as sender. The refresh puts the query on row
    // 1, so finding it on the new id afterwards shows that the window moved it there.
    ASSERT_EQ(odswiezenia.size(), 1u);
    EXPECT_EQ(odswiezenia[0], okno);
    EXPECT_EQ(lista->FieldByName(QStringLiteral("id"))->AsInteger(), id); // shown on the list

    okno->nazwa->SetText(QStringLiteral("Czwarty poprawiony"));
    okno->zapiszClick(okno->zapisz);
    EXPECT_EQ(okno->Get_id(), id);
    // Three prepared rows and one new one: the second save changed the row and added none.
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from test_item")), 4);
    EXPECT_EQ(km::test::StoredTestItem(Baza(), id, QStringLiteral("nazwa")).toString(),
              QStringLiteral("Czwarty poprawiony"));
}

// Four ways for a save to fail, one raised by the server and three returned by the procedure. In
// each the window has to stay a new record with id 0 and its save button on, so the user can try
// again.
TEST_F(SzablonEdycjiTest, AFailedSaveKeepsTheWindowAsItWasAndSaysWhy)
{
    struct Przypadek
    {
        int zakleszczenie; // injected as the server's deadlock
        int kod;           // returned by the procedure
        QString komunikat;
        unsigned ikona = MB_ICONWARNING;
    };
    // Codes 101 and 102 have texts of their own, while 1205 and 7 get the general text made from
    // the code. All four are shown with the warning icon.
    const Przypadek przypadki[] = {
            {1205, 0, TekstBleduZapisu(1205)},
            {0, 101, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Rekord_usuniety"))},
            {0, 102, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_nie_mozna_zapisac_do_synchr"))},
            {0, 7, TekstBleduZapisu(7)},
    };
    for (const Przypadek &p : przypadki) {
        SCOPED_TRACE(p.komunikat.toStdString());
        OknoTestowe *okno = Otworz(Tszablon_edycja_form::trNowy);
        okno->nazwa->SetText(QStringLiteral("Piąty"));
        // Only a case with a server error injects one. The procedure's code is set for each case,
        // with 0 standing for no failure, so the first case fails through the injected error
        // alone.
        if (p.zakleszczenie)
            ado::faults::failNext(host.FilePath(QStringLiteral("baza/KolmarMDF.db")), 1,
                                  p.zakleszczenie, QStringLiteral("40001"),
                                  QStringLiteral("deadlock"));
        km::test::FailNextWindowSave(p.kod);
        MessageAnswers komunikaty;
        okno->zapiszClick(okno->zapisz);
        // An assertion and not an expectation, because the lines after it read the first entry.
        ASSERT_EQ(komunikaty.Texts.size(), 1);
        EXPECT_EQ(komunikaty.Texts.front(), p.komunikat);
        EXPECT_EQ(komunikaty.Icons.front(), p.ikona);
        EXPECT_EQ(okno->Get_Tryb(), Tszablon_edycja_form::trNowy);
        EXPECT_EQ(okno->Get_id(), 0);
        EXPECT_TRUE(okno->zapisz->Enabled());
        // The vector is not cleared between cases, so this also holds for the cases before: no
        // failed save has refreshed the list.
        EXPECT_TRUE(odswiezenia.empty());
        EXPECT_EQ(Licz(QStringLiteral("select count(*) from test_item")), 3);
        vcl::Free(okno);
    }
}

TEST_F(SzablonEdycjiTest, TheUnsavedDataQuestionDecidesTheClose)
{
    struct Przypadek
    {
        // The answer to the question, the error code of the save with 0 for none, whether the
        // window may close, how many reverts are expected, and how many rows should carry the new
        // name.
        int odpowiedz;
        int bladZapisu;
        bool zamknij;
        int przywrocenia;
        int zapisanych;
    };
    // A revert is expected for "no" alone. Cancelling and a failed save both keep the window open
    // with the edit still in it.
    const Przypadek przypadki[] = {
            {IDYES, 0, true, 0, 1},  // saved, then closed
            {IDYES, 7, false, 0, 0}, // a failed save keeps the window
            {IDNO, 0, true, 1, 0},   // reverted and closed
            {IDCANCEL, 0, false, 0, 0},
    };
    for (const Przypadek &p : przypadki) {
        SCOPED_TRACE(p.odpowiedz * 10 + p.bladZapisu);
        lista->First();
        OknoTestowe *okno = Otworz(Tszablon_edycja_form::trEdycja);
        // The name is different in each case, so the count below can't pick up another case's
        // save. IDYES is 6, IDNO 7 and IDCANCEL 2, which gives "Zmieniony 60", "Zmieniony 67",
        // "Zmieniony 70" and "Zmieniony 20".
        const QString nowa = QStringLiteral("Zmieniony %1").arg(p.odpowiedz * 10 + p.bladZapisu);
        okno->nazwa->SetText(nowa);
        km::test::FailNextWindowSave(p.bladZapisu);
        MessageAnswers komunikaty({p.odpowiedz});
        bool mozna = true;
        okno->FormCloseQuery(okno, mozna);
        EXPECT_EQ(mozna, p.zamknij);
        EXPECT_EQ(okno->przywrocenia, p.przywrocenia);
        EXPECT_EQ(Licz(QStringLiteral("select count(*) from test_item where nazwa = '%1'")
                               .arg(nowa)),
                  p.zapisanych);
        // A failed save may add a message of its own after the question, so only the first text is
        // compared. The check for an empty list guards the access to it.
        ASSERT_FALSE(komunikaty.Texts.isEmpty());
        EXPECT_EQ(komunikaty.Texts.front(),
                  PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dane_nie_zapisane")));
        vcl::Free(okno);
        // Undoes the one case that saves, so the next one edits the same starting row.
        Baza()->Execute(QStringLiteral("update test_item set nazwa = 'Pierwszy' where id = 1"));
    }
}

TEST_F(SzablonEdycjiTest, PageKeysMoveAlongTheListAndAreAlwaysConsumed)
{
    lista->First();
    OknoTestowe *okno = Otworz(Tszablon_edycja_form::trEdycja);
    EXPECT_EQ(okno->Get_id(), 1);
    EXPECT_FALSE(okno->poprzButton->Enabled());
    EXPECT_TRUE(okno->nastButton->Enabled());

    uint16_t klawisz = VK_NEXT;
    okno->FormKeyDown(okno, klawisz, {});
    // In VCL a key set to 0 counts as handled and goes no further. The window has to do that even
    // when it can't move, as the press on the last row below shows.
    EXPECT_EQ(klawisz, 0);
    EXPECT_EQ(okno->Get_id(), 2);
    EXPECT_EQ(okno->nazwa->Text(), QStringLiteral("Drugi"));
    EXPECT_TRUE(okno->poprzButton->Enabled());

    klawisz = VK_NEXT;
    okno->FormKeyDown(okno, klawisz, {});
    EXPECT_EQ(okno->Get_id(), 3);
    EXPECT_FALSE(okno->nastButton->Enabled()); // the last row
    klawisz = VK_NEXT;
    // Row 3 is the last one: the key is consumed as before, but the id stays at 3.
    okno->FormKeyDown(okno, klawisz, {});
    EXPECT_EQ(klawisz, 0);
    EXPECT_EQ(okno->Get_id(), 3);

    klawisz = VK_PRIOR;
    okno->FormKeyDown(okno, klawisz, {});
    EXPECT_EQ(okno->Get_id(), 2);

    // A copy and a new record do not move along the list.
    for (int tryb : {Tszablon_edycja_form::trNowy, Tszablon_edycja_form::trKopia}) {
        OknoTestowe *inne = Otworz(tryb);
        EXPECT_FALSE(inne->poprzButton->Enabled());
        EXPECT_FALSE(inne->nastButton->Enabled());
        // A copy already holds data that is not stored, so it can be saved at once. A new record
        // has to be changed first.
        EXPECT_EQ(inne->zapisz->Enabled(), tryb == Tszablon_edycja_form::trKopia);
        vcl::Free(inne);
    }
}

// A move whose dataset scroll fails reaches the caller, and the window still moves and saves.
TEST_F(SzablonEdycjiTest, AFailedMoveLeavesTheWindowMovingAndSaving)
{
    lista->First();
    OknoTestowe *okno = Otworz(Tszablon_edycja_form::trEdycja);
    bool zawiedz = true;
    // Fails the first scroll and no other: exchange returns true once and leaves false behind, so
    // later moves pass.
    lista->AfterScroll = [&zawiedz](TDataSet *) {
        if (std::exchange(zawiedz, false))
            throw Exception(QStringLiteral("scroll failed"));
    };
    uint16_t klawisz = VK_NEXT;
    EXPECT_THROW(okno->FormKeyDown(okno, klawisz, {}), Exception);
    // AfterScroll fires once the dataset has already moved, yet the window must still hold record
    // 1. Otherwise the save that follows would write the new name to the wrong row.
    EXPECT_EQ(okno->Get_id(), 1);

    okno->nazwa->SetText(QStringLiteral("Pierwszy zmieniony"));
    okno->zapiszClick(okno->zapisz);
    EXPECT_EQ(Licz(QStringLiteral("select count(*) from test_item where id = 1 and nazwa = "
                                  "'Pierwszy zmieniony'")),
        1);
    // Puts the query back on row 1, wherever the failed move and the save have left it, so the
    // next move has to lead to 2.
    lista->First();
    klawisz = VK_NEXT;
    okno->FormKeyDown(okno, klawisz, {});
    EXPECT_EQ(okno->Get_id(), 2);
    klawisz = VK_PRIOR;
    okno->FormKeyDown(okno, klawisz, {});
    EXPECT_EQ(okno->Get_id(), 1);
    // The handler refers to a local variable of this test, so it is taken off before that variable
    // goes out of scope and the query is used again.
    lista->AfterScroll = nullptr;
    Baza()->Execute(QStringLiteral("update test_item set nazwa = 'Pierwszy' where id = 1"));
}

TEST_F(SzablonEdycjiTest, CtrlNStartsANewRecordAfterSavingTheChanges)
{
    lista->First();
    OknoTestowe *okno = Otworz(Tszablon_edycja_form::trEdycja);
    uint16_t n = 'N';
    // With the next button hidden the window has no list walk, and with no changes there is
    // nothing to save. Ctrl+N then leaves the mode alone.
    okno->nastButton->SetVisible(false);
    okno->FormKeyDown(okno, n, {ssCtrl});
    EXPECT_EQ(okno->Get_Tryb(), Tszablon_edycja_form::trEdycja); // nothing to save, no list walk

    okno->nastButton->SetVisible(true);
    // The visible button alone makes the difference: still nothing to save, but now a new record
    // is started.
    okno->FormKeyDown(okno, n, {ssCtrl});
    EXPECT_EQ(okno->Get_Tryb(), Tszablon_edycja_form::trNowy);

    lista->First();
    OknoTestowe *drugie = Otworz(Tszablon_edycja_form::trEdycja);
    drugie->nazwa->SetText(QStringLiteral("Pierwszy zmieniony"));
    // The save has to come before the fields are cleared. Row 1 gets the changed name, and the
    // window then stands on an empty record with id 0.
    drugie->FormKeyDown(drugie, n, {ssCtrl});
    EXPECT_EQ(km::test::StoredTestItem(Baza(), 1, QStringLiteral("nazwa")).toString(),
              QStringLiteral("Pierwszy zmieniony"));
    EXPECT_EQ(drugie->Get_Tryb(), Tszablon_edycja_form::trNowy);
    EXPECT_EQ(drugie->Get_id(), 0);
    EXPECT_EQ(drugie->nazwa->Text(), QString());
}

TEST_F(SzablonEdycjiTest, ATallWindowKeepsItsButtonsOnScreenUnlessAHostChildWindowHoldsIt)
{
    // A container taller than the screen would push a bar at its bottom edge out of sight.
    kontener->SetHeight(Screen->Height() + 100);
    OknoTestowe *okno = Otworz(Tszablon_edycja_form::trNowy);
    okno->SetHeight(Screen->Height());
    // The height changed after the window was shown, so the preparation is run again by hand to
    // have the bar placed for the new size.
    okno->Przygotuj();
    EXPECT_EQ(okno->BlueButton_NewToolBarBack->Align(), alTop);

    // The same height inside a host child window gives the opposite result: the bar stays at the
    // bottom there. The inner window is owned by this form and is freed with it.
    auto *dziecko = vcl::Create<Tpustak_child_form>(Application);
    auto *wDziecku = vcl::Create<OknoTestowe>(dziecko);
    wDziecku->SetParent(dziecko);
    wDziecku->Pokaz(lista.get(), Tszablon_edycja_form::trNowy, true);
    wDziecku->SetHeight(Screen->Height());
    wDziecku->Przygotuj();
    EXPECT_EQ(wDziecku->BlueButton_NewToolBarBack->Align(), alBottom);
    vcl::Free(dziecko);
}

TEST_F(SzablonEdycjiTest, OpenWindowsAreKeptInSesjaUntilTheyClose)
{
    auto &sesja = host::Session::Instance();
    const QString wiersze = QStringLiteral(
            "select count(*) from sesja where nazwa_dll = 'testmod.dll' and id_ = 2");
    // Runs once with the rows dropped on close and once with them kept. The variables are set in
    // each round, so the second one doesn't depend on what the first left behind.
    for (bool zachowaj : {false, true}) {
        SCOPED_TRACE(zachowaj);
        sesja.SetVariable(QStringLiteral("cb_run_session"), QStringLiteral("ALL"), true);
        sesja.SetVariable(QStringLiteral("cb_save_session"), QStringLiteral("ALL"), zachowaj);
        sesja.SetVariable(QStringLiteral("cb_save_session_closing"), QStringLiteral("ALL"),
                          zachowaj);
        lista->Locate(QStringLiteral("id"), Variant(2));
        OknoTestowe *okno = Otworz(Tszablon_edycja_form::trEdycja);
        okno->Przygotuj();
        // The row is written while the window is open, whichever way the two saving variables are
        // set; they decide what happens to it on closing.
        EXPECT_EQ(Licz(wiersze), 1);
        TCloseAction akcja = caHide;
        // Calls the close handler directly, without the question about unsaved data, because
        // removing or keeping the row is its work.
        okno->FormClose(okno, akcja);
        EXPECT_EQ(Licz(wiersze), zachowaj ? 1 : 0);
        vcl::Free(okno);
        // The second round leaves its row behind on purpose, so the table is emptied here.
        Baza()->Execute(QStringLiteral("delete from sesja"));
    }
}

TEST_F(SzablonEdycjiTest, TheLinkedFilesIconTellsWhetherTheRecordHasFiles)
{
    // One file for id 2 under table 0 and one for id 3 under table 1. The two ids and tables are
    // crossed in the cases below to show that both have to match.
    Baza()->Execute(QStringLiteral(
            "insert into dokument_plik (tabela, id_, sciezka) values (0, 2, 'PTW\\a.jpg'), "
            "(1, 3, 'PTW\\b.pdf')"));
    struct Przypadek
    {
        const char *tabela;
        int id;
        int ikona;
    };
    // Icon 4 means that files exist and 3 that there are none. The driver with id 2 gets 3 because
    // the one file with that id is under table 0; the company with id 3 gets 3 because the file
    // with that id belongs to another table.
    const Przypadek przypadki[] = {
            {"samochod", 2, 4}, // vehicles' files are also kept under table 0
            {"kierowca", 2, 3},
            {"kierowca", 3, 4},
            {"firma", 3, 3},
    };
    for (const Przypadek &p : przypadki) {
        SCOPED_TRACE(p.tabela);
        lista->Locate(QStringLiteral("id"), Variant(p.id));
        OknoTestowe *okno = Otworz(Tszablon_edycja_form::trEdycja);
        // Set after the window is shown, so the icon has to be worked out from the table name at
        // the time of the call.
        okno->TabelaPowiazanychPlikow = QLatin1String(p.tabela);
        EXPECT_EQ(okno->IkonaPowiazPlikow(), p.ikona);
        vcl::Free(okno);
    }
}

TEST_F(SzablonEdycjiTest, TheWheelScrollsTheWindowByTwentyFivePixels)
{
    OknoTestowe *okno = Otworz(Tszablon_edycja_form::trNowy);
    auto *wysoki = new TPanel(okno);
    wysoki->SetParent(okno->szablonEdycjaScrollBox);
    // Far taller than the window, so that there is something to scroll.
    wysoki->SetBounds(0, 0, 100, 3000);
    // The scroll bar gets its range when the layout is done. Without these two steps the range
    // could still be empty and the wheel would move nothing.
    okno->szablonEdycjaScrollBox->Realign();
    Application->ProcessMessages();
    auto *obszar = qobject_cast<QScrollArea *>(okno->szablonEdycjaScrollBox->Widget());
    ASSERT_TRUE(obszar);
    // One wheel notch is 120 and a negative value scrolls down, so the bar goes from 0 to 25.
    EXPECT_TRUE(okno->PrzewinKolkiem(-120));
    EXPECT_EQ(obszar->verticalScrollBar()->value(), 25);
    EXPECT_TRUE(okno->PrzewinKolkiem(120));
    // The first notch up goes from 25 back to 0. The second has nowhere left to go, so the value
    // stays at 0, but the wheel still counts as handled.
    EXPECT_TRUE(okno->PrzewinKolkiem(120));
    EXPECT_EQ(obszar->verticalScrollBar()->value(), 0);
}

} // namespace

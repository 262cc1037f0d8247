// The edit window of a business object: the tests' own object edited through its binder in an
// embedded window, saved, saved-and-next, committed only, undone with F5, and the guard in front
// of the extra tool bar's buttons and of the lists placed in the window.
#include "framework/ilistview.h"
#include "framework/szablon_edycja_core_VCL_unit.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/thread.h"
#include "platform/vdx/vdxedits.h"
#include "platform/win/messages.h"
#include "platform/win/virtual_keys.h"
#include "tests/framework/message_answers.h"
#include "tests/framework/test_item.h"
#include "tests/support/host_fixture.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QImage>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using km::test::MessageAnswers;

// The window under test, a small concrete editor over the tests' own object. The constructor
// places two edits and one extra tool button, the protected overrides tie the edits to the
// binder's field ids, and two counters record what a test can't see otherwise: clicks that got
// through to the button and refreshes of the view. The using lines below make protected base
// methods callable from the tests.
class OknoObiektu : public Tszablon_edycja_core_VCL
{
public:
    OknoObiektu(KontekstVCL *kontekst, TRozObiekt *obiekt)
        : Tszablon_edycja_core_VCL(kontekst, QStringLiteral("testmod.dll"), obiekt)
    {
        // Each pair is a caption and the top of its row. The label sits 3 pixels lower than the
        // row, so "Kwota" at 52 gets its label at 55 beside an edit whose top is 52.
        for (const auto &[tekst, gora] : {std::pair{"Nazwa", 22}, std::pair{"Kwota", 52}}) {
            auto *etykieta = new TLabel(this);
            etykieta->SetParent(GroupBox1);
            etykieta->SetCaption(QLatin1String(tekst));
            etykieta->SetBounds(16, gora + 3, 60, 15);
        }
        // The window owns each control it creates here, so they go with it and the class needs no
        // destructor. The raw pointers below are valid as long as the window is.
        nazwa = new TVDXEdit(this);
        nazwa->SetParent(GroupBox1);
        nazwa->SetBounds(90, 22, 240, 21);
        kwota = new TVDXEdit(this);
        kwota->SetParent(GroupBox1);
        kwota->SetBounds(90, 52, 100, 21);
        dodatkowy = new TToolButton(this);
        dodatkowy->SetName(QStringLiteral("dodatkowy"));
        // The parent matters: the extra tool bar is the one whose buttons the window guards, so
        // the counter goes up just for clicks the guard let through.
        dodatkowy->SetParent(NewToolBarFrontAdditional);
        dodatkowy->SetLeft(80);
        dodatkowy->OnClick = [this](TObject *) { ++klikniecia; };
    }

    using Tszablon_edycja_core_VCL::Wlacz_Zapis;
    using Tszablon_edycja_core_VCL::Zapisz_Nastepny;
    using Tszablon_edycja_core_VCL::zapiszClickFunk;
    // Both casts are unchecked. They hold because NowaBaza creates a TTestItemBinder; change the
    // type there and these two must follow.
    TTestItemBinder *Baza() const { return static_cast<TTestItemBinder *>(Get_base()); }
    TTestItem *Obiekt() const { return static_cast<TTestItem *>(Get_base()->Get_RozObiekt()); }

    TVDXEdit *nazwa;
    TVDXEdit *kwota;
    TToolButton *dodatkowy;
    int klikniecia = 0;
    int odswiezenia = 0;

protected:
    // Supplies the binder that the base keeps as m_baza and that the overrides below work on.
    Tszablon_edycja_base *NowaBaza(TRozObiekt *obiekt, KontekstVCL *kontekst) override
    {
        return vcl::Create<TTestItemBinder>(obiekt, kontekst);
    }
    // Maps a field id to the components that show it. The same two ids are listed again in
    // InicjalizujWszystkieVCL and OdswiezWidok, so a field added here has to be added in both
    // loops as well.
    void ZarejestrujVCL() override
    {
        m_baza->MapaKomponentow[TestItem::nazwa] = TListaComponent({ nazwa });
        m_baza->MapaKomponentow[TestItem::kwota] = TListaComponent({ kwota });
    }
    void InicjalizujWszystkieVCL() override
    {
        for (int id : {TestItem::nazwa, TestItem::kwota})
            m_baza->InicjalizujVCL(id);
    }
    void InicjalizujWszystkieListyVCL() override {}
    // Counts the refresh, brings both edits up to date from the binder and then lets the base
    // refresh its own part. Odswiezone compares this counter with an earlier reading to learn that
    // a pending refresh has been served.
    void OdswiezWidok() override
    {
        ++odswiezenia;
        for (int id : {TestItem::nazwa, TestItem::kwota})
            m_baza->OdswiezVCL(id);
        Tszablon_edycja_core_VCL::OdswiezWidok();
    }
};

// A list placed in the edit window.
struct ListaWOknie : IListView
{
    void Set_Parent(TWinControl *) override {}
    void Set_Align(TAlign) override {}
    // Keeps the context as a plain number. It starts at 0, so a list that was given no context can
    // be told from one that was.
    bool Set_Kontekst(intptr_t k) override
    {
        kontekst = k;
        return true;
    }
    void UstawDane(intptr_t, Tszablon_edycja_base *, sZakresDat) override {}
    int OdswiezListe() override { return 0; }
    void UstawRamke(const QString &, bool, int, const QString &, const QString &, bool) override {}
    // Counts the question before answering it, so a refusal is counted too. That is how a test
    // sees whether the lists after a refusing one are still asked.
    bool MoznaZamknac() override
    {
        ++pytania;
        return zgoda;
    }
    // Does nothing because the tests keep these lists as local variables, which end with their
    // scope.
    void Zwolnij() override {}

    intptr_t kontekst = 0;
    int pytania = 0;
    bool zgoda = true;
};

// Lets a unique_ptr release a component through vcl::Free instead of a plain delete.
struct FreeComponent
{
    void operator()(TComponent *c) const { vcl::Free(c); }
};

// Gives each test a fresh table, a list of objects read from it, a main form and a container form
// that the edit windows are embedded in.
class OknoObiektuTest : public km::test::HostFixture
{
protected:
    // The order counts: the rows are prepared before the list is read from them, and the list
    // comes from the context of firma, so firma has to exist first.
    void SetUp() override
    {
        HostFixture::SetUp();
        // One test expects an empty history of modal windows, so entries left by earlier tests
        // have to go.
        vcl::modal::ClearHistory();
        czas = std::make_unique<rtl::VirtualTime>();
        km::test::PrepareTestItems(Baza());
        firma = std::make_unique<TSysFirma>(1, Baza(), true, false);
        lista = firma->Get_Kontekst()->Lista<TTestItemList>();
        lista->PobierzListe(true, false);
        glowne = vcl::Create<TForm>(Application);
        glowne->SetFormStyle(fsMDIForm);
        Application->SetMainForm(glowne);
        // Answers 0 to every message the main form gets, so what the windows send to it has no
        // further effect here.
        glowne->WindowProc = [](TMessage &m) { m.Result = 0; };
        kontener.reset(vcl::Create<TForm>(Application));
        kontener->SetBounds(0, 0, 900, 500);
        kontener->Show();
    }
    // The container goes first, with any window still embedded in it, while the objects those
    // windows edit and the context behind them still exist. The virtual clock is released after
    // the forms are gone.
    void TearDown() override
    {
        kontener.reset();
        firma.reset();
        vcl::Free(glowne);
        Application->SetMainForm(nullptr);
        vcl::modal::ClearResponders();
        czas.reset();
        HostFixture::TearDown();
    }

    // Opens an embedded window on the object and returns at once; the test frees it. With zapis at
    // 1 a save writes to the database, with 0 it stays in memory. Pokaz gets no dataset, so a save
    // has no owner list to refresh and odswiezeniaListy is expected to stay at 0.
    OknoObiektu *Otworz(TRozObiekt *obiekt, int zapis = 1, int tryb = Tszablon_edycja_form::trEdycja)
    {
        KontekstVCL k(kontener.get());
        k.ZapisDoBazy = zapis;
        k.fl = 1;
        auto *okno = vcl::Create<OknoObiektu>(&k, obiekt);
        okno->SetParent(kontener.get());
        okno->OdswiezListe = [this](TObject *) { ++odswiezeniaListy; };
        okno->Pokaz(nullptr, tryb, true);
        return okno;
    }
    // Serves the window's pending refresh, as the message loop would.
    static void Odswiezone(OknoObiektu *okno, int przed)
    {
        km::test::WaitUntil([&] { return okno->odswiezenia != przed; });
    }
    // Looks the object up by id in the list, with an empty GUID. The tests ask again after a save
    // instead of holding on to the pointer, because the list may have been read anew by then.
    TTestItem *Element(int id) const
    {
        return static_cast<TTestItem *>((*lista)(TGUID(), id));
    }

    std::unique_ptr<rtl::VirtualTime> czas;
    std::unique_ptr<TSysFirma> firma;
    // Borrowed from the context of firma and not freed here; it must not be used once firma is
    // reset.
    TTestItemList *lista = nullptr;
    TForm *glowne = nullptr;
    std::unique_ptr<TForm, FreeComponent> kontener;
    int odswiezeniaListy = 0;
};

TEST_F(OknoObiektuTest, ChangesTurnTheSaveButtonsOnAfterTheRefreshAndSaveThroughTheBinder)
{
    OknoObiektu *okno = Otworz(Element(2));
    EXPECT_EQ(okno->Get_id(), 2);
    EXPECT_EQ(okno->nazwa->Text(), QStringLiteral("Drugi"));
    EXPECT_EQ(okno->Caption(), okno->TytulEdycja);
    EXPECT_TRUE(okno->OdswiezTB->Visible());
    EXPECT_FALSE(okno->zapisz->Enabled());
    EXPECT_EQ(okno->zapisz->Caption(),
              PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Quintor__ChildWin__zap1")));

    const int przed = okno->odswiezenia;
    okno->nazwa->SetText(QStringLiteral("Drugi poprawiony"));
    // The edit reaches the object at once. What comes later, with the refresh, is the state of the
    // save buttons.
    EXPECT_EQ(okno->Obiekt()->Get_nazwa(), QStringLiteral("Drugi poprawiony"));
    Odswiezone(okno, przed);
    EXPECT_TRUE(okno->zapisz->Enabled());

    okno->zapiszClick(okno->zapisz);
    EXPECT_FALSE(okno->zapisz->Enabled());
    // A save has to arrive in two places, the object the list hands out and the row in the table,
    // so both are checked.
    EXPECT_EQ(Element(2)->Get_nazwa(), QStringLiteral("Drugi poprawiony"));
    EXPECT_EQ(km::test::StoredTestItem(Baza(), 2, QStringLiteral("nazwa")).toString(),
              QStringLiteral("Drugi poprawiony"));
    EXPECT_EQ(odswiezeniaListy, 0); // no owner dataset: nothing to refresh
    vcl::Free(okno);
    // A saving editor takes its object out of a list the caller did not pass in: that list is
    // read from the database again.
    EXPECT_EQ(lista->Size(), 2);
}

// The question is asked right after the change, with no wait for the refresh that switches the
// buttons on. It must still notice the edit; cancelling returns false and leaves the new name in
// the object.
TEST_F(OknoObiektuTest, TheQuestionWaitsForThePendingRefresh)
{
    OknoObiektu *okno = Otworz(Element(1));
    okno->nazwa->SetText(QStringLiteral("Zmieniony"));
    MessageAnswers komunikaty({IDCANCEL});
    EXPECT_FALSE(okno->PytajODane(MB_OKCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(komunikaty.Texts,
              QStringList{PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dane_nie_zapisane"))});
    EXPECT_EQ(okno->Obiekt()->Get_nazwa(), QStringLiteral("Zmieniony"));
    vcl::Free(okno);
}

// Holds every debounce thread in its first step until released, so a change's refresh is
// still pending.
class WstrzymaneOdswiezanie
{
public:
    // Replaces the sleep function with a wait on the condition variable. The predicate is tested
    // before waiting, so a thread that arrives after the release passes straight through, and a
    // spurious wake-up doesn't let one out early.
    WstrzymaneOdswiezanie()
    {
        m_poprzedni = rtl::hooks::setSleep([this](unsigned) {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return m_zwolnione; });
        });
    }
    // Releases first and restores the earlier sleep function second. Without the release a held
    // thread would stay in the replaced sleep for good.
    ~WstrzymaneOdswiezanie()
    {
        Zwolnij();
        rtl::hooks::setSleep(std::move(m_poprzedni));
    }
    // The flag is set under the mutex so that a thread between testing it and going to sleep can't
    // miss the notification. A second call, such as the destructor's after a test's own, changes
    // nothing.
    void Zwolnij()
    {
        std::lock_guard lock(m_mutex);
        m_zwolnione = true;
        m_cv.notify_all();
    }

private:
    rtl::hooks::SleepFn m_poprzedni;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_zwolnione = false;
};

TEST_F(OknoObiektuTest, ClosingRightAfterAChangeAsksAboutItBeforeTheRefreshCame)
{
    // Has to be in place before the edit below, since it holds just the sleeps that start after
    // it.
    WstrzymaneOdswiezanie wstrzymane;
    OknoObiektu *okno = Otworz(Element(1));
    okno->nazwa->SetText(QStringLiteral("Zmieniony"));
    // The button still being off shows that the refresh has not come. The close question therefore
    // can't rely on the button's state to find unsaved data.
    EXPECT_FALSE(okno->zapisz->Enabled());

    MessageAnswers komunikaty({IDCANCEL});
    // Starts as true, so a false afterwards can only have come from the handler.
    bool mozna = true;
    okno->FormCloseQuery(okno, mozna);
    EXPECT_FALSE(mozna);
    EXPECT_EQ(komunikaty.Texts,
              QStringList{PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dane_nie_zapisane"))});
    EXPECT_EQ(okno->Obiekt()->Get_nazwa(), QStringLiteral("Zmieniony"));
    // Lets the held threads run on before the window is freed, instead of leaving that to the
    // destructor at the end of the test.
    wstrzymane.Zwolnij();
    vcl::Free(okno);
}

TEST_F(OknoObiektuTest, SaveAndNextLeavesTheSavedObjectInItsListAndStartsAnotherOne)
{
    KontekstVCL k(kontener.get());
    // A helper binder with no object of its own, needed just to make a new object for the list. It
    // is deleted before the window opens, and the object lives on without it.
    TTestItemBinder *pomocnik = vcl::Create<TTestItemBinder>(nullptr, &k);
    TRozObiekt *nowy = pomocnik->NowyRozObiekt(lista, nullptr);
    delete pomocnik;
    OknoObiektu *okno = Otworz(nowy, 1, Tszablon_edycja_form::trNowy);
    EXPECT_EQ(okno->Caption(), okno->TytulNowy);
    EXPECT_FALSE(okno->OdswiezTB->Visible());

    okno->nazwa->SetText(QStringLiteral("Czwarty"));
    okno->Zapisz_Nastepny();
    // Three stored objects and the saved one make 4. The search by pointer that follows shows the
    // list holds this very object and not another one read back from the database.
    ASSERT_EQ(lista->Size(), 4);
    EXPECT_GE(lista->Indeks(nowy), 0);
    EXPECT_EQ(static_cast<TTestItem *>(nowy)->Get_nazwa(), QStringLiteral("Czwarty"));
    // The window has moved on to a different new object, still outside the list, with id 0 and an
    // empty name. Committing it is left to a later save.
    EXPECT_NE(okno->Get_base()->RozObiektZrodlowy, nowy);
    EXPECT_TRUE(okno->Get_base()->RozObiektZrodlowy->Get_nowy_poza_lista());
    EXPECT_EQ(okno->Get_id(), 0);
    EXPECT_EQ(okno->Caption(), okno->TytulNowy);
    EXPECT_EQ(okno->nazwa->Text(), QString());
    // Taken right before the free, so the difference of 3 below is due to closing the window
    // alone.
    const int zywe = TTestItem::Zywe();
    vcl::Free(okno);
    // The untouched next one, its copy, and the binder's undo snapshot of the first.
    EXPECT_EQ(TTestItem::Zywe(), zywe - 3);
    EXPECT_EQ(lista->Size(), 4);
}

TEST_F(OknoObiektuTest, TheSaveButtonsShowTheirWholeCaptionsSideBySide)
{
    // The captions differ between saving and committing, so the widths are checked for both.
    for (int zapis : { 0, 1 }) {
        OknoObiektu *okno = Otworz(Element(1), zapis);
        // The right edge of the previous button. It starts at 0, so the first button must touch
        // the bar's left side and each next one must begin exactly where the last ended: after one
        // at 0 that is 90 wide, the next has to be at 90.
        int prawa = 0;
        for (TButton *b : { okno->zapisz_zamknij, okno->zapisz, okno->zapisz_nast }) {
            // The size hint is what the widget needs for its whole caption; anything narrower
            // would cut the text.
            EXPECT_GE(b->Width(), b->Widget()->sizeHint().width()) << b->Caption().toStdString();
            EXPECT_EQ(b->Left(), prawa) << b->Caption().toStdString();
            prawa = b->Left() + b->Width();
        }
        EXPECT_LE(prawa, okno->NewToolBarFront->Width());
        vcl::Free(okno);
    }
}

TEST_F(OknoObiektuTest, WithoutSavingTheButtonsSayTheyCommitAndUndoIsHidden)
{
    OknoObiektu *okno = Otworz(Element(1), 0);
    EXPECT_EQ(okno->zapisz_zamknij->Caption(), QStringLiteral("Zatwierdź i zamknij"));
    EXPECT_EQ(okno->zapisz->Caption(),
              PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Faktura_zatwierdz")));
    EXPECT_EQ(okno->zapisz_nast->Caption(), QStringLiteral("Zatwierdź i następny"));
    EXPECT_FALSE(okno->OdswiezTB->Visible());

    okno->nazwa->SetText(QStringLiteral("Tylko w pamięci"));
    okno->Wlacz_Zapis(); // the refresh would do it
    okno->zapiszClickFunk();
    // The list's object has the new name while the row keeps the old one: a commit changes memory
    // and leaves the database alone.
    EXPECT_EQ(Element(1)->Get_nazwa(), QStringLiteral("Tylko w pamięci"));
    EXPECT_EQ(km::test::StoredTestItem(Baza(), 1, QStringLiteral("nazwa")).toString(),
              QStringLiteral("Pierwszy"));
    vcl::Free(okno);
}

TEST_F(OknoObiektuTest, F5AsksAndThenBringsBackTheStoredValues)
{
    OknoObiektu *okno = Otworz(Element(3));
    okno->nazwa->SetText(QStringLiteral("Zmiana"));
    okno->Wlacz_Zapis();
    // Changes the row behind the window's back. The 33 expected later can then only come from
    // reading the database, not from values remembered when the window opened.
    Baza()->Execute(QStringLiteral("update test_item set kwota = 33 where id = 3"));

    MessageAnswers nie({IDCANCEL});
    uint16_t klawisz = VK_F5;
    okno->FormKeyDown(okno, klawisz, {});
    EXPECT_EQ(nie.Texts, QStringList{PobierzTekstZasobu(QStringLiteral(
                                 "Resstrings_IDS_Wszystkie_niezapisane_zmiany_zostana_utracone"))});
    EXPECT_EQ(okno->nazwa->Text(), QStringLiteral("Zmiana"));

    MessageAnswers tak({IDOK});
    // The handler takes the key by reference and may change it, so it is set again before the
    // second press.
    klawisz = VK_F5;
    okno->FormKeyDown(okno, klawisz, {});
    EXPECT_EQ(okno->nazwa->Text(), QStringLiteral("Trzeci"));
    EXPECT_EQ(okno->kwota->Text(), QStringLiteral("33"));
    EXPECT_EQ(Element(3)->Get_kwota(), 33);
    EXPECT_FALSE(okno->zapisz->Enabled());
    vcl::Free(okno);
}

TEST_F(OknoObiektuTest, AnExtraToolButtonRunsOnlyWithTheEditSavedOrKept)
{
    struct Przypadek
    {
        // The answer given to the question, the error code of the next save with 0 for none, the
        // clicks expected to get through, and the name expected in the table afterwards.
        int odpowiedz;
        int bladZapisu;
        int klikniecia;
        const char *zapisane;
    };
    const Przypadek przypadki[] = {
            {IDOK, 0, 1, "Po przycisku"}, // saved first, then the button
            {IDOK, 7, 0, "Pierwszy"},     // a failed save stops the button
            {IDCANCEL, 0, 0, "Pierwszy"},
    };
    for (const Przypadek &p : przypadki) {
        // Gives each case its own number: IDOK is 1 and IDCANCEL is 2, so the cases read 10, 17
        // and 20.
        SCOPED_TRACE(p.odpowiedz * 10 + p.bladZapisu);
        // The previous case changed the row and its object, so the list is read again before the
        // next window opens.
        lista->PobierzListe(true, false);
        OknoObiektu *okno = Otworz(Element(1));
        okno->nazwa->SetText(QStringLiteral("Po przycisku"));
        okno->Wlacz_Zapis();
        km::test::FailNextTestItemSave(p.bladZapisu);
        MessageAnswers komunikaty({p.odpowiedz});
        okno->dodatkowy->Click();
        EXPECT_EQ(okno->klikniecia, p.klikniecia);
        EXPECT_EQ(km::test::StoredTestItem(Baza(), 1, QStringLiteral("nazwa")).toString(),
                  QLatin1String(p.zapisane));
        vcl::Free(okno);
        // Puts the first name back after the one case that saves, so each case starts from the
        // same row.
        Baza()->Execute(QStringLiteral("update test_item set nazwa = 'Pierwszy' where id = 1"));
    }

    // Nothing unsaved: the button runs at once. The undo button is not guarded.
    OknoObiektu *okno = Otworz(Element(1));
    okno->dodatkowy->Click();
    EXPECT_EQ(okno->klikniecia, 1);
    vcl::Free(okno);
}

TEST_F(OknoObiektuTest, ListsInTheWindowTakeTheObjectsContextAndMayHoldItOpen)
{
    OknoObiektu *okno = Otworz(Element(1));
    ListaWOknie pierwsza, druga;
    okno->DodajListView(&pierwsza);
    // Adding the same list twice is deliberate: it must be registered once, or it would be asked
    // twice below.
    okno->DodajListView(&pierwsza);
    okno->DodajListView(&druga);
    okno->UstawListy();
    EXPECT_EQ(pierwsza.kontekst, intptr_t(okno->Obiekt()->Get_RozKontekst()));
    EXPECT_NE(druga.kontekst, 0);

    // One refusal is enough for the whole answer to be no, yet the second list, which agrees, is
    // still asked.
    pierwsza.zgoda = false;
    EXPECT_FALSE(okno->MoznaZamknacListy());
    EXPECT_EQ(pierwsza.pytania, 1); // registered once
    EXPECT_EQ(druga.pytania, 1);    // every list is asked
    // With a list refusing, both the extra button and the undo button stop before doing anything.
    // The empty history shows that no question was put to the user either.
    okno->dodatkowy->Click();
    okno->OdswiezTBClick(okno->OdswiezTB);
    EXPECT_EQ(okno->klikniecia, 0);
    EXPECT_TRUE(vcl::modal::History().empty());
    vcl::Free(okno);
}

TEST_F(OknoObiektuTest, AWindowClosedWhileItsRefreshIsPendingIsNotRefreshed)
{
    OknoObiektu *okno = Otworz(Element(1));
    okno->nazwa->SetText(QStringLiteral("a"));
    // A second change while the first one's refresh is still pending, so the window is freed with
    // more than one change behind it.
    okno->nazwa->SetText(QStringLiteral("ab"));
    vcl::Free(okno);
    // Runs whatever the refresh threads have queued for the main thread. A refresh that outlived
    // the window would be called here on a freed object.
    for (int i = 0; i < 100; ++i)
        TThread::CheckSynchronize();
    // Nothing unsaved reached the database; the window's object went with it.
    EXPECT_EQ(km::test::StoredTestItem(Baza(), 1, QStringLiteral("nazwa")).toString(),
              QStringLiteral("Pierwszy"));
    EXPECT_EQ(lista->Size(), 2);
}

// The edit window as the user sees it, changed and ready to save, written for a look.
TEST_F(OknoObiektuTest, Screenshot)
{
    OknoObiektu *okno = Otworz(Element(2));
    kontener->SetCaption(okno->Caption());
    // Read before the change, as Odswiezone requires; the picture is taken after the refresh so
    // the save buttons show as enabled.
    const int przed = okno->odswiezenia;
    okno->kwota->SetText(QStringLiteral("25"));
    Odswiezone(okno, przed);
    // Lets layout and painting finish before the widget is grabbed.
    Application->ProcessMessages();
    const QImage obraz = kontener->Widget()->grab().toImage();
    EXPECT_FALSE(obraz.isNull());
    // Saving an image doesn't create missing directories, so the path is made first. It is no
    // error if it already exists.
    QDir().mkpath(QStringLiteral(KM_SCREENSHOT_DIR));
    EXPECT_TRUE(obraz.save(QStringLiteral(KM_SCREENSHOT_DIR "/okno_edycji_obiektu.png")));
    vcl::Free(okno);
}

} // namespace

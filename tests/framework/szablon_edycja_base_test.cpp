// The edit binder over the tests' own business object on the demo database: binding a clone,
// validation with its messages, commit with saving and the undo snapshot, release, and the
// controls of a property (wiring, layout, rejected entries).
#include "framework/szablon_edycja_base.h"
#include "platform/ado/adodb.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxedits.h"
#include "platform/win/messages.h"
#include "funkcje/translation.h"
#include "tests/framework/message_answers.h"
#include "tests/framework/test_item.h"
#include "tests/support/host_fixture.h"

#include <gtest/gtest.h>

namespace {

using km::test::MessageAnswers;

// Components are released through vcl::Free instead of a plain delete, so the smart pointers over
// them need this deleter.
struct FreeComponent
{
    void operator()(TComponent *c) const { vcl::Free(c); }
};
template<class T> using Owned = std::unique_ptr<T, FreeComponent>;

// Builds the settings a binder is created with. zapis decides whether a commit also writes to the
// database (1) or stops at the source object (0). obiektWywolujacego matters at release: 1 leaves
// the source in its list, 2 lets a saving binder take it out.
KontekstVCL Kontekst(TComponent *wlasciciel, int zapis, int obiektWywolujacego = 2,
                     int naObiekcie = 2)
{
    KontekstVCL k(wlasciciel);
    k.ZapisDoBazy = zapis;
    k.ObiektWywolujacego = obiektWywolujacego;
    k.EdycjaNaObiekcie = naObiekcie;
    return k;
}

// Gives each test a freshly prepared table of three rows, the list loaded from it and a form to
// own the binder. Tests keep their binders as locals, so these are gone before TearDown frees the
// form and the company they work with.
class BinderTest : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // The rows must be in place before the list below is loaded from them.
        km::test::PrepareTestItems(Baza());
        firma = std::make_unique<TSysFirma>(1, Baza(), true, false);
        // A borrowed pointer from the company's context; the fixture doesn't free it.
        lista = firma->Get_Kontekst()->Lista<TTestItemList>();
        lista->PobierzListe(true, false);
        forma.reset(vcl::Create<TForm>(nullptr));
    }
    // Undoes SetUp in reverse: the form, then the company, and last the host whose database the
    // company was given.
    void TearDown() override
    {
        forma.reset();
        firma.reset();
        HostFixture::TearDown();
    }

    // Passing nullptr as the object gives a binder with nothing bound; Set_RozObiekt can bind one
    // later.
    std::unique_ptr<TTestItemBinder> Binder(TRozObiekt *obiekt, int zapis = 1,
                                            int obiektWywolujacego = 2)
    {
        KontekstVCL k = Kontekst(forma.get(), zapis, obiektWywolujacego);
        return std::unique_ptr<TTestItemBinder>(vcl::Create<TTestItemBinder>(obiekt, &k));
    }
    // Finds the list's own object by id, or null when the list no longer has it. This is the
    // source of an edit, not the copy being edited.
    TTestItem *Element(int id) const
    {
        return static_cast<TTestItem *>((*lista)(TGUID(), id));
    }
    // The binder's working copy. Look it up again after a rebind or a release: a rebind replaces
    // the entered values and a release leaves null here.
    static TTestItem *Edytowany(const Tszablon_edycja_base &b)
    {
        return static_cast<TTestItem *>(b.Get_RozObiekt());
    }
    // Reads the column from the database, so a test can tell a saved value from one that is just
    // in memory.
    Variant Zapisane(int id, const char *kolumna) const
    {
        return km::test::StoredTestItem(Baza(), id, QLatin1String(kolumna));
    }

    std::unique_ptr<TSysFirma> firma;
    TTestItemList *lista = nullptr;
    Owned<TForm> forma;
};

TEST_F(BinderTest, ACommitSavesTheEditAndKeepsTheStoredStateForUndo)
{
    TTestItem *zrodlo = Element(1);
    auto b = Binder(zrodlo);
    TTestItem *edytowany = Edytowany(*b);
    // Edits go to a copy, so the list object keeps its values until the commit.
    ASSERT_NE(edytowany, zrodlo);
    EXPECT_FALSE(edytowany->Get_zmiana());
    // Someone else changed the row meanwhile: the snapshot is what was stored.
    Baza()->Execute(QStringLiteral("update test_item set kwota = 11 where id = 1"));

    edytowany->Set_nazwa(QStringLiteral("Nowa nazwa"));
    // One commit has to do everything checked below: write the row, carry the values to the list
    // object, clear both change flags, run both hooks once and push a snapshot.
    ASSERT_TRUE(b->Zatwierdz());
    EXPECT_EQ(Zapisane(1, "nazwa").toString(), QStringLiteral("Nowa nazwa"));
    EXPECT_EQ(zrodlo->Get_nazwa(), QStringLiteral("Nowa nazwa"));
    EXPECT_FALSE(zrodlo->Get_zmiana());
    EXPECT_FALSE(edytowany->Get_zmiana());
    EXPECT_EQ(b->poZapisie, 1);
    EXPECT_EQ(b->poZatwierdzeniu, 1);
    ASSERT_EQ(b->StosZmienionych.IloscOstatnich(), 1);

    // An unchanged copy commits without a snapshot.
    ASSERT_TRUE(b->Zatwierdz());
    ASSERT_EQ(b->StosZmienionych.Ilosc(), 1);
    // The popped object belongs to the test, hence the delete at the end.
    auto migawka = b->StosZmienionych.Zdejmij();
    auto *przed = static_cast<TTestItem *>(migawka.front());
    EXPECT_EQ(przed->Get_id(), 1);
    EXPECT_EQ(przed->Get_nazwa(), QStringLiteral("Pierwszy"));
    // The raw update went past the list, so 11 can come just from the database. With the old name
    // beside it, this shows that the snapshot is the stored row as it was right before the save.
    EXPECT_EQ(przed->Get_kwota(), 11);
    delete przed;
}

TEST_F(BinderTest, AFailedSaveLeavesTheListObjectAsStoredAndSaysSo)
{
    TTestItem *zrodlo = Element(2);
    auto b = Binder(zrodlo);
    Edytowany(*b)->Set_kwota(55);
    // Affects a single save: the second commit in this test succeeds without anything being reset.
    km::test::FailNextTestItemSave(7);
    MessageAnswers komunikaty;

    EXPECT_FALSE(b->Zatwierdz());
    EXPECT_EQ(komunikaty.Texts.size(), 1);
    // The list object must not keep the 55 that failed to reach the database, or the list would
    // show a value that isn't stored.
    EXPECT_EQ(zrodlo->Get_kwota(), 20);
    EXPECT_FALSE(zrodlo->Get_zmiana());
    EXPECT_EQ(Zapisane(2, "kwota").toInt(), 20);
    // A snapshot here would offer to undo a change that never took place.
    EXPECT_EQ(b->StosZmienionych.Ilosc(), 0);
    EXPECT_EQ(b->poZapisie, 0);
    // The user's entry stays in the window; a revert brings back the stored value.
    EXPECT_EQ(Edytowany(*b)->Get_kwota(), 55);
    // Binding the same source again makes a fresh copy from it, which drops the entered 55.
    b->Set_RozObiekt(zrodlo);
    EXPECT_EQ(Edytowany(*b)->Get_kwota(), 20);

    // The next save goes through.
    Edytowany(*b)->Set_kwota(56);
    EXPECT_TRUE(b->Zatwierdz());
    EXPECT_EQ(Zapisane(2, "kwota").toInt(), 56);
    EXPECT_EQ(zrodlo->Get_kwota(), 56);
}

// Runs Sprawdz over a table of entries. An empty name is an error and an amount of 150 is a
// warning, while 10 passes. Errors block with a plain message, whereas warnings alone leave the
// decision to the user.
TEST_F(BinderTest, ValidationShowsErrorsOrAsksAboutWarnings)
{
    struct Przypadek
    {
        const char *nazwa;
        int kwota;
        bool bezWalidacji;
        // Replies for the questions a case is expected to raise; empty where no question should
        // come.
        std::deque<int> odpowiedzi;
        // What Sprawdz returns: the property of an error, -1 for a warning that still stands, or
        // empty when the commit may go on. So "A" with 150 gives {} after IDYES and {-1} after
        // IDNO.
        std::deque<int> wynik;
        int komunikatow;
        bool pytanie;
    };
    const Przypadek przypadki[] = {
            {"", 10, false, {}, {TestItem::nazwa}, 1, false},
            {"", 150, false, {}, {TestItem::nazwa, -1}, 1, false}, // errors win: no question
            {"A", 150, false, {IDYES}, {}, 1, true},
            {"A", 150, false, {IDNO}, {-1}, 1, true},
            {"A", 10, false, {}, {}, 0, false},
            {"", 150, true, {}, {}, 0, false},
    };
    // The question is recognised by its resource text, which must close the message on a line of
    // its own.
    const QString pytanie = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ChildZapisacTarcze"));
    for (const Przypadek &p : przypadki) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(QLatin1String(p.nazwa)).arg(p.kwota).toStdString());
        // A new binder per case copies the list object again. Nothing is committed here, so one
        // case can't affect the next.
        auto b = Binder(Element(1));
        Edytowany(*b)->Set_nazwa(QLatin1String(p.nazwa));
        Edytowany(*b)->Set_kwota(p.kwota);
        // Switches off errors and warnings alike: the last row has both an empty name and 150, yet
        // expects no message.
        Edytowany(*b)->Set_bez_walidacji(p.bezWalidacji);
        MessageAnswers komunikaty(p.odpowiedzi);
        EXPECT_EQ(b->Sprawdz(nullptr, QString()), p.wynik);
        // Must stop the test on a mismatch, because front() below needs at least one message.
        ASSERT_EQ(komunikaty.Texts.size(), p.komunikatow);
        if (p.komunikatow) {
            EXPECT_EQ(komunikaty.Texts.front().endsWith(QStringLiteral("\n") + pytanie), p.pytanie)
                    << komunikaty.Texts.front().toStdString();
            // An error warns; a warning asks.
            EXPECT_EQ(komunikaty.Icons.front(), p.pytanie ? MB_ICONQUESTION : MB_ICONWARNING);
        }
    }
}

TEST_F(BinderTest, ACommitWithoutSavingGoesIntoTheSourceOnly)
{
    TTestItem *zrodlo = Element(3);
    auto b = Binder(zrodlo, 0);
    Edytowany(*b)->Set_nazwa(QStringLiteral("Tylko w pamięci"));
    ASSERT_TRUE(b->Zatwierdz());
    EXPECT_EQ(zrodlo->Get_nazwa(), QStringLiteral("Tylko w pamięci"));
    // The source stays marked as changed since its new name isn't in the database yet. A commit
    // that saves clears this flag.
    EXPECT_TRUE(zrodlo->Get_zmiana());
    EXPECT_EQ(Zapisane(3, "nazwa").toString(), QStringLiteral("Trzeci"));
    // The undo snapshot doesn't depend on saving: a commit in memory pushes one too.
    EXPECT_EQ(b->StosZmienionych.Ilosc(), 1);

    // A bulk action keeps its own snapshot: its commits push none.
    b->TrybWyswietlania = TrybMultiakcji;
    Edytowany(*b)->Set_kwota(99);
    ASSERT_TRUE(b->Zatwierdz());
    EXPECT_EQ(zrodlo->Get_kwota(), 99);
    EXPECT_EQ(b->StosZmienionych.Ilosc(), 1);
}

// A new object is created outside its list, bound like any other, and enters the list when the
// commit saves it. A cancelled entry therefore leaves no trace in the list.
TEST_F(BinderTest, ANewObjectJoinsItsListWhenItIsSaved)
{
    auto b = Binder(nullptr);
    TRozObiekt *nowy = b->NowyRozObiekt(lista, nullptr);
    ASSERT_TRUE(nowy);
    EXPECT_TRUE(nowy->Get_nowy_poza_lista());
    // -1 means the object isn't in the list.
    EXPECT_EQ(lista->Indeks(nowy), -1);
    // NowyRozObiekt just creates the object; this call binds it and makes the copy that is edited.
    b->Set_RozObiekt(nowy);
    Edytowany(*b)->Set_nazwa(QStringLiteral("Czwarty"));

    ASSERT_TRUE(b->Zatwierdz());
    EXPECT_GE(lista->Indeks(nowy), 0);
    EXPECT_FALSE(nowy->Get_nowy_poza_lista());
    // The prepared rows use ids 1 to 3, so a saved new object must get a higher one.
    EXPECT_GT(nowy->Get_id(), 3);
    // The id given by the save has to reach the working copy as well, so that both stand for the
    // same row.
    EXPECT_EQ(Edytowany(*b)->Get_id(), nowy->Get_id());
    EXPECT_EQ(Zapisane(nowy->Get_id(), "nazwa").toString(), QStringLiteral("Czwarty"));
}

TEST_F(BinderTest, AnUntouchedNewObjectGoesAtRelease)
{
    auto b = Binder(nullptr);
    b->Set_RozObiekt(b->NowyRozObiekt(lista, nullptr));
    // Counted after binding, so it includes both the new object and its working copy.
    const int zywe = TTestItem::Zywe();
    // The object was never saved and belongs to no list, so the binder has to free it along with
    // the copy.
    EXPECT_TRUE(b->ZwolnijRozObiekt());
    EXPECT_EQ(TTestItem::Zywe(), zywe - 2); // the object and its copy
    EXPECT_EQ(b->RozObiektZrodlowy, nullptr);
    EXPECT_EQ(b->Get_RozObiekt(), nullptr);
    EXPECT_EQ(lista->Size(), 3);
}

// With 2 the release drops the source from the list, leaving two of three objects; with 1 the
// caller keeps it and the list stays at three.
TEST_F(BinderTest, ReleaseWithSavingTakesTheObjectOutOfItsListUnlessTheCallerOwnsIt)
{
    for (int obiektWywolujacego : {2, 1}) {
        SCOPED_TRACE(obiektWywolujacego);
        // Needed for the second pass: the first one took object 2 out of the list. Reloading
        // brings it back, so the release removes it from the list and not from the table.
        lista->PobierzListe(true, false);
        auto b = Binder(Element(2), 1, obiektWywolujacego);
        b->ZwolnijRozObiekt();
        EXPECT_EQ(lista->Size(), obiektWywolujacego == 1 ? 3 : 2);
        EXPECT_EQ(Element(2) != nullptr, obiektWywolujacego == 1);
    }
}

// The false result tells an empty binder from one that had something to release.
TEST_F(BinderTest, ReleasingWithNothingBoundDoesNothing)
{
    auto b = Binder(nullptr);
    EXPECT_FALSE(b->ZwolnijRozObiekt());
    EXPECT_EQ(lista->Size(), 3);
}

// ---- controls ----

class BinderControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        forma.reset(vcl::Create<TForm>(nullptr));
        obiekt = std::make_unique<TTestItem>(nullptr, 0, false);
        obiekt->Set_nazwa(QStringLiteral("Stara"));
        KontekstVCL k = Kontekst(forma.get(), 0);
        b.reset(vcl::Create<TTestItemBinder>(obiekt.get(), &k));
    }
    void TearDown() override
    {
        // The order matters: the working copy is released while the source still exists, then the
        // binder goes, then the form with the controls it was wired to. The source is freed last,
        // with the fixture.
        b->ZwolnijRozObiekt();
        b.reset();
        forma.reset();
    }

    // The form is both owner and parent, so the panel is freed with it.
    TPanel *Panel(int szerokosc, int wysokosc)
    {
        auto *panel = new TPanel(forma.get());
        panel->SetParent(forma.get());
        panel->SetBounds(0, 0, szerokosc, wysokosc);
        return panel;
    }
    TTestItem *Edytowany() const { return static_cast<TTestItem *>(b->Get_RozObiekt()); }

    Owned<TForm> forma;
    std::unique_ptr<TTestItem> obiekt;
    std::unique_ptr<TTestItemBinder> b;
};

TEST_F(BinderControlsTest, ALoneCheckBoxIsCentredInTheQuickEditors)
{
    for (int tryb : {TrybSzybkiejEdycji, TrybSzybkiegoDodania}) {
        SCOPED_TRACE(tryb);
        b->TrybWyswietlania = tryb;
        b->UtworzPanelVCL(TestItem::aktywny, forma.get(), forma.get());
        // A reference into the map, so the bounds are set on the very panel that UlozVCL lays out.
        TListaComponent &grupa = b->MapaKomponentow[TestItem::aktywny];
        grupa.Panel()->SetBounds(0, 0, 101, 21);
        // Runs after the panel has its size because the position is worked out from it: (101 - 14)
        // / 2 = 43.5, cut to 43. The height is simply that of the panel.
        b->UlozVCL(TestItem::aktywny);
        const TControl *pole = grupa.Pierwsza();
        EXPECT_EQ(pole->Parent(), grupa.Panel());
        EXPECT_EQ(pole->Width(), 14);
        EXPECT_EQ(pole->Height(), 21);
        EXPECT_EQ(pole->Left(), 43);
        // Removes the controls so that the next mode starts from an empty group.
        b->UsunVCL();
    }
}

// Order in the group decides the layout: the first control takes the free space and later visible
// ones line up at the right edge. Hidden ones are left where they were.
TEST_F(BinderControlsTest, TheFirstControlFillsThePanelAndTheOthersStandRight)
{
    TPanel *panel = Panel(200, 21);
    auto *glowna = new TVDXEdit(forma.get());
    auto *przycisk = new TVDXEdit(forma.get());
    auto *ukryta = new TVDXEdit(forma.get());
    przycisk->SetBounds(0, 0, 40, 19);
    ukryta->SetVisible(false);
    b->MapaKomponentow[TestItem::nazwa] = TListaComponent({glowna, przycisk, ukryta});
    b->MapaKomponentow[TestItem::nazwa].Set_Panel(panel);

    b->UlozVCL(TestItem::nazwa);
    EXPECT_EQ(glowna->Align(), alClient);
    EXPECT_FALSE(glowna->AlignWithMargins());
    EXPECT_EQ(przycisk->Align(), alRight);
    // The width shrinks from 40 to 19, equal to the height the control was given, which makes it
    // square.
    EXPECT_EQ(przycisk->Width(), 19);
    EXPECT_EQ(ukryta->Align(), alNone);
    // A hidden control isn't even moved onto the panel.
    EXPECT_NE(ukryta->Parent(), panel);

    // In the bulk-change dialog the editor takes the right half; its label the left.
    b->TrybWyswietlania = TrybMultiakcji;
    // Laying out the same group again must work after a change of mode. The left margin is half of
    // the panel: 200 / 2 = 100.
    b->UlozVCL(TestItem::nazwa);
    EXPECT_TRUE(glowna->AlignWithMargins());
    EXPECT_EQ(glowna->Margins()->Left(), 100);
    EXPECT_EQ(glowna->Margins()->Top(), 0);
}

// Wiring tags a control with its property, sets its hint and passes later changes on to the edited
// copy. In the bulk-change mode this last part is left out for the first control of each group,
// but not for the second.
TEST_F(BinderControlsTest, BoundControlsCarryTheirPropertyAndPassTheirValues)
{
    for (int tryb : {TrybEdycji, TrybMultiakcji, TrybSzybkiejEdycji}) {
        SCOPED_TRACE(tryb);
        b->TrybWyswietlania = tryb;
        auto *glowna = new TVDXEdit(forma.get());
        auto *druga = new TVDXEdit(forma.get());
        auto *pole = new TCheckBox(forma.get());
        // Set before wiring, so there is a caption for PodlaczVCL to clear or keep.
        pole->SetCaption(QStringLiteral("podpis"));
        b->MapaKomponentow[TestItem::nazwa] = TListaComponent({glowna, druga});
        b->MapaKomponentow[TestItem::aktywny] = TListaComponent({pole});
        b->PodlaczVCL(TestItem::nazwa, 3);
        b->PodlaczVCL(TestItem::aktywny, 3);

        EXPECT_EQ(ZwrocTag(glowna), TestItem::nazwa);
        EXPECT_EQ(glowna->Hint(), QStringLiteral("Nazwa"));
        // A bulk change reads its first controls itself: they report no change.
        glowna->SetText(QStringLiteral("z pierwszej"));
        EXPECT_EQ(Edytowany()->Get_nazwa(),
                  tryb == TrybMultiakcji ? QStringLiteral("Stara") : QStringLiteral("z pierwszej"));
        // A second control reports its change in each of the three modes, the bulk change
        // included.
        druga->SetText(QStringLiteral("z drugiej"));
        EXPECT_EQ(Edytowany()->Get_nazwa(), QStringLiteral("z drugiej"));
        // A check box under a heading label shows no caption of its own; the quick editors
        // keep theirs.
        EXPECT_EQ(pole->Caption().isEmpty(), tryb != TrybSzybkiejEdycji);
        pole->SetChecked(true);
        // The check box is the first control of its own group, so in a bulk change ticking it
        // leaves the object alone, just as with the first edit above.
        EXPECT_EQ(Edytowany()->Get_aktywny(), tryb != TrybMultiakcji);
        b->MapaKomponentow.clear();
        // Without this reset the name would still be "z drugiej" when the bulk-change pass expects
        // "Stara", and the check box value would carry over too.
        Edytowany()->Set_nazwa(QStringLiteral("Stara"));
        Edytowany()->Set_aktywny(false);
    }
}

TEST_F(BinderControlsTest, ReadOnlyPropertiesAreDisabled)
{
    // Set before PodlaczVCL, which disables the control while wiring it.
    b->TylkoDoOdczytu = {TestItem::kwota};
    auto *edycja = new TVDXEdit(forma.get());
    b->MapaKomponentow[TestItem::kwota] = TListaComponent({edycja});
    b->PodlaczVCL(TestItem::kwota, 3);
    EXPECT_FALSE(edycja->Enabled());
    EXPECT_TRUE(b->CzyTylkoDoOdczytu(TestItem::kwota));
    EXPECT_FALSE(b->CzyTylkoDoOdczytu(TestItem::nazwa));
}

// A rejected entry stays on screen for the user to correct: it isn't passed to the object, and a
// refresh doesn't replace it with the object's value.
TEST_F(BinderControlsTest, ARejectedEntryNeitherReachesTheObjectNorIsOverwritten)
{
    auto *edycja = new TVDXEdit(forma.get());
    auto *combo = new TVDXComboBox(forma.get());
    b->MapaKomponentow[TestItem::nazwa] = TListaComponent({edycja});
    b->MapaKomponentow[TestItem::kwota] = TListaComponent({combo});
    b->PodlaczVCL(TestItem::nazwa, 3);
    // Comes before the text, so that "zła" is already rejected at the moment it is entered.
    edycja->SetWymagany(3);
    edycja->SetText(QStringLiteral("zła"));
    EXPECT_EQ(Edytowany()->Get_nazwa(), QStringLiteral("Stara"));
    // The refresh reports success even though it leaves the rejected text alone.
    EXPECT_TRUE(b->OdswiezVCL(TestItem::nazwa));
    EXPECT_EQ(edycja->Text(), QStringLiteral("zła"));
    // With false the controls are just checked; with true rejected combo boxes are emptied as
    // well.
    EXPECT_TRUE(b->CzyBledneVCL(false));

    // This combo box is in the map but was never wired; the check still finds it.
    combo->SetWymagany(3);
    combo->SetText(QStringLiteral("xyz"));
    EXPECT_TRUE(b->CzyBledneVCL(true));
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_EQ(edycja->Text(), QStringLiteral("zła")); // only combo boxes are emptied

    edycja->SetWymagany(0);
    combo->SetWymagany(0);
    EXPECT_FALSE(b->CzyBledneVCL(false));
    // Nothing is rejected any more, so the refresh writes the object's value again. "zła" is
    // replaced because it never reached the object.
    EXPECT_TRUE(b->OdswiezVCL(TestItem::nazwa));
    EXPECT_EQ(edycja->Text(), QStringLiteral("Stara"));
}

// The binder asks its viewer whether it is active when a control changes, so wiring alone isn't
// enough for a value to get through.
TEST_F(BinderControlsTest, AViewerThatIsNotActiveHoldsValuesBack)
{
    // A minimal viewer whose activity the test switches by hand; the other methods do nothing.
    struct Widok : IClassViewer
    {
        void Zmiana() override {}
        void Odswiez() override {}
        HWND Get_Handle() override { return nullptr; }
        bool CzyAktywny() override { return aktywny; }
        bool aktywny = false;
    } widok;
    b->Viewer = &widok;
    auto *edycja = new TVDXEdit(forma.get());
    b->MapaKomponentow[TestItem::nazwa] = TListaComponent({edycja});
    b->PodlaczVCL(TestItem::nazwa, 3);
    edycja->SetText(QStringLiteral("wstrzymana"));
    EXPECT_EQ(Edytowany()->Get_nazwa(), QStringLiteral("Stara"));
    // The viewer is asked anew at each change: the same wired control now passes its text on, with
    // no second PodlaczVCL.
    widok.aktywny = true;
    edycja->SetText(QStringLiteral("przyjęta"));
    EXPECT_EQ(Edytowany()->Get_nazwa(), QStringLiteral("przyjęta"));
}

} // namespace

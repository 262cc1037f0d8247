// Undo of business-object changes from the list frame: the menu item, an in-grid edit and a
// deletion undone (the deleted object stored again under a new id), several copies behind the
// progress window with Cancel, and restores the database refuses, whose copies stay.
#include "funkcje/progress_unit.h"
#include "framework/szablon_edycja_base.h"
#include "framework/szybka_edycja.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/vcl/menus.h"
#include "platform/vdx/vdxdbgrid.h"
#include "tests/framework/lista_test_item.h"
#include "tests/framework/message_answers.h"

#include <gtest/gtest.h>

namespace {

using km::test::MessageAnswers;
using km::test::ModalResponder;
using km::test::OknaKomunikatow;

// Follows each undo through three places that have to agree afterwards: the stored row, the object
// in memory and the binder's stack of copies. Copies reach the stack either through real work (an
// in-grid edit, a deletion, a bulk action) or by a direct push. CofnijZmiany then works on the
// newest snapshot, writes its copies back and selects the restored rows. On the stack, Ilosc
// counts snapshots while IloscOstatnich counts the copies inside the newest one, so three rows
// changed together are one snapshot of three copies. A copy that was not restored has to be still
// there for a later undo.
class CofanieZmianTest : public km::test::ListaTestItemFixture
{
protected:
    // The stack belongs to the frame's current binder, so it is fetched anew on each call and
    // needs an open frame.
    sStosZmienionych &Stos() const { return ramka->Get_base()->StosZmienionych; }
    // Changes a row's name in the grid's editor and commits it.
    void EdytujNazwe(int id, const QString &nazwa)
    {
        // The editor opens on the focused cell of the selected row, so the row and column 0, which
        // shows nazwa, are set before it starts.
        Zaznacz({id});
        ramka->ListaGrid->SetFocusedColumn(0);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(ramka->RozpocznijSzybkaEdycje(), 1);
        ramka->SzybkaEdycja()->PierwszaKontrolka()->SetText(nazwa);
        ramka->SzybkaEdycja()->Zakoncz(true);
        ramka->PoczekajNaOdswiezenie();
    }
    // Gives -1 for no row and for several, so a match with an id also proves that exactly one row
    // is selected.
    int Zaznaczony() const
    {
        const auto z = ramka->ListaGrid->Get_Selected();
        return z.size() == 1 ? z[0].id : -1;
    }
};

TEST_F(CofanieZmianTest, TheUndoItemFollowsTheContextAndTheStack)
{
    OtworzRamke(true);
    EXPECT_TRUE(ramka->pCofnijZmiane->Visible());
    EXPECT_EQ(ramka->pCofnijZmiane->ShortCut(), TextToShortCut("Ctrl+Z"));
    // The handler works out the item's state when the menu opens, so it is called by hand before
    // each look at Enabled.
    ramka->dostosuj_popupPopup(nullptr);
    EXPECT_FALSE(ramka->pCofnijZmiane->Enabled()) << "nothing to undo";
    Stos().DodajObiekt(Element(1), true);
    ramka->dostosuj_popupPopup(nullptr);
    EXPECT_TRUE(ramka->pCofnijZmiane->Enabled());
    ZamknijRamke();

    OtworzRamke(true, 1, [](KontekstVCL &k) { k.PokazCofnij = 0; });
    EXPECT_FALSE(ramka->pCofnijZmiane->Visible());
    EXPECT_EQ(ramka->pCofnijZmiane->ShortCut(), 0);
}

TEST_F(CofanieZmianTest, AnEditIsUndoneInMemoryAndInTheDatabaseAndItsRowSelected)
{
    OtworzRamke(true);
    EdytujNazwe(2, "Drugi zmieniony");
    ASSERT_EQ(Zapisane(2, "nazwa").toString(), "Drugi zmieniony");
    ASSERT_EQ(Stos().IloscOstatnich(), 1);
    // Moves the selection away from row 2, so that finding row 2 selected later can only come from
    // the undo.
    Zaznacz({1});

    ramka->pCofnijZmiane->Click();
    EXPECT_EQ(Zapisane(2, "nazwa").toString(), "Drugi");
    EXPECT_EQ(Element(2)->Get_nazwa(), "Drugi");
    // The restored object must count as stored, not as a change still waiting to be saved.
    EXPECT_FALSE(Element(2)->Get_zmiana());
    EXPECT_EQ(Zaznaczony(), 2);
    EXPECT_EQ(Stos().Ilosc(), 0);

    // An empty stack: nothing happens, not even a refresh.
    const int odswiezenia = ramka->odswiezenia;
    ramka->CofnijZmiany();
    EXPECT_EQ(ramka->odswiezenia, odswiezenia);
}

TEST_F(CofanieZmianTest, ADeletionIsUndoneUnderANewIdAndOlderCopiesOfTheOldIdGo)
{
    OtworzRamke(true);
    EdytujNazwe(2, "Drugi przed usunieciem");
    Zaznacz({2});
    {
        MessageAnswers tak({IDYES});
        ramka->usun->Click();
    }
    ASSERT_TRUE(Zapisane(2, "nazwa").IsNull());
    // Two snapshots: the edit's copy with the name "Drugi", and above it the deletion's copy with
    // the edited name.
    ASSERT_EQ(Stos().Ilosc(), 2);

    ramka->CofnijZmiany();
    const int noweId = Zaznaczony();
    // The ids 1 to 3 were taken, so a larger one shows that the object was stored as a new row.
    EXPECT_GT(noweId, 3);
    EXPECT_EQ(Zapisane(noweId, "nazwa").toString(), "Drugi przed usunieciem");
    EXPECT_EQ(Element(noweId)->Get_nazwa(), "Drugi przed usunieciem");
    EXPECT_EQ(Wiersze(), std::vector<int>({1, 3, noweId}));
    EXPECT_EQ(Stos().Ilosc(), 0) << "the edit's copy of id 2 went with it";
}

TEST_F(CofanieZmianTest, SeveralCopiesGoBehindTheProgressWindowAndCancelLeavesTheRest)
{
    OtworzRamke(true);
    Zaznacz({1, 2, 3});
    // Leaves kwota without linked properties, so the dialog only has to be answered for that one.
    km::test::Multiakcje.powiazane.clear();
    {
        ModalResponder dialog(QStringLiteral("multiakcje_core_VCL"), [this](vcl::modal::Window &w) {
            ramka->Get_base()->MapaKomponentow[TestItem::kwota].Pierwsza()->SetText("55");
            w.Close(mrOk);
        });
        qobject_cast<TMenuItem *>(ramka->dostosuj_popup->FindComponent("multiakcje_core_MI2"))->Click();
    }
    ASSERT_EQ(Stos().IloscOstatnich(), 3);

    QString tytul;
    bool ukryta = false;
    {
        // What the window shows is noted while it is open; it is gone once CofnijZmiany returns.
        ModalResponder postep(QStringLiteral("NewProgressForm"), [&](vcl::modal::Window &w) {
            auto *f = static_cast<TNewProgressForm *>(w.Form);
            tytul = f->lblTitle->Caption();
            ukryta = !ramka->ListaGrid->Visible();
            // Cancel on the first step does not stop the copy in hand: row 1 goes back to 10, rows
            // 2 and 3 keep 55 and their two copies stay.
            if (w.Step == 0)
                f->btnCancel->Click();
        });
        ramka->CofnijZmiany();
    }
    EXPECT_EQ(tytul, ramka->pCofnijZmiane->Caption());
    EXPECT_TRUE(ukryta);
    EXPECT_TRUE(ramka->ListaGrid->Visible());
    EXPECT_EQ(Zapisane(1, "kwota").toInt(), 10);
    EXPECT_EQ(Zapisane(2, "kwota").toInt(), 55);
    EXPECT_EQ(Stos().IloscOstatnich(), 2) << "the rest is the newest snapshot";

    // This responder does nothing, so the second undo runs through both remaining copies.
    ModalResponder dalej(QStringLiteral("NewProgressForm"), [](vcl::modal::Window &) {});
    ramka->CofnijZmiany();
    EXPECT_EQ(Zapisane(2, "kwota").toInt(), 20);
    EXPECT_EQ(Zapisane(3, "kwota").toInt(), 30);
    EXPECT_EQ(Element(3)->Get_kwota(), 30);
    EXPECT_EQ(Stos().Ilosc(), 0);
    EXPECT_EQ(ramka->ListaGrid->Get_Selected().size(), 2u) << "the restored rows";
}

TEST_F(CofanieZmianTest, ARestoreTheDatabaseRefusesKeepsItsCopyAndSaysWhy)
{
    struct Przypadek
    {
        const char *opis;
        bool usuniety;   // the object is no longer in the list
        QString nazwa;   // of the copy
        int bladZapisu;
    };
    // An empty name is refused by validation; the second case has a valid name, so only the forced
    // error 7 can stop it.
    const Przypadek przypadki[] = {
            {"a changed object failing validation", false, QString(), 0},
            {"a changed object whose save is refused", false, QStringLiteral("Pierwszy stary"), 7},
            {"a deleted object failing validation", true, QString(), 0},
    };
    for (const Przypadek &p : przypadki) {
        SCOPED_TRACE(p.opis);
        OtworzRamke(true);
        TTestItem *element = Element(1);
        // Cloned before the object may be erased from the list below.
        auto *kopia = static_cast<TTestItem *>(element->Clone());
        kopia->Set_nazwa(p.nazwa);
        if (p.usuniety) {
            // Removed from the database and the list directly, not through the frame's delete
            // button, so the deletion puts no copy of its own on the stack.
            Baza()->Execute(QStringLiteral("delete from test_item where id = 1"));
            lista->EraseGuid(element->Get_guid(), true);
            ramka->Odswiez();
        }
        Stos().DodajObiekt(kopia, false);
        // Armed right before the undo, so that the undo's own save is the one that fails.
        if (p.bladZapisu)
            km::test::FailNextTestItemSave(p.bladZapisu);

        OknaKomunikatow okna;
        ramka->CofnijZmiany();
        ASSERT_EQ(okna.Okna.size(), 1);
        EXPECT_EQ(okna.Okna[0].value(0),
                  PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ZapisZmianBlad2")));
        ASSERT_EQ(Stos().IloscOstatnich(), 1) << "the copy stays for a later undo";
        // Zdejmij takes the snapshot off the stack, and the test deletes the copy it receives.
        std::vector<TRozObiekt *> zostala = Stos().Zdejmij();
        EXPECT_EQ(static_cast<TTestItem *>(zostala[0])->Get_nazwa(), p.nazwa);
        delete zostala[0];
        if (p.usuniety) {
            // The refused object must not stay behind in the list as a half-restored row.
            EXPECT_EQ(lista->Size(), 2);
            EXPECT_EQ(Wiersze(), std::vector<int>({2, 3}));
        } else {
            EXPECT_EQ(Element(1)->Get_nazwa(), "Pierwszy") << "memory as stored";
            EXPECT_FALSE(Element(1)->Get_zmiana());
            EXPECT_EQ(Zapisane(1, "nazwa").toString(), "Pierwszy");
        }
        ZamknijRamke();
        if (p.usuniety)
            Baza()->Execute(QStringLiteral("insert into test_item (id, nazwa, kwota, aktywny) "
                                           "values (1, 'Pierwszy', 10, 1)"));
        // Reloads the list from the database, so the next case starts from the same three rows.
        lista->PobierzListe(true, false);
    }
}

} // namespace

// Deleting business objects from the list frame: the question, the deletion stored through the
// object's save, refusals and failed deletions that keep the object, marking without saving,
// the progress run over several rows with Cancel, and the undo snapshot of what was deleted.
#include "funkcje/progress_unit.h"
#include "framework/szablon_edycja_base.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxdbgrid.h"
#include "tests/framework/lista_test_item.h"
#include "tests/framework/message_answers.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

namespace {

using km::test::MessageAnswers;
using km::test::ModalResponder;

// Adds two readers to the list fixture. They look at the table and at the undo stack directly, so
// a test can compare what was stored and what was saved for undo with what the frame's list shows.
class UsuwanieObiektowTest : public km::test::ListaTestItemFixture
{
protected:
    // Counts the whole table with a query of its own, so the number reflects deletions that were
    // really stored, whatever the list or its objects claim.
    int Zapisanych() const
    {
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText(QStringLiteral("select count(*) from test_item"));
        q.Open();
        return q.Fields()->Fields(0)->AsInteger();
    }
    // Ids of the copies in the newest undo snapshot, which stays on the stack.
    std::vector<int> Migawka() const
    {
        std::vector<int> ids;
        // The copies can be read here only by taking them off the stack, which is why the same
        // pointers go back below; a test can then still check Ilosc() afterwards.
        sStosZmienionych &stos = ramka->Get_base()->StosZmienionych;
        std::vector<TRozObiekt *> kopie = stos.Zdejmij();
        for (TRozObiekt *k : kopie)
            ids.push_back(k->Get_id());
        // With nothing taken off there is nothing to restore, and an empty stack stays empty.
        if (!kopie.empty())
            stos.DodajListe(kopie, false);
        return ids;
    }
};

TEST_F(UsuwanieObiektowTest, OneRowIsDeletedThroughItsObjectAndTheNeighbourIsSelected)
{
    // With true the frame works on the fixture's own list, so the deletion must show in lista as
    // well as in the table and the grid.
    OtworzRamke(true);
    Zaznacz({2});
    MessageAnswers odpowiedzi({IDYES});
    ramka->usun->Click();
    ASSERT_EQ(odpowiedzi.Texts.size(), 1);
    EXPECT_EQ(odpowiedzi.Texts[0],
              PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Czy_usunac_zaznaczone_pozycje")));
    EXPECT_TRUE(Zapisane(2, "nazwa").IsNull());
    EXPECT_EQ(lista->Size(), 2);
    EXPECT_EQ(Element(2), nullptr);
    EXPECT_EQ(Wiersze(), std::vector<int>({1, 3}));
    ASSERT_EQ(ramka->ListaGrid->Get_Selected().size(), 1u);
    // Of the rows 1, 2, 3 the middle one went, and the selection moves to the row before it.
    EXPECT_EQ(ramka->ListaGrid->Get_Selected()[0].id, 1);
    EXPECT_EQ(Migawka(), std::vector<int>({2}));
}

TEST_F(UsuwanieObiektowTest, AnswerOtherThanYesDeletesNothingAndNoRowIsStillAsked)
{
    OtworzRamke(true);
    Zaznacz({1});
    {
        MessageAnswers odpowiedzi({IDNO});
        ramka->usun->Click();
        EXPECT_EQ(odpowiedzi.Texts.size(), 1);
    }
    EXPECT_EQ(Zapisanych(), 3);
    // The snapshot belongs to a confirmed deletion: after No the undo stack has gained nothing.
    EXPECT_EQ(ramka->Get_base()->StosZmienionych.Ilosc(), 0);

    ramka->ListaGrid->ClearSelection();
    MessageAnswers odpowiedzi({IDYES});
    ramka->pusunClick(nullptr);
    EXPECT_EQ(odpowiedzi.Texts.size(), 1) << "the question comes also with nothing selected";
    EXPECT_EQ(Zapisanych(), 3);
}

TEST_F(UsuwanieObiektowTest, ARefusedOrFailedDeletionKeepsTheObjectAndSaysWhy)
{
    OtworzRamke(true);
    // This object is added to the list without a record in the table. That is why its row shows id
    // 0 and why Zapisanych() stays at 3 while the list holds four objects.
    auto *chroniona = new km::test::TPozycjaChroniona(firma->Get_Kontekst(), 0, false);
    chroniona->Set_nazwa(QStringLiteral("Chroniona"));
    lista->PushBack(chroniona, false, false, true);
    ramka->PoczekajNaOdswiezenie();
    ASSERT_EQ(Wiersze(), std::vector<int>({1, 2, 3, 0}));

    struct Przypadek
    {
        const char *opis;
        int id;
        int kodZapisu; // 0: the save goes through
        QString wKomunikacie;
    };
    const Przypadek przypadki[] = {
            {"refused by the object", 0, 0, QStringLiteral("Pozycji chronionej nie można usunąć.")},
            {"refused by the database", 2, 7,
             PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Usuniecie_nieudane"))},
    };
    for (const Przypadek &p : przypadki) {
        SCOPED_TRACE(p.opis);
        // Id 0 belongs to the object that has no record yet, so that case uses the pointer kept
        // above and not a search by id.
        TRozObiekt *obiekt = p.id ? Element(p.id) : chroniona;
        ramka->ListaGrid->Set_Selected({{p.id, obiekt->Get_guid()}});
        // Emptied for each case, so that the count at the end of the loop covers this deletion
        // alone.
        ramka->Get_base()->StosZmienionych.Wyczysc();
        // Armed just before the click, because the failure is meant for the next save, which has
        // to be the deletion's.
        if (p.kodZapisu)
            km::test::FailNextTestItemSave(p.kodZapisu);
        MessageAnswers odpowiedzi({IDYES});
        ramka->usun->Click();
        // The first text is the question, the second the reason why the object stayed.
        ASSERT_EQ(odpowiedzi.Texts.size(), 2);
        EXPECT_TRUE(odpowiedzi.Texts[1].startsWith(p.wKomunikacie))
                << odpowiedzi.Texts[1].toStdString();
        EXPECT_EQ(lista->Size(), 4);
        // The order must survive too: the object with id 2 is still at index 1, and the protected
        // one is still last, at index 3.
        EXPECT_EQ(lista->Indeks(obiekt), p.id ? p.id - 1 : 3);
        EXPECT_FALSE(obiekt->Get_do_usuniecia()) << "not left marked for a later save";
        EXPECT_EQ(Zapisanych(), 3);
        // The snapshot was taken before the deletion ran.
        EXPECT_EQ(ramka->Get_base()->StosZmienionych.IloscOstatnich(), 1);
    }
}

TEST_F(UsuwanieObiektowTest, ARecordDeletedMeanwhileLeavesTheList)
{
    OtworzRamke(true);
    // The record goes behind the frame's back, while its object is still in the list.
    Baza()->Execute(QStringLiteral("delete from test_item where id = 3"));
    Zaznacz({3});
    MessageAnswers odpowiedzi({IDYES});
    ramka->usun->Click();
    // Only the question was shown: a record that is already gone counts as deleted and not as a
    // failure.
    EXPECT_EQ(odpowiedzi.Texts.size(), 1);
    EXPECT_EQ(Element(3), nullptr);
    EXPECT_EQ(Wiersze(), std::vector<int>({1, 2}));
}

TEST_F(UsuwanieObiektowTest, WithoutSavingTheObjectIsOnlyMarkedAndStaysInTheList)
{
    // The context is changed through the callback, so that the frame works with saving to the
    // database turned off.
    OtworzRamke(true, 1, [](KontekstVCL &k) { k.ZapisDoBazy = 0; });
    Zaznacz({1});
    MessageAnswers odpowiedzi({IDYES});
    ramka->usun->Click();
    EXPECT_TRUE(Element(1)->Get_do_usuniecia());
    EXPECT_EQ(lista->Size(), 3);
    EXPECT_EQ(Zapisanych(), 3);
    EXPECT_EQ(lista->IleDoUsuniecia(), 1);
}

TEST_F(UsuwanieObiektowTest, SeveralRowsGoBehindTheProgressWindowAndCancelKeepsTheRest)
{
    OtworzRamke(true);
    QString tytul;
    bool ukryta = false;
    // Runs while the progress window is up. Cancel pressed at step 0 still lets the first deletion
    // finish, so 1 goes and 2 and 3 remain.
    ModalResponder postep(QStringLiteral("NewProgressForm"), [&](vcl::modal::Window &w) {
        auto *f = static_cast<TNewProgressForm *>(w.Form);
        tytul = f->lblTitle->Caption();
        // Has to be read in here, because the grid is visible again once the run has ended.
        ukryta = !ramka->ListaGrid->Visible();
        if (w.Step == 0)
            f->btnCancel->Click();
    });
    Zaznacz({1, 2, 3});
    MessageAnswers odpowiedzi({IDYES});
    ramka->usun->Click();
    EXPECT_EQ(odpowiedzi.Texts.size(), 1);
    EXPECT_EQ(tytul, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Usuwanie")));
    EXPECT_TRUE(ukryta);
    EXPECT_TRUE(ramka->ListaGrid->Visible());
    EXPECT_EQ(Zapisanych(), 2);
    EXPECT_TRUE(Zapisane(1, "nazwa").IsNull());
    EXPECT_EQ(Wiersze(), std::vector<int>({2, 3}));
    EXPECT_EQ(Migawka(), std::vector<int>({1})) << "one snapshot of what was deleted";
    EXPECT_EQ(ramka->Get_base()->StosZmienionych.Ilosc(), 1);

    // This responder leaves the window alone, so the second run goes through both remaining rows.
    ModalResponder dalej(QStringLiteral("NewProgressForm"), [](vcl::modal::Window &) {});
    Zaznacz({2, 3});
    odpowiedzi.Answer(IDYES);
    ramka->usun->Click();
    EXPECT_EQ(Zapisanych(), 0);
    EXPECT_EQ(lista->Size(), 0);
    // The newest snapshot holds both rows of the second run together, apart from the one the
    // cancelled run left.
    EXPECT_EQ(Migawka(), std::vector<int>({2, 3}));
}

TEST_F(UsuwanieObiektowTest, DatasetModeDeletesTheModulesObjectOfTheRow)
{
    // With false the rows come from the module's own objects. The deletion reaches the table and
    // the grid, but the fixture's list keeps its three objects.
    OtworzRamke(false);
    Zaznacz({3});
    MessageAnswers odpowiedzi({IDYES});
    ramka->usun->Click();
    EXPECT_TRUE(Zapisane(3, "nazwa").IsNull());
    EXPECT_EQ(Wiersze(), std::vector<int>({1, 2}));
    EXPECT_EQ(Migawka(), std::vector<int>({3}));
    EXPECT_EQ(lista->Size(), 3) << "the caller's list is not the module's";
}

} // namespace

// Lists of business objects: lookups, ownership, change state, copies and viewers, on the
// demo company's rates.
#include "ostoja_fixture.h"

#include "platform/ostoja/rozstawkaminimalna.h"

namespace {

class ListaTest : public OstojaFixture
{
protected:
    void SetUp() override
    {
        OstojaFixture::SetUp();
        lista = kontekst()->Get_RozListaStawkaMinimalna();
        lista->PobierzListe(true, false);
        ASSERT_EQ(lista->Size(), 13);
    }

    TRozStawkaMinimalna *Nowa() { return new TRozStawkaMinimalna(kontekst(), 0, true); }
    TRozStawkaMinimalna *Stawka(int id) const
    {
        return static_cast<TRozStawkaMinimalna *>((*lista)(RozObiekt::id, Variant(id)));
    }

    TRozListaStawkaMinimalna *lista = nullptr;
};

TEST_F(ListaTest, FindsElementsByPositionGuidKeyAndProperty)
{
    TRozObiekt *trzeci = lista->Get(2);
    ASSERT_NE(trzeci, nullptr);
    EXPECT_EQ((*lista)[2], trzeci);
    EXPECT_EQ(lista->Get(-1), nullptr);
    EXPECT_EQ(lista->Get(13), nullptr);
    EXPECT_EQ(lista->Indeks(trzeci), 2);

    EXPECT_EQ((*lista)[trzeci->Get_guid()], trzeci);
    TGUID obcy;
    CreateGUID(obcy);
    EXPECT_EQ((*lista)[obcy], nullptr);

    // A row's key: the GUID when there is one (an id that does not match does not matter),
    // else the id.
    EXPECT_EQ((*lista)(trzeci->Get_guid(), 999), trzeci);
    EXPECT_EQ((*lista)(obcy, trzeci->Get_id()), nullptr);
    EXPECT_EQ((*lista)(TGUID(), trzeci->Get_id()), trzeci);
    EXPECT_EQ((*lista)(TGUID(), 0), nullptr);

    // Property -2 is the id; other properties compare their list values.
    EXPECT_EQ((*lista)(RozObiekt::id, Variant(7))->Get_id(), 7);
    EXPECT_EQ((*lista)(RozObiekt::id, Variant(99)), nullptr);
    auto *niemiecka = static_cast<TRozStawkaMinimalna *>(
        (*lista)(RozStawkaMinimalna::panstwo, Variant(QStringLiteral("Niemcy"))));
    ASSERT_NE(niemiecka, nullptr);
    EXPECT_EQ(niemiecka->Get_id(), 13);
}

TEST_F(ListaTest, PushBackTakesOwnershipOnceAndReplacesByKeyWhenAsked)
{
    ViewerLicznik viewer;
    lista->DodajView(&viewer);

    // A new rate knows the list it is for before it joins it.
    TRozStawkaMinimalna *nowa = Nowa();
    nowa->Set_nowy_poza_lista(true);
    EXPECT_EQ(nowa->Get_RozListaObiekt(), lista);
    EXPECT_FALSE(nowa->CzyNaLiscie());
    EXPECT_TRUE(lista->PushBack(nowa, false, false, false));
    EXPECT_EQ(viewer.zmiany, 0);
    EXPECT_EQ(lista->Size(), 14);
    EXPECT_EQ(lista->Get(13), nowa);
    EXPECT_TRUE(nowa->CzyNaLiscie());
    EXPECT_FALSE(nowa->Get_nowy_poza_lista());
    EXPECT_FALSE(lista->PushBack(nowa, false, false, true));
    EXPECT_EQ(lista->Size(), 14);

    // A copy of a listed rate replaces it in its place; the old object goes.
    TRozObiekt *drugi = lista->Get(1);
    TRozObiekt *kopia = drugi->Clone();
    EXPECT_TRUE(lista->PushBack(kopia, true, true, true));
    EXPECT_EQ(viewer.zmiany, 1);
    EXPECT_EQ(lista->Size(), 14);
    EXPECT_EQ(lista->Get(1), kopia);

    // Into another list: the object leaves the first one.
    TRozListaStawkaMinimalna inna(kontekst());
    EXPECT_TRUE(inna.PushBack(nowa, false, false, false));
    EXPECT_EQ(lista->Size(), 13);
    EXPECT_EQ(nowa->Get_RozListaObiekt(), &inna);
    EXPECT_EQ(lista->Indeks(nowa), -1);
    lista->UsunView(&viewer);
}

TEST_F(ListaTest, EraseHandsTheObjectBackOrDeletesItAndAnObjectDeletedElsewhereLeavesItsList)
{
    TRozObiekt *pierwszy = lista->Get(0);
    const TGUID guid = pierwszy->Get_guid();
    EXPECT_TRUE(lista->EraseGuid(guid, false));
    EXPECT_EQ(lista->Size(), 12);
    EXPECT_EQ((*lista)[guid], nullptr);
    EXPECT_FALSE(pierwszy->CzyNaLiscie());
    EXPECT_FALSE(lista->EraseGuid(guid, false));
    std::unique_ptr<TRozObiekt> oddany(pierwszy);
    EXPECT_EQ(oddany->Get_id(), 1);

    EXPECT_TRUE(lista->EraseGuid(lista->Get(0)->Get_guid(), true));
    EXPECT_EQ(lista->Size(), 11);

    delete lista->Get(5);
    EXPECT_EQ(lista->Size(), 10);
    for (TRozObiekt *o : *lista)
        EXPECT_NE(o, nullptr);
}

TEST_F(ListaTest, ReportsChangesAndDeletionMarks)
{
    EXPECT_FALSE(lista->CzyJestZmianaNaLiscie());
    EXPECT_EQ(lista->IleDoUsuniecia(), 0);

    lista->Get(0)->Set_do_usuniecia(QString(), true);
    EXPECT_TRUE(lista->CzyJestZmianaNaLiscie());
    EXPECT_EQ(lista->IleDoUsuniecia(), 1);

    lista->Get(0)->Odswiez(true);
    EXPECT_FALSE(lista->CzyJestZmianaNaLiscie());
    Stawka(4)->Set_kwota(Currency(20));
    EXPECT_TRUE(lista->CzyJestZmianaNaLiscie());
    Stawka(4)->ZerujZmiane();
    EXPECT_FALSE(lista->CzyJestZmianaNaLiscie());

    // A new object counts until it is stored.
    lista->PushBack(Nowa(), false, false, false);
    EXPECT_TRUE(lista->CzyJestZmianaNaLiscie());
}

TEST_F(ListaTest, CloneTakesOverChangesOrBecomesACopy)
{
    TRozListaStawkaMinimalna kopia(kontekst());
    kopia.Clone(lista, false);
    ASSERT_EQ(kopia.Size(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_NE(kopia.Get(i), lista->Get(i));
        EXPECT_EQ(kopia.Get(i)->Get_guid(), lista->Get(i)->Get_guid());
        EXPECT_EQ(kopia.Get(i)->Get_kwota(), lista->Get(i)->Get_kwota());
    }

    // Only the changed, new and marked elements go over, onto the elements with their key.
    const int i4 = lista->Indeks(Stawka(4)), i3 = lista->Indeks(Stawka(3)),
              i1 = lista->Indeks(Stawka(1));
    TRozObiekt *zachowany = kopia.Get(i4);
    Stawka(4)->Set_kwota(Currency(33));
    Stawka(3)->Set_do_usuniecia(QString(), true);
    lista->PushBack(Nowa(), false, false, false);
    kopia.Get(i1)->Set_kwota(Currency(1)); // unchanged in the source: stays
    kopia.Clone(lista, true);
    EXPECT_EQ(kopia.Size(), 14);
    EXPECT_EQ(kopia.Get(i4), zachowany);
    EXPECT_EQ(kopia.Get(i4)->Get_kwota(), Currency(33));
    EXPECT_TRUE(kopia.Get(i3)->Get_do_usuniecia());
    EXPECT_EQ(kopia.Get(i1)->Get_kwota(), Currency(1));

    // Back to an exact copy: the extra element goes, values come back.
    Stawka(4)->Odswiez(true);
    Stawka(3)->Odswiez(true);
    lista->EraseGuid(lista->Get(13)->Get_guid(), true);
    kopia.Clone(lista, false);
    EXPECT_EQ(kopia.Size(), 13);
    EXPECT_EQ(kopia.Get(i4), zachowany);
    EXPECT_EQ(kopia.Get(i4)->Get_kwota(), Currency(11.5));
    EXPECT_FALSE(kopia.CzyJestZmianaNaLiscie());
}

TEST_F(ListaTest, ViewersHearOfLoadsAndPushesButTheSkippedOne)
{
    ViewerLicznik a, b;
    lista->DodajView(&a);
    lista->DodajView(&a);
    lista->DodajView(&b);
    EXPECT_EQ(lista->OdswiezView(&b), 1);
    EXPECT_EQ(a.zmiany, 1);
    EXPECT_EQ(b.zmiany, 0);

    lista->PobierzListe(true, true);
    EXPECT_EQ(a.zmiany, 2);
    EXPECT_EQ(b.zmiany, 1);

    lista->UsunView(nullptr);
    EXPECT_EQ(lista->OdswiezView(nullptr), 0);
}

TEST_F(ListaTest, LoadingWithoutClearingKeepsElementsInMemory)
{
    TRozStawkaMinimalna *zmieniona = Stawka(1);
    zmieniona->Set_kwota(Currency(99));
    lista->EraseGuid(Stawka(5)->Get_guid(), true);
    lista->PobierzListe(false, false);
    EXPECT_EQ(lista->Size(), 13);
    EXPECT_EQ(Stawka(1), zmieniona);
    EXPECT_EQ(zmieniona->Get_kwota(), Currency(99));
    EXPECT_NE(Stawka(5), nullptr);

    // Read again: the same objects with their stored values.
    lista->OdswiezZBazy(false);
    EXPECT_EQ(lista->Size(), 13);
    EXPECT_EQ(Stawka(1), zmieniona);
    EXPECT_EQ(zmieniona->Get_kwota(), Currency(10.85));
    EXPECT_FALSE(lista->CzyJestZmianaNaLiscie());
}

} // namespace

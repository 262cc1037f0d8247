// The undo stack: snapshots newest first, at most ten, owned until popped.
#include "framework/stos_zmienionych.h"
#include "tests/framework/test_item.h"

#include <gtest/gtest.h>

namespace {

// The object is on the heap with no owner. A push with false hands it to the stack; otherwise the
// test has to free it.
TTestItem *Item(int id, const QString &nazwa = QString())
{
    auto *obiekt = new TTestItem(nullptr, id, false);
    obiekt->Set_nazwa(nazwa);
    return obiekt;
}

// Keeps the order of the snapshot, so the comparisons check order as well as content.
std::vector<int> Ids(const std::vector<TRozObiekt *> &obiekty)
{
    std::vector<int> ids;
    for (TRozObiekt *o : obiekty)
        ids.push_back(o->Get_id());
    return ids;
}

// Emptying the vector after the deletes leaves no dangling pointers in the test's hands.
void Usun(std::vector<TRozObiekt *> &obiekty)
{
    for (TRozObiekt *o : obiekty)
        delete o;
    obiekty.clear();
}

TEST(StosZmienionych, TheEleventhPushDropsTheOldestSnapshotWithItsObjects)
{
    // The live count is compared with this baseline, so objects alive before the test don't
    // disturb it.
    const int przed = TTestItem::Zywe();
    {
        // The inner block destroys the stack before the last count, which then shows that nothing
        // was leaked.
        sStosZmienionych stos;
        for (int i = 1; i <= 11; ++i)
            stos.DodajObiekt(Item(i), false);
        EXPECT_EQ(stos.Ilosc(), 10);
        EXPECT_EQ(TTestItem::Zywe() - przed, 10); // object 1 went with its snapshot
        std::vector<int> zdjete;
        // IloscOstatnich counts the objects of the newest snapshot, not the snapshots. It is 0 on
        // an empty stack, which ends the loop after ten pops.
        while (stos.IloscOstatnich() > 0) {
            auto migawka = stos.Zdejmij();
            zdjete.push_back(migawka.front()->Get_id());
            Usun(migawka);
        }
        EXPECT_EQ(zdjete, (std::vector<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    }
    EXPECT_EQ(TTestItem::Zywe(), przed);
}

TEST(StosZmienionych, AnEmptyStackPopsNothing)
{
    sStosZmienionych stos;
    EXPECT_TRUE(stos.Zdejmij().empty());
    EXPECT_EQ(stos.IloscOstatnich(), 0);
    EXPECT_EQ(stos.Ilosc(), 0);
}

TEST(StosZmienionych, ClonesAreSnapshotsOfTheStateAtPushTime)
{
    sStosZmienionych stos;
    std::unique_ptr<TTestItem> a(Item(1, QStringLiteral("przed")));
    std::unique_ptr<TTestItem> b(Item(2, QStringLiteral("b")));
    // With true the stack stores clones, so a and b stay with their unique_ptrs. With false, as in
    // the other tests, it takes the objects themselves.
    stos.DodajListe({a.get(), b.get()}, true);
    // Changing the original after the push shows that the clone shares no state with it: the pop
    // must still give "przed".
    a->Set_nazwa(QStringLiteral("po"));
    ASSERT_EQ(stos.IloscOstatnich(), 2);
    auto migawka = stos.Zdejmij();
    ASSERT_EQ(Ids(migawka), (std::vector<int>{1, 2}));
    EXPECT_NE(migawka[0], a.get());
    EXPECT_EQ(static_cast<TTestItem *>(migawka[0])->Get_nazwa(), QStringLiteral("przed"));
    Usun(migawka);
}

TEST(StosZmienionych, PoppedObjectsBelongToTheCaller)
{
    const int przed = TTestItem::Zywe();
    std::vector<TRozObiekt *> migawka;
    {
        sStosZmienionych stos;
        stos.DodajObiekt(Item(7), false);
        // The pop comes before the stack goes out of scope. If the stack still owned the object,
        // its destructor would delete it and the count below would be 0 instead of 1.
        migawka = stos.Zdejmij();
    }
    EXPECT_EQ(TTestItem::Zywe() - przed, 1);
    Usun(migawka);
}

TEST(StosZmienionych, RemovingAnIdClearsItFromEverySnapshotAndDropsEmptiedOnes)
{
    sStosZmienionych stos;
    stos.DodajObiekt(Item(5), false);              // oldest: only id 5
    stos.DodajListe({Item(5), Item(6)}, false);   // 5 and 6
    stos.DodajListe({Item(7), Item(5)}, false);   // newest: 7 and 5
    // Counted after the pushes: five objects live here and three of them have id 5. Removing them
    // empties the oldest snapshot, so three snapshots become two.
    const int przed = TTestItem::Zywe();
    stos.UsunObiekt(5);
    EXPECT_EQ(przed - TTestItem::Zywe(), 3);
    ASSERT_EQ(stos.Ilosc(), 2);
    // Pops go from newest to oldest, so the snapshot that held 7 and 5 comes first.
    auto nowsza = stos.Zdejmij();
    auto starsza = stos.Zdejmij();
    EXPECT_EQ(Ids(nowsza), (std::vector<int>{7}));
    EXPECT_EQ(Ids(starsza), (std::vector<int>{6}));
    Usun(nowsza);
    Usun(starsza);
}

} // namespace

/*
 * These tests pin down the small value types passed to modules: a context with an owner and flags,
 * a date range, and an id with a GUID. Most of them build values directly and check defaults,
 * emptiness and equality. The last one reads ids and GUIDs from the rows of a test database, where
 * nulls and malformed text can occur.
 */
#include "funkcje/kontekstvcl.h"

#include "platform/rtl/sysutils.h"
#include "tests/platform/ado/ado_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(KontekstVCL, DefaultsLeaveTheExactlyOneFlagsOff)
{
    const KontekstVCL k;
    EXPECT_EQ(k.Wlasciciel, nullptr);
    EXPECT_EQ(k.fl, 0);
    EXPECT_TRUE(k.Zakres.CzyPusty());
    // A default of 2 is neither 0 nor 1. Code must compare these flags with 1, because a plain
    // truth test would take 2 as switched on.
    EXPECT_EQ(k.ZapisDoBazy, 2);
    EXPECT_EQ(k.EdycjaNaObiekcie, 2);
    EXPECT_EQ(k.ObiektWywolujacego, 2);
    EXPECT_EQ(k.SzybkieDodawanie, 2);
    EXPECT_EQ(k.Rezerwa, 2);
    EXPECT_EQ(k.PokazCofnij, 1);

    TComponent owner(nullptr);
    KontekstVCL withOwner(&owner);
    EXPECT_EQ(withOwner.Wlasciciel, &owner);
    withOwner.fl = 1;
    withOwner.Zakres.od = EncodeDate(2024, 1, 1);
    withOwner.Zakres.do_ = EncodeDate(2024, 2, 1);
    // Domyslne drops the owner as well as the flags, so a context that is used again needs its
    // owner set anew.
    withOwner.Domyslne();
    EXPECT_EQ(withOwner.Wlasciciel, nullptr);
    EXPECT_EQ(withOwner.fl, 0);
    EXPECT_FALSE(withOwner.Zakres.CzyPusty()) << "the date range outlives Domyslne";
}

TEST(sZakresDat, EmptyWhenTheEndIsZeroOrNotAfterTheStart)
{
    const TDateTime jan1 = EncodeDate(2024, 1, 1), feb1 = EncodeDate(2024, 2, 1);
    const struct
    {
        // A range needs an end later than its start. Equal dates are empty, while a zero start
        // with a real end is a valid range.
        TDateTime od, do_;
        bool empty;
    } cases[] = {
        { jan1, jan1, true },
        { jan1, TDateTime(0.0), true },
        { TDateTime(0.0), TDateTime(0.0), true },
        { feb1, jan1, true },
        { jan1, feb1, false },
        { TDateTime(0.0), feb1, false },
    };
    for (const auto &c : cases) {
        sZakresDat z;
        z.od = c.od;
        z.do_ = c.do_;
        EXPECT_EQ(z.CzyPusty(), c.empty) << c.od.Val << " " << c.do_.Val;
    }
    sZakresDat z;
    z.od = jan1;
    z.do_ = feb1;
    EXPECT_EQ(ZakresDatTekst(z, u"dd.mm.yyyy"_s), u"01.01.2024 - 01.02.2024"_s);
    z.Wyczysc();
    // A cleared range still prints: the zero start appears as day zero of TDateTime, the zero end
    // as infinity.
    EXPECT_EQ(ZakresDatTekst(z, u"dd.mm.yyyy"_s), u"30.12.1899 - \u221E"_s);
}

TEST(sIdGuid, EqualByAStoredIdOrByANonNullGuid)
{
    const TGUID g1 = StringToGUID(u"{11111111-2222-3333-4444-555555555555}"_s);
    const TGUID g2 = StringToGUID(u"{66666666-2222-3333-4444-555555555555}"_s);
    // Both ids are 0, which does not count as a match, so the GUIDs decide here.
    EXPECT_TRUE(sIdGuid(0, g1) == sIdGuid(0, g1));
    EXPECT_TRUE(sIdGuid(5, g1) == sIdGuid(5, g2));
    EXPECT_FALSE(sIdGuid(5, g1) == sIdGuid(6, g2));
    // One match is enough, which means equality does not carry over: (5, g1) equals (6, g1), and
    // (6, g1) equals (6, g2) by id, yet (5, g1) differs from (6, g2). Don't rely on it for
    // grouping or as a key.
    EXPECT_TRUE(sIdGuid(5, g1) == sIdGuid(6, g1));
    // Two empty values are unequal, so use CzyPusty to test for emptiness.
    EXPECT_FALSE(sIdGuid() == sIdGuid());
    EXPECT_TRUE(sIdGuid() != sIdGuid());
    EXPECT_TRUE(sIdGuid().CzyPusty());
    EXPECT_FALSE(sIdGuid(0, g1).CzyPusty());
    EXPECT_FALSE(sIdGuid(3).CzyPusty());
    sIdGuid k(7, g1);
    k.Wyczysc();
    EXPECT_TRUE(k.CzyPusty());
}

class sIdGuidFromRow : public AdoFixture
{
};

TEST_F(sIdGuidFromRow, ReadsTheCurrentRowAndLeavesNullsAtTheirDefaults)
{
    exec(u"create table obiekt (id int, guid uniqueidentifier);"
         "insert into obiekt values (null, '{11111111-2222-3333-4444-555555555555}');"
         "insert into obiekt values (8, null);"
         "insert into obiekt values (9, 'nie-guid')"_s);
    TADOQuery q(nullptr);
    q.SetConnection(connection.get());
    q.SQL()->SetText(u"select id, guid from obiekt"_s);
    q.Open();
    const sIdGuid first(q.FieldByName(u"id"_s), q.FieldByName(u"guid"_s));
    EXPECT_EQ(first.id, 0);
    EXPECT_EQ(GUIDToString(first.guid), u"{11111111-2222-3333-4444-555555555555}"_s);
    q.Next();
    // A null field pointer stands for a query without that column and leaves the GUID empty.
    const sIdGuid second(q.FieldByName(u"id"_s), nullptr);
    EXPECT_EQ(second.id, 8);
    EXPECT_TRUE(second.guid.IsEmpty());
    q.Next();
    // Text that is no GUID raises an error and is not treated like a null.
    EXPECT_THROW(sIdGuid(q.FieldByName(u"id"_s), q.FieldByName(u"guid"_s)), EConvertError);
}

} // namespace

/*
 * Checks the Variant type: the codes it reports, its casts, its comparisons and its passage
 * through QVariant. The thread through the tests is that Unassigned and Null differ: the first
 * reads as zero or empty text, the second refuses to be read. Casts are driven by a table, with
 * one body run for each row.
 */
#include "platform/rtl/exceptions.h"
#include "platform/rtl/variant.h"

#include <gtest/gtest.h>

TEST(Variant, UnassignedAndNullAreDistinct)
{
    const Variant u;
    const Variant n = Null();
    EXPECT_EQ(VarType(u), varEmpty);
    EXPECT_EQ(VarType(n), varNull);
    EXPECT_TRUE(VarIsEmpty(u));
    EXPECT_FALSE(VarIsNull(u));
    EXPECT_TRUE(VarIsNull(n));
    EXPECT_FALSE(VarIsEmpty(n));
    EXPECT_NE(u, n);
    EXPECT_EQ(n, Null());
    // Unassigned reads as zero or nothing; Null refuses.
    EXPECT_EQ(u.toInt(), 0);
    EXPECT_EQ(u.toString(), "");
    EXPECT_THROW(n.toInt(), EVariantTypeCastError);
    EXPECT_THROW(n.toString(), EVariantTypeCastError);
    // The lenient way to read a Null: empty text where toString() raises.
    EXPECT_EQ(VarToStr(n), "");
}

// The codes are written as plain numbers, so a changed constant would fail here, where a
// comparison by name would not notice.
TEST(Variant, ConstructorsGiveTheOriginalTypeCodes)
{
    EXPECT_EQ(Variant(5).VarType(), 3);
    EXPECT_EQ(Variant(short(5)).VarType(), 2);
    EXPECT_EQ(Variant(static_cast<unsigned char>(5)).VarType(), 17);
    EXPECT_EQ(Variant(int64_t(5)).VarType(), 20);
    EXPECT_EQ(Variant(1.5).VarType(), 5);
    EXPECT_EQ(Variant(1.5f).VarType(), 4);
    EXPECT_EQ(Variant(true).VarType(), 11);
    EXPECT_EQ(Variant(Currency(1)).VarType(), 6);
    EXPECT_EQ(Variant(TDateTime(1.0)).VarType(), 7);
    EXPECT_EQ(Variant(QString("x")).VarType(), 0x102);
    EXPECT_EQ(Variant(GUID_NULL).toString(), "{00000000-0000-0000-0000-000000000000}");
}

// One row of the cast table: the value, the type asked for and the result.
struct CastCase
{
    Variant in;
    TVarType to;
    Variant expected; // Unassigned here means "raises"
};

class VariantCast : public testing::TestWithParam<CastCase>
{};

TEST_P(VariantCast, CastsInPlace)
{
    const CastCase &c = GetParam();
    // ChangeType works in place, so a copy is cast and c.in remains for comparison.
    Variant v = c.in;
    // An Unassigned result means an exception unless the cast asks for varEmpty: there it is the
    // proper result, as in the row that casts Null to varEmpty.
    if (c.expected.IsEmpty() && c.to != varEmpty) {
        EXPECT_THROW(v.ChangeType(c.to), EVariantTypeCastError);
        EXPECT_EQ(v.VarType(), c.in.VarType()); // left as it was
        return;
    }
    v.ChangeType(c.to);
    // The type needs its own check, since == compares across kinds: "12" equals 12, and a cast
    // that did nothing would pass.
    EXPECT_EQ(v.VarType(), c.to);
    EXPECT_EQ(v, c.expected) << v.toString().toStdString();
}

// Texts are read by the default settings: "1,5" casts to a double and "1.5" raises, "02.01.2024"
// is a date and "2024-01-02" is not. True becomes -1, 300 does not fit a byte and raises, and
// Currency keeps four decimals, so 1.23456 gives 1.2346.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantCast,
    testing::Values(CastCase{Variant("12"), varInteger, Variant(12)},
                    CastCase{Variant("abc"), varInteger, Variant()},
                    CastCase{Variant("1,5"), varDouble, Variant(1.5)},
                    CastCase{Variant("1.5"), varDouble, Variant()},
                    CastCase{Variant(1.5), varOleStr, Variant("1,5")},
                    CastCase{Variant(2.5), varInteger, Variant(2)}, // halves to even
                    CastCase{Variant(3.5), varInteger, Variant(4)},
                    CastCase{Variant(true), varInteger, Variant(-1)},
                    CastCase{Variant(0), varBoolean, Variant(false)},
                    CastCase{Variant("True"), varBoolean, Variant(true)},
                    CastCase{Variant(300), varByte, Variant()},
                    CastCase{Variant(12), varUString, Variant("12")},
                    CastCase{Variant(12), varString, Variant("12")},
                    CastCase{Null(), varInteger, Variant()},
                    CastCase{Null(), varEmpty, Variant()},
                    CastCase{Variant(5), varNull, Null()},
                    CastCase{Variant("2024-01-02"), varDate, Variant()},
                    CastCase{Variant("02.01.2024"), varDate, Variant(EncodeDate(2024, 1, 2))},
                    CastCase{Variant(1.23456), varCurrency, Variant(Currency(1.2346))}));

TEST(Variant, ComparesAcrossKinds)
{
    EXPECT_EQ(Variant(5), Variant(5.0));
    EXPECT_EQ(Variant("5"), Variant(5));
    EXPECT_NE(Variant("abc"), Variant(5));
    EXPECT_NE(Variant("a"), Variant("A"));
    // Unassigned equals both 0 and empty text, taking the other side's kind, yet it does not equal
    // Null.
    EXPECT_EQ(Variant(), Variant(0));
    EXPECT_EQ(Variant(), Variant(QString()));
    // Null sorts below numbers, even negative ones.
    EXPECT_LT(Null(), Variant(-100));
    EXPECT_LT(Variant(2), Variant(10));
    // Two texts compare character by character, so "10" comes before "2"; as numbers, 2 comes
    // before 10.
    EXPECT_LT(Variant("10"), Variant("2"));
}

// Null and Unassigned must stay apart on the way through QVariant and back, and an integer must
// keep its type code.
TEST(Variant, QVariantRoundTripKeepsNullAndEmpty)
{
    EXPECT_TRUE(Variant::fromQVariant(Null().toQVariant()).IsNull());
    EXPECT_TRUE(Variant::fromQVariant(Variant().toQVariant()).IsEmpty());
    EXPECT_EQ(Variant::fromQVariant(Variant(7).toQVariant()).VarType(), varInteger);
    EXPECT_EQ(Variant::fromQVariant(QVariant(QString("x"))).toString(), "x");
}

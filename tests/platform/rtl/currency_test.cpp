/*
 * Checks a money type that holds its amount as an integer count of ten-thousandths, reading that
 * integer directly so that no floating-point tolerance is needed.
 */
#include "platform/rtl/currency.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

TEST(Currency, KeepsFourDecimalPlacesRoundingHalvesToEven)
{
    // The halves show the rule: 0.03125 scales to 312.5 and goes to 312, while 0.09375 scales to
    // 937.5 and goes to 938.
    struct Case
    {
        double in;
        int64_t scaled;
    } cases[] = {
        {90.0, 900000}, {1.23456, 12346}, {0.03125, 312}, {0.09375, 938},
        {-1.23456, -12346}, {0.1 + 0.2, 3000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Currency(c.in).Val, c.scaled) << c.in;
}

TEST(Currency, ArithmeticIsExactOnTheScaledInteger)
{
    const Currency a(0.1), b(0.2);
    EXPECT_EQ((a + b).Val, 3000);
    // 15000 * 15000 carries the scale twice; dividing by 10000 gives 22500.
    EXPECT_EQ((Currency(1.5) * Currency(1.5)).Val, 22500);
    EXPECT_EQ((Currency(1) / Currency(3)).Val, 3333);
    EXPECT_EQ((Currency(2) / Currency(3)).Val, 6667);
    EXPECT_THROW(Currency(1) / Currency(0), EDivByZero);
    EXPECT_EQ(Currency(2.5).Round(), 2);
    EXPECT_EQ(Currency(3.5).Round(), 4);
    EXPECT_LT(Currency(-1), Currency(0));
}

TEST(Currency, TextUsesTheLocaleSeparator)
{
    EXPECT_EQ(CurrToStr(Currency(90)), "90");
    EXPECT_EQ(CurrToStr(Currency(-1.25)), "-1,25");
    EXPECT_EQ(StrToCurr("12,3456").Val, 123456);
    EXPECT_THROW(StrToCurr("12.34"), EConvertError);
}

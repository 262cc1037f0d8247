#include "ramka/text_widths.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

using ramka::TextWidths;

namespace {

QFont font(const char *family, int pixels, bool bold = false)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Asked in turn in fonts of other sizes and weights, each text comes back with its width in the
// font asked, never one kept for another font.
TEST(TextWidths, GivesEachTextItsWidthInTheFontAsked)
{
    const QFont fonts[] = { font("Tahoma", 11), font("Tahoma", 11, true), font("Tahoma", 20),
        font("Wingdings", 13), font("DejaVu Sans", 9) };
    const QString texts[]
        = { QStringLiteral("Łódź"), QStringLiteral("Świętosław Źródłowski"), QStringLiteral("Tak"),
              QString(), QStringLiteral("Kierowca zgłosił opóźnienie"), QString(QChar(0x2794)) };
    TextWidths widths;
    for (int round = 0; round < 2; ++round)
        for (const QFont &f : fonts)
            for (const QString &t : texts)
                EXPECT_EQ(widths.width(f, t), QFontMetricsF(f).horizontalAdvance(t))
                    << t.toStdString() << " in " << f.toString().toStdString();
}

// Many more texts than it keeps: the ones kept before stay right after it lets them go.
TEST(TextWidths, StaysRightPastWhatItKeeps)
{
    const QFont f = font("Tahoma", 11);
    TextWidths widths;
    for (int i = 0; i < 10000; i += 7)
        widths.width(f, QString::number(i));
    for (const int i : { 0, 7, 4095, 9996 })
        EXPECT_EQ(widths.width(f, QString::number(i)),
            QFontMetricsF(f).horizontalAdvance(QString::number(i)));
}

} // namespace

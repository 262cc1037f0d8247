/*
 * Checks drawing, fonts, colours, picture files and image lists by what comes out: pixels read
 * back from small bitmaps, font measures and QColor values. The drawing tests make a TBitmap, draw
 * through its canvas on the white ground it starts with, then read the result from the same canvas
 * or as a QImage. The tests share no state, so they can run in any order. Where glyphs are drawn,
 * the checks compare two drawings or accept a range, because exact shapes depend on the fonts
 * installed.
 */
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <vector>

TEST(Canvas, RectanglesAndPolygonsCoverTheOriginalsPixels)
{
    TBitmap bmp(20, 10);
    TCanvas *c = bmp.Canvas();
    c->Brush()->SetColor(clYellow);
    // The rectangle is half-open: 2, 2, 6, 5 fills columns 2 to 5 and rows 2 to 4, so (5, 4) is
    // the last pixel painted.
    c->FillRect(Rect(2, 2, 6, 5));
    EXPECT_EQ(c->Pixel(2, 2), clYellow);
    EXPECT_EQ(c->Pixel(5, 4), clYellow);
    EXPECT_EQ(c->Pixel(6, 4), clWhite); // right and bottom edges lie outside
    EXPECT_EQ(c->Pixel(5, 5), clWhite);

    c->Brush()->SetColor(clBlack);
    // The frame takes the brush's colour, not the pen's, and runs just inside the rectangle:
    // columns 10 and 13, rows 0 and 3.
    c->FrameRect(Rect(10, 0, 14, 4));
    EXPECT_EQ(c->Pixel(10, 0), clBlack);
    EXPECT_EQ(c->Pixel(13, 3), clBlack);
    EXPECT_EQ(c->Pixel(11, 1), clWhite);

    // The triangle of a cell marker: points (18, 5), (14, 1), (18, 1) filled and outlined.
    c->Brush()->SetColor(0x008000);
    c->Pen()->SetColor(0x008000);
    c->Polygon({Point(18, 5), Point(14, 1), Point(18, 1)});
    for (const TPoint p : {Point(18, 5), Point(14, 1), Point(18, 1), Point(17, 2)})
        EXPECT_EQ(c->Pixel(p.X, p.Y), 0x008000) << p.X << "," << p.Y;
    // The slanted side runs along x - y = 13. (17, 2) gives 15 and lies inside; (14, 4) gives 10
    // and must stay white.
    EXPECT_EQ(c->Pixel(14, 4), clWhite);
}

TEST(Canvas, SavedBrushAndPenComeBackWithAssign)
{
    TBitmap bmp(4, 4);
    TCanvas *c = bmp.Canvas();
    c->Brush()->SetColor(clSkyBlue);
    c->Pen()->SetColor(clRed);
    TBrush savedBrush;
    TPen savedPen;
    // Assign copies the values, so changing the canvas's own brush and pen afterwards leaves the
    // saved ones as they were.
    savedBrush.Assign(c->Brush());
    savedPen.Assign(c->Pen());
    c->Brush()->SetColor(clBlack);
    c->Pen()->SetWidth(3);
    c->Brush()->Assign(&savedBrush);
    c->Pen()->Assign(&savedPen);
    EXPECT_EQ(c->Brush()->Color(), clSkyBlue);
    EXPECT_EQ(c->Pen()->Color(), clRed);
    // The width was still 1 when the pen was saved; the 3 set later must go with the restore.
    EXPECT_EQ(c->Pen()->Width(), 1);
}

TEST(Font, SizeAndHeightFollowPixelsPerInch)
{
    const struct
    {
        int size;
        int ppi;
        // The height is -(size * ppi / 72), rounded to nearest: 8 pt at 96 gives 10.67, so -11,
        // and 7 pt gives 9.33, so -9. Going back also needs rounding: 9 * 72 / 96 is 6.75, which
        // must read as 7.
        int height;
    } cases[] = {{8, 96, -11}, {9, 96, -12}, {7, 96, -9}, {10, 120, -17}};
    for (const auto &c : cases) {
        TFont f;
        // The density goes in before the size, because the height is worked out from both.
        f.SetPixelsPerInch(c.ppi);
        f.SetSize(c.size);
        EXPECT_EQ(f.Height(), c.height) << c.size << "pt at " << c.ppi;
        EXPECT_EQ(f.Size(), c.size);
    }
    TFont f;
    f.SetHeight(-12);
    f.SetName(QStringLiteral("Segoe UI"));
    f.SetStyle(TFontStyles{fsBold});
    TFont copy;
    copy.Assign(&f);
    EXPECT_TRUE(copy.SameAs(f));
    // The negative height becomes a positive pixel size in the QFont.
    EXPECT_EQ(copy.toQFont().pixelSize(), 12);
    EXPECT_TRUE(copy.toQFont().bold());
}

TEST(Colours, SystemColoursComeFromThePaletteAndPlainOnesStay)
{
    const QPalette pal = QApplication::palette();
    EXPECT_EQ(ColorToQColor(clBtnFace), pal.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(ColorToQColor(clWindow), pal.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(ColorToQColor(clMenuHighlight), pal.color(QPalette::Active, QPalette::Highlight));
    // A value that names no system colour passes through unchanged.
    EXPECT_EQ(ColorToRGB(11369022), 11369022);
    EXPECT_EQ(ColorToQColor(0x2B0CCA), QColor(202, 12, 43)); // blue, green, red bytes
    // The reverse packing: red 86 is 0x56 and lands in the lowest byte, blue 210 is 0xD2 and lands
    // in the highest.
    EXPECT_EQ(QColorToColor(QColor(86, 139, 210)), 0xD28B56);
}

TEST(Images, BitmapAndPngRoundTripThroughFiles)
{
    QTemporaryDir dir;
    TBitmap bmp(3, 2);
    bmp.Canvas()->SetPixel(1, 1, clRed);
    const QString bmpFile = dir.filePath(QStringLiteral("a.bmp"));
    bmp.SaveToFile(bmpFile);
    TPicture pic;
    pic.LoadFromFile(bmpFile);
    EXPECT_EQ(pic.Width(), 3);
    EXPECT_EQ(pic.Bitmap()->Canvas()->Pixel(1, 1), clRed);

    const QString png = dir.filePath(QStringLiteral("i.png"));
    // The picture read from a bitmap file is written under a .png name, and the PNG reader must
    // then accept it.
    pic.SaveToFile(png);
    TPngImage img;
    img.LoadFromFile(png);
    EXPECT_EQ(img.Height(), 2);
    EXPECT_THROW(img.LoadFromFile(dir.filePath(QStringLiteral("missing.png"))), EFOpenError);
}

TEST(ImageList, AddSplitsWideImagesAndDrawsDisabledGreyed)
{
    TImageList list(nullptr);
    list.SetSize(4, 4);
    TBitmap strip(8, 4);
    strip.Canvas()->Brush()->SetColor(clRed);
    strip.Canvas()->FillRect(Rect(0, 0, 4, 4));
    strip.Canvas()->Brush()->SetColor(clBlue);
    strip.Canvas()->FillRect(Rect(4, 0, 8, 4));
    // Add returns the index of the first new image. An 8-pixel strip in a list of 4-pixel images
    // makes two, at 0 and 1.
    EXPECT_EQ(list.Add(&strip), 0);
    EXPECT_EQ(list.Count(), 2);

    // The target starts without a size; GetBitmap has to give it one before its pixels can be
    // read.
    TBitmap target;
    ASSERT_TRUE(list.GetBitmap(1, &target));
    EXPECT_EQ(target.Canvas()->Pixel(0, 0), clBlue);

    TBitmap out(4, 4);
    list.Draw(out.Canvas(), 0, 0, 0, false);
    const QColor grey = ColorToQColor(out.Canvas()->Pixel(2, 2));
    // Image 0 is pure red, so equal channels show that the hue is gone. The exact shade is left
    // open.
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
}

// The rightmost column of the image holding a pixel darker than mid-grey; -1 when none.
static int PrawaKrawedzTekstu(const QImage &obraz)
{
    // Columns are scanned from the right, so the first dark pixel met is the answer. The threshold
    // skips the pale pixels of smoothed glyph edges.
    for (int x = obraz.width() - 1; x >= 0; --x)
        for (int y = 0; y < obraz.height(); ++y)
            if (qGray(obraz.pixel(x, y)) < 128)
                return x;
    return -1;
}

TEST(Canvas, DrawTextCutsAlignsAndShowsAmpersands)
{
    // Draws on a fresh bitmap of the same size as the reference one below, so whole images can be
    // compared.
    const auto rysuj = [](const QString &tekst, const TRect &r, unsigned format) {
        TBitmap bmp(200, 20);
        TCanvas *c = bmp.Canvas();
        c->Font()->SetColor(clBlack);
        DrawText(c, tekst, r, format);
        return bmp.ToImage();
    };
    // "&&" shows as one ampersand, as TextOut draws it.
    TBitmap wzor(200, 20);
    wzor.Canvas()->Font()->SetColor(clBlack);
    wzor.Canvas()->TextOut(0, 0, QStringLiteral("A&B"));
    EXPECT_EQ(rysuj(QStringLiteral("A&&B"), Rect(0, 0, 200, 20), DT_SINGLELINE), wzor.ToImage());
    // A text too long for its rectangle ends inside it.
    const QString dlugi = QStringLiteral("Bardzo długi tekst komórki listy, który się nie mieści");
    EXPECT_LT(
        PrawaKrawedzTekstu(rysuj(dlugi, Rect(0, 0, 60, 20), DT_SINGLELINE | DT_END_ELLIPSIS)), 60);
    // Right-aligned text ends at the rectangle's right edge.
    const int prawa = PrawaKrawedzTekstu(
        rysuj(QStringLiteral("12,50"), Rect(0, 0, 150, 20), DT_SINGLELINE | DT_RIGHT | DT_VCENTER));
    // The few pixels of slack allow for the blank space beside the last glyph; 150 itself is
    // already outside the rectangle.
    EXPECT_GE(prawa, 140);
    EXPECT_LT(prawa, 150);
}

// The lists' marks in the symbol font (a checked box, an empty one, an arrow) draw as three
// different marks whether that font is installed or not: never as the same missing-glyph box.
TEST(Canvas, SymbolFontMarksDrawAsDistinctGlyphs)
{
    std::vector<QImage> marks;
    for (const char16_t code : { u'\xF0FE', u'\xF06F', u'\x00E8' }) {
        TBitmap bmp(30, 24);
        TCanvas *c = bmp.Canvas();
        c->Font()->SetName(QStringLiteral("Wingdings"));
        c->Font()->SetCharset(2);
        c->Font()->SetSize(10);
        const QString mark(QChar { code });
        EXPECT_GT(c->TextWidth(mark), 0);
        c->TextOut(2, 2, mark);
        // One format for all, with opaque pixels, lets the images be compared with each other and
        // their pixels with qRgb.
        marks.push_back(bmp.Image().convertToFormat(QImage::Format_RGB32));
        int ink = 0;
        for (int y = 0; y < marks.back().height(); ++y)
            for (int x = 0; x < marks.back().width(); ++x)
                ink += marks.back().pixel(x, y) != qRgb(255, 255, 255);
        // A blank drawing would also differ from the other marks, so some ink is required first.
        EXPECT_GT(ink, 4) << int(code);
    }
    EXPECT_NE(marks[0], marks[1]);
    EXPECT_NE(marks[0], marks[2]);
    EXPECT_NE(marks[1], marks[2]);
}

/*
 * Draws with the helpers on small bitmaps in memory and looks at single pixels, then tries the
 * button helpers on a main form that owns an image list. Sheet supplies a white ground, collects
 * the points of one colour as a set and confirms that the canvas brush and pen kept their colours.
 * The expected points follow the VCL rule that a rectangle's right and bottom edges lie outside
 * it. ButtonGlyphs builds the form and list anew for each button test.
 */
#include "funkcje/drawing.h"

#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// TColor holds red in its lowest byte, then green, then blue, so this is green at 128 with no red
// or blue.
constexpr TColor kGreen = 0x008000;

// A bitmap filled white, with the canvas's own brush and pen set to colours the drawing must
// leave alone.
struct Sheet
{
    explicit Sheet(int w, int h)
        : bitmap(w, h)
    {
        bitmap.Canvas()->Brush()->SetColor(clWhite);
        bitmap.Canvas()->FillRect(TRect(0, 0, w, h));
        // Set only after FillRect, which paints with the current brush; set earlier, the ground
        // would be yellow and the counts of white points would fail.
        bitmap.Canvas()->Brush()->SetColor(clYellow);
        bitmap.Canvas()->Pen()->SetColor(clNavy);
    }
    // Looks at every pixel and takes exact matches only, so a blended shade at an edge does not
    // count. As a set, the result compares without regard to drawing order.
    std::set<std::pair<int, int>> painted(TColor colour) const
    {
        std::set<std::pair<int, int>> points;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                if (bitmap.Canvas()->Pixel(x, y) == colour)
                    points.insert({ x, y });
        return points;
    }
    void expectBrushAndPenKept() const
    {
        EXPECT_EQ(bitmap.Canvas()->Brush()->Color(), clYellow);
        EXPECT_EQ(bitmap.Canvas()->Pen()->Color(), clNavy);
    }
    TBitmap bitmap;
};

TEST(Drawing, FillsAndFramesKeepTheCanvasBrushAndPen)
{
    Sheet sheet(10, 6);
    WypelnijProstokat(sheet.bitmap.Canvas(), TRect(2, 1, 5, 3), clRed);
    // From (2, 1) to (5, 3) with the far edges left out gives x 2 to 4 and y 1 to 2, six points.
    EXPECT_EQ(sheet.painted(clRed),
        (std::set<std::pair<int, int>> {
            { 2, 1 }, { 3, 1 }, { 4, 1 }, { 2, 2 }, { 3, 2 }, { 4, 2 } }));
    sheet.expectBrushAndPenKept();

    Sheet bottom(10, 6);
    // The last of the four flags is the bottom side: only row 5 of the six rows is painted, over
    // the full width.
    RysujRamke(bottom.bitmap.Canvas(), TRect(0, 0, 10, 6), clBlue, false, false, false, true);
    std::set<std::pair<int, int>> lastRow;
    for (int x = 0; x < 10; ++x)
        lastRow.insert({ x, 5 });
    EXPECT_EQ(bottom.painted(clBlue), lastRow);
    bottom.expectBrushAndPenKept();

    Sheet frame(6, 4);
    RysujRamke(frame.bitmap.Canvas(), TRect(0, 0, 6, 4), clBlue, true, true, true, true);
    // The top and bottom rows have 6 points each and the two rows between have one at either end,
    // 16 in all with each corner counted once. Of the 24 points, 4 by 2 stay white inside.
    EXPECT_EQ(frame.painted(clBlue).size(), 6u + 6u + 2u + 2u);
    EXPECT_EQ(frame.painted(clWhite).size(), 4u * 2u);
    frame.expectBrushAndPenKept();
    EXPECT_EQ(KolorRamkiKomorki(), TColor(51 | (153 << 8) | (255 << 16)));

    // A clear brush stays clear (a colour given to it would make it solid), and the pen keeps
    // its width and style.
    Sheet clear(6, 4);
    TCanvas *canvas = clear.bitmap.Canvas();
    canvas->Brush()->SetStyle(bsClear);
    canvas->Pen()->SetWidth(2);
    canvas->Pen()->SetStyle(psDash);
    // Only the state of the canvas is compared here, not the pixels. The yellow set by Sheet is
    // still expected, since a clear style does not erase the brush's stored colour.
    RysujRamke(canvas, TRect(0, 0, 6, 4), clBlue, true, false, true, false);
    EXPECT_EQ(canvas->Brush()->Style(), bsClear);
    EXPECT_EQ(canvas->Pen()->Width(), 2);
    EXPECT_EQ(canvas->Pen()->Style(), psDash);
    clear.expectBrushAndPenKept();
}

TEST(Drawing, TheCellMarkerIsASmallGreenTriangleTopRight)
{
    Sheet sheet(20, 10);
    RysujZnacznikKomorki(sheet.bitmap.Canvas(), TRect(0, 0, 20, 10));
    const auto green = sheet.painted(kGreen);
    // The right angle sits at (18, 1), one pixel in from the top and right edges of the cell, with
    // legs of five points. These three corners must be painted, and the loop below keeps all green
    // within x 14 to 18 and y 1 to 5.
    for (const std::pair<int, int> &corner : { std::pair { 18, 5 }, { 14, 1 }, { 18, 1 } })
        EXPECT_TRUE(green.count(corner)) << corner.first << "," << corner.second;
    for (const auto &[x, y] : green) {
        EXPECT_GE(x, 14);
        EXPECT_LE(x, 18);
        EXPECT_GE(y, 1);
        EXPECT_LE(y, 5);
    }
    sheet.expectBrushAndPenKept();
}

TEST(Drawing, CornersOtherThanTheKnownOnesDrawBottomRight)
{
    for (uint16_t corner : { uint16_t(0), uint16_t(3), uint16_t(8) }) {
        Sheet sheet(20, 20);
        RysujTrojkat(
            sheet.bitmap.Canvas(), TRect(0, 0, 20, 20), clRed, clRed, corner, 5, TRect(0, 0, 0, 0));
        // With size 5 in a 20 by 20 area the legs cover 15 to 19, meeting at (19, 19).
        const auto red = sheet.painted(clRed);
        EXPECT_TRUE(red.count({ 19, 19 }));
        EXPECT_TRUE(red.count({ 15, 19 }));
        EXPECT_TRUE(red.count({ 19, 15 }));
        EXPECT_FALSE(red.count({ 0, 0 }));
    }
    Sheet topLeft(20, 20);
    // Corner 1 is the top left. The margins of 2 shift the triangle inwards, so its legs run from
    // 2 to 2 + 5 - 1 = 6.
    RysujTrojkat(
        topLeft.bitmap.Canvas(), TRect(0, 0, 20, 20), clRed, clRed, 1, 5, TRect(2, 2, 0, 0));
    EXPECT_TRUE(topLeft.painted(clRed).count({ 2, 2 }));
    EXPECT_TRUE(topLeft.painted(clRed).count({ 6, 2 }));
    EXPECT_TRUE(topLeft.painted(clRed).count({ 2, 6 }));
}

class ButtonGlyphs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = vcl::Create<TForm>(Application);
        Application->SetMainForm(main);
        // Owned by the form, so freeing the form in TearDown frees the list too.
        list = new TImageList(main);
        list->SetName(u"SmallButtonsImageList"_s);
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        list->AddImage(red);
    }
    void TearDown() override
    {
        // Cleared before the form is freed, so that Application is not left with a pointer to a
        // form that is gone.
        Application->SetMainForm(nullptr);
        vcl::Free(main);
    }
    TForm *main = nullptr;
    TImageList *list = nullptr;
};

// Adds nothing but its own meta-object: Q_OBJECT gives it a class name other than TBitBtn, which
// is what makes it a different class to the glyph helper.
class TPrzyciskFirmy : public TBitBtn
{
    Q_OBJECT
public:
    using TBitBtn::TBitBtn;
};

TEST_F(ButtonGlyphs, SpeedAndBitmapButtonsTakeTheImageOfTheMainFormsList)
{
    TBitmap image;
    RysujObrazZListy(list, 0, &image);
    EXPECT_EQ(image.Width(), 16);
    EXPECT_EQ(image.Canvas()->Pixel(8, 8), clRed);

    auto *speed = new TSpeedButton(main);
    // No list is passed, so the image has to come from the list on the main form.
    UstawGlifPrzycisku(speed, 0);
    EXPECT_EQ(speed->Glyph()->Width(), 16);
    EXPECT_EQ(speed->NumGlyphs(), 2);
    auto *bit = new TBitBtn(main);
    UstawGlifPrzycisku(bit, 0, list);
    EXPECT_EQ(bit->Glyph()->Width(), 16);
    auto *derived = new TPrzyciskFirmy(main);
    UstawGlifPrzycisku(derived, 0, list);
    EXPECT_EQ(derived->Glyph()->Width(), 0) << "only the two classes themselves";
    // A null button must be accepted; the call only has to return.
    UstawGlifPrzycisku(nullptr, 0, list);
}

TEST_F(ButtonGlyphs, TheButtonsPanelShowsWhetherItIsEnabled)
{
    // The panel is the button's parent while the main form owns both, so the helper has to reach
    // the panel through Parent and not through the owner.
    auto *panel = new TPanel(main);
    panel->SetParent(main);
    auto *button = new TSpeedButton(main);
    button->SetParent(panel);
    UstawAktywnoscPrzycisku(button, true);
    EXPECT_TRUE(button->Enabled());
    EXPECT_EQ(panel->Color(), TColor(86 | (139 << 8) | (210 << 16)));
    UstawAktywnoscPrzycisku(button, false);
    EXPECT_FALSE(button->Enabled());
    EXPECT_EQ(panel->Color(), clBtnFace);
    UstawAktywnoscPrzycisku(nullptr, true);

    bool entered = false;
    // Assigned before the helper runs. If the helper put another handler in its place, the call
    // below would not set entered.
    button->OnMouseEnter = [&](TObject *) { entered = true; };
    UstawKoloryNajechania(button);
    button->OnMouseEnter(button);
    EXPECT_TRUE(entered) << "handlers stay as they were after Windows XP";
}

} // namespace

#include "drawing_test.moc"

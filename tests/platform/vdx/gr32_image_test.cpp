/*
 * Checks how the image view scales, centres and scrolls a bitmap, and how it maps control points
 * back to bitmap pixels. Pictures are written to a temporary folder and loaded from there into a
 * 200 x 100 view, so the expected offsets follow from simple arithmetic.
 */
#include "platform/vdx/gr32_image.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ImageView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        view = new TImgView32(nullptr);
        view->SetBounds(0, 0, 200, 100);
    }
    void TearDown() override { vcl::Free(view); }

    void load(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Each load overwrites the same file, so a test can swap pictures in one view.
        const QString path = dir.filePath(u"p.bmp"_s);
        ASSERT_TRUE(image.save(path));
        view->Bitmap()->LoadFromFile(path);
    }

    QTemporaryDir dir;
    TImgView32 *view = nullptr;
};

TEST_F(ImageView, BestFitShrinksOnlyWhatIsLargerAndCentresIt)
{
    load(400, 100);
    view->SetScaleMode(smOptimal);
    // The width decides: 200 / 400 = 0.5. The height becomes 50, leaving (100 - 50) / 2 = 25
    // above.
    EXPECT_DOUBLE_EQ(view->EffectiveScale(), 0.5);
    EXPECT_DOUBLE_EQ(view->OffsetHorz(), 0);
    EXPECT_DOUBLE_EQ(view->OffsetVert(), 25);

    load(50, 20);
    // A smaller picture is not enlarged; its margins are (200 - 50) / 2 = 75 and (100 - 20) / 2 =
    // 40.
    EXPECT_DOUBLE_EQ(view->EffectiveScale(), 1.0);
    EXPECT_DOUBLE_EQ(view->OffsetHorz(), 75);
    EXPECT_DOUBLE_EQ(view->OffsetVert(), 40);
    EXPECT_EQ(view->ControlToBitmap({ 75, 40 }).X, 0);

    EXPECT_THROW(view->Bitmap()->LoadFromFile(dir.filePath(u"brak.bmp"_s)), vcl::Exception);
}

TEST_F(ImageView, AtAScaleThePictureScrollsWithinItsEdgesAndMapsPointsBack)
{
    load(100, 100);
    view->SetScaleMode(smScale);
    view->SetScale(4); // 400 x 400 in a view of about 200 x 100
    EXPECT_DOUBLE_EQ(view->OffsetHorz(), 0);
    view->Scroll(60, 30);
    EXPECT_DOUBLE_EQ(view->OffsetHorz(), -60);
    EXPECT_DOUBLE_EQ(view->OffsetVert(), -30);
    // Undoes the offset, then the scale: (20 + 60) / 4 = 20 and (10 + 30) / 4 = 10.
    EXPECT_EQ(view->ControlToBitmap({ 20, 10 }).X, 20);
    EXPECT_EQ(view->ControlToBitmap({ 20, 10 }).Y, 10);
    // Never past the far edge, never before the near one.
    view->Scroll(10000, 10000);
    EXPECT_LE(view->OffsetHorz() + 400, view->Width()); // the far edge shows, beside the bar
    // The 30 pixels leave room for a scroll bar without fixing its thickness.
    EXPECT_GT(view->OffsetHorz() + 400, view->Width() - 30);
    EXPECT_LE(view->OffsetVert() + 400, view->Height());
    EXPECT_GT(view->OffsetVert() + 400, view->Height() - 30);
    view->Scroll(-10000, -10000);
    EXPECT_DOUBLE_EQ(view->OffsetHorz(), 0);
    EXPECT_DOUBLE_EQ(view->OffsetVert(), 0);
}

} // namespace

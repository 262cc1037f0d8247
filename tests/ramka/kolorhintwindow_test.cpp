/*
 * Checks a hint window that takes text with inline style tags, splits it into rows of styled
 * words, measures them and paints them. The parsed rows stay in the window: UstawTekst or
 * CalcHintRect fills them, Wiersze hands them out, and the tests read styles and sizes from there.
 * The last test goes the whole way, from markup through the computed rectangle to the pixels of
 * the shown window.
 */
#include "ramka/kolorhintwindow.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

class ColouredHint : public testing::Test
{
protected:
    // The window is made without an owner, so the fixture has to free it after each test.
    void SetUp() override { hint = new TKolorHintWindow(nullptr); }
    void TearDown() override { vcl::Free(hint); }

    // The words of every row: text, bold, italic, font colour, background (-1: clear).
    struct Word
    {
        QString text;
        bool bold = false;
        bool italic = false;
        TColor colour = 0;
        TColor background = -1;
        bool operator==(const Word &) const = default;
        friend void PrintTo(const Word &w, std::ostream *os)
        {
            *os << '"' << w.text.toStdString() << '"' << (w.bold ? " bold" : "")
                << (w.italic ? " italic" : "") << " colour " << w.colour << " on " << w.background;
        }
    };
    // Copies the parsed rows into plain values, so that whole results compare with == and print
    // readably when they differ. A clear brush becomes -1, whatever colour it still holds.
    std::vector<std::vector<Word>> parse(const QString &text)
    {
        hint->UstawTekst(text);
        std::vector<std::vector<Word>> rows;
        for (const auto &w : hint->Wiersze()) {
            rows.emplace_back();
            for (const auto &s : w->wyrazy)
                rows.back().push_back({s->tekst, s->font->Style().Contains(fsBold),
                                       s->font->Style().Contains(fsItalic), s->font->Color(),
                                       s->brush->Style() == bsClear ? -1 : s->brush->Color()});
        }
        return rows;
    }

    TKolorHintWindow *hint = nullptr;
};

TEST_F(ColouredHint, TagsSetTheStyleOfTheWordsAfterThem)
{
    const TColor text = hint->Font()->Color(), back = hint->Color();
    // Styles last until changed, also across a line feed. Colours may be decimal or $ hex;
    // background 16711935, which is 0xFF00FF, comes out clear. r:0 changes nothing, while r:1
    // drops the bold and leaves the background clear instead of the window's colour. A value that
    // is no number sets no bold, an unclosed tag stays as a word of its own, and a final line feed
    // adds no row.
    const struct
    {
        const char *markup;
        std::vector<std::vector<Word>> rows;
    } cases[] = {
            {"ab<?!fsB:1!?>cd", {{{"ab", false, false, text, back}, {"cd", true, false, text, back}}}},
            {"<?!fC:255;bC:$00FFFF!?>x<?!bC:16711935!?>y",
             {{{"x", false, false, 255, 0x00FFFF},
               {"y", false, false, 255, -1}}}},
            {"<?!fsB:1!?>a<?!r:0!?>b<?!r:1!?>c",
             {{{"a", true, false, text, back},
               {"b", true, false, text, back}, {"c", false, false, text, -1}}}},
            {"<?!fsI:1!?>a\nb", {{{"a", false, true, text, back}},
                                 {{"b", false, true, text, back}}}},
            {"<?!fsB:tak!?>a", {{{"a", false, false, text, back}}}},
            {"a<?!fsB:1", {{{"a", false, false, text, back}, {"<?!fsB:1", false, false, text, back}}}},
            {"x\n", {{{"x", false, false, text, back}}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse(c.markup), c.rows) << c.markup;
}

TEST_F(ColouredHint, RectangleFitsTheRowsWithMargins)
{
    hint->UstawTekst("Stawka");
    // Both sizes are copied here because the later CalcHintRect calls parse their own text and
    // replace the rows.
    const int word = hint->Wiersze()[0]->szerokosc, height = hint->Wiersze()[0]->wysokosc;
    const TRect r = hint->CalcHintRect(0, "Stawka", nullptr);
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Top, 0);
    // Three pixels of margin on either side and two more: a word 40 wide gives 48. The height gets
    // only the two.
    EXPECT_EQ(r.Width(), word + 2 * 3 + 2);
    EXPECT_EQ(r.Height(), height + 2);

    // An empty row between two line feeds is as high as the text "0"; big text makes its row
    // taller.
    const TRect three = hint->CalcHintRect(0, "a\n\n<?!fS:20!?>b", nullptr);
    ASSERT_EQ(hint->Wiersze().size(), 3u);
    EXPECT_EQ(hint->Wiersze()[1]->wysokosc, height);
    EXPECT_GT(hint->Wiersze()[2]->wysokosc, height);
    EXPECT_EQ(three.Height(), 2 * height + hint->Wiersze()[2]->wysokosc + 2);
}

TEST_F(ColouredHint, ShowsTheWordsInTheirColours)
{
    // CalcHintRect goes first, since ActivateHint needs the size it returns. TColor keeps red in
    // the lowest byte, so $0000FF is red and $00FFFF yellow.
    const TRect r = hint->CalcHintRect(0, "<?!fC:$0000FF;bC:$00FFFF;fS:16!?>Uwaga", nullptr);
    hint->ActivateHint({100, 120, 100 + r.Width(), 120 + r.Height()}, QString());
    EXPECT_TRUE(hint->Showing());
    const QImage image = hint->Widget()->grab().toImage();
    int yellow = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            yellow += c.red() > 240 && c.green() > 240 && c.blue() < 20;
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    // Smoothed letter edges mix both colours and glyph shapes depend on the font, so near matches
    // are counted and the limits stay low.
    EXPECT_GT(yellow, 50);
    EXPECT_GT(red, 10);
    hint->ReleaseHandle();
    EXPECT_FALSE(hint->Showing());
}

} // namespace

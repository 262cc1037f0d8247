/*
 * Turns tagged hint text into rows of measured words and paints them. CalcHintRect parses through
 * UstawTekst, which has zbudujWiersz cut each row and ZastosujStyl change a running font and brush
 * at every tag; Paint then draws the stored words without parsing again. The window's own font,
 * copied at construction, is what resets and items without a value fall back to.
 */
#include "ramka/kolorhintwindow.h"

namespace {

const QString kOtwarcie = QStringLiteral("<?!");
const QString kZamkniecie = QStringLiteral("!?>");

// The item's value: decimal, or hexadecimal after "$"; nullopt when it is no number.
std::optional<int> wartosc(const QString &pozycja)
{
    // An item without a colon has no value, which most style items read as "back to the window's
    // own setting".
    const int dwukropek = pozycja.indexOf(QLatin1Char(':'));
    if (dwukropek < 0)
        return std::nullopt;
    const QString t = pozycja.mid(dwukropek + 1).trimmed();
    bool ok = false;
    // Parsed as 64 bits and then narrowed, so "$FFFFFFFF" is accepted and becomes -1 where a plain
    // int parse would fail.
    const qlonglong v = t.startsWith(QLatin1Char('$')) ? t.mid(1).toLongLong(&ok, 16)
                                                       : t.toLongLong(&ok, 10);
    return ok ? std::optional<int>(int(v)) : std::nullopt;
}

// Changes one style in a copy of the set and writes it back, so the font's other styles stay.
void ustawStyl(TFont *font, TFontStyle styl, bool wlaczony)
{
    TFontStyles s = font->Style();
    if (wlaczony)
        s << styl;
    else
        s >> styl;
    font->SetStyle(s);
}

} // namespace

TKolorHintWindow::TKolorHintWindow(TComponent *owner)
    : THintWindow(owner)
    , m_fontOkna(std::make_unique<TFont>())
{
    // A copy taken once: a later change of the window's font does not reach the parser.
    m_fontOkna->Assign(Font());
}

TKolorHintWindow::~TKolorHintWindow() = default;

// The widest row sets the width and the sum of rows the height. Rows of 40x13 and 60x13 with
// margin 3 give 60 + 6 + 2 = 68 by 26 + 2 = 28.
TRect TKolorHintWindow::CalcHintRect(int, const QString &hint, void *)
{
    UstawTekst(hint);
    int szerokosc = 0, wysokosc = 0;
    for (const auto &w : m_wiersze) {
        szerokosc = std::max(szerokosc, int(w->szerokosc));
        wysokosc += w->wysokosc;
    }
    return { 0, 0, szerokosc + 2 * m_margines + 2, wysokosc + 2 };
}

void TKolorHintWindow::UstawTekst(const QString &tekst)
{
    m_wiersze.clear();
    // Every parse starts from the window's own font and background, whatever the last painting
    // left on the canvas.
    TFont font;
    font.Assign(m_fontOkna.get());
    TBrush brush;
    brush.SetColor(Color());
    QStringList kawalki = tekst.split(QLatin1Char('\n'));
    // One closing line feed adds no row: "a\n" is one row, "a\n\n" is two, the second empty.
    if (tekst.endsWith(QLatin1Char('\n')))
        kawalki.removeLast();
    // The same font and brush pass through all rows, so a style set in one row holds in the next
    // until a tag changes it.
    for (const QString &k : kawalki)
        m_wiersze.push_back(zbudujWiersz(k, &font, &brush));
}

// Eats the text from the left, one word per pass. For "a<?!fsB:1!?>b" the first pass stores "a",
// the second applies the tag and stores "b" in bold. The font and brush are left as the last tag
// set them.
std::unique_ptr<TKolorHintWindow::sWiersz>
TKolorHintWindow::zbudujWiersz(QString tekst, TFont *font, TBrush *brush) const
{
    auto wiersz = std::make_unique<sWiersz>();
    TCanvas pomiar;
    while (!tekst.isEmpty()) {
        int odKtorego = 0;
        if (tekst.startsWith(kOtwarcie)) {
            const int koniec = tekst.indexOf(kZamkniecie, kOtwarcie.size());
            if (koniec >= 0) {
                ZastosujStyl(tekst.mid(kOtwarcie.size(), koniec - kOtwarcie.size()), font, brush);
                tekst.remove(0, koniec + kZamkniecie.size());
            } else {
                // An unclosed tag is shown as text.
                odKtorego = kOtwarcie.size();
            }
        }
        // For an unclosed tag the search starts behind its opening mark; from 0 it would find that
        // same mark, cut an empty word and loop forever.
        const int nastepny = tekst.indexOf(kOtwarcie, odKtorego);
        auto wyraz = std::make_unique<sWiersz::sWyraz>();
        wyraz->tekst = nastepny < 0 ? tekst : tekst.left(nastepny);
        wyraz->font = std::make_unique<TFont>();
        // Copies, because later tags go on changing the running font and brush.
        wyraz->font->Assign(font);
        wyraz->brush = std::make_unique<TBrush>();
        wyraz->brush->Assign(brush);
        pomiar.SetFont(font);
        wyraz->szerokosc = uint16_t(pomiar.TextWidth(wyraz->tekst));
        wyraz->wysokosc = uint16_t(pomiar.TextHeight(wyraz->tekst));
        wiersz->szerokosc = uint16_t(wiersz->szerokosc + wyraz->szerokosc);
        wiersz->wysokosc = std::max(wiersz->wysokosc, wyraz->wysokosc);
        tekst.remove(0, wyraz->tekst.size());
        wiersz->wyrazy.push_back(std::move(wyraz));
    }
    // An empty row takes the height of "0" in the current font, so blank lines keep their space.
    if (wiersz->wysokosc == 0) {
        pomiar.SetFont(font);
        wiersz->wysokosc = uint16_t(pomiar.TextHeight(QStringLiteral("0")));
    }
    return wiersz;
}

// Items apply from left to right: "r:1;fsB:1" ends bold, "fsB:1;r:1" does not. Names are matched
// by case and anywhere in the item, and "r" is tested first, so an item with a small r in it is
// never read as another style.
void TKolorHintWindow::ZastosujStyl(const QString &pozycje, TFont *font, TBrush *brush) const
{
    const TFont *okno = m_fontOkna.get();
    for (const QString &p : pozycje.split(QLatin1Char(';'))) {
        const std::optional<int> v = wartosc(p);
        if (p.contains(QLatin1String("r"))) {
            if (v.value_or(0) != 0) {
                font->Assign(okno);
                brush->SetStyle(bsClear);
            }
        } else if (p.contains(QLatin1String("fsB"))) {
            ustawStyl(font, fsBold, v ? *v != 0 : okno->Style().Contains(fsBold));
        } else if (p.contains(QLatin1String("fsI"))) {
            ustawStyl(font, fsItalic, v ? *v != 0 : okno->Style().Contains(fsItalic));
        } else if (p.contains(QLatin1String("fsU"))) {
            ustawStyl(font, fsUnderline, v ? *v != 0 : okno->Style().Contains(fsUnderline));
        } else if (p.contains(QLatin1String("fsSO"))) {
            ustawStyl(font, fsStrikeOut, v ? *v != 0 : okno->Style().Contains(fsStrikeOut));
        } else if (p.contains(QLatin1String("fS"))) {
            font->SetSize(v.value_or(okno->Size()));
        } else if (p.contains(QLatin1String("fC"))) {
            font->SetColor(v.value_or(okno->Color()));
        } else if (p.contains(QLatin1String("bC"))) {
            // 0xFF00FF stands for no background, also when the value is absent, so that colour
            // cannot be used as a fill.
            const int kolor = v.value_or(0xFF00FF);
            brush->SetColor(kolor);
            brush->SetStyle(kolor == 0xFF00FF ? bsClear : bsSolid);
        }
    }
}

void TKolorHintWindow::Paint()
{
    THintWindow::Paint();
    TCanvas *c = Canvas();
    int y = 2;
    for (const auto &w : m_wiersze) {
        int x = m_margines;
        for (const auto &s : w->wyrazy) {
            c->SetFont(s->font.get());
            c->SetBrush(s->brush.get());
            // Centres a lower word in its row: height 13 in a row of 20 starts 3 pixels down. The
            // font is set first, as TextHeight measures with it.
            c->TextOut(x, y + (w->wysokosc - c->TextHeight(s->tekst)) / 2, s->tekst);
            x += s->szerokosc;
        }
        y += w->wysokosc;
    }
}

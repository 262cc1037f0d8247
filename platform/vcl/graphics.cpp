/*
 * Provides a desktop-style drawing layer on top of Qt: colours packed into integers, font, brush
 * and pen objects, a canvas, image holders and an icon lookup. Drawing calls on the canvas go
 * through one private helper, which picks the target (a bound painter first, otherwise a bound
 * image) and hands it to a lambda that applies the tools. A bitmap owns both its pixels and a
 * canvas bound to them, so canvas drawing lands directly in the image. Tools and pictures emit a
 * signal when they change, and colours are resolved to Qt ones only at the moment of painting.
 */
#include "platform/vcl/graphics.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QStandardPaths>
#include <cmath>
#include <cstdlib>

namespace {

// One row of the lookup: where to find the colour in a palette, and which 0xRRGGBB value to use
// when there is none. The fallback's byte order is the reverse of TColor's.
struct SysColorEntry
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    QRgb fallback;
};

// System colour indices onto palette roles; the fallbacks are the classic desktop's values,
// used before there is an application palette.
SysColorEntry sysColorEntry(int index)
{
    using P = QPalette;
    switch (index) {
    case 0: return {P::Active, P::Button, 0xc8c8c8};
    case 1: return {P::Active, P::Dark, 0x000000};
    case 2: return {P::Active, P::Highlight, 0x99b4d1};
    case 3: return {P::Inactive, P::Mid, 0xbfcddb};
    case 4: return {P::Active, P::Window, 0xf0f0f0};
    case 5: return {P::Active, P::Base, 0xffffff};
    case 6: return {P::Active, P::Shadow, 0x646464};
    case 7: return {P::Active, P::WindowText, 0x000000};
    case 8: return {P::Active, P::Text, 0x000000};
    case 9: return {P::Active, P::HighlightedText, 0x000000};
    case 10: return {P::Active, P::Window, 0xb4b4b4};
    case 11: return {P::Inactive, P::Window, 0xf4f7fc};
    case 12: return {P::Active, P::Dark, 0xababab};
    case 13: return {P::Active, P::Highlight, 0x0078d7};
    case 14: return {P::Active, P::HighlightedText, 0xffffff};
    case 15: return {P::Active, P::Button, 0xf0f0f0};
    case 16: return {P::Active, P::Mid, 0xa0a0a0};
    case 17: return {P::Disabled, P::Text, 0x6d6d6d};
    case 18: return {P::Active, P::ButtonText, 0x000000};
    case 19: return {P::Disabled, P::WindowText, 0x000000};
    case 20: return {P::Active, P::Light, 0xffffff};
    case 21: return {P::Active, P::Shadow, 0x696969};
    case 22: return {P::Active, P::Midlight, 0xe3e3e3};
    case 23: return {P::Active, P::ToolTipText, 0x000000};
    case 24: return {P::Active, P::ToolTipBase, 0xffffe1};
    case 26: return {P::Active, P::Link, 0x0066cc};
    case 27: return {P::Active, P::Highlight, 0xb9d1ea};
    case 28: return {P::Inactive, P::Mid, 0xd7e4f2};
    case 29: return {P::Active, P::Highlight, 0x3399ff};
    case 30: return {P::Active, P::Window, 0xf0f0f0};
    // Index 25 and anything outside 0 to 30 end here, so an unknown index still gives the window
    // colour.
    default: return {P::Active, P::Window, 0xf0f0f0};
    }
}

} // namespace

QColor SysColor(int index)
{
    const SysColorEntry e = sysColorEntry(index);
    // A palette needs a GUI application object. With none, or with only a core application, the
    // cast yields null and the fallback is used. Indices that share a role, such as 13, 27 and 29,
    // differ only in that fallback.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QColor::fromRgb(e.fallback);
    return QGuiApplication::palette().color(e.group, e.role);
}

QColor ColorToQColor(TColor color)
{
    // System colours carry 0xFF in the top byte, which makes the signed value negative; the low
    // byte is the index. clBtnFace is 0xFF00000F, so it asks for index 15. clNone and clDefault
    // are positive and fall through, giving white and black from their low 24 bits.
    if (color < 0)
        return SysColor(color & 0xff);
    // Red sits in the low byte: clMaroon, 0x000080, becomes red 128 with no green or blue.
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
}

int ColorToRGB(TColor color)
{
    // Masking drops the top byte, so a plain colour comes back as just its three channels. System
    // colours take the longer way through the palette.
    if (color >= 0)
        return color & 0xffffff;
    return QColorToColor(ColorToQColor(color));
}

TColor QColorToColor(const QColor &c)
{
    // Alpha is dropped, as a TColor has no place for it.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

namespace {

// The original's rounding multiply-divide (halves away from zero).
int MulDiv(int number, int numerator, int denominator)
{
    // A zero denominator gives -1 instead of a division fault, so callers cannot tell it from a
    // real result of -1.
    if (denominator == 0)
        return -1;
    // The product is formed in 64 bits, as two large ints would overflow 32 before the division
    // brings the value down.
    const long long p = static_cast<long long>(number) * numerator;
    // Rounding works on magnitudes and the sign is put back last. For 8 * 96 / 72 the product is
    // 768, plus half of 72 is 804, and 804 / 72 gives 11.
    const long long half = std::llabs(denominator) / 2;
    const bool negative = (p < 0) != (denominator < 0);
    const long long q = (std::llabs(p) + half) / std::llabs(denominator);
    return static_cast<int>(negative ? -q : q);
}

} // namespace

// ---- TFont

TFont::TFont()
    : m_name(QStringLiteral("Tahoma"))
    , m_height(-MulDiv(8, 96, 72))
    , m_qfont(build())
{ }

// Common end of the setters that affect the built font. The cached QFont is rebuilt before the
// signal, so a listener that calls toQFont already gets the new one.
void TFont::changed()
{
    m_qfont = build();
    emit Changed();
}

void TFont::SetName(const QString &v)
{
    // Setting the present value does nothing, which spares a rebuild and keeps listeners from
    // being called for no change. The other font setters follow the same rule.
    if (m_name == v)
        return;
    m_name = v;
    changed();
}

int TFont::Size() const
{
    // The minus undoes the sign convention of Height: -11 at 96 per inch gives -8 from MulDiv,
    // hence 8 points. A positive cell height therefore reads as a negative size.
    return -MulDiv(m_height, 72, m_ppi);
}

void TFont::SetSize(int points)
{
    // The current m_ppi is used for the conversion, so set PixelsPerInch before Size; changing it
    // afterwards keeps the height and alters the points.
    SetHeight(-MulDiv(points, m_ppi, 72));
}

void TFont::SetHeight(int v)
{
    if (m_height == v)
        return;
    m_height = v;
    changed();
}

void TFont::SetColor(TColor v)
{
    if (m_color == v)
        return;
    m_color = v;
    emit Changed(); // the glyphs stay as they are
}

void TFont::SetStyle(TFontStyles v)
{
    if (m_style == v)
        return;
    m_style = v;
    changed();
}

void TFont::SetCharset(int v)
{
    if (m_charset == v)
        return;
    // The charset is not read by build; it matters in SymbolText, which swaps characters only for
    // a symbol charset.
    m_charset = v;
    changed();
}

void TFont::SetPixelsPerInch(int v)
{
    // Height stays; Size follows from it.
    if (m_ppi == v || v <= 0)
        return;
    // With Height -11, going from 96 to 192 takes Size from 8 to 4 and the built pixel size from
    // 11 to 6. Zero and negative values are refused above because m_ppi is a divisor.
    m_ppi = v;
    changed();
}

void TFont::SetQuality(TFontQuality v)
{
    if (m_quality == v)
        return;
    m_quality = v;
    changed();
}

void TFont::SetPitch(TFontPitch v)
{
    if (m_pitch == v)
        return;
    m_pitch = v;
    changed();
}

void TFont::Assign(const TFont *s)
{
    // A null source is ignored, and an equal one raises no signal.
    if (!s || s == this || SameAs(*s))
        return;
    m_name = s->m_name;
    m_height = s->m_height;
    m_color = s->m_color;
    m_style = s->m_style;
    m_charset = s->m_charset;
    m_ppi = s->m_ppi;
    m_quality = s->m_quality;
    m_pitch = s->m_pitch;
    // The source's built font matches the fields just copied, so it is taken over rather than
    // rebuilt. Listeners get one signal for the whole set of changes.
    m_qfont = s->m_qfont;
    emit Changed();
}

bool TFont::SameAs(const TFont &o) const
{
    // A new field must be added both here and in Assign; left out here, a font differing only in
    // that field would be taken as equal and not copied.
    return m_name == o.m_name && m_height == o.m_height && m_color == o.m_color
        && m_style == o.m_style && m_charset == o.m_charset && m_ppi == o.m_ppi
        && m_quality == o.m_quality && m_pitch == o.m_pitch;
}

QFont TFont::toQFont() const
{
    return m_qfont;
}

// Makes the QFont from the fields. The constructor calls it from its initialiser list, which works
// because m_qfont is declared after the fields read here.
QFont TFont::build() const
{
    QFont f(m_name);
    int px = std::abs(m_height);
    // A cell height of 20 becomes 16 pixels. The lower bound matters for a height of 1, where the
    // integer division gives 0 and would be taken below as no height set.
    if (m_height > 0)
        px = std::max(1, px * 4 / 5); // a cell height holds the internal leading too
    // Height 0 means a default of 8 points, which is 11 pixels at 96 per inch.
    if (px == 0)
        px = MulDiv(8, m_ppi, 72);
    // Heights are pixels at PixelsPerInch; the screen works at 96.
    f.setPixelSize(std::max(1, MulDiv(px, 96, m_ppi)));
    f.setBold(m_style.Contains(fsBold));
    f.setItalic(m_style.Contains(fsItalic));
    f.setUnderline(m_style.Contains(fsUnderline));
    f.setStrikeOut(m_style.Contains(fsStrikeOut));
    // The remaining qualities keep Qt's default strategy.
    if (m_quality == fqNonAntialiased || m_quality == fqDraft)
        f.setStyleStrategy(QFont::NoAntialias);
    if (m_pitch == fpFixed)
        f.setFixedPitch(true);
    return f;
}

// ---- TBrush, TPen

void TBrush::SetColor(TColor v)
{
    // On a clear brush even the same colour must get past this test, because setting it changes
    // the style.
    if (m_color == v && m_style != bsClear)
        return;
    m_color = v;
    // Giving a clear brush a colour makes it solid, as the original does.
    if (m_style == bsClear)
        m_style = bsSolid;
    emit Changed();
}

void TBrush::SetStyle(TBrushStyle v)
{
    if (m_style == v)
        return;
    m_style = v;
    emit Changed();
}

void TBrush::Assign(const TBrush *s)
{
    // Unlike the font's Assign, this one signals even when the source holds equal values.
    if (!s || s == this)
        return;
    m_color = s->m_color;
    m_style = s->m_style;
    emit Changed();
}

void TPen::SetColor(TColor v)
{
    if (m_color == v)
        return;
    m_color = v;
    emit Changed();
}

void TPen::SetWidth(int v)
{
    if (m_width == v)
        return;
    m_width = v;
    emit Changed();
}

void TPen::SetStyle(TPenStyle v)
{
    if (m_style == v)
        return;
    m_style = v;
    emit Changed();
}

void TPen::Assign(const TPen *s)
{
    if (!s || s == this)
        return;
    m_color = s->m_color;
    m_width = s->m_width;
    m_style = s->m_style;
    emit Changed();
}

// ---- TCanvas

TCanvas::TCanvas()
    : m_font(std::make_unique<TFont>())
    , m_brush(std::make_unique<TBrush>())
    , m_pen(std::make_unique<TPen>())
{
    // A font by itself starts in the system window text colour; on a canvas it starts in fixed
    // black.
    m_font->SetColor(clBlack);
}

TCanvas::~TCanvas() = default;

// Runs a drawing function on the current target. A bound painter takes precedence over a bound
// image, and with neither, or with a null image, the call is dropped silently.
template <typename Fn>
void TCanvas::paint(Fn &&fn)
{
    if (m_painter) {
        // The painter belongs to someone else, so pens, brushes, fonts and clips set by the
        // function are undone afterwards.
        m_painter->save();
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        fn(*m_painter);
        m_painter->restore();
        return;
    }
    if (!m_image || m_image->isNull())
        return;
    // The painter lives for this one call. Its destructor ends painting, which leaves the image
    // free to be read, replaced or painted on by the next call.
    QPainter p(m_image);
    p.setRenderHint(QPainter::Antialiasing, false);
    fn(p);
}

void TCanvas::applyPen(QPainter &p) const
{
    if (m_pen->Style() == psClear) {
        p.setPen(Qt::NoPen);
        return;
    }
    QPen pen(ColorToQColor(m_pen->Color()));
    // Width 0 is Qt's cosmetic pen, which stays one pixel wide whatever the painter's scale;
    // widths of 1 and less map to it.
    pen.setWidth(m_pen->Width() <= 1 ? 0 : m_pen->Width());
    switch (m_pen->Style()) {
    case psDash: pen.setStyle(Qt::DashLine); break;
    case psDot: pen.setStyle(Qt::DotLine); break;
    case psDashDot: pen.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    // psSolid and psInsideFrame both arrive here.
    default: pen.setStyle(Qt::SolidLine); break;
    }
    p.setPen(pen);
}

void TCanvas::applyBrush(QPainter &p) const
{
    if (m_brush->Style() == bsClear) {
        p.setBrush(Qt::NoBrush);
        return;
    }
    Qt::BrushStyle style = Qt::SolidPattern;
    switch (m_brush->Style()) {
    case bsHorizontal: style = Qt::HorPattern; break;
    case bsVertical: style = Qt::VerPattern; break;
    case bsFDiagonal: style = Qt::FDiagPattern; break;
    case bsBDiagonal: style = Qt::BDiagPattern; break;
    case bsCross: style = Qt::CrossPattern; break;
    case bsDiagCross: style = Qt::DiagCrossPattern; break;
    default: break;
    }
    p.setBrush(QBrush(ColorToQColor(m_brush->Color()), style));
}

void TCanvas::FillRect(const TRect &r)
{
    // A clear brush paints nothing, so there is no need to open a painter.
    if (m_brush->Style() == bsClear || r.IsEmpty())
        return;
    paint([&](QPainter &p) {
        applyBrush(p);
        p.fillRect(r.toQRect(), p.brush());
    });
}

void TCanvas::FrameRect(const TRect &r)
{
    if (r.IsEmpty())
        return;
    paint([&](QPainter &p) {
        // The frame is one pixel wide in the brush's colour; the pen plays no part, and the
        // brush's style is not looked at.
        const QColor c = ColorToQColor(m_brush->Color());
        p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
        // Right and Bottom lie just outside the area: for 0, 0, 10, 5 the last row is y 4 and the
        // last column x 9.
        p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
        p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
        p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
    });
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    paint([&](QPainter &p) {
        applyBrush(p);
        applyPen(p);
        if (m_pen->Style() == psClear) {
            // Without a pen the fill covers one pixel less on the right and bottom.
            p.fillRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), p.brush());
            return;
        }
        // A one pixel outline reaches one pixel beyond the width given to drawRect, so for 0 to 10
        // a width of 9 makes it end on pixel 9, inside the exclusive edge.
        p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    });
}

void TCanvas::Polygon(const std::vector<TPoint> &points)
{
    if (points.empty())
        return;
    QPolygon poly;
    for (const TPoint &pt : points)
        poly << pt.toQPoint();
    paint([&](QPainter &p) {
        applyBrush(p);
        applyPen(p);
        p.drawPolygon(poly);
        // The outline passes through every vertex, as the original's does.
        if (m_pen->Style() != psClear)
            p.drawPoints(poly);
    });
}

void TCanvas::Polygon(const TPoint *points, int lastIndex)
{
    // Index 0 is a valid single point, so only negative values mean an empty array. A lastIndex of
    // 3 passes four points on, and the caller must supply that many.
    if (!points || lastIndex < 0)
        return;
    Polygon(std::vector<TPoint>(points, points + lastIndex + 1));
}

void TCanvas::MoveTo(int x, int y)
{
    m_penPos = { x, y };
}

void TCanvas::LineTo(int x, int y)
{
    const TPoint from = m_penPos;
    paint([&](QPainter &p) {
        applyPen(p);
        p.drawLine(from.toQPoint(), QPoint(x, y));
    });
    // The position moves even if nothing could be drawn, so a following LineTo starts from the
    // right place.
    m_penPos = { x, y };
}

namespace {

constexpr int SYMBOL_CHARSET = 2;

// Whether the symbol font the lists draw their check marks in is installed with those glyphs.
// It cannot show characters of other fonts in their place: a mark mapped to one draws as a box.
bool SymbolFontInstalled()
{
    // Worked out on the first call and kept for the life of the process; a font installed later
    // goes unnoticed until restart.
    static const bool installed = [] {
        const QFont font(QStringLiteral("Wingdings"));
        // QFontInfo reports the font really matched, so another family name means Qt has put in a
        // substitute.
        if (QFontInfo(font).family().compare(QLatin1String("Wingdings"), Qt::CaseInsensitive))
            return false;
        const QFontMetrics metrics(font);
        return metrics.inFontUcs4(0xF0FE) && metrics.inFontUcs4(0xF06F)
            && metrics.inFontUcs4(0x00E8);
    }();
    return installed;
}

// Without the symbol font, the glyphs the lists draw in it are shown as the characters they are.
QString SymbolText(const TFont *font, const QString &text)
{
    // The cheap tests on the font come first, so ordinary text does not trigger the font lookup.
    if (font->Charset() != SYMBOL_CHARSET
        || font->Name().compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) != 0
        || SymbolFontInstalled())
        return text;
    QString shown = text;
    // Each character is replaced by exactly one other, so the text's length and positions stay the
    // same.
    for (QChar &c : shown) {
        switch (c.unicode()) {
        case 0xF0FE: // box with a check mark
            c = QChar(0x2611);
            break;
        case 0xF06F: // empty box
            c = QChar(0x2610);
            break;
        case 0x00E8: // right arrow (a glyph the fonts here have)
            c = QChar(0x2192);
            break;
        default:
            break;
        }
    }
    return shown;
}

} // namespace

void TCanvas::TextOut(int x, int y, const QString &glyphs)
{
    // The swap comes before measuring, so the background box and the new pen position fit the text
    // really drawn.
    const QString text = SymbolText(m_font.get(), glyphs);
    const QFont f = m_font->toQFont();
    const QFontMetrics fm(f);
    const QRect box(x, y, fm.horizontalAdvance(text), fm.height());
    paint([&](QPainter &p) {
        if (m_brush->Style() != bsClear)
            p.fillRect(box, ColorToQColor(m_brush->Color()));
        p.setFont(f);
        p.setPen(ColorToQColor(m_font->Color()));
        // Qt places text by its baseline while y is the top of the cell, hence the added ascent.
        p.drawText(QPoint(x, y + fm.ascent()), text);
    });
    m_penPos = { x + box.width(), y };
}

void TCanvas::TextRect(const TRect &r, int x, int y, const QString &glyphs)
{
    const QString text = SymbolText(m_font.get(), glyphs);
    const QFont f = m_font->toQFont();
    const QFontMetrics fm(f);
    paint([&](QPainter &p) {
        // The background covers the whole rectangle, not just the text as in TextOut.
        if (m_brush->Style() != bsClear)
            p.fillRect(r.toQRect(), ColorToQColor(m_brush->Color()));
        // Intersecting keeps a clip already set on a bound painter, so text cannot spill outside
        // the area being repainted. The restore in paint lifts it again.
        p.setClipRect(r.toQRect(), Qt::IntersectClip);
        p.setFont(f);
        p.setPen(ColorToQColor(m_font->Color()));
        p.drawText(QPoint(x, y + fm.ascent()), text);
    });
}

int TCanvas::TextWidth(const QString &text) const
{
    // Measures after the same character swap as the drawing methods, so widths agree with what
    // they paint.
    return QFontMetrics(m_font->toQFont()).horizontalAdvance(SymbolText(m_font.get(), text));
}

int TCanvas::TextHeight(const QString &text) const
{
    Q_UNUSED(text);
    // The height is that of one line of the font, the same for empty text.
    return QFontMetrics(m_font->toQFont()).height();
}

void TCanvas::Draw(int x, int y, const TGraphic *graphic)
{
    if (!graphic || graphic->Empty())
        return;
    const QImage img = graphic->ToImage();
    paint([&](QPainter &p) { p.drawImage(QPoint(x, y), img); });
}

void TCanvas::StretchDraw(const TRect &r, const TGraphic *graphic)
{
    if (!graphic || graphic->Empty())
        return;
    const QImage img = graphic->ToImage();
    paint([&](QPainter &p) { p.drawImage(r.toQRect(), img); });
}

TColor TCanvas::Pixel(int x, int y) const
{
    // Reads come from a bound image only. With just a painter bound, or outside the image, the
    // answer is clNone.
    if (!m_image || !m_image->valid(x, y))
        return clNone;
    return QColorToColor(QColor::fromRgb(m_image->pixel(x, y)));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    paint([&](QPainter &p) { p.fillRect(QRect(x, y, 1, 1), ColorToQColor(color)); });
}

// ---- images

namespace {

QImage loadImage(const QString &fileName)
{
    // Checked first so that a missing file and an unreadable one raise different exceptions.
    if (!QFileInfo::exists(fileName))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". No such file or directory")
                                  .arg(fileName));
    QImageReader reader(fileName);
    QImage img = reader.read();
    if (img.isNull())
        throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (%1)")
                                      .arg(QFileInfo(fileName).suffix()));
    return img;
}

void saveImage(const QImage &img, const QString &fileName, const char *defaultFormat)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // A null format lets Qt choose by suffix, so a bitmap saved as "a.png" is written as PNG. The
    // default applies only to names without a suffix.
    const char *format = suffix.isEmpty() ? defaultFormat : nullptr;
    if (!img.save(fileName, format))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
}

} // namespace

void TGraphic::SaveToFile(const QString &fileName) const
{
    saveImage(ToImage(), fileName, "PNG");
}

TBitmap::TBitmap()
    : m_canvas(std::make_unique<TCanvas>())
{
    // The canvas keeps the address of m_image, not its contents. Other methods may assign a new
    // image to the member, but the member itself must stay where it is.
    m_canvas->BindDevice(&m_image);
}

TBitmap::TBitmap(int width, int height) : TBitmap()
{
    SetSize(width, height);
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    // An unchanged size keeps the pixels as they are.
    if (width == m_image.width() && height == m_image.height())
        return;
    QImage next(width, height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels. White fills what the old picture, drawn at the top
    // left, does not cover; whatever exceeds the new size is cut off.
    next.fill(Qt::white);
    if (!m_image.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, m_image);
    }
    m_image = next;
}

TColor TBitmap::TransparentColor() const
{
    // clDefault stands for no explicit choice, so the colour then follows the bottom-left pixel
    // and changes when that pixel is painted over.
    if (m_transparentColor != clDefault)
        return m_transparentColor;
    if (m_image.isNull())
        return clDefault;
    return QColorToColor(QColor::fromRgb(m_image.pixel(0, m_image.height() - 1)));
}

void TBitmap::Assign(const TGraphic *source)
{
    if (!source) {
        // A null source clears the pixels but leaves the transparency settings and pixel format
        // alone.
        m_image = QImage();
        return;
    }
    if (source == this)
        return;
    if (auto *b = dynamic_cast<const TBitmap *>(source)) {
        m_image = b->m_image.copy();
        m_transparent = b->m_transparent;
        m_transparentColor = b->m_transparentColor;
        m_pixelFormat = b->m_pixelFormat;
        return;
    }
    // Another kind of image is drawn onto a white bitmap of its size.
    SetImage(source->ToImage());
}

void TBitmap::SetImage(const QImage &image)
{
    QImage next(image.size(), QImage::Format_RGB32);
    // Format_RGB32 has no alpha, so see-through parts of the source are blended onto white here.
    next.fill(Qt::white);
    QPainter p(&next);
    p.drawImage(0, 0, image);
    p.end();
    m_image = next;
}

void TBitmap::LoadFromFile(const QString &fileName)
{
    SetImage(loadImage(fileName));
}

void TBitmap::SaveToFile(const QString &fileName) const
{
    saveImage(m_image, fileName, "BMP");
}

QImage TBitmap::ToImage() const
{
    if (!m_transparent || m_image.isNull())
        return m_image;
    // The stored format cannot hold transparency, so the keyed pixels are cleared in a converted
    // copy and m_image is left untouched.
    QImage out = m_image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to full on both sides so that only the channels are compared. A transparent
    // colour of clRed, 0x0000FF, gives the key 0xFFFF0000.
    const QRgb key = ColorToQColor(TransparentColor()).rgb() | 0xff000000;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xff000000) == key)
                line[x] = 0;
    }
    return out;
}

std::unique_ptr<TGraphic> TBitmap::Clone() const
{
    auto b = std::make_unique<TBitmap>();
    // Going through Assign carries the transparency settings along. The clone has its own canvas
    // with default tools.
    b->Assign(this);
    return b;
}

void TPngImage::LoadFromFile(const QString &fileName)
{
    // SetImage converts to ARGB32 here, so unlike a bitmap this class keeps the file's alpha.
    SetImage(loadImage(fileName));
}

void TPngImage::SaveToFile(const QString &fileName) const
{
    saveImage(m_image, fileName, "PNG");
}

std::unique_ptr<TGraphic> TPngImage::Clone() const
{
    auto p = std::make_unique<TPngImage>();
    p->m_image = m_image;
    return p;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(const TGraphic *graphic)
{
    // The picture holds its own clone, so the caller keeps ownership of the argument. Pointers
    // obtained earlier from Graphic or Bitmap are no longer valid after this.
    m_graphic = graphic ? graphic->Clone() : nullptr;
    emit Changed();
}

TBitmap *TPicture::Bitmap()
{
    auto *b = dynamic_cast<TBitmap *>(m_graphic.get());
    // Reached for an empty picture as well as for another image kind, so the result is not null.
    // The old image is converted before it is released.
    if (!b) {
        auto next = std::make_unique<TBitmap>();
        if (m_graphic)
            next->Assign(m_graphic.get());
        b = next.get();
        m_graphic = std::move(next);
        // Signalled only when the graphic is replaced; painting on the returned bitmap afterwards
        // raises nothing.
        emit Changed();
    }
    return b;
}

void TPicture::LoadFromFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    std::unique_ptr<TGraphic> g;
    // Only the bmp suffix selects a bitmap. Other formats go to TPngImage, whose loader reads
    // whatever Qt can decode.
    if (suffix == QLatin1String("bmp"))
        g = std::make_unique<TBitmap>();
    else
        g = std::make_unique<TPngImage>();
    // Loading may throw, so it happens before the member is replaced; on failure the old picture
    // stays and no signal is sent.
    g->LoadFromFile(fileName);
    m_graphic = std::move(g);
    emit Changed();
}

void TPicture::SaveToFile(const QString &fileName) const
{
    if (m_graphic)
        m_graphic->SaveToFile(fileName);
}

void TPicture::Assign(const TPicture *source)
{
    if (source == this)
        return;
    SetGraphic(source ? source->Graphic() : nullptr);
}

namespace vcl {

QImage ThemeImage(const QStringList &names, int size, bool disabled)
{
    // The icon search settings are global to the process, so this setup runs once, on the first
    // call.
    static const bool fallbackSet = [] {
        // Without a desktop (no theme at all, offscreen) the system's icon folders are not
        // searched and the packaged theme is the theme itself.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &data :
             QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString icons = data + QStringLiteral("/icons");
            // Folders are added at the end and only if absent, so those already listed keep their
            // priority.
            if (!paths.contains(icons))
                paths << icons;
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("Tango"));
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == "hicolor")
            QIcon::setFallbackThemeName(QStringLiteral("Tango"));
        return true;
    }();
    Q_UNUSED(fallbackSet);
    for (const QString &name : names) {
        const QIcon icon = QIcon::fromTheme(name);
        // A name the theme lacks moves on to the next, so callers should list names in order of
        // preference.
        if (icon.isNull())
            continue;
        const QPixmap pixmap
            = icon.pixmap(QSize(size, size), disabled ? QIcon::Disabled : QIcon::Normal);
        if (pixmap.isNull())
            continue;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The theme may deliver another size than asked. A 48 by 24 picture at size 24 is scaled
        // to 24 by 12 and drawn 6 pixels down, centred on the transparent square.
        const QImage picture = pixmap.toImage().scaled(
            size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage((size - picture.width()) / 2, (size - picture.height()) / 2, picture);
        return image;
    }
    return QImage();
}

} // namespace vcl

int DrawText(TCanvas *canvas, const QString &text, const TRect &rect, unsigned format)
{
    QString shown = text;
    if (!(format & DT_NOPREFIX))
        shown.replace(QLatin1String("&&"), QLatin1String("&"));
    const QFontMetrics fm(canvas->Font()->toQFont());
    const int width = std::max(0, rect.Width());
    if (format & DT_END_ELLIPSIS)
        shown = fm.elidedText(shown, Qt::ElideRight, width);
    // Measured after shortening, so right and centre alignment use the final text.
    const int w = canvas->TextWidth(shown);
    int x = rect.Left;
    // DT_RIGHT wins if both alignment flags are set; with neither, the text starts at the left
    // edge.
    if (format & DT_RIGHT)
        x = rect.Right - w;
    else if (format & DT_CENTER)
        x = rect.Left + (width - w) / 2;
    const int h = canvas->TextHeight(shown);
    // With a height of 20 and text 14 high, the text starts 3 pixels below the top.
    const int y = format & DT_VCENTER ? rect.Top + (rect.Height() - h) / 2 : rect.Top;
    const TBrushStyle style = canvas->Brush()->Style();
    // DrawText paints the text only; the cell behind it stays as it was filled.
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextRect(rect, x, y, shown);
    // Restored by style alone, since SetColor would turn a clear brush solid. Listeners on the
    // brush see both switches unless it was clear already.
    canvas->Brush()->SetStyle(style);
    return h;
}

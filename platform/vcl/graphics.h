// Colours, fonts, brushes, pens, the canvas and the image classes, drawn with QPainter.
#pragma once

#include "platform/rtl/exceptions.h"
#include "platform/vcl/types.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

KM_DECLARE_EXCEPTION(EInvalidGraphic, Exception)

// 0x00BBGGRR, or a system colour 0xFF0000nn where nn is the system colour index.
using TColor = int32_t;

constexpr TColor clSystemColor = int32_t(0xFF000000);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The colour of a system colour index (COLOR_BTNFACE, ...) taken from the application palette.
QColor SysColor(int index);
// A TColor as 0x00BBGGRR with system colours resolved.
int ColorToRGB(TColor color);
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor &color);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontQuality {
    fqDefault,
    fqDraft,
    fqProof,
    fqNonAntialiased,
    fqAntialiased,
    fqClearType,
    fqClearTypeNatural
};
using TFontCharset = uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset EASTEUROPE_CHARSET = 238;

class TFont : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Charset READ Charset WRITE SetCharset)
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
public:
    TFont();

    QString Name() const { return m_name; }
    void SetName(const QString &v);
    // Points, derived from Height at PixelsPerInch.
    int Size() const;
    void SetSize(int points);
    // Negative: character height in pixels; positive: cell height.
    int Height() const { return m_height; }
    void SetHeight(int v);
    TColor Color() const { return m_color; }
    void SetColor(TColor v);
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles v);
    int Charset() const { return m_charset; }
    void SetCharset(int v);
    int PixelsPerInch() const { return m_ppi; }
    void SetPixelsPerInch(int v);
    TFontQuality Quality() const { return m_quality; }
    void SetQuality(TFontQuality v);
    TFontPitch Pitch() const { return m_pitch; }
    void SetPitch(TFontPitch v);

    void Assign(const TFont *source);
    bool SameAs(const TFont &other) const;
    QFont toQFont() const;

signals:
    void Changed();

private:
    void changed();
    QFont build() const;
    QString m_name;
    int m_height;
    TColor m_color = clWindowText;
    TFontStyles m_style;
    int m_charset = DEFAULT_CHARSET;
    int m_ppi = 96;
    TFontQuality m_quality = fqDefault;
    TFontPitch m_pitch = fpDefault;
    // Kept made: painting asks for it for every cell, and a font made once keeps its engine.
    QFont m_qfont;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
public:
    TColor Color() const { return m_color; }
    void SetColor(TColor v);
    TBrushStyle Style() const { return m_style; }
    void SetStyle(TBrushStyle v);
    void Assign(const TBrush *source);

signals:
    void Changed();

private:
    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
public:
    TColor Color() const { return m_color; }
    void SetColor(TColor v);
    int Width() const { return m_width; }
    void SetWidth(int v);
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle v);
    void Assign(const TPen *source);

signals:
    void Changed();

private:
    TColor m_color = clBlack;
    int m_width = 1;
    TPenStyle m_style = psSolid;
};

class TGraphic;

// Draws on a paint device (a bitmap's image) or, inside a paint handler, through the
// painter that handler was given.
class TCanvas
{
public:
    TCanvas();
    ~TCanvas();
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    TFont *Font() const { return m_font.get(); }
    TBrush *Brush() const { return m_brush.get(); }
    TPen *Pen() const { return m_pen.get(); }
    void SetFont(const TFont *v) { m_font->Assign(v); }
    void SetBrush(const TBrush *v) { m_brush->Assign(v); }
    void SetPen(const TPen *v) { m_pen->Assign(v); }

    void FillRect(const TRect &r);
    void FrameRect(const TRect &r);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect &r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Polygon(const std::vector<TPoint> &points);
    // The original's open-array form: lastIndex is the index of the last point.
    void Polygon(const TPoint *points, int lastIndex);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint PenPos() const { return m_penPos; }
    void TextOut(int x, int y, const QString &text);
    void TextRect(const TRect &r, int x, int y, const QString &text);
    int TextWidth(const QString &text) const;
    int TextHeight(const QString &text) const;
    void Draw(int x, int y, const TGraphic *graphic);
    void StretchDraw(const TRect &r, const TGraphic *graphic);
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // Binding: a bitmap's image, or the painter of a paint handler for its duration.
    void BindDevice(QImage *image) { m_image = image; }
    void BindPainter(QPainter *painter) { m_painter = painter; }
    QPainter *ActivePainter() const { return m_painter; }
    bool HandleAllocated() const { return m_image || m_painter; }

private:
    template <typename Fn>
    void paint(Fn &&fn);
    void applyPen(QPainter &p) const;
    void applyBrush(QPainter &p) const;

    std::unique_ptr<TFont> m_font;
    std::unique_ptr<TBrush> m_brush;
    std::unique_ptr<TPen> m_pen;
    QImage *m_image = nullptr;
    QPainter *m_painter = nullptr;
    TPoint m_penPos;
};

// DrawText's formats the lists use.
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_NOPREFIX = 0x0800;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;
// Draws the text into the rectangle on one line, as the Windows function does for these
// formats: aligned, vertically centred with DT_VCENTER, cut with "..." with DT_END_ELLIPSIS; "&&"
// shows as "&" unless DT_NOPREFIX. Returns the height of the text.
int DrawText(TCanvas *canvas, const QString &text, const TRect &rect, unsigned format);

class TGraphic
{
public:
    virtual ~TGraphic() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Empty() const { return Width() == 0 || Height() == 0; }
    virtual void LoadFromFile(const QString &fileName) = 0;
    virtual void SaveToFile(const QString &fileName) const;
    // What is drawn: transparent pixels already applied.
    virtual QImage ToImage() const = 0;
    virtual std::unique_ptr<TGraphic> Clone() const = 0;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class TBitmap : public TGraphic
{
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;

    int Width() const override { return m_image.width(); }
    int Height() const override { return m_image.height(); }
    void SetWidth(int v) { SetSize(v, Height()); }
    void SetHeight(int v) { SetSize(Width(), v); }
    void SetSize(int width, int height);
    TCanvas *Canvas() const { return m_canvas.get(); }
    TPixelFormat PixelFormat() const { return m_pixelFormat; }
    void SetPixelFormat(TPixelFormat v) { m_pixelFormat = v; }
    // Transparent bitmaps leave out the pixels of TransparentColor (the bottom-left pixel by
    // default), as glyphs are drawn.
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool v) { m_transparent = v; }
    TColor TransparentColor() const;
    void SetTransparentColor(TColor v) { m_transparentColor = v; }

    void Assign(const TGraphic *source);
    void LoadFromFile(const QString &fileName) override;
    void SaveToFile(const QString &fileName) const override;
    QImage ToImage() const override;
    std::unique_ptr<TGraphic> Clone() const override;
    const QImage &Image() const { return m_image; }
    void SetImage(const QImage &image);

private:
    QImage m_image;
    std::unique_ptr<TCanvas> m_canvas;
    TPixelFormat m_pixelFormat = pfDevice;
    bool m_transparent = false;
    TColor m_transparentColor = clDefault;
};

class TPngImage : public TGraphic
{
public:
    int Width() const override { return m_image.width(); }
    int Height() const override { return m_image.height(); }
    void LoadFromFile(const QString &fileName) override;
    void SaveToFile(const QString &fileName) const override;
    QImage ToImage() const override { return m_image; }
    std::unique_ptr<TGraphic> Clone() const override;
    void SetImage(const QImage &image) { m_image = image.convertToFormat(QImage::Format_ARGB32); }

private:
    QImage m_image;
};

class TPicture : public QObject
{
    Q_OBJECT
public:
    TPicture();
    ~TPicture() override;

    TGraphic *Graphic() const { return m_graphic.get(); }
    void SetGraphic(const TGraphic *graphic);
    // The picture as a bitmap; a picture holding another kind of image is replaced by one.
    TBitmap *Bitmap();
    int Width() const { return m_graphic ? m_graphic->Width() : 0; }
    int Height() const { return m_graphic ? m_graphic->Height() : 0; }
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) const;
    void Assign(const TPicture *source);
    QImage ToImage() const { return m_graphic ? m_graphic->ToImage() : QImage(); }

signals:
    void Changed();

private:
    std::unique_ptr<TGraphic> m_graphic;
};

namespace vcl {

// A picture of the desktop's icon theme, the first of the freedesktop names the theme has
// ("document-new", ...), size pixels square; disabled gives the theme's greyed form. Where the
// desktop's theme has none of them a packaged theme (Tango) is asked; null when none has them.
QImage ThemeImage(const QStringList &names, int size, bool disabled = false);

} // namespace vcl

/*
 * Paints the small shapes of grid cells and gives buttons their glyphs and colours. Shapes that
 * change the brush or pen hold a KeepBrushAndPen on the stack, so the canvas gets its settings
 * back on every way out. Partial frames are built from filled strips, and the cell marker is a
 * preset of the general triangle. A button glyph is first drawn from an image list into a
 * temporary bitmap, then handed to the button.
 */
#include "funkcje/drawing.h"

#include "funkcje/control_utils.h"
#include "funkcje/edition.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"

#include <memory>

namespace {

// Puts the canvas's brush and pen back as they were when the scope began. Their values are kept
// rather than brush and pen objects: a list draws its cell borders through here, cell by cell.
class KeepBrushAndPen
{
public:
    // Reads the settings by value and keeps only a bare pointer to the canvas, which must
    // therefore outlive the guard.
    explicit KeepBrushAndPen(TCanvas *canvas)
        : m_canvas(canvas)
        , m_brushColor(canvas->Brush()->Color())
        , m_brushStyle(canvas->Brush()->Style())
        , m_penColor(canvas->Pen()->Color())
        , m_penWidth(canvas->Pen()->Width())
        , m_penStyle(canvas->Pen()->Style())
    {
    }
    ~KeepBrushAndPen()
    {
        // The colour first: giving a clear brush a colour makes it solid.
        m_canvas->Brush()->SetColor(m_brushColor);
        m_canvas->Brush()->SetStyle(m_brushStyle);
        m_canvas->Pen()->SetColor(m_penColor);
        m_canvas->Pen()->SetWidth(m_penWidth);
        m_canvas->Pen()->SetStyle(m_penStyle);
    }

private:
    TCanvas *m_canvas;
    TColor m_brushColor;
    TBrushStyle m_brushStyle;
    TColor m_penColor;
    int m_penWidth;
    TPenStyle m_penStyle;
};

} // namespace

void WypelnijProstokat(TCanvas *canvas, const TRect &prostokat, TColor kolor)
{
    KeepBrushAndPen keep(canvas);
    canvas->Brush()->SetColor(kolor);
    canvas->FillRect(prostokat);
}

void RysujRamke(
    TCanvas *canvas, const TRect &r, TColor kolor, bool lewa, bool gorna, bool prawa, bool dolna)
{
    // All four sides go to FrameRect in one call, which draws with the brush; any other choice is
    // put together from strips one pixel wide. Right and Bottom lie just outside the rectangle, so
    // for (0, 0, 10, 5) the right strip covers x = 9 and the bottom one y = 4.
    if (lewa && gorna && prawa && dolna) {
        KeepBrushAndPen keep(canvas);
        canvas->Brush()->SetColor(kolor);
        canvas->FrameRect(r);
        return;
    }
    if (lewa)
        WypelnijProstokat(canvas, TRect(r.Left, r.Top, r.Left + 1, r.Bottom), kolor);
    if (gorna)
        WypelnijProstokat(canvas, TRect(r.Left, r.Top, r.Right, r.Top + 1), kolor);
    if (prawa)
        WypelnijProstokat(canvas, TRect(r.Right - 1, r.Top, r.Right, r.Bottom), kolor);
    if (dolna)
        WypelnijProstokat(canvas, TRect(r.Left, r.Bottom - 1, r.Right, r.Bottom), kolor);
}

TColor KolorRamkiKomorki()
{
    return rgb(51, 153, 255);
}

void RysujTrojkat(TCanvas *canvas, const TRect &r, TColor wypelnienie, TColor obrys, uint16_t rog,
    uint16_t rozmiar, const TRect &m)
{
    const int left = r.Left + m.Left;
    const int top = r.Top + m.Top;
    // Right and Bottom are exclusive, hence the extra 1 to reach the last pixel inside the margin.
    const int right = r.Right - m.Right - 1;
    const int bottom = r.Bottom - m.Bottom - 1;
    // The corner pixel counts as part of the leg, so a size of 5 means an offset of 4.
    const int leg = rozmiar - 1;
    TPoint k;
    int down = 1, across = 1; // toward the inside from the corner
    switch (rog) {
    case 1:
        k = TPoint(left, top);
        break;
    case 2:
        k = TPoint(right, top);
        across = -1;
        break;
    case 4:
        k = TPoint(left, bottom);
        down = -1;
        break;
    default:
        k = TPoint(right, bottom);
        down = -1;
        across = -1;
    }
    // For the cell marker in (0, 0, 20, 10) the corner is (18, 1) with leg 4, which gives the
    // points (18, 5), (14, 1) and (18, 1).
    const std::vector<TPoint> points { TPoint(k.X, k.Y + down * leg),
        TPoint(k.X + across * leg, k.Y), k };
    KeepBrushAndPen keep(canvas);
    canvas->Brush()->SetColor(wypelnienie);
    canvas->Pen()->SetColor(obrys);
    canvas->Polygon(points);
}

void RysujZnacznikKomorki(TCanvas *canvas, const TRect &prostokat)
{
    const TColor green = rgb(0, 128, 0);
    RysujTrojkat(canvas, prostokat, green, green, 2, 5, TRect(1, 1, 1, 1));
}

void RysujObrazZListy(TCustomImageList *lista, int indeks, TBitmap *bitmapa)
{
    bitmapa->SetSize(lista->Width(), lista->Height());
    // Paints the background before the image, so that transparent parts of the image show the
    // canvas's brush colour and not leftover pixels.
    bitmapa->Canvas()->FillRect(TRect(0, 0, bitmapa->Width(), bitmapa->Height()));
    lista->Draw(bitmapa->Canvas(), 0, 0, indeks, true);
}

TCustomImageList *mainFormImageList(const QString &name)
{
    TForm *glowne = Application ? Application->MainForm() : nullptr;
    // The cast also yields null when the component of that name is not an image list.
    return glowne ? qobject_cast<TCustomImageList *>(glowne->FindComponent(name)) : nullptr;
}

void UstawGlifPrzycisku(TComponent *przycisk, int indeks, TCustomImageList *lista)
{
    if (!lista)
        lista = mainFormImageList(QStringLiteral("SmallButtonsImageList"));
    if (!lista || !przycisk)
        return;
    TBitmap glyph;
    // The exact class name is what makes the static_cast below valid; a component of another class
    // is left as it is.
    if (przycisk->ClassName() == QLatin1String("TSpeedButton")) {
        auto *button = static_cast<TSpeedButton *>(przycisk);
        RysujObrazZListy(lista, indeks, &glyph);
        button->SetGlyph(&glyph);
        // The button splits the bitmap into two pictures side by side, so a 32 by 16 list image
        // serves as two glyphs of 16 by 16.
        button->SetNumGlyphs(2);
    } else if (przycisk->ClassName() == QLatin1String("TBitBtn")) {
        auto *button = static_cast<TBitBtn *>(przycisk);
        RysujObrazZListy(lista, indeks, &glyph);
        button->SetGlyph(&glyph);
        button->SetNumGlyphs(2);
    }
}

void UstawAktywnoscPrzycisku(TControl *kontrolka, bool aktywny)
{
    if (!kontrolka)
        return;
    kontrolka->SetEnabled(aktywny);
    TWinControl *rodzic = kontrolka->Parent();
    if (!rodzic)
        return;
    // The colour goes to the parent, which acts as the button's background; siblings on the same
    // parent share it. The edition is asked only when enabling.
    if (aktywny)
        rodzic->SetColor(CzyAplikacjaZUVO() ? rgb(202, 12, 43) : rgb(86, 139, 210));
    else
        rodzic->SetColor(clBtnFace);
}

void UstawKoloryNajechania(TControl *kontrolka)
{
    if (!kontrolka || CzyWindowsVista())
        return;
    // Both handlers replace those set earlier, and they capture the control itself, which also
    // owns them.
    kontrolka->OnMouseEnter
        = [kontrolka](TObject *) { kontrolka->Font()->SetColor(rgb(86, 139, 210)); };
    kontrolka->OnMouseLeave = [kontrolka](TObject *) { kontrolka->Font()->SetColor(clWhite); };
}

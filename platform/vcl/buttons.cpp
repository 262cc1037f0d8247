#include "platform/vcl/buttons.h"

#include "platform/vcl/forms.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

// ---- TGlyph

TGlyph::TGlyph()
    : m_bitmap(std::make_unique<TBitmap>())
{ }

QImage TGlyph::Image(bool enabled, bool down) const
{
    if (m_bitmap->Empty())
        return QImage();
    const int w = m_bitmap->Width() / m_numGlyphs;
    int part = 0;
    if (!enabled && m_numGlyphs >= 2)
        part = 1;
    else if (down && m_numGlyphs >= 3)
        part = 2;
    TBitmap piece;
    piece.SetImage(m_bitmap->Image().copy(part * w, 0, w, m_bitmap->Height()));
    piece.SetTransparent(true);
    // The colour that is left out is the whole glyph's bottom-left pixel.
    piece.SetTransparentColor(m_bitmap->TransparentColor());
    QImage img = piece.ToImage();
    if (!enabled && m_numGlyphs < 2) {
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int g = 128 + qGray(line[x]) / 2;
                line[x] = qRgba(g, g, g, qAlpha(line[x]));
            }
        }
    }
    return img;
}

// ---- TSpeedButton

TSpeedButton::TSpeedButton(TComponent *owner)
    : TGraphicControl(owner, std::make_unique<PaintedWidget>())
{
    SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetGlyph(const TBitmap *v)
{
    m_glyph.Bitmap()->Assign(v);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int v)
{
    m_glyph.SetNumGlyphs(v);
    Invalidate();
}

void TSpeedButton::SetFlat(bool v)
{
    m_flat = v;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout v)
{
    m_layout = v;
    Invalidate();
}

void TSpeedButton::SetDown(bool v)
{
    if (v == m_down)
        return;
    if (!v && m_groupIndex != 0 && !m_allowAllUp)
        return;
    m_down = v;
    // Buttons of one group on one parent are down one at a time.
    if (v && m_groupIndex != 0 && Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            auto *other = qobject_cast<TSpeedButton *>(Parent()->Controls(i));
            if (other && other != this && other->m_groupIndex == m_groupIndex)
                other->m_down = false, other->Invalidate();
        }
    }
    Invalidate();
}

void TSpeedButton::Click()
{
    if (!Enabled())
        return;
    if (m_groupIndex != 0)
        SetDown(m_allowAllUp ? !m_down : true);
    TGraphicControl::Click();
}

void TSpeedButton::Paint()
{
    QPainter *p = Canvas()->ActivePainter();
    if (!p)
        return;
    const QRect r(0, 0, Width(), Height());
    if (!m_flat || m_down) {
        p->fillRect(r, ColorToQColor(m_down ? cl3DLight : clBtnFace));
        p->setPen(ColorToQColor(m_down ? clBtnShadow : clBtnHighlight));
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.topLeft(), r.bottomLeft());
        p->setPen(ColorToQColor(m_down ? clBtnHighlight : clBtnShadow));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());
    }
    const QImage img = m_glyph.Image(Enabled(), m_down);
    const QFontMetrics fm(Font()->toQFont());
    const QString text = Caption();
    const int textW = text.isEmpty() ? 0 : fm.horizontalAdvance(text);
    const int gap = (!img.isNull() && textW) ? 4 : 0;
    const int totalW = img.width() + gap + textW;
    int x = (Width() - totalW) / 2;
    if (!img.isNull()) {
        p->drawImage(QPoint(x, (Height() - img.height()) / 2), img);
        x += img.width() + gap;
    }
    if (textW) {
        p->setFont(Font()->toQFont());
        p->setPen(ColorToQColor(Enabled() ? Font()->Color() : clGrayText));
        p->drawText(QRect(x, 0, textW, Height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

// ---- TBitBtn

TBitBtn::TBitBtn(TComponent *owner) : TButton(owner) { }

void TBitBtn::SetGlyph(const TBitmap *v)
{
    m_glyph.Bitmap()->Assign(v);
    GlyphChanged();
}

void TBitBtn::SetNumGlyphs(int v)
{
    m_glyph.SetNumGlyphs(v);
    GlyphChanged();
}

void TBitBtn::GlyphChanged()
{
    auto *b = static_cast<QPushButton *>(Widget());
    const QImage img = m_glyph.Image(Enabled(), false);
    b->setIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
    if (!img.isNull())
        b->setIconSize(img.size());
}

void TBitBtn::EnabledChanged()
{
    TButton::EnabledChanged();
    GlyphChanged();
}

void TBitBtn::SetKind(TBitBtnKind v)
{
    m_kind = v;
    static const int results[] = {mrNone, mrOk, mrCancel, mrNone, mrYes, mrNo,
                                  mrNone, mrAbort, mrRetry, mrIgnore, mrAll};
    static const char *const captions[] = {nullptr, "OK", "Anuluj", "&Pomoc", "&Tak",
                                           "&Nie", "&Zamknij", "Przerwij", "&Ponów",
                                           "&Ignoruj", "&Wszystkie"};
    SetModalResult(results[v]);
    if (captions[v])
        SetCaption(QString::fromUtf8(captions[v]));
}

#include "platform/vcl/buttons.h"

#include "platform/vcl/forms.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

// ---- TGlyph

TGlyph::TGlyph() : bitmap_(std::make_unique<TBitmap>()) { }

QImage TGlyph::Image(bool enabled, bool down) const
{
    if (bitmap_->Empty())
        return QImage();
    const int w = bitmap_->Width() / numGlyphs_;
    int part = 0;
    if (!enabled && numGlyphs_ >= 2)
        part = 1;
    else if (down && numGlyphs_ >= 3)
        part = 2;
    TBitmap piece;
    piece.SetImage(bitmap_->Image().copy(part * w, 0, w, bitmap_->Height()));
    piece.SetTransparent(true);
    // The colour that is left out is the whole glyph's bottom-left pixel.
    piece.SetTransparentColor(bitmap_->TransparentColor());
    QImage img = piece.ToImage();
    if (!enabled && numGlyphs_ < 2) {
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
    glyph_.Bitmap()->Assign(v);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int v)
{
    glyph_.SetNumGlyphs(v);
    Invalidate();
}

void TSpeedButton::SetFlat(bool v)
{
    flat_ = v;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout v)
{
    layout_ = v;
    Invalidate();
}

void TSpeedButton::SetDown(bool v)
{
    if (v == down_)
        return;
    if (!v && groupIndex_ != 0 && !allowAllUp_)
        return;
    down_ = v;
    // Buttons of one group on one parent are down one at a time.
    if (v && groupIndex_ != 0 && Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            auto *other = qobject_cast<TSpeedButton *>(Parent()->Controls(i));
            if (other && other != this && other->groupIndex_ == groupIndex_)
                other->down_ = false, other->Invalidate();
        }
    }
    Invalidate();
}

void TSpeedButton::Click()
{
    if (!Enabled())
        return;
    if (groupIndex_ != 0)
        SetDown(allowAllUp_ ? !down_ : true);
    TGraphicControl::Click();
}

void TSpeedButton::Paint()
{
    QPainter *p = Canvas()->ActivePainter();
    if (!p)
        return;
    const QRect r(0, 0, Width(), Height());
    if (!flat_ || down_) {
        p->fillRect(r, ColorToQColor(down_ ? cl3DLight : clBtnFace));
        p->setPen(ColorToQColor(down_ ? clBtnShadow : clBtnHighlight));
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.topLeft(), r.bottomLeft());
        p->setPen(ColorToQColor(down_ ? clBtnHighlight : clBtnShadow));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());
    }
    const QImage img = glyph_.Image(Enabled(), down_);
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
    glyph_.Bitmap()->Assign(v);
    GlyphChanged();
}

void TBitBtn::SetNumGlyphs(int v)
{
    glyph_.SetNumGlyphs(v);
    GlyphChanged();
}

void TBitBtn::GlyphChanged()
{
    auto *b = static_cast<QPushButton *>(Widget());
    const QImage img = glyph_.Image(Enabled(), false);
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
    kind_ = v;
    static const int results[] = {mrNone, mrOk, mrCancel, mrNone, mrYes, mrNo,
                                  mrNone, mrAbort, mrRetry, mrIgnore, mrAll};
    static const char *const captions[] = {nullptr, "OK", "Anuluj", "&Pomoc", "&Tak",
                                           "&Nie", "&Zamknij", "Przerwij", "&Ponów",
                                           "&Ignoruj", "&Wszystkie"};
    SetModalResult(results[v]);
    if (captions[v])
        SetCaption(QString::fromUtf8(captions[v]));
}

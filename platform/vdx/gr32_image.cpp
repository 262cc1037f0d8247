#include "platform/vdx/gr32_image.h"

#include "platform/rtl/hostpath.h"
#include "platform/vcl/graphics.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// ---- TBitmap32

void TBitmap32::LoadFromFile(const QString &fileName)
{
    const QString path = rtl::NativePath(fileName);
    if (!QFileInfo::exists(path))
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(fileName));
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(
            QStringLiteral("Unknown picture file extension (%1)").arg(QFileInfo(path).suffix()));
    image_ = std::move(image);
    view_->bitmapChanged();
}

void TBitmap32::Clear()
{
    image_ = QImage();
    view_->bitmapChanged();
}

// ---- TImgView32

TImgView32::TImgView32(TComponent *owner)
    : TCustomControl(owner, std::make_unique<PaintedWidget>())
    , bitmap_(std::make_unique<TBitmap32>(this))
    , horz_(new QScrollBar(Qt::Horizontal, Widget()))
    , vert_(new QScrollBar(Qt::Vertical, Widget()))
{
    horz_->hide();
    vert_->hide();
    QObject::connect(horz_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!syncing_)
            SetOffsetHorz(-v);
    });
    QObject::connect(vert_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!syncing_)
            SetOffsetVert(-v);
    });
    SetColor(clBtnFace);
    SetBounds(0, 0, 192, 192);
}

TImgView32::~TImgView32() = default;

void TImgView32::SetScale(double v)
{
    scale_ = std::max(v, 0.001);
    fitOffsets();
}

double TImgView32::EffectiveScale() const
{
    if (scaleMode_ != smOptimal || bitmap_->Empty())
        return scaleMode_ == smNormal ? 1.0 : scale_;
    const double w = bitmap_->Width();
    const double h = bitmap_->Height();
    if (w <= Width() && h <= Height())
        return 1.0;
    return std::min(Width() / w, Height() / h);
}

void TImgView32::SetScaleMode(TScaleMode v)
{
    scaleMode_ = v;
    fitOffsets();
}

void TImgView32::SetOffsetHorz(double v)
{
    offsetHorz_ = v;
    fitOffsets();
}

void TImgView32::SetOffsetVert(double v)
{
    offsetVert_ = v;
    fitOffsets();
}

void TImgView32::Scroll(int dx, int dy)
{
    offsetHorz_ -= dx;
    offsetVert_ -= dy;
    fitOffsets();
}

TPoint TImgView32::ControlToBitmap(const TPoint &p) const
{
    const double s = EffectiveScale();
    return { int(std::floor((p.X - offsetHorz_) / s)), int(std::floor((p.Y - offsetVert_) / s)) };
}

int TImgView32::viewWidth() const
{
    return Width() - (!vert_->isHidden() ? vert_->sizeHint().width() : 0);
}

int TImgView32::viewHeight() const
{
    return Height() - (!horz_->isHidden() ? horz_->sizeHint().height() : 0);
}

void TImgView32::fitOffsets()
{
    const double s = EffectiveScale();
    const double w = bitmap_->Width() * s;
    const double h = bitmap_->Height() * s;
    // The bars take room only where the picture does not fit.
    const bool optimal = scaleMode_ == smOptimal;
    vert_->setVisible(!optimal && h > Height());
    horz_->setVisible(!optimal && w > viewWidth());
    vert_->setVisible(!optimal && h > viewHeight());
    const auto fit = [](double offset, double content, int view) {
        if (content <= view)
            return std::floor((view - content) / 2);
        return std::clamp(offset, view - content, 0.0);
    };
    offsetHorz_ = fit(offsetHorz_, w, viewWidth());
    offsetVert_ = fit(offsetVert_, h, viewHeight());
    syncScrollBars();
    Invalidate();
}

void TImgView32::syncScrollBars()
{
    syncing_ = true;
    const int vw = viewWidth();
    const int vh = viewHeight();
    const double s = EffectiveScale();
    const int bar = vert_->sizeHint().width();
    const int barH = horz_->sizeHint().height();
    horz_->setGeometry(0, Height() - barH, vw, barH);
    horz_->setRange(0, std::max(0, int(std::ceil(bitmap_->Width() * s)) - vw));
    horz_->setPageStep(vw);
    horz_->setValue(int(-offsetHorz_));
    vert_->setGeometry(Width() - bar, 0, bar, vh);
    vert_->setRange(0, std::max(0, int(std::ceil(bitmap_->Height() * s)) - vh));
    vert_->setPageStep(vh);
    vert_->setValue(int(-offsetVert_));
    syncing_ = false;
}

void TImgView32::bitmapChanged()
{
    offsetHorz_ = 0;
    offsetVert_ = 0;
    fitOffsets();
}

void TImgView32::Resize()
{
    TCustomControl::Resize();
    fitOffsets();
}

void TImgView32::Paint()
{
    QPainter *p = Canvas()->ActivePainter();
    if (!p)
        return;
    p->fillRect(0, 0, Width(), Height(), ColorToQColor(Color()));
    if (bitmap_->Empty())
        return;
    const double s = EffectiveScale();
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->setClipRect(0, 0, viewWidth(), viewHeight());
    p->drawImage(QRectF(offsetHorz_, offsetVert_, bitmap_->Width() * s, bitmap_->Height() * s),
        bitmap_->Image());
}

bool TImgView32::WidgetEvent(QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *we = static_cast<QWheelEvent *>(event);
        const int delta = we->angleDelta().y() != 0 ? we->angleDelta().y() : we->angleDelta().x();
        TShiftState shift;
        if (we->modifiers() & Qt::ShiftModifier)
            shift << ssShift;
        if (we->modifiers() & Qt::ControlModifier)
            shift << ssCtrl;
        if (we->modifiers() & Qt::AltModifier)
            shift << ssAlt;
        const QPoint p = we->position().toPoint();
        bool handled = false;
        if (OnMouseWheel)
            OnMouseWheel(this, shift, delta, TPoint { p.x(), p.y() }, handled);
        if (!handled)
            Scroll(0, -delta);
        return true;
    }
    return TCustomControl::WidgetEvent(event);
}

/*
 * Shows a bitmap in a control at a scale, with offsets that place its top left corner and scroll
 * bars that mirror them. The setters store their value and go through fitOffsets, which decides
 * which bars show, bounds the offsets, updates the bars and repaints. Loading or clearing the
 * bitmap starts again from offset zero by way of bitmapChanged. Paint and ControlToBitmap use the
 * same offsets and EffectiveScale, so the two agree on where a pixel lies.
 */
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
    // Assigned only after a successful read, so a failed load leaves the previous bitmap in place.
    m_image = std::move(image);
    m_view->bitmapChanged();
}

void TBitmap32::Clear()
{
    m_image = QImage();
    m_view->bitmapChanged();
}

// ---- TImgView32

TImgView32::TImgView32(TComponent *owner)
    : TCustomControl(owner, std::make_unique<PaintedWidget>())
    , m_bitmap(std::make_unique<TBitmap32>(this))
    , m_horz(new QScrollBar(Qt::Horizontal, Widget()))
    , m_vert(new QScrollBar(Qt::Vertical, Widget()))
{
    m_horz->hide();
    m_vert->hide();
    // A bar at 30 means an offset of -30. The handlers ignore changes that syncScrollBars makes
    // itself, which would otherwise re-enter fitOffsets and cut the offsets to whole pixels.
    QObject::connect(m_horz, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_syncing)
            SetOffsetHorz(-v);
    });
    QObject::connect(m_vert, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_syncing)
            SetOffsetVert(-v);
    });
    SetColor(clBtnFace);
    SetBounds(0, 0, 192, 192);
}

TImgView32::~TImgView32() = default;

void TImgView32::SetScale(double v)
{
    // Zero and negative scales become 0.001, because ControlToBitmap divides by the scale.
    m_scale = std::max(v, 0.001);
    fitOffsets();
}

double TImgView32::EffectiveScale() const
{
    // An empty bitmap leaves here in smOptimal too, before its zero size can become a divisor
    // below.
    if (m_scaleMode != smOptimal || m_bitmap->Empty())
        return m_scaleMode == smNormal ? 1.0 : m_scale;
    const double w = m_bitmap->Width();
    const double h = m_bitmap->Height();
    if (w <= Width() && h <= Height())
        return 1.0;
    // The tighter side decides: 800 by 300 in a 400 by 300 control gives min(0.5, 1) = 0.5.
    return std::min(Width() / w, Height() / h);
}

void TImgView32::SetScaleMode(TScaleMode v)
{
    m_scaleMode = v;
    fitOffsets();
}

void TImgView32::SetOffsetHorz(double v)
{
    m_offsetHorz = v;
    fitOffsets();
}

void TImgView32::SetOffsetVert(double v)
{
    m_offsetVert = v;
    fitOffsets();
}

void TImgView32::Scroll(int dx, int dy)
{
    m_offsetHorz -= dx;
    m_offsetVert -= dy;
    fitOffsets();
}

TPoint TImgView32::ControlToBitmap(const TPoint &p) const
{
    const double s = EffectiveScale();
    // Rounding down keeps points left of the picture negative: offset 10, scale 2 and X 9 give -1,
    // where truncation would give 0. The result is not limited to the bitmap.
    return { int(std::floor((p.X - m_offsetHorz) / s)), int(std::floor((p.Y - m_offsetVert) / s)) };
}

int TImgView32::viewWidth() const
{
    // isHidden reports the bar's own state; isVisible would also be false while a parent is not
    // shown.
    return Width() - (!m_vert->isHidden() ? m_vert->sizeHint().width() : 0);
}

int TImgView32::viewHeight() const
{
    return Height() - (!m_horz->isHidden() ? m_horz->sizeHint().height() : 0);
}

void TImgView32::fitOffsets()
{
    const double s = EffectiveScale();
    const double w = m_bitmap->Width() * s;
    const double h = m_bitmap->Height() * s;
    // The bars take room only where the picture does not fit.
    const bool optimal = m_scaleMode == smOptimal;
    // Each bar takes room from the other axis, so the vertical one is decided again after the
    // horizontal. With 16-pixel bars in a 200 by 200 control, a 210 by 190 picture needs the
    // horizontal bar, which leaves 184 rows and so brings in the vertical one.
    m_vert->setVisible(!optimal && h > Height());
    m_horz->setVisible(!optimal && w > viewWidth());
    m_vert->setVisible(!optimal && h > viewHeight());
    const auto fit = [](double offset, double content, int view) {
        // A picture of 500 in a view of 200 may sit from -300 to 0, so no gap opens at either
        // edge.
        if (content <= view)
            return std::floor((view - content) / 2);
        return std::clamp(offset, view - content, 0.0);
    };
    m_offsetHorz = fit(m_offsetHorz, w, viewWidth());
    m_offsetVert = fit(m_offsetVert, h, viewHeight());
    syncScrollBars();
    Invalidate();
}

void TImgView32::syncScrollBars()
{
    m_syncing = true;
    const int vw = viewWidth();
    const int vh = viewHeight();
    const double s = EffectiveScale();
    const int bar = m_vert->sizeHint().width();
    const int barH = m_horz->sizeHint().height();
    m_horz->setGeometry(0, Height() - barH, vw, barH);
    // Rounded up so a partial last pixel stays in reach: a width of 300.4 in a view of 200 gives a
    // range of 0 to 101.
    m_horz->setRange(0, std::max(0, int(std::ceil(m_bitmap->Width() * s)) - vw));
    m_horz->setPageStep(vw);
    m_horz->setValue(int(-m_offsetHorz));
    m_vert->setGeometry(Width() - bar, 0, bar, vh);
    m_vert->setRange(0, std::max(0, int(std::ceil(m_bitmap->Height() * s)) - vh));
    m_vert->setPageStep(vh);
    m_vert->setValue(int(-m_offsetVert));
    m_syncing = false;
}

void TImgView32::bitmapChanged()
{
    m_offsetHorz = 0;
    m_offsetVert = 0;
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
    if (m_bitmap->Empty())
        return;
    const double s = EffectiveScale();
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->setClipRect(0, 0, viewWidth(), viewHeight());
    p->drawImage(QRectF(m_offsetHorz, m_offsetVert, m_bitmap->Width() * s, m_bitmap->Height() * s),
        m_bitmap->Image());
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
        // A delta of 120 moves the picture 120 pixels down, within the limits of fitOffsets.
        if (!handled)
            Scroll(0, -delta);
        return true;
    }
    return TCustomControl::WidgetEvent(event);
}

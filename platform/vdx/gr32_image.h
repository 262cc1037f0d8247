// The image view of the graphics library: a bitmap shown at a scale, with a best-fit mode,
// offsets, scrolling, scroll bars and the mapping of control points onto the bitmap. Drawn
// with the nearest-neighbour resampler.
#pragma once

#include "platform/vcl/controls.h"

#include <QImage>

class QScrollBar;
class TImgView32;

// The bitmap of the view. LoadFromFile raises EInvalidGraphic when the file cannot be read.
class TBitmap32
{
public:
    explicit TBitmap32(TImgView32 *view)
        : m_view(view)
    { }
    void LoadFromFile(const QString &fileName);
    void Clear();
    bool Empty() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage &Image() const { return m_image; }

private:
    TImgView32 *m_view;
    QImage m_image;
};

// smOptimal shows the bitmap whole (scaled down when it is larger than the view, else at 1);
// smScale shows it at Scale. A bitmap smaller than the view is centred.
enum TScaleMode { smNormal, smStretch, smScale, smResize, smOptimal, smOptimalScaled };

using TMouseWheelEvent = std::function<void(
    TObject *Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool &Handled)>;

class TImgView32 : public TCustomControl
{
    Q_OBJECT
    Q_PROPERTY(double Scale READ Scale WRITE SetScale)
    Q_PROPERTY(int ScaleMode READ scaleModeValue WRITE setScaleModeValue)
public:
    explicit TImgView32(TComponent *owner);
    ~TImgView32() override;

    TBitmap32 *Bitmap() const { return m_bitmap.get(); }
    // The scale set; in smOptimal the view shows the bitmap at EffectiveScale instead.
    double Scale() const { return m_scale; }
    void SetScale(double v);
    double EffectiveScale() const;
    TScaleMode ScaleMode() const { return m_scaleMode; }
    void SetScaleMode(TScaleMode v);
    // Where the bitmap's top left corner lies in the control.
    double OffsetHorz() const { return m_offsetHorz; }
    double OffsetVert() const { return m_offsetVert; }
    void SetOffsetHorz(double v);
    void SetOffsetVert(double v);
    // Scrolls the view by dx, dy pixels: the picture moves the other way.
    void Scroll(int dx, int dy);
    TPoint ControlToBitmap(const TPoint &p) const;

    // Ctrl, Shift and the delta of each wheel turn, at the mouse point in the control.
    TMouseWheelEvent OnMouseWheel;

protected:
    void Paint() override;
    void Resize() override;
    bool WidgetEvent(QEvent *event) override;

private:
    friend class TBitmap32;
    int scaleModeValue() const { return m_scaleMode; }
    void setScaleModeValue(int v) { SetScaleMode(static_cast<TScaleMode>(v)); }
    int viewWidth() const;
    int viewHeight() const;
    // Keeps the picture centred where it is smaller than the view, and within reach elsewhere;
    // then the scroll bars follow.
    void fitOffsets();
    void syncScrollBars();
    void bitmapChanged();

    std::unique_ptr<TBitmap32> m_bitmap;
    double m_scale = 1.0;
    TScaleMode m_scaleMode = smScale;
    double m_offsetHorz = 0;
    double m_offsetVert = 0;
    QScrollBar *m_horz;
    QScrollBar *m_vert;
    bool m_syncing = false;
};

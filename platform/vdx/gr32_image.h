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
        : view_(view)
    { }
    void LoadFromFile(const QString &fileName);
    void Clear();
    bool Empty() const { return image_.isNull(); }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    const QImage &Image() const { return image_; }

private:
    TImgView32 *view_;
    QImage image_;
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

    TBitmap32 *Bitmap() const { return bitmap_.get(); }
    // The scale set; in smOptimal the view shows the bitmap at EffectiveScale instead.
    double Scale() const { return scale_; }
    void SetScale(double v);
    double EffectiveScale() const;
    TScaleMode ScaleMode() const { return scaleMode_; }
    void SetScaleMode(TScaleMode v);
    // Where the bitmap's top left corner lies in the control.
    double OffsetHorz() const { return offsetHorz_; }
    double OffsetVert() const { return offsetVert_; }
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
    int scaleModeValue() const { return scaleMode_; }
    void setScaleModeValue(int v) { SetScaleMode(static_cast<TScaleMode>(v)); }
    int viewWidth() const;
    int viewHeight() const;
    // Keeps the picture centred where it is smaller than the view, and within reach elsewhere;
    // then the scroll bars follow.
    void fitOffsets();
    void syncScrollBars();
    void bitmapChanged();

    std::unique_ptr<TBitmap32> bitmap_;
    double scale_ = 1.0;
    TScaleMode scaleMode_ = smScale;
    double offsetHorz_ = 0;
    double offsetVert_ = 0;
    QScrollBar *horz_;
    QScrollBar *vert_;
    bool syncing_ = false;
};

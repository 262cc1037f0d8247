// Panels, images, splitters, the control bar and the timer.
#pragma once

#include "platform/vcl/controls.h"

#include <cstdint>
#include <memory>

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TCustomControl
{
    Q_OBJECT
    Q_PROPERTY(int BevelOuter READ bevelOuterValue WRITE setBevelOuterValue)
    Q_PROPERTY(int BevelInner READ bevelInnerValue WRITE setBevelInnerValue)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
public:
    explicit TPanel(TComponent *owner);

    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut v);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut v);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int v);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int v);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool v);
    TRect AlignRect() const override;

protected:
    void Paint() override;
    void TextChanged() override { Invalidate(); }

private:
    int bevelOuterValue() const { return bevelOuter_; }
    void setBevelOuterValue(int v) { SetBevelOuter(static_cast<TBevelCut>(v)); }
    int bevelInnerValue() const { return bevelInner_; }
    void setBevelInnerValue(int v) { SetBevelInner(static_cast<TBevelCut>(v)); }
    void bevelChanged();

    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    bool showCaption_ = true;
};

// A bar for tool bars; here a plain container.
class TControlBar : public TCustomControl
{
    Q_OBJECT
public:
    explicit TControlBar(TComponent *owner);
};

class TImage : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(bool Proportional READ Proportional WRITE SetProportional)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
public:
    explicit TImage(TComponent *owner);
    ~TImage() override;

    TPicture *Picture() const { return picture_.get(); }
    void SetPicture(const TPicture *v) { picture_->Assign(v); }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v);
    bool Center() const { return center_; }
    void SetCenter(bool v);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool v);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);

protected:
    void Paint() override;
    bool CanAutoSize(int &width, int &height) override;
    bool PaintsBackground() const override { return false; }

private:
    std::unique_ptr<TPicture> picture_;
    bool stretch_ = false;
    bool center_ = false;
    bool proportional_ = false;
    bool autoSize_ = false;
    bool transparent_ = false;
};

// Drag it to resize the control it sits next to (the one aligned to the same side).
class TSplitter : public TGraphicControl
{
    Q_OBJECT
public:
    explicit TSplitter(TComponent *owner);
    int MinSize() const { return minSize_; }
    void SetMinSize(int v) { minSize_ = v; }
    // The control the splitter resizes, or null.
    TControl *FindControl() const;
    // Moves the splitter by a delta, as a drag would.
    void MoveBy(int delta);

    TNotifyEvent OnMoved;

protected:
    bool WidgetEvent(QEvent *event) override;
    void Paint() override;

private:
    int minSize_ = 30;
    int dragStart_ = -1;
};

// Fires OnTimer every Interval ms while Enabled; on virtual time in tests.
class TTimer : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
public:
    explicit TTimer(TComponent *owner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    int Interval() const { return interval_; }
    void SetInterval(int v);

    TNotifyEvent OnTimer;

private:
    void update();
    bool enabled_ = true;
    int interval_ = 1000;
    uint64_t timer_ = 0;
};

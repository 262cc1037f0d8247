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

    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut v);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut v);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int v);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int v);
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool v);
    TRect AlignRect() const override;

protected:
    void Paint() override;
    void TextChanged() override { Invalidate(); }

private:
    int bevelOuterValue() const { return m_bevelOuter; }
    void setBevelOuterValue(int v) { SetBevelOuter(static_cast<TBevelCut>(v)); }
    int bevelInnerValue() const { return m_bevelInner; }
    void setBevelInnerValue(int v) { SetBevelInner(static_cast<TBevelCut>(v)); }
    void bevelChanged();

    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    bool m_showCaption = true;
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

    TPicture *Picture() const { return m_picture.get(); }
    void SetPicture(const TPicture *v) { m_picture->Assign(v); }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool v);
    bool Center() const { return m_center; }
    void SetCenter(bool v);
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool v);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool v);

protected:
    void Paint() override;
    bool CanAutoSize(int &width, int &height) override;
    bool PaintsBackground() const override { return false; }

private:
    std::unique_ptr<TPicture> m_picture;
    bool m_stretch = false;
    bool m_center = false;
    bool m_proportional = false;
    bool m_autoSize = false;
    bool m_transparent = false;
};

// Drag it to resize the control it sits next to (the one aligned to the same side).
class TSplitter : public TGraphicControl
{
    Q_OBJECT
public:
    explicit TSplitter(TComponent *owner);
    int MinSize() const { return m_minSize; }
    void SetMinSize(int v) { m_minSize = v; }
    // The control the splitter resizes, or null.
    TControl *FindControl() const;
    // Moves the splitter by a delta, as a drag would.
    void MoveBy(int delta);

    TNotifyEvent OnMoved;

protected:
    bool WidgetEvent(QEvent *event) override;
    void Paint() override;

private:
    int m_minSize = 30;
    int m_dragStart = -1;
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

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v);
    int Interval() const { return m_interval; }
    void SetInterval(int v);

    TNotifyEvent OnTimer;

private:
    void update();
    bool m_enabled = true;
    int m_interval = 1000;
    uint64_t m_timer = 0;
};

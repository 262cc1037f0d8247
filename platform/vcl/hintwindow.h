// The hint window: a small window of its own, without frame, shown over everything at a screen
// rectangle until it is released.
#pragma once

#include "platform/vcl/controls.h"

class THintWindow : public TCustomControl
{
    Q_OBJECT
    Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)
public:
    explicit THintWindow(TComponent *owner);
    ~THintWindow() override;

    // The rectangle at (0, 0) the text needs.
    virtual TRect CalcHintRect(int maxWidth, const QString &hint, void *data);
    // Shows the window at the rectangle (screen coordinates) with the text as its caption.
    virtual void ActivateHint(const TRect &rect, const QString &hint);
    // Hides the window.
    void ReleaseHandle();

    bool DoubleBuffered() const { return m_doubleBuffered; }
    void SetDoubleBuffered(bool v) { m_doubleBuffered = v; }

protected:
    void Paint() override;
    void applyVisibility() override;

private:
    bool m_doubleBuffered = false;
};

/*
 * Shows a hint text in a frameless tooltip window. A caller first measures the text with
 * CalcHintRect, then passes a placed rectangle to ActivateHint; the text travels to Paint as the
 * caption.
 */
#include "platform/vcl/hintwindow.h"

THintWindow::THintWindow(TComponent *owner) : TCustomControl(owner, std::make_unique<PaintedWidget>())
{
    Widget()->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    // Showing the hint must not take activation from the window in use.
    Widget()->setAttribute(Qt::WA_ShowWithoutActivating);
    SetColor(clInfoBk);
    Font()->SetColor(clInfoText);
    SetVisible(false);
}

THintWindow::~THintWindow() = default;

TRect THintWindow::CalcHintRect(int maxWidth, const QString &hint, void *)
{
    // Measured in the hint's own font, or the size would not fit the painted text.
    Canvas()->SetFont(Font());
    int w = Canvas()->TextWidth(hint) + 6;
    // A limit of zero or less means none. A text 100 wide gives 106, or 80 under a limit of 80;
    // the height stays that of the unwrapped text.
    if (maxWidth > 0)
        w = std::min(w, maxWidth);
    return {0, 0, w, Canvas()->TextHeight(hint) + 4};
}

void THintWindow::ActivateHint(const TRect &rect, const QString &hint)
{
    SetCaption(hint);
    SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    SetVisible(true);
    Invalidate();
}

void THintWindow::ReleaseHandle()
{
    SetVisible(false);
}

void THintWindow::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->TextOut(2, 2, Caption());
}

void THintWindow::applyVisibility()
{
    if (Widget())
        Widget()->setVisible(m_visible);
}

// Mouse input handed to Qt as the window system hands it, with its own times, so that Qt makes
// double clicks of quick presses and delivers them to widgets as it does on a desktop.
#pragma once

#include <QEvent>
#include <QPoint>
#include <QWidget>
#include <QWindow>

// Qt's entry for window-system mouse input (what QTest drives windows with).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
    Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods,
    int timestamp);

namespace window_mouse {

// Milliseconds of the input's own clock; every gesture starts long after the one before.
inline int &clock()
{
    static int ms = 100000;
    return ms;
}

inline void send(QWidget *widget, QPoint at, QEvent::Type type, Qt::MouseButtons state,
    Qt::MouseButton button, int ms)
{
    QWidget *top = widget->window();
    const QPoint local = widget->mapTo(top, at);
    qt_handleMouseEvent(top->windowHandle(), local, top->mapToGlobal(local), state, button, type,
        Qt::NoModifier, ms);
}

// Left-button presses at the given times (ms after the gesture starts), each released 10 ms
// later at the same point of the widget.
inline void clicksAt(QWidget *widget, QPoint at, std::initializer_list<int> times)
{
    const int start = clock() += 10000;
    for (int t : times) {
        send(widget, at, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, start + t);
        send(widget, at, QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton, start + t + 10);
    }
}

// Two clicks 150 ms apart, well inside the double-click time.
inline void twoQuickClicks(QWidget *widget, QPoint at)
{
    clicksAt(widget, at, { 0, 150 });
}

} // namespace window_mouse

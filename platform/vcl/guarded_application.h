// The Qt application object of every program on this runtime. Whatever a handler throws (a key,
// a click, a paint, a timer, a queued call, a message) stops at the event that ran it and goes
// to Application->HandleException; the program's event loop goes on.
#pragma once

#include <QApplication>

namespace vcl {

class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace vcl

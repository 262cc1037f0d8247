#include "platform/vcl/guarded_application.h"

#include "platform/rtl/hooks.h"
#include "platform/vcl/forms.h"

namespace vcl {

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const rtl::hooks::EndProcessRequested &) {
        // A test's stand-in for ending the process: it must reach the test.
        throw;
    } catch (...) {
        try {
            Application->HandleException(Application);
        } catch (...) {
            qWarning("An exception escaped the display of another one");
        }
        return false;
    }
}

} // namespace vcl

// Test entry: every test runs headless, whatever the caller's environment says.
#include "platform/rtl/handoff.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#ifdef KM_TEST_WITH_VCL
#include "platform/vcl/guarded_application.h"
#include "tests/support/modal.h"
#endif

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef KM_TEST_WITH_VCL
    // The programs' own event loop: what a handler lets out goes to Application->HandleException.
    vcl::GuardedApplication app(argc, argv);
#else
    QApplication app(argc, argv);
#endif
    rtl::takeOverQueuedCalls(&app);
    testing::InitGoogleTest(&argc, argv);
#ifdef KM_TEST_WITH_VCL
    // A modal window nobody answers fails the test instead of waiting.
    km::test::reportModalFailuresToGTest();
#endif
    return RUN_ALL_TESTS();
}

// The application object's end steps: what the parts of a program do when it ends without
// closing its main window.
#include "platform/rtl/hooks.h"
#include "platform/vcl/forms.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every part's step runs, the latest first and each once; a step taken back does not run, and
// the tests' reset of the hooks leaves the steps to the program.
TEST(ApplicationEndSteps, ChainRunOnceLatestFirstAndOutliveTheHooksReset)
{
    std::vector<int> ran;
    const int first = Application->AddEndStep([&] { ran.push_back(1); });
    const int taken = Application->AddEndStep([&] { ran.push_back(2); });
    const int last = Application->AddEndStep([&] { ran.push_back(3); });
    EXPECT_NE(first, last);
    Application->RemoveEndStep(taken);
    rtl::hooks::resetAll();
    std::vector<int> ended;
    rtl::hooks::setEndProcess([&](int code) { ended.push_back(code); });
    EXPECT_THROW(rtl::hooks::endProcess(4), rtl::hooks::EndProcessRequested);
    EXPECT_THROW(rtl::hooks::endProcess(5), rtl::hooks::EndProcessRequested);
    rtl::hooks::setEndProcess({});
    EXPECT_EQ(ran, (std::vector<int> { 3, 1 }));
    EXPECT_EQ(ended, (std::vector<int> { 4, 5 }));
}

} // namespace

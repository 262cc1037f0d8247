// What a module library built with the runtime services exports of them: the value classes
// and the check-list helpers, nothing else.
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(Exports, TheValueClassesAndCheckListHelpersOnly)
{
    void *probe = dlopen(EXPORT_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    for (const char *exported : {
             "_ZNK8TRozCzas13GetCzasStringEv",
             "_ZN8TRozCzasC1E9TDateTime",
             "_ZN8TRozData18ToSQLSmalldatetimeE9TDateTimeb",
             "_Z21ZwrocWartoscCheckListP16TVDXCheckListBox",
         })
        EXPECT_NE(dlsym(probe, exported), nullptr) << exported;
    EXPECT_EQ(dlsym(probe, "_Z10PobierzIduv"), nullptr) << "the rest stays inside the library";
    dlclose(probe);
}

} // namespace

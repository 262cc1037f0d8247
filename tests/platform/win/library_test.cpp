/*
 * Loads a small test library through the Win32 module calls and checks name mapping, reference
 * counts, symbol lookup and error codes. Windows names are resolved against the program path,
 * which is shared by the process, so the fixture sets it before each test.
 */
#include "platform/rtl/hostpath.h"
#include "platform/win/library.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class LibraryTest : public testing::Test
{
protected:
    // Also undoes the /opt/host path that the mapping test leaves behind.
    void SetUp() override { rtl::SetProgramPath(QFileInfo(KM_TESTLIB).absolutePath()); }
};

} // namespace

TEST_F(LibraryTest, MapsWindowsNamesOntoTheHostFolder)
{
    rtl::SetProgramPath("/opt/host");
    EXPECT_EQ(win::HostLibraryPath("datalib.dll"), "/opt/host/datalib.so");
    EXPECT_EQ(win::HostLibraryPath("Hubstate"), "/opt/host/Hubstate.so");
    EXPECT_EQ(win::HostLibraryPath("StartKM.exe"), "/opt/host/StartKM");
    EXPECT_EQ(win::HostLibraryPath("dane\\rozliczenia_new\\Orgbase.dll"),
              "/opt/host/dane/rozliczenia_new/Orgbase.so");
}

TEST_F(LibraryTest, LoadsAHostLibraryByItsDllNameAndCountsReferences)
{
    HMODULE h = LoadLibrary("testlib.dll"); // the file is TestLib.so
    ASSERT_NE(h, nullptr);
    // A second load under another spelling gives the same handle and raises the count to 2, so two
    // FreeLibrary calls are needed to reach 0. After that the handle is refused for freeing and
    // for lookup.
    EXPECT_EQ(LoadLibrary("TESTLIB.DLL"), h);
    EXPECT_EQ(win::LibraryReferenceCount(h), 2);
    EXPECT_EQ(GetModuleHandle("testlib.dll"), h);
    EXPECT_EQ(GetModuleFileName(h), QFileInfo(KM_TESTLIB).absoluteFilePath());

    using Dodaj = int (*)(int, int);
    auto dodaj = reinterpret_cast<Dodaj>(GetProcAddress(h, "_Dodaj"));
    ASSERT_NE(dodaj, nullptr);
    EXPECT_EQ(dodaj(2, 3), 5);

    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "_Brak"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(win::LibraryReferenceCount(h), 0);
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetProcAddress(h, "_Dodaj"), nullptr);
}

TEST_F(LibraryTest, StaticStateOutlivesTheLastFreeLibrary)
{
    using Licznik = int (*)();
    HMODULE h = LoadLibrary("testlib.dll");
    ASSERT_NE(h, nullptr);
    // Expects 1, so _Licznik must not have run earlier in this process; the 2 after reloading
    // shows that its counter was kept.
    EXPECT_EQ(reinterpret_cast<Licznik>(GetProcAddress(h, "_Licznik"))(), 1);
    FreeLibrary(h);
    h = LoadLibrary("testlib.dll");
    EXPECT_EQ(reinterpret_cast<Licznik>(GetProcAddress(h, "_Licznik"))(), 2);
    FreeLibrary(h);
}

TEST_F(LibraryTest, ALibraryWithoutAStandInFileIsNotFound)
{
    SetLastError(0);
    EXPECT_EQ(LoadLibrary("MAPI32.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibrary(""), nullptr);
}

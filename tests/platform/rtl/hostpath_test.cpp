/*
 * Checks where the program folder is taken from and how names are resolved against it; the default
 * is checked first, because a folder once set is not undone here.
 */
#include "platform/rtl/hostpath.h"

#include <QFileInfo>
#include <gtest/gtest.h>

TEST(HostPath, DefaultsToTheProgramsFolder)
{
    EXPECT_EQ(rtl::ProgramPath(),
              QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).absolutePath());
}

TEST(HostPath, MapsTheSystemsRelativePathsOntoTheProgramFolder)
{
    // Given with a trailing slash, read back without it.
    rtl::SetProgramPath("/tmp/host/");
    EXPECT_EQ(rtl::ProgramPath(), "/tmp/host");
    EXPECT_EQ(rtl::HostPath("Logs\\ConnErr.log"), "/tmp/host/Logs/ConnErr.log");
    EXPECT_EQ(rtl::HostPath("dane\\Raporty\\SYS_R.xml"), "/tmp/host/dane/Raporty/SYS_R.xml");
    EXPECT_EQ(rtl::HostPath(".\\kolory.ini"), "/tmp/host/kolory.ini");
    EXPECT_EQ(rtl::HostPath("/abs/x"), "/abs/x");
    EXPECT_EQ(rtl::HostPath(""), "/tmp/host");
}

/*
 * Writes registry keys and values through TRegistry and reads them back, both with a new object
 * and from the text file that stores them. Each test has its own temporary host folder, so it
 * starts without keys from another test. A root key is set on each object before it opens or looks
 * up a key.
 */
#include "platform/rtl/hostpath.h"
#include "platform/win/registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes the framework skip the test body.
        ASSERT_TRUE(m_host.isValid());
        rtl::SetProgramPath(m_host.path());
    }
    QTemporaryDir m_host;
};

} // namespace

TEST_F(RegistryTest, ValuesWrittenAreReadBackByANewObject)
{
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Kelvo\\Kolmar", true));
        reg.WriteInteger("Patch", 17);
        reg.WriteString("InstallVer", "4.2.3");
        reg.WriteString("Language", "PL \"pl\"\\x");
        reg.CloseKey();
    }
    // Opened for queries, this object reads values but its WriteInteger throws. Key and value
    // names are matched without regard to case.
    TRegistry reg(KEY_QUERY_VALUE);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Kelvo"));
    EXPECT_TRUE(reg.KeyExists("\\software\\kelvo\\KOLMAR"));
    EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\Kelvo\\KMBeta"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Kelvo\\Kolmar"));
    EXPECT_TRUE(reg.ValueExists("patch"));
    EXPECT_FALSE(reg.ValueExists("typ"));
    EXPECT_EQ(reg.ReadInteger("Patch"), 17);
    EXPECT_EQ(reg.ReadString("InstallVer"), "4.2.3");
    EXPECT_EQ(reg.ReadString("Language"), "PL \"pl\"\\x");
    EXPECT_EQ(reg.ReadString("typ"), "");
    EXPECT_THROW(reg.ReadInteger("typ"), ERegistryException);
    // Reading a value as the other type throws instead of converting it.
    EXPECT_THROW(reg.ReadInteger("InstallVer"), ERegistryException);
    EXPECT_THROW(reg.ReadString("Patch"), ERegistryException);
    EXPECT_THROW(reg.WriteInteger("Patch", 1), ERegistryException);

    QFile f(TRegistry::StoreFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvo\\Kolmar]\n"));
    // 17 is 11 in hexadecimal, padded to eight digits.
    EXPECT_TRUE(text.contains("\"Patch\"=dword:00000011\n"));
}

TEST_F(RegistryTest, MissingKeysAreNotCreatedUnlessAsked)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\VDX\\Kolmar", false));
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\SOFTWARE\\VDX\\Kolmar"));
    // Failed opens must not create the store file either.
    EXPECT_FALSE(QFile::exists(TRegistry::StoreFile()));
    TRegistry queryOnly(KEY_QUERY_VALUE);
    queryOnly.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(queryOnly.OpenKey("\\SOFTWARE\\VDX\\Kolmar", true));

    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\VDX", true));
    ASSERT_TRUE(reg.OpenKey("DCZUVO", true)); // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\VDX\\DCZUVO");
    reg.WriteString("typ", "2");
    TStringList names;
    reg.OpenKey("\\SOFTWARE", false);
    reg.GetKeyNames(names);
    // Lists direct subkeys only: DCZUVO lies one level deeper and is left out.
    EXPECT_EQ(names.ToStringList(), QStringList{"VDX"});
}

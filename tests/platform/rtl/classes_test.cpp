/*
 * Exercises the string list and the ini file on both in-memory behaviour and exact bytes on disk.
 * The list tests feed text, name=value pairs or comma text in and compare the whole list
 * afterwards, so order and gaps count as well as content. The file tests write into a temporary
 * directory that goes away with the test, then load the file through a second object or read its
 * raw bytes.
 */
#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Opens without the Text flag, so CR LF pairs arrive exactly as stored and byte comparisons hold.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(TStringList, TextSplitsAtEveryKindOfLineEnd)
{
    TStringList list;
    // CR LF counts as one break, and the final one ends "d" instead of starting a fifth, empty
    // item.
    list.SetText("a\r\nb\nc\rd\r\n");
    EXPECT_EQ(list.ToStringList(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
    list.SetText("x\n\ny");
    EXPECT_EQ(list.ToStringList(), (QStringList{"x", "", "y"}));
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
}

TEST(TStringList, NamesAndValues)
{
    TStringList list;
    list.Add("Server=db1");
    list.Add("Timeout=5");
    list.Add("plain");
    EXPECT_EQ(list.Values("server"), "db1");
    EXPECT_EQ(list.Names(1), "Timeout");
    EXPECT_EQ(list.ValueFromIndex(1), "5");
    EXPECT_EQ(list.Values("plain"), "");
    list.SetValues("Timeout", "30");
    list.SetValues("User", "jan");
    // An empty value removes the entry. "Server" was at index 0, so "plain" moves from 2 to 1,
    // which the IndexOf check below relies on.
    list.SetValues("Server", "");
    EXPECT_EQ(list.ToStringList(), (QStringList{"Timeout=30", "plain", "User=jan"}));
    EXPECT_EQ(list.IndexOf("PLAIN"), 1);
}

TEST(TStringList, SortedListsHandleDuplicatesAsTold)
{
    TStringList list;
    list.SetSorted(true);
    list.Add("b");
    list.Add("a");
    EXPECT_EQ(list.Add("B"), 1); // ignored, found case-insensitively
    EXPECT_EQ(list.ToStringList(), (QStringList{"a", "b"}));
    list.SetDuplicates(dupError);
    EXPECT_THROW(list.Add("a"), EStringListError);
    list.SetDuplicates(dupAccept);
    // The ignored and the refused add left "a", "b", so accepting a second "a" makes three items
    // and index 3 is one past the end.
    list.Add("a");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_THROW(list.Insert(0, "z"), EStringListError);
    EXPECT_THROW(list.Strings(3), EStringListError);
}

TEST(TStringList, CommaTextQuotesWhatNeedsIt)
{
    TStringList list;
    // The space after a comma is skipped, a doubled quote inside quotes stands for one, and the
    // trailing comma yields an empty last item.
    list.SetCommaText("a, \"b c\",\"d\"\"e\",");
    EXPECT_EQ(list.ToStringList(), (QStringList{"a", "b c", "d\"e", ""}));
    EXPECT_EQ(list.CommaText(), "a,\"b c\",\"d\"\"e\",");
}

TEST(TStringList, FilesKeepTheirEncodingAndLineEnds)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/log.txt";
    TStringList list;
    list.Add(QString::fromUtf8("Zażółć gęślą jaźń"));
    list.Add("line 2");

    list.SaveToFile(path); // ANSI
    // One byte per letter, as in Windows-1250: ż is BF and ł is B3.
    EXPECT_EQ(readAll(path), QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1\r\nline 2\r\n"));
    TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.ToStringList(), list.ToStringList());

    list.SaveToFile(path, rtl::TextEncoding::Utf16LE);
    EXPECT_TRUE(readAll(path).startsWith("\xFF\xFEZ\0a\0"));
    back.LoadFromFile(path); // the byte-order mark decides
    EXPECT_EQ(back.ToStringList(), list.ToStringList());

    list.SaveToFile(path, rtl::TextEncoding::Utf8);
    EXPECT_TRUE(readAll(path).startsWith("\xEF\xBB\xBFZa"));
    back.LoadFromFile(path);
    EXPECT_EQ(back.ToStringList(), list.ToStringList());

    EXPECT_THROW(back.LoadFromFile(dir.path() + "/missing.txt"), EFOpenError);
}

TEST(TMemIniFile, ReadsAndWritesCaseInsensitively)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/kolory.ini";
    {
        // The inner block destroys the QFile, which flushes and closes it before the ini object
        // reads the path.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("; colours\r\n[Lista]\r\nKolorTla = 16777215\r\nNazwa=Arial\r\n\r\n[Pusta]\r\n");
    }
    TMemIniFile ini(path);
    EXPECT_TRUE(ini.SectionExists("lista"));
    EXPECT_TRUE(ini.SectionExists("Pusta"));
    EXPECT_FALSE(ini.SectionExists("Brak"));
    EXPECT_EQ(ini.ReadInteger("LISTA", "kolortla", 0), 16777215);
    EXPECT_EQ(ini.ReadString("Lista", "Nazwa", ""), "Arial");
    EXPECT_EQ(ini.ReadString("Lista", "Brak", "def"), "def");
    // "Arial" is not a number, so the default comes back.
    EXPECT_EQ(ini.ReadInteger("Lista", "Nazwa", -1), -1);
    EXPECT_TRUE(ini.ReadBool("Lista", "KolorTla", false));

    ini.WriteString("lista", "NAZWA", QString::fromUtf8("Łódź"));
    ini.WriteInteger("Nowa", "x", 5);
    // Must come before the second object is built, since that one sees only what is on disk.
    ini.UpdateFile();
    TMemIniFile again(path);
    EXPECT_EQ(again.ReadString("Lista", "Nazwa", ""), QString::fromUtf8("Łódź"));
    EXPECT_EQ(again.ReadInteger("nowa", "X", 0), 5);
    EXPECT_TRUE(readAll(path).contains("[Nowa]\r\nx=5\r\n"));
}

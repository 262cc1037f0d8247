/*
 * Checks the helpers that report code uses around the engine: finding the temporary folder,
 * reading lists from SQL, running programs, testing file locks, deleting by mask, recolouring
 * pictures, and reading versions, settings and exchange rates. Much of what they depend on belongs
 * to the whole process, such as environment variables, the clock, the sleep hook and child
 * processes. Changes to it are therefore tied to a scope or put back by hand, and their order
 * within a test matters.
 */
#include "report/repengine/report_utils.h"

#include "host/core/session.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "platform/win/library.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

class ReportUtils : public km::test::HostFixture
{
};

// Sets an environment variable for the scope of a test.
class ScopedEnv
{
public:
    // The old value is read in the initialiser list, before the variable is overwritten.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name))
    {
        // qgetenv gives an empty array both for an unset variable and for an empty one, so whether
        // it was set is asked separately, and before qputenv makes the answer true.
        m_had = qEnvironmentVariableIsSet(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is kept, not a copy of the text, so the name must outlive the object; a string
    // literal does.
    const char *m_name;
    QByteArray m_old;
    bool m_had = false;
};

TEST_F(ReportUtils, DataFolderUnderTheVariablesFolder)
{
    QTemporaryDir temp;
    ScopedEnv env("TEMP", QFile::encodeName(temp.path()));
    // On this platform "temp" and "TEMP" are two variables. With the lower-case one gone, the call
    // below can succeed only by ignoring case.
    qunsetenv("temp");

    EXPECT_EQ(PobierzKatalogDanych(u"temp"_s), temp.path() + u"/Discora"_s)
        << "the variable's name is case-blind";
    EXPECT_TRUE(QDir(temp.path() + u"/Discora"_s).exists());
    EXPECT_EQ(PobierzKatalogDanych(u"TEMP"_s), temp.path() + u"/Discora"_s);

    // An unknown variable leads to the host folder, and so does a value of 255 characters, which
    // counts as too long.
    EXPECT_EQ(PobierzKatalogDanych(u"KM_NO_SUCH_VARIABLE"_s), host.Path());
    {
        ScopedEnv tooLong("KM_LONG_FOLDER", QByteArray(255, 'x'));
        EXPECT_EQ(PobierzKatalogDanych(u"KM_LONG_FOLDER"_s), host.Path());
    }
    {
        const QString missing = temp.path() + u"/nie/ma"_s;
        ScopedEnv cannotCreate("KM_MISSING_FOLDER", QFile::encodeName(missing));
        // For an ordinary variable whose folder cannot be made, the bare value comes back, without
        // the Discora part and although nothing exists there. A caller cannot take the result as
        // proof of a folder.
        EXPECT_EQ(PobierzKatalogDanych(u"KM_MISSING_FOLDER"_s), missing);
    }
}

// Stale files are deleted by mask in the temporary folder: without a variable naming one it
// is still the product's folder, in a private folder of this user's, never the host folder
// or a bare folder of everybody's files.
TEST_F(ReportUtils, TheTemporaryFolderIsAlwaysTheProductsOwn)
{
    QTemporaryDir system;
    // Qt takes the system's temporary folder from TMPDIR on Unix, so the fallback lands in a
    // folder of this test and not in the real one.
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(system.path()));
    ScopedEnv noTemp("TEMP", QByteArray());
    ScopedEnv noTmp("TMP", QByteArray());
    qunsetenv("temp");
    // The user's number is part of the name, so that two users of one machine do not meet in the
    // same folder: user 1000 gets kolmar-1000/Discora.
    const QString own = system.path() + u"/kolmar-%1/Discora"_s.arg(::getuid());
    EXPECT_EQ(PobierzKatalogDanych(u"temp"_s), own);
    EXPECT_TRUE(QDir(own).exists());

    // A folder that cannot be made inside the named one: its bare value is not taken, but a
    // fresh folder of the user's own, which the variable names from then on.
    QTemporaryDir named;
    // A plain file under the name Discora is enough to stop a folder of that name from being made.
    QFile blocker(named.path() + u"/Discora"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScopedEnv temp("TEMP", QFile::encodeName(named.path()));
    const QString fresh = PobierzKatalogDanych(u"temp"_s);
    EXPECT_TRUE(fresh.startsWith(named.path() + u"/Discora-"_s)) << fresh.toStdString();
    EXPECT_TRUE(fresh.endsWith(u"/Discora"_s)) << fresh.toStdString();
    EXPECT_TRUE(QFileInfo(fresh).isDir());
    EXPECT_EQ(PobierzKatalogDanych(u"temp"_s), fresh) << "the same one at every call";
    // The variable now names the Discora-... folder in between, and adding Discora to it leads
    // back to the same place.
    EXPECT_EQ(qEnvironmentVariable("TEMP") + u"/Discora"_s, fresh)
        << "the programs this one starts find it too";
    // This file lies directly in the folder first named by TEMP. A clean-up that fell back on that
    // bare folder would delete it.
    const QString report = named.path() + u"/inny.rpt"_s;
    QFile(report).open(QIODevice::WriteOnly);
    UsunPlikiWgMaski(PobierzKatalogDanych(u"temp"_s) + u"\\"_s, u"*.rpt"_s);
    EXPECT_TRUE(QFileInfo::exists(report));

    // One that cannot be made at all is named.
    ScopedEnv missing("TEMP", QFile::encodeName(named.path() + u"/nie/ma"_s));
    try {
        PobierzKatalogDanych(u"temp"_s);
        ADD_FAILURE() << "no folder is given";
    } catch (const repengine::ENotPrivateFolder &e) {
        // Unlike the ordinary variable above, the temporary folder has no bare value to fall back
        // on. The exception carries the refused path, so the message can say which folder is at
        // fault.
        EXPECT_EQ(e.Folder.refused, named.path() + u"/nie/ma/Discora"_s);
        EXPECT_TRUE(e.Message.contains(named.path() + u"/nie/ma/Discora"_s))
            << e.Message.toStdString();
    }
}

TEST_F(ReportUtils, ListsReadFromSqlKeepWhatWasReadBeforeAnError)
{
    // The 99 has to go: the list is emptied before reading, not added to.
    std::vector<int> liczby { 99 };
    // The null row is skipped and reading goes on to 3. The text 'x' is no number and ends the
    // reading, so 5 is not reached, but what was read by then stays.
    PobierzListeLiczbSQL(u"select 1 as n union all select null union all select 3"
                         u" union all select 'x' union all select 5"_s,
                         u"n"_s, &liczby);
    EXPECT_EQ(liczby, (std::vector<int> { 1, 3 }));

    PobierzListeLiczbSQL(u"select 1 as n"_s, u"brak"_s, &liczby, Baza());
    EXPECT_TRUE(liczby.empty());
    // Neither a missing column nor a faulty query reaches the caller as an exception; both leave
    // an empty list, which looks the same as a query without rows.
    PobierzListeLiczbSQL(u"select from nothing"_s, u"n"_s, &liczby);
    EXPECT_TRUE(liczby.empty());

    QStringList teksty { u"stare"_s };
    PobierzListeTekstowSQL(u"select 'a:b' as t union all select 'ż'"_s, u"t"_s, &teksty);
    EXPECT_EQ(teksty, (QStringList { u"a:b"_s, u"ż"_s })) << "a colon is no parameter";
}

TEST_F(ReportUtils, ProgramsRunAndAreWaitedForWithinTheTime)
{
    {
        // Sleeping until a child ends stands in for the half-second steps.
        const auto sleep = rtl::hooks::setSleep([](unsigned) {
            // WNOWAIT leaves the ended child uncollected, so the function under test can still
            // fetch its exit code of 3.
            siginfo_t info {};
            waitid(P_ALL, 0, &info, WEXITED | WNOWAIT);
        });
        // The first character of the arguments gives way to the program's file name and a space,
        // so "x-c" becomes "sh -c". The caller's string is changed, and whatever stands in that
        // first place is lost.
        QString argumenty = u"x-c \"exit 3\""_s;
        EXPECT_EQ(UruchomIPoczekaj(u"/bin/sh"_s, argumenty, 10), 3);
        EXPECT_EQ(argumenty, u"sh -c \"exit 3\""_s);
        rtl::hooks::setSleep(sleep);
    }

    QString brak;
    // A program that does not exist gives 2 at once. With no arguments the string is left holding
    // just the file name.
    EXPECT_EQ(UruchomIPoczekaj(host.FilePath(u"PDFtk/pdftk.exe"_s), brak, 10), 2);
    EXPECT_EQ(brak, u"pdftk.exe"_s);

    rtl::VirtualTime time;
    const int64_t start = time.tickCount();
    QString bezCzekania = u" 5"_s;
    // 259 is the answer while the program still runs. A limit of 0 does not wait at all, so the
    // clock stands still.
    EXPECT_EQ(UruchomIPoczekaj(u"/bin/sleep"_s, bezCzekania, 0), 259);
    EXPECT_EQ(time.tickCount(), start);

    QString dlugi = u" 5"_s;
    EXPECT_EQ(UruchomIPoczekaj(u"/bin/sleep"_s, dlugi, 10), 259);
    // The wait goes in steps of 500 ms and stops once the limit is passed: at 10000 it is merely
    // reached, so a twenty-first step follows. The clock is virtual, so the real five-second sleep
    // has not ended by then.
    EXPECT_EQ(time.tickCount() - start, 10500);
}

TEST_F(ReportUtils, AProgramPastItsLimitCanBeEnded)
{
    rtl::VirtualTime time;
    QString argumenty = u" 30"_s;
    // The last argument asks for the program to be ended when its time is up; the answer is 259
    // all the same.
    EXPECT_EQ(UruchomIPoczekaj(u"/bin/sleep"_s, argumenty, 10, true), 259);
    // Ended and collected: this process has no child left.
    siginfo_t info {};
    errno = 0;
    // WNOHANG keeps the check from blocking: were a child still running, the call would return 0
    // at once instead of -1.
    EXPECT_EQ(waitid(P_ALL, 0, &info, WEXITED | WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ReportUtils, AFileIsLockedWhileAnotherProgramHoldsItOpen)
{
    const QString plik = host.FilePath(u"raport.pdf"_s);
    EXPECT_FALSE(CzyPlikZablokowany(plik, true)) << "missing";
    {
        // The block closes the file before the checks below, since a handle held by this program
        // would count as a lock too.
        QFile f(plik);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
    }
    EXPECT_FALSE(CzyPlikZablokowany(plik, false));
    EXPECT_FALSE(CzyPlikZablokowany(plik, true));

    QProcess holder;
    // The shell opens the file before it prints "ready", so waiting for output ensures the file is
    // held. The second exec turns the shell itself into sleep with the descriptor still open, so
    // killing the process lets go of the file.
    holder.start(u"/bin/sh"_s, { u"-c"_s, u"exec 3<\"$0\"; echo ready; exec sleep 30"_s, plik });
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_TRUE(CzyPlikZablokowany(plik, false));
    EXPECT_TRUE(CzyPlikZablokowany(plik, true));
    holder.kill();
    holder.waitForFinished();
    EXPECT_FALSE(CzyPlikZablokowany(plik, true));

    QFile own(plik);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_TRUE(CzyPlikZablokowany(plik, true)) << "held open by this program";
}

TEST_F(ReportUtils, FilesAreDeletedByMask)
{
    const QString folder = host.FilePath(u"wydruki"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString &name : { u"a.pdf"_s, u"B.PDF"_s, u".ukryty.pdf"_s, u"c.txt"_s }) {
        QFile f(folder + u"/"_s + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    UsunPlikiWgMaski(folder + u"\\"_s, u"*.pdf"_s);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { u"c.txt"_s });
    // A folder that does not exist is passed over without an error.
    UsunPlikiWgMaski(host.FilePath(u"nie_ma"_s) + u"\\"_s, u"*.*"_s);

    // A job's left-overs: its key and report name first, a dot somewhere after them.
    for (const QString &name : { u"rc_k.1_RAP0.rpt"_s, u"RC_K.1_rap12.x.tmp"_s, u"rc_k.1_RAP"_s,
             u"x_rc_k.1_RAP0.rpt"_s, u"rc_k.1_RA.rpt"_s }) {
        QFile f(folder + u"/"_s + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // "rc_k.1_RAP" stays because its one dot comes before the star, while the mask asks for
    // another dot after it. "x_rc_k.1_RAP0.rpt" stays because a mask has to fit the whole name
    // from its first character.
    UsunPlikiWgMaski(folder + u"\\"_s, u"rc_k.1_RAP*.*"_s);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList { u"c.txt"_s, u"rc_k.1_RA.rpt"_s, u"rc_k.1_RAP"_s, u"x_rc_k.1_RAP0.rpt"_s }));
    UsunPlikiWgMaski(folder + u"\\"_s, u"?.txt"_s);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList { u"rc_k.1_RA.rpt"_s, u"rc_k.1_RAP"_s, u"x_rc_k.1_RAP0.rpt"_s }));
}

// The masks a clean-up is given: '*' any run, '?' any one character, '[...]' one of a set (or,
// with '!' or '^', none of it), letters in any case, dots and other signs as they stand; a
// leading dot is no different from any other character.
TEST_F(ReportUtils, AMaskMatchesNamesAsTheCleanUpsExpect)
{
    // The rows pin down the edges. A star may stand for nothing, so "KOMP-1.7_SP_RZLEC.pdf" goes,
    // but a question mark needs one character, so ".txt" stays. Signs with a meaning in regular
    // expressions are plain text: were the plus a repetition, "aab(1)$^{x}y.pdf" would go.
    const struct
    {
        const char16_t *mask;
        QStringList names;
        // Compared with a listing sorted by name, so the names have to be written in that order.
        QStringList kept;
    } cases[] = {
        { u"*.rpt", { u"a.rpt"_s, u"B.RPT"_s, u".x.rpt"_s, u"a.rpt.bak"_s, u"rpt"_s },
            { u"a.rpt.bak"_s, u"rpt"_s } },
        { u"KOMP-1.7_SP_RZLEC*.*",
            { u"komp-1.7_sp_rzlec.pdf"_s, u"KOMP-1.7_SP_RZLEC_2.x.xls"_s, u"KOMP-1.7_SP_RZLEC"_s,
                u"KOMP-1.7_SP_RZLE.pdf"_s, u"KOMP-1.7_SP_RZLECpdf"_s },
            { u"KOMP-1.7_SP_RZLE.pdf"_s, u"KOMP-1.7_SP_RZLEC"_s, u"KOMP-1.7_SP_RZLECpdf"_s } },
        { u"?.txt", { u"a.txt"_s, u"ł.txt"_s, u"..txt"_s, u"ab.txt"_s, u".txt"_s },
            { u".txt"_s, u"ab.txt"_s } },
        { u"ŁÓDŹ_*.rpt", { u"łódź_1.rpt"_s, u"ŁóDź_2.RPT"_s, u"lodz_3.rpt"_s },
            { u"lodz_3.rpt"_s } },
        { u"a+b(1)$^{x}*.pdf", { u"a+b(1)$^{x}y.pdf"_s, u"aab(1)$^{x}y.pdf"_s, u"a+b1y.pdf"_s },
            { u"a+b1y.pdf"_s, u"aab(1)$^{x}y.pdf"_s } },
        { u"[ab]*.pdf", { u"a1.pdf"_s, u"B2.pdf"_s, u"c3.pdf"_s, u"[ab]1.pdf"_s },
            { u"[ab]1.pdf"_s, u"c3.pdf"_s } },
        { u"[!a]?.pdf", { u"a1.pdf"_s, u"A2.pdf"_s, u"b3.pdf"_s, u"!4.pdf"_s },
            { u"A2.pdf"_s, u"a1.pdf"_s } },
        { u"[^a]?.pdf", { u"a1.pdf"_s, u"A2.pdf"_s, u"b3.pdf"_s, u"^4.pdf"_s },
            { u"A2.pdf"_s, u"a1.pdf"_s } },
        { u"R[0-9].rpt", { u"r1.rpt"_s, u"R12.rpt"_s, u"Rx.rpt"_s },
            { u"R12.rpt"_s, u"Rx.rpt"_s } },
        { u"[a-c]x.pdf", { u"Bx.pdf"_s, u"dx.pdf"_s }, { u"dx.pdf"_s } },
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString mask = QString::fromUtf16(c.mask);
        SCOPED_TRACE(mask.toStdString());
        // A folder for each mask, as files kept by one case would turn up in the listing of the
        // next.
        const QString folder = host.FilePath(u"maska%1"_s.arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString &name : c.names) {
            QFile f(folder + u"/"_s + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        UsunPlikiWgMaski(folder + u"\\"_s, mask);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), c.kept);
    }
}

TEST(ReportUtilsImage, BluishPixelsTurnRedOrGrey)
{
    // In these rows a pixel changes where red is below green and green below blue. One step
    // decides it: (214, 215, 216) is recoloured, (215, 215, 216) is not, and neither is pure blue,
    // whose red and green are equal.
    const struct
    {
        QRgb in, inactive, active;
    } cases[] = {
        { qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255) },
        { qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0) },
        { qRgb(128, 128, 128), qRgb(128, 128, 128), qRgb(128, 128, 128) },
        { qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(255, 0, 0) },
        { qRgb(0, 0, 255), qRgb(0, 0, 255), qRgb(0, 0, 255) },
        { qRgb(50, 100, 200), qRgb(230, 20, 50), qRgb(61, 61, 61) },
        { qRgb(10, 60, 240), qRgb(255, 0, 10), qRgb(48, 48, 48) },
        { qRgb(214, 215, 216), qRgb(246, 184, 165), qRgb(160, 160, 160) },
        { qRgb(215, 215, 216), qRgb(215, 215, 216), qRgb(215, 215, 216) },
    };
    for (bool aktywna : { false, true }) {
        // One pixel more than the width passed on, to show that recolouring stops there. The
        // height comes before the width in the call.
        QImage obraz(int(std::size(cases)) + 1, 1, QImage::Format_RGB32);
        for (int x = 0; x < int(std::size(cases)); ++x)
            obraz.setPixel(x, 0, cases[x].in);
        obraz.setPixel(int(std::size(cases)), 0, qRgb(50, 100, 200));
        PrzekolorujBitmape(obraz, 1, int(std::size(cases)), aktywna);
        for (int x = 0; x < int(std::size(cases)); ++x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(obraz.pixel(x, 0), aktywna ? cases[x].active : cases[x].inactive);
        }
        EXPECT_EQ(obraz.pixel(int(std::size(cases)), 0), qRgb(50, 100, 200))
            << "outside the given width";
    }
}

TEST_F(ReportUtils, VersionPatchAndSettings)
{
    EXPECT_EQ(PobierzWersjePliku(QCoreApplication::applicationFilePath()), u"4.5.1.8"_s);
    EXPECT_EQ(PobierzWersjePliku(host.FilePath(u"kolory.ini"_s)), QString());
    EXPECT_EQ(PobierzWersjePliku(host.FilePath(u"brak.exe"_s)), QString());

    // No patch number gives an empty text, and a stored 0 further down reads the same way, so the
    // two cannot be told apart.
    EXPECT_EQ(PobierzPatchKlienta(), QString());
    {
        TRegistry rejestr;
        rejestr.SetRootKey(HKEY_LOCAL_MACHINE);
        // True creates the key if it is missing; the later blocks pass false because it exists by
        // then.
        ASSERT_TRUE(rejestr.OpenKey(u"\\SOFTWARE\\Kelvo\\Kolmar"_s, true));
        rejestr.WriteInteger(u"Patch"_s, 12);
    }
    EXPECT_EQ(PobierzPatchKlienta(), u"12"_s);
    {
        TRegistry rejestr;
        rejestr.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(rejestr.OpenKey(u"\\SOFTWARE\\Kelvo\\Kolmar"_s, false));
        rejestr.WriteInteger(u"Patch"_s, 0);
    }
    EXPECT_EQ(PobierzPatchKlienta(), QString());
    {
        TRegistry rejestr;
        rejestr.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(rejestr.OpenKey(u"\\SOFTWARE\\Kelvo\\Kolmar"_s, false));
        rejestr.WriteString(u"Patch"_s, u"dwanaście"_s);
    }
    EXPECT_EQ(PobierzPatchKlienta(), QString()) << "a value of another type reads as none";

    // The value is read back through the session, so a write must show there at once and not just
    // in the database.
    ZapiszZmienna(false, u"czy_logo_firmy"_s, u"ALL"_s);
    EXPECT_EQ(host::Session::Instance().Variable(u"czy_logo_firmy"_s, u"ALL"_s).toBool(), false);
    ZapiszZmienna(true, u"czy_logo_firmy"_s, u"ALL"_s);
    EXPECT_EQ(host::Session::Instance().Variable(u"czy_logo_firmy"_s, u"ALL"_s).toBool(), true);

    UstawieniaMain mapa { { u"rapToXML"_s, Variant(1) } };
    EXPECT_EQ(PobierzUstawienieMainTekst(&mapa, u"rapToXML"_s), u"1"_s);
    EXPECT_EQ(PobierzUstawienieMainTekst(&mapa, u"repozytorium"_s), QString());
    // Asking for a missing setting adds an entry for it, so the lookup changes the caller's map.
    EXPECT_EQ(mapa.count(u"repozytorium"_s), 1u);
    EXPECT_EQ(PobierzUstawienieMainTekst(nullptr, u"rapToXML"_s), QString())
        << "no map without the shared-data library";
}

TEST_F(ReportUtils, ExchangeRatesAreAskedOfTheRateLibraryForPastRanges)
{
    // Today is 10 March in this test. The start of a range is compared with it, and its end may
    // lie in the future.
    rtl::VirtualTime time(EncodeDateTime(2024, 3, 10, 9, 0, 0, 0));
    const TDateTime od = EncodeDate(2024, 3, 1);
    const TDateTime do_ = EncodeDate(2024, 3, 31);
    // Without the library the call must simply return.
    PobierzKursyWalut(od, do_, false, true, true); // no library: nothing

    ASSERT_TRUE(QFile::copy(QStringLiteral(FXRATES_STAND_IN), host.FilePath(u"fxrates.so"_s)));
    // The library is asked for by its .dll name although the file copied in is a .so.
    HMODULE fxrates = LoadLibrary(host.FilePath(u"fxrates.dll"_s));
    ASSERT_NE(fxrates, nullptr);
    // The list belongs to the library, so the library has to stay loaded until the comparison is
    // done and is freed after it.
    auto calls = reinterpret_cast<QStringList *(*)()>(GetProcAddress(fxrates, "fxrates_calls"))();

    PobierzKursyWalut(od, do_, false, true, true);
    // The third argument chooses the other entry point, which is logged as "Modal" and is passed
    // one flag instead of three.
    PobierzKursyWalut(od, do_, true, false, false);
    PobierzKursyWalut(EncodeDate(2024, 3, 11), do_, false, true, true);
    PobierzKursyWalut(EncodeDate(2024, 3, 10), do_, false, true, true);
    // Dates reach the library as day numbers. By the usual TDateTime count 1 March 2024 is 45352,
    // so the first line reads "OdDo 45352 45382 1 0 1".
    const QString d1 = QString::number(od.Val), d2 = QString::number(do_.Val);
    const QString d3 = QString::number(EncodeDate(2024, 3, 10).Val);
    EXPECT_EQ(*calls, (QStringList { u"OdDo "_s + d1 + u" "_s + d2 + u" 1 0 1"_s,
                                     u"Modal "_s + d1 + u" "_s + d2 + u" 1"_s,
                                     u"OdDo "_s + d3 + u" "_s + d2 + u" 1 0 1"_s }))
        << "a range that starts tomorrow is not fetched";
    FreeLibrary(fxrates);
}

TEST_F(ReportUtils, ThePlainMessageBoxHasNoOwnerOfTheCallers)
{
    QString caption, text;
    // The answer has to be in place before the box opens, because PokazKomunikat returns only
    // after the box is closed. The code given to Close is what the call returns.
    km::test::ModalResponder answer(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        caption = w.Caption;
        text = w.Text;
        w.Close(IDOK);
    });
    const QString title = Application->Title();
    Application->SetTitle(u"Kolmar – raporty"_s);
    EXPECT_EQ(PokazKomunikat(u"Brak danych"_s, 16), IDOK);
    // The title belongs to the whole application, so it is put back before the captured texts are
    // compared.
    Application->SetTitle(title);
    EXPECT_EQ(caption, u"Kolmar – raporty"_s);
    EXPECT_EQ(text, u"Brak danych"_s);
}

} // namespace

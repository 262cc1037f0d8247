// A user's private folders outside the program folder (the report jobs' temporary folder, the
// runtime folder of the windows other processes find) that another account of the machine made
// first, open to all or as a link: a queued job of the user's own host runs, and its result is out
// of the other's reach; where no private folder can be had, the job fails naming the folder and
// its owner, and nothing waits for ever.
#include "funkcje/host_settings.h"
#include "platform/ado/adodb.h"
#include "tests/report/repqueue/queue_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/office_users.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr char Raport[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Kolejka"><parameters><parameter name="@kto" type="string"/></parameters>
<section name="RH" height="400"><text number="0" left="0" top="0" width="5000" height="300">Raport kolejki</text>
<param name="@kto" left="0" top="300" width="5000" height="100"/></section></report>)";

class PrivateFolders : public km::test::HostFixture
{
protected:
    // The user's folders in the machine's temporary folder, left by this test or by an earlier
    // user of the same id.
    static void RemoveSystemTempFolders(uid_t uid)
    {
        const QDir tmp(u"/tmp"_s);
        for (const QString &name : tmp.entryList({ u"kolmar-%1*"_s.arg(uid), u"km-%1*"_s.arg(uid) },
                 QDir::AllEntries | QDir::System)) {
            const QString path = tmp.filePath(name);
            if (QFileInfo(path).isSymLink() || !QFileInfo(path).isDir())
                QFile::remove(path);
            else
                QDir(path).removeRecursively();
        }
    }
};

// Every file of that name under the folders, links not followed.
QStringList FilesNamed(const QStringList &roots, const QString &name)
{
    QStringList found;
    for (const QString &root : roots) {
        if (QFileInfo(root).isSymLink())
            continue;
        QDirIterator it(root, { name }, QDir::Files | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
    }
    return found;
}

TEST_F(PrivateFolders, AJobRunsInAFolderOfTheUsersOwnOrNamesTheOneItCannotUse)
{
    km::test::OfficeUsers office;
    if (!office.Made())
        GTEST_SKIP() << office.Why().toStdString();
    const auto &user = office.First();
    const auto &other = office.Second();
    const QString otherName = QString::fromLatin1(other.name);
    {
        QFile rpt(host.FilePath(u"dane/Raporty/TEST_Q.rpt"_s));
        ASSERT_TRUE(rpt.open(QIODevice::WriteOnly));
        rpt.write(Raport);
    }
    // Nothing on this machine opens the results the host shows.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    QFile opener(bin.filePath(u"xdg-open"_s));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nexit 0\n");
    opener.close();
    ASSERT_EQ(::chmod(QFile::encodeName(opener.fileName()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(bin.path()).constData(), 0755), 0);
    office.Share(host.Path());

    // Folders of the test's, reachable by every user: one everybody makes folders in, as the
    // system's temporary folder, and one only the other account writes in.
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(place.path()).constData(), 0755), 0);
    const QString shared = place.filePath(u"wspolny"_s);
    const QString others = place.filePath(u"cudzy"_s);
    const QString trap = place.filePath(u"pulapka"_s);
    const QString ownTemp = user.home + u"/tmp"_s;
    const auto asOther = [&](const QString &script) {
        const auto made = office.Run(other, u"/bin/sh"_s, { u"-c"_s, script });
        ASSERT_EQ(made.exitCode, 0) << script.toStdString() << made.err.toStdString();
    };
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    for (const auto &[folder, mode] : { std::pair { others, 0755 }, std::pair { trap, 0777 } }) {
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray native = QFile::encodeName(folder);
        ASSERT_EQ(::chown(native.constData(), other.uid, other.gid), 0);
        ASSERT_EQ(::chmod(native.constData(), mode_t(mode)), 0);
    }
    const auto runAs = [&](const QStringList &command) {
        return office.Run(user, command.first(), command.mid(1));
    };
    ASSERT_EQ(runAs({ u"/bin/mkdir"_s, ownTemp }).exitCode, 0);

    enum class Planted { Open, Link };
    const struct
    {
        const char *what;
        QString planted; // made beforehand by the other account
        Planted as;
        QStringList env; // the user's, beside its own temporary folder
        bool runs; // else the user is told
    } cases[] = {
        { "the temporary folder in the system's, open", u"/tmp/kolmar-%1"_s.arg(user.uid),
            Planted::Open, { u"TEMP="_s }, true },
        { "the temporary folder in the system's, a link", u"/tmp/kolmar-%1"_s.arg(user.uid),
            Planted::Link, { u"TEMP="_s }, true },
        { "TEMP's Discora, open", shared + u"/Discora"_s, Planted::Open, { u"TEMP="_s + shared },
            true },
        { "TEMP's Discora, a link", shared + u"/Discora"_s, Planted::Link, { u"TEMP="_s + shared },
            true },
        { "TEMP's Discora in a folder the user may not write", others + u"/Discora"_s,
            Planted::Open, { u"TEMP="_s + others }, false },
        { "the runtime folder in the system's, open", u"/tmp/km-%1"_s.arg(user.uid), Planted::Open,
            { u"XDG_RUNTIME_DIR="_s }, true },
        { "the runtime folder in the system's, a link", u"/tmp/km-%1"_s.arg(user.uid),
            Planted::Link, { u"XDG_RUNTIME_DIR="_s }, true },
        { "the runtime folder in a folder the user may not write", others + u"/km"_s, Planted::Open,
            { u"XDG_RUNTIME_DIR="_s + others }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveSystemTempFolders(user.uid);
        for (const QString &folder : { shared, others, trap, ownTemp })
            for (const QFileInfo &entry : QDir(folder).entryInfoList(
                     QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                entry.isDir() && !entry.isSymLink()
                    ? (void)QDir(entry.filePath()).removeRecursively()
                    : (void)QFile::remove(entry.filePath());
        asOther(c.as == Planted::Open ? u"mkdir -m 0777 '%1'"_s.arg(c.planted)
                                      : u"ln -s '%1' '%2'"_s.arg(trap, c.planted));
        // Emptied, not removed: in the office's folder only the installation makes it.
        QFile::resize(host.FilePath(u"debug.log"_s), 0);

        const int id = km::test::queue::InsertJob(Baza(),
            u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report ReportName=\"TEST_Q.rpt\" "
            "AktywnaFirma=\"1\" Idu=\"1\" id_jezyka=\"1\" str_kto=\"k\" MessageCase=\"0\" "
            "PrintOrExport=\"1\" Format=\"0\" Tytul=\"Prywatny\" NazwaPliku=\"wynik.pdf\"/>"
            "<Params><Param name=\"@kto\" value=\"Zażółć\" FieldType=\"1\"/></Params>"_s,
            PobierzNazweKomputera() + u".1"_s);
        QStringList env { u"TEMP="_s + ownTemp, u"TMPDIR=/tmp"_s,
            u"PATH="_s + bin.path() + u':' + qEnvironmentVariable("PATH") };
        env += c.env;
        // The user's host takes the job up at its start.
        const auto startkm
            = office.Start(user, host.FilePath(u"StartKM"_s), { u"-u"_s, u"admin"_s }, env);
        ASSERT_TRUE(startkm->waitForStarted());
        const bool ended
            = km::test::WaitUntil([&] { return km::test::queue::JobRows(Baza()) == 0; }, 120s,
                "the user's queue to end the job");
        startkm->kill();
        startkm->waitForFinished();
        const QString err = QString::fromLocal8Bit(startkm->readAllStandardError());
        EXPECT_TRUE(ended) << err.toStdString();

        QStringList roots { shared, others, trap, ownTemp };
        for (const QString &name : QDir(u"/tmp"_s).entryList(
                 { u"kolmar-%1*"_s.arg(user.uid) }, QDir::Dirs | QDir::NoDotAndDotDot))
            roots << u"/tmp/"_s + name;
        const QStringList results = FilesNamed(roots, u"wynik.pdf"_s);
        // What the job's failure left: its line in debug.log, or the queue's log of a job that
        // found no report process, in the user's working folder.
        QString log = host.DebugLog();
        for (const QFileInfo &queueLog :
            QDir(user.home).entryInfoList({ u"logCRXmlParams*.log"_s }, QDir::Files)) {
            QFile f(queueLog.filePath());
            if (f.open(QIODevice::ReadOnly))
                log += QString::fromLocal8Bit(f.readAll());
            f.remove();
        }
        // Nothing of the user's went into the other account's folders.
        for (const QString &folder : { trap, c.planted }) {
            if (QFileInfo(folder).isSymLink())
                continue;
            QDirIterator it(folder,
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo entry(it.next());
                EXPECT_NE(entry.ownerId(), user.uid) << entry.filePath().toStdString();
            }
        }
        // Every case is tried, whatever an earlier one found.
        if (c.runs && results.size() != 1) {
            ADD_FAILURE() << results.join(u' ').toStdString() << log.toStdString();
        } else if (c.runs) {
            EXPECT_GT(QFileInfo(results[0]).size(), 0);
            EXPECT_FALSE(results[0].startsWith(c.planted + u'/')) << results[0].toStdString();
            EXPECT_FALSE(results[0].startsWith(trap + u'/')) << results[0].toStdString();
            EXPECT_EQ(QFileInfo(results[0]).ownerId(), user.uid);
            EXPECT_NE(office.Run(other, u"/bin/cat"_s, { results[0] }).exitCode, 0)
                << "the other account reads " << results[0].toStdString();
            EXPECT_FALSE(log.contains(u"(%1)"_s.arg(id))) << log.toStdString();
        } else {
            EXPECT_TRUE(results.isEmpty()) << results.join(u' ').toStdString();
            EXPECT_TRUE(
                log.contains(QDir::toNativeSeparators(c.planted)) || log.contains(c.planted))
                << log.toStdString();
            EXPECT_TRUE(log.contains(otherName)) << log.toStdString();
        }
    }
    RemoveSystemTempFolders(user.uid);
}

} // namespace

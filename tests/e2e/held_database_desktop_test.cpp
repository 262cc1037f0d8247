// The host started while another program holds its database, in Polish (admin) and in English
// (jkowalski): within a moment a window says so and waits; giving up ends the program, and once
// the other program lets go the host comes up. On a database folder that may only be read, a box
// names the folder at once.
#include "tests/e2e/desktop.h"
#include "tests/support/host_fixture.h"

#include "host/db/hostdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

namespace {

struct User
{
    const char *login;
    const char *inUse; // the window's text begins so
    const char *giveUp; // its button
    const char *notWritable; // the box on a folder that may only be read begins so
};

const User Polish { "admin", "Baza danych jest używana przez inny program.", "Zrezygnuj",
    "Nie można zapisywać w bazie danych: folder " };
const User English { "jkowalski", "The database is in use by another program.", "Give up",
    "The database cannot be written: the folder " };

// Another program's write transaction on the host's database, until it lets go.
class OtherProgram
{
public:
    explicit OtherProgram(const QString &file)
    {
        sqlite3_open(QFile::encodeName(file).constData(), &m_db);
        m_held = sqlite3_exec(m_db, "begin exclusive", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherProgram()
    {
        LetGo();
        sqlite3_close(m_db);
    }
    bool Held() const { return m_held; }
    void LetGo()
    {
        if (m_held)
            sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

class HeldDatabaseDesktopTest : public km::test::DesktopFixture,
                                public testing::WithParamInterface<const User *>
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartDesktop()); }

    static const User &user() { return *GetParam(); }
    static QJsonObject Waiting(const QJsonObject &dump)
    {
        for (const QJsonValue &w : dump["windows"].toArray())
            if (w["name"].toString() == QLatin1String("BazaZajetaForm"))
                return w.toObject();
        return {};
    }

    // Starts the host on the held database; the waiting window, once it shows, and how long
    // it took to come.
    QJsonObject StartOnHeldDatabase(qint64 *tookMs)
    {
        QElapsedTimer timer;
        timer.start();
        Require(desktop->LaunchHost(
                    folder, { QStringLiteral("-u"), QString::fromLatin1(user().login) }),
            QStringLiteral("the host did not start"));
        const QJsonObject dump = Expect(
            [](const QJsonObject &d) {
                const QJsonObject w = Waiting(d);
                return !w.isEmpty() && w["active"].toBool();
            },
            "no window said that the database is in use", 30000);
        *tookMs = timer.elapsed();
        return Waiting(dump);
    }
};

TEST_P(HeldDatabaseDesktopTest, TheUserIsToldAndMayGiveUpOrWait)
{
    OtherProgram other(hostdb::FilesIn(folder.Path()).main);
    ASSERT_TRUE(other.Held());

    qint64 took = 0;
    QJsonObject waiting = StartOnHeldDatabase(&took);
    desktop->Screenshot(QStringLiteral("waiting"));
    // The host's own start on a loaded machine takes part of the time.
    EXPECT_LT(took, 5000) << "the window came late";
    EXPECT_TRUE(km::test::TextsOf(waiting).join('\n').contains(QString::fromUtf8(user().inUse)))
        << km::test::TextsOf(waiting).join('\n').toStdString();
    desktop->Click(km::test::CentreOf(
        km::test::ControlWithText(waiting, QString::fromUtf8(user().giveUp))["geometry"]));
    EXPECT_EQ(desktop->WaitForHostExit(30000), 1) << "the host did not end when given up";
    EXPECT_TRUE(desktop->HostOutput().contains(QString::fromUtf8(user().inUse)));

    // Started again, it waits for as long as the other program holds the database.
    StartOnHeldDatabase(&took);
    other.LetGo();
    Expect(
        [](const QJsonObject &d) {
            const QJsonObject main = Main(d);
            return !main.isEmpty() && main["active"].toBool() && Waiting(d).isEmpty();
        },
        "the host did not come up once the database was released");
}

// The folder is mounted read-only over itself for the test's time: the one way a read-only folder
// holds for a test run as root, who may write in any folder.
TEST_P(HeldDatabaseDesktopTest, AFolderThatMayOnlyBeReadIsNamed)
{
    const QString baza = QFileInfo(hostdb::FilesIn(folder.Path()).main).absolutePath();
    const QByteArray path = QFile::encodeName(baza);
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no read-only mount without the right to mount";
    struct Unmount
    {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount { path };
    ASSERT_EQ(
        ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);

    QElapsedTimer timer;
    timer.start();
    Require(
        desktop->LaunchHost(folder, { QStringLiteral("-u"), QString::fromLatin1(user().login) }),
        QStringLiteral("the host did not start"));
    const QJsonObject dump
        = Expect([](const QJsonObject &d) { return !km::test::MessageBox(d).isEmpty(); },
            "no box said that the database cannot be written", 30000);
    EXPECT_LT(timer.elapsed(), 5000) << "the box came late";
    desktop->Screenshot(QStringLiteral("read-only"));
    const QString texts = km::test::TextsOf(km::test::MessageBox(dump)).join('\n');
    EXPECT_TRUE(
        texts.contains(QString::fromUtf8(user().notWritable) + QDir::toNativeSeparators(baza)))
        << texts.toStdString();
    desktop->Key(QStringLiteral("Return"));
    EXPECT_EQ(desktop->WaitForHostExit(30000), 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, HeldDatabaseDesktopTest, testing::Values(&Polish, &English),
    [](const testing::TestParamInfo<const User *> &info) {
        return std::string(info.param == &Polish ? "Polish" : "English");
    });

} // namespace

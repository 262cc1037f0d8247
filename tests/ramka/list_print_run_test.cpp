// List prints of two hosts of one program folder at once: the list report's data file has one
// name for the whole folder, and each print's engine must still read that print's own rows.
#include "tests/support/host_fixture.h"
#include "tests/support/office_users.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

bool exists(const QString &path)
{
    return QFile::exists(path);
}

void touch(const QString &path)
{
    QFile(path).open(QIODevice::WriteOnly);
}

// Two users print two lists from one folder at the same moment. The first print's engine has
// begun when the second is started, and reads its data file only once the second print has
// either written its own rows (nothing holds the file) or shows that it waits for the first.
TEST(ListPrintRun, TwoUsersPrintingAtOnceEachPrintTheirOwnRows)
{
    km::test::OfficeUsers office;
    if (!office.Made())
        GTEST_SKIP() << office.Why().toStdString();
    km::test::HostFolder host;
    QFile::remove(host.FilePath(QStringLiteral("repengine.so")));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(KM_STAND_IN_ENGINE_SO), host.FilePath(QStringLiteral("repengine.so"))));
    ASSERT_TRUE(QDir().mkpath(host.FilePath(QStringLiteral("kolejnosc"))));
    office.Share(host.Path());
    // The test's own meeting place, where both users' prints say how far they got.
    ASSERT_EQ(::chown(QFile::encodeName(host.FilePath(QStringLiteral("kolejnosc"))).constData(),
                  uid_t(-1), office.Group()),
        0);
    ASSERT_EQ(
        ::chmod(QFile::encodeName(host.FilePath(QStringLiteral("kolejnosc"))).constData(), 02775),
        0);
    const QString alfa = host.FilePath(QStringLiteral("kolejnosc/alfa"));
    const QString beta = host.FilePath(QStringLiteral("kolejnosc/beta"));
    const auto print
        = [&](const km::test::OfficeUsers::User &user, const char *list, const QString &barrier) {
              return office.Start(user, QStringLiteral(KM_LIST_PRINTER),
                  { host.Path(), QString::fromLatin1(list) },
                  { QStringLiteral("KM_STAND_IN_BARRIER=") + barrier });
          };

    const auto first = print(office.First(), "Alfa", alfa);
    ASSERT_TRUE(km::test::WaitUntil(
        [&] { return exists(alfa + ".in-engine"); }, 60s, "the first print in its engine"));
    const auto second = print(office.Second(), "Beta", beta);
    ASSERT_TRUE(km::test::WaitUntil(
        [&] { return exists(beta + ".waiting") || exists(beta + ".in-engine"); }, 60s,
        "the second print waiting or in its engine"));
    touch(alfa + ".go");
    ASSERT_TRUE(first->waitForFinished(60000));
    touch(beta + ".go");
    ASSERT_TRUE(second->waitForFinished(60000));

    const struct
    {
        QProcess *process;
        const char *own, *other;
    } prints[] = { { first.get(), "Alfa", "Beta" }, { second.get(), "Beta", "Alfa" } };
    for (const auto &p : prints) {
        SCOPED_TRACE(p.own);
        EXPECT_EQ(p.process->exitCode(), 0) << p.process->readAllStandardError().toStdString();
        const QByteArray rows = p.process->readAllStandardOutput();
        EXPECT_EQ(rows.count("<row>"), 40);
        EXPECT_TRUE(rows.contains(QByteArray("<pole1>") + p.own + " 1</pole1>"));
        EXPECT_TRUE(rows.contains(QByteArray("<pole1>") + p.own + " 40</pole1>"));
        EXPECT_FALSE(rows.contains(p.other)) << "the other print's rows under this print's title";
    }
    EXPECT_TRUE(exists(beta + ".waiting")) << "the second print showed that it waits";
    EXPECT_FALSE(exists(host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml"))));
}

} // namespace

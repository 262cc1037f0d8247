/*
 * Checks two helpers for deleting list entries: one turns a stored path into a file inside a given
 * folder or into nothing, the other opens a database connection of the worker's own. The first
 * works on real files in a temporary folder; the second runs with the sleep hook replaced, so its
 * pauses are counted and not waited for.
 */
#include "ramka/list_deletion.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ramka;

namespace {

// A linked file's path comes from the database: only files inside the documents folder may go.
TEST(ListDeletion, LinkedFilesAreTakenOnlyFromInsideTheDocumentsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString docs = dir.filePath("docs");
    ASSERT_TRUE(QDir().mkpath(docs + "/sub"));
    for (const QString &f : { docs + "/a.pdf", docs + "/sub/b.pdf", dir.filePath("outside.pdf") }) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // outside.pdf exists, so its empty results come from where it lies and not from a missing
    // file. The fourth path enters sub and climbs two levels, which ends beside docs.
    const struct
    {
        QString folder;
        QString path;
        QString file;
    } cases[] = {
        { docs, "a.pdf", docs + "/a.pdf" },
        { docs, "sub\\b.pdf", docs + "/sub/b.pdf" },
        { docs, "..\\outside.pdf", "" },
        { docs, "sub\\..\\..\\outside.pdf", "" },
        { docs, "missing.pdf", "" },
        { docs, "", "" },
        { "", "a.pdf", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(linkedFileInFolder(c.folder, c.path),
            c.file.isEmpty() ? QString() : QFileInfo(c.file).canonicalFilePath())
            << c.folder.toStdString() << " " << c.path.toStdString();
}

// The worker does not wait for ever for a database that will not open.
TEST(ListDeletion, TheWorkersConnectionGivesUpAfterAFewPausedTries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int pauses = 0;
    const auto before = rtl::hooks::setSleep([&](unsigned ms) {
        EXPECT_GT(ms, 0u);
        ++pauses;
    });
    const auto own = openWorkerConnection(
        "Provider=SQLOLEDB.1;Data Source=" + dir.filePath("none") + ";Initial Catalog=KolmarMDF");
    // The hook holds a reference to the local counter, so the former one must be back before the
    // test returns.
    rtl::hooks::setSleep(before);
    EXPECT_EQ(own, nullptr);
    EXPECT_EQ(pauses, 2);
}

} // namespace

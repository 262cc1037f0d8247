/*
 * Tries FlagsImages on folders of small PNG files. Przeladuj lists a folder under keys, and
 * GetImage reads a picture when its key is first asked for and keeps it. A key is the file name up
 * to its first dot, replaced by its translation when the host has one. ListedCount and LoadedCount
 * are compared separately to show that listing reads no pictures.
 */
#include "funkcje/flagsimages.h"
#include "host/core/session.h"
#include "platform/ado/adodb.h"
#include "tests/support/host_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

class IconRegistryTest : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
    }

    void icon(const QString &name, QColor colour = Qt::red)
    {
        QImage image(16, 11, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QDir(folder.path()).filePath(name), "PNG"));
    }
    // Adds the identifier first, because the second statement finds its id by selecting that row.
    // The session's texts are then reloaded so that the new translation takes part in the next
    // listing.
    void translate(const QString &key, const QString &text)
    {
        Baza()->Execute(QStringLiteral("insert into ids (identyfikator) values ('%1')").arg(key));
        Baza()->Execute(QStringLiteral("insert into tlumaczenie (id_ids, id_jezyka, tresc) "
                                       "select id_ids, 1, '%1' from ids where identyfikator = '%2'")
                                .arg(text, key));
        host::Session::Instance().ReloadTexts();
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(IconRegistryTest, KeysComeFromTranslatedStemsAndTheFirstFileOfAStemWins)
{
    icon("pl.png");
    icon("pl.flaga.png", Qt::blue);
    icon("de.png");
    translate("Resstrings_IDS_de", "Niemcy");

    FlagsImages icons;
    icons.Przeladuj(folder.path());
    // Three files give two keys, since pl.png and pl.flaga.png share the stem pl.
    EXPECT_EQ(icons.ListedCount(), 2);
    EXPECT_EQ(icons.LoadedCount(), 0);
    EXPECT_NE(icons.GetImage("pl"), nullptr);
    EXPECT_NE(icons.GetImage("Niemcy"), nullptr);
    // Once translated, the icon answers only to Niemcy and no longer to its stem; pl has no
    // translation here and keeps its own.
    EXPECT_EQ(icons.GetImage("de"), nullptr);
    EXPECT_EQ(icons.GetImage("Francja"), nullptr);
    EXPECT_EQ(icons.LoadedCount(), 2);
    EXPECT_EQ(FlagsImages::NazwaZasobu("pl.flaga.png"), "Resstrings_IDS_pl");
    EXPECT_EQ(FlagsImages::NazwaZasobu("bez_kropki"), "");
}

TEST_F(IconRegistryTest, AnIconIsReadOnceAndKept)
{
    icon("pl.png");
    FlagsImages icons;
    icons.Przeladuj(folder.path());
    TPngImage *first = icons.GetImage("pl");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 16);
    // With the file gone, the same pointer can only come from what was kept in memory.
    ASSERT_TRUE(QFile::remove(QDir(folder.path()).filePath("pl.png")));
    EXPECT_EQ(icons.GetImage("pl"), first);
    EXPECT_EQ(icons.LoadedCount(), 1);

    // Reloading forgets what was read.
    icons.Przeladuj(folder.path());
    // The folder still exists but is empty, and that is taken as it is: the host's icons are
    // listed only when the folder itself is missing.
    EXPECT_EQ(icons.ListedCount(), 0);
    EXPECT_EQ(icons.LoadedCount(), 0);
}

TEST_F(IconRegistryTest, AFileThatCannotBeReadFailsOnceAndNeverGrowsTheCollection)
{
    icon("pl.png");
    QFile broken(QDir(folder.path()).filePath("zly.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    FlagsImages icons;
    icons.Przeladuj(folder.path());
    // The first request raises the error and later ones answer null, so a broken file is reported
    // once and not at every repaint that asks for it.
    EXPECT_THROW(icons.GetImage("zly"), Exception);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(icons.GetImage("zly"), nullptr);
    EXPECT_EQ(icons.LoadedCount(), 0);
    EXPECT_NE(icons.GetImage("pl"), nullptr);
    EXPECT_EQ(icons.LoadedCount(), 1);
}

TEST_F(IconRegistryTest, WithoutAFolderTheHostsIconsAreListed)
{
    FlagsImages icons; // the host folder's gfx/icons
    const int listed = QDir(host.FilePath("gfx\\icons")).entryList({"*.png"}, QDir::Files).size();
    EXPECT_GT(icons.ListedCount(), 0);
    // May be fewer than the files, because files that share a stem are listed once.
    EXPECT_LE(icons.ListedCount(), listed);
    const int count = icons.ListedCount();
    icons.Przeladuj("/no/such/folder");
    EXPECT_EQ(icons.ListedCount(), count);
    // Both calls must return the same shared instance.
    EXPECT_EQ(GetFlagsImages(), GetFlagsImages());
}

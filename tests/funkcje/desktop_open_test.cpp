/*
 * Sends a table of open requests through OpenOnDesktop and OpenWithProgram and compares two
 * recordings for each row: what was handed over, and what text a message box showed. Three rtl
 * hooks stand in for the handover, append to one shared list and answer with success or failure as
 * the row asks. A modal responder keeps the text of a box and closes it. Files are put back on
 * disk before each row and then removed where the row wants them gone, so a row does not depend on
 * the one before it.
 */
#include "funkcje/desktop_open.h"

#include "platform/rtl/hooks.h"
#include "platform/vcl/forms.h"
#include "platform/win/messages.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using funkcje::Opened;

class DesktopOpen : public km::test::HostFixture
{
protected:
    void TearDown() override
    {
        // The hooks set in the test capture its local variables by reference, and those no longer
        // exist when TearDown runs. They are emptied before the base fixture takes the host down,
        // so nothing can call into them after that.
        rtl::hooks::setOpenDocument({});
        rtl::hooks::setShowInFolder({});
        rtl::hooks::setStartProgram({});
        HostFixture::TearDown();
    }
};

// Whatever the user opens, a file, a folder, a file's location, an address or a file with a
// program of the user's choice, is handed over when it is there; when it is gone or no program
// takes it the user is told which, in the user's language, and nothing else is.
TEST_F(DesktopOpen, WhatIsGoneOrNothingOpensIsTold)
{
    const QString file = host.FilePath(u"dane/raport 1.pdf"_s);
    const QString folder = host.FilePath(u"dane/wyniki"_s);
    // Lies inside the folder, so removing the folder in a "gone" row takes this file with it.
    const QString inFolder = folder + u"/lista kierowców.csv"_s;
    const QString address = u"https://pomoc.example/pl/a.html"_s;
    const QString program = u"/usr/bin/gnumeric"_s;
    // A folder passed as Opened::File is expected to be told as a missing file, so being there is
    // not enough: the path has to be of the kind asked for.
    const struct
    {
        const char *route;
        Opened what;
        QString path;
        bool gone; // removed before it is opened: a file, else the folder
        bool taken; // whether a program takes what it is handed
        // Differs from taken: a missing file has taken true and handed false, which shows that the
        // check for existence comes before the handover. A refused one has taken false and handed
        // true.
        bool handed; // whether the desktop, or the program, is handed it
        QString nothingOpensIt;
        QString told; // %1 names what was opened, a location its folder; empty: nothing is told
        QString program = {}; // opened with this program instead of the desktop's
    } cases[] = {
        { "a file", Opened::File, file, false, true, true, {}, {} },
        { "a file gone", Opened::File, file, true, true, false, {}, u"Nie znaleziono pliku %1."_s },
        { "a folder named as a file", Opened::File, folder, false, true, false, {},
            u"Nie znaleziono pliku %1."_s },
        { "a file nothing opens", Opened::File, file, false, false, true, {},
            u"Nie można otworzyć pliku %1:\nbrak programu, który go otwiera."_s },
        { "a file nothing opens, in words of its own", Opened::File, file, false, false, true,
            u"Brak programu do otwierania plików PDF."_s,
            u"Brak programu do otwierania plików PDF."_s },
        { "a folder", Opened::Folder, folder, false, true, true, {}, {} },
        { "a folder gone", Opened::Folder, folder, true, true, false, {},
            u"Nie znaleziono folderu %1."_s },
        { "a folder nothing opens", Opened::Folder, folder, false, false, true, {},
            u"Nie można otworzyć folderu %1:\nbrak programu, który go otwiera."_s },
        { "a file's location", Opened::Location, inFolder, false, true, true, {}, {} },
        { "a file's location, its folder gone", Opened::Location, inFolder, true, true, false, {},
            u"Nie znaleziono folderu %1."_s },
        { "a file's location nothing opens", Opened::Location, inFolder, false, false, true, {},
            u"Nie można otworzyć folderu %1:\nbrak programu, który go otwiera."_s },
        { "an address", Opened::Address, address, false, true, true, {}, {} },
        { "an address nothing opens", Opened::Address, address, false, false, true, {},
            u"Nie można otworzyć adresu %1:\nbrak przeglądarki, która go otwiera."_s },
        { "a file with a program", Opened::File, file, false, true, true, {}, {}, program },
        { "a file gone, with a program", Opened::File, file, true, true, false, {},
            u"Nie znaleziono pliku %1."_s, program },
        { "a file with a program that does not start", Opened::File, file, false, false, true, {},
            u"Nie można otworzyć pliku %1:\nbrak programu, który go otwiera."_s, program },
    };
    // Both variables are captured by reference, so the hooks are installed once and still follow
    // the values the loop sets for each row.
    QStringList opened;
    bool taken = true;
    rtl::hooks::setOpenDocument([&](const QString &target) {
        opened << target;
        return taken;
    });
    rtl::hooks::setShowInFolder([&](const QString &target) {
        // The prefix keeps a location apart from a plain open of the same path; without it a
        // request that went through the wrong hook would still match.
        opened << u"location: "_s + target;
        return taken;
    });
    rtl::hooks::setStartProgram([&](const QStringList &argv, bool) -> int64_t {
        opened << argv.join(u' ');
        // A positive number stands for a started program and -1 for one that did not start.
        return taken ? 4321 : -1;
    });
    QStringList told;
    // The box is modal, so it has to be closed from here for the call that showed it to return.
    // The text is taken first.
    km::test::ModalResponder box(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.route);
        // mkpath also makes the parent folder that holds the PDF and succeeds when the folder
        // exists already, so both files can be made again after a row that removed them.
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString &made : { file, inFolder }) {
            QFile f(made);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        if (c.gone) {
            // For a file only that file goes; for a folder or a location the whole folder goes
            // with its contents.
            ASSERT_TRUE(
                c.what == Opened::File ? QFile::remove(c.path) : QDir(folder).removeRecursively());
        }
        opened.clear();
        told.clear();
        taken = c.taken;
        const funkcje::Telling telling { nullptr, 0, c.nothingOpensIt };
        if (c.program.isEmpty())
            funkcje::OpenOnDesktop(c.what, c.path, telling);
        else
            funkcje::OpenWithProgram(c.program, c.path, telling);
        // A program is expected to get its own path and then the file's, joined by a space as the
        // hook records them.
        const QString handedAs = !c.program.isEmpty() ? c.program + u' ' + c.path
            : c.what == Opened::Location              ? u"location: "_s + c.path
                                                      : c.path;
        EXPECT_EQ(opened, c.handed ? QStringList { handedAs } : QStringList {});
        // For a location the message names the folder, not the file in it. A text without %1, such
        // as the row with words of its own, comes back from arg unchanged.
        const QString named = c.what == Opened::Location ? folder : c.path;
        EXPECT_EQ(told, c.told.isEmpty() ? QStringList {} : QStringList { c.told.arg(named) });
    }
}

} // namespace

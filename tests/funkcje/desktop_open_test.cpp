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
        rtl::hooks::setOpenDocument({});
        HostFixture::TearDown();
    }
};

// Whatever the user opens, a file, a folder or an address, is handed to the desktop when it is
// there; when it is gone or no program takes it the user is told which, in the user's language,
// and nothing else is.
TEST_F(DesktopOpen, WhatIsGoneOrNothingOpensIsTold)
{
    const QString file = host.FilePath(u"dane/raport 1.pdf"_s);
    const QString folder = host.FilePath(u"dane/wyniki"_s);
    const QString address = u"https://pomoc.example/pl/a.html"_s;
    const struct
    {
        const char *route;
        Opened what;
        QString path;
        bool gone; // removed before it is opened
        bool taken; // whether a program takes what the desktop is handed
        bool handed; // whether the desktop is handed it
        QString nothingOpensIt;
        QString told; // %1 is the path; empty: nothing is told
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
        { "an address", Opened::Address, address, false, true, true, {}, {} },
        { "an address nothing opens", Opened::Address, address, false, false, true, {},
            u"Nie można otworzyć adresu %1:\nbrak przeglądarki, która go otwiera."_s },
    };
    QStringList opened;
    bool taken = true;
    rtl::hooks::setOpenDocument([&](const QString &target) {
        opened << target;
        return taken;
    });
    QStringList told;
    km::test::ModalResponder box(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.route);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.close();
        if (c.gone) {
            ASSERT_TRUE(c.what == Opened::File ? made.remove() : QDir(folder).removeRecursively());
        }
        opened.clear();
        told.clear();
        taken = c.taken;
        funkcje::OpenOnDesktop(c.what, c.path, { nullptr, 0, c.nothingOpensIt });
        EXPECT_EQ(opened, c.handed ? QStringList { c.path } : QStringList {});
        EXPECT_EQ(told, c.told.isEmpty() ? QStringList {} : QStringList { c.told.arg(c.path) });
    }
}

} // namespace

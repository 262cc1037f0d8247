// The windows an office user trips over on a small screen, on the screens offices have (1280x800,
// 1024x768): the import definitions without a driver, the print chooser with its list, the save
// dialog of a list and the preview's buttons. Each stays whole on
// the screen and answers Esc; screenshots go to build/e2e-screenshots/<test>-<n>/ for review.
#include "tests/e2e/desktop.h"
#include "tests/support/host_fixture.h"

#include "host/db/hostdb.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// OpenList looks for a list under this name among the main window's child windows, so it has to
// match the form name in the dump exactly.
const QString DefinitionsForm = QStringLiteral("Tlista_definicja_importu_wartosc_form");
const QString RatesForm = QStringLiteral("Tlista_stawka_minimalna_form");
// The edit window of a definition appears under this name. OpenList also waits until no such
// window is left, so a list never counts as open while an edit window still covers it.
const QString ChildForm = QStringLiteral("Tpustak_child_form");

// Takes the first window in the dump's top array with this name. An empty object stands for "not
// there", so the same isEmpty() test serves both the waits for a window to open and those for it
// to close.
QJsonObject WindowNamed(const QJsonObject &dump, const QString &name)
{
    for (const QJsonValue &w : dump["windows"].toArray())
        if (w["name"].toString() == name)
            return w.toObject();
    return {};
}

// Doesn't tell which window is modal, so it fits only where a single dialog can be expected. A
// dump without windows gives false.
bool ModalOpen(const QJsonObject &d)
{
    for (const QJsonValue &w : d["windows"].toArray())
        if (w["modal"].toBool())
            return true;
    return false;
}

// The parameter is the screen size as text; the same string starts the desktop and gives the
// rectangle the windows are measured against.
class ScreenSizesDesktopTest : public km::test::DesktopFixture,
                               public testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper leaves only that helper. The wrapper makes SetUp stop as
        // well, instead of going on without a desktop.
        ASSERT_NO_FATAL_FAILURE(StartDesktop(QString::fromLatin1(GetParam())));
        // "1280x800" splits into "1280" and "800" and gives the rectangle 0,0 1280x800.
        const QStringList size = QString::fromLatin1(GetParam()).split(QLatin1Char('x'));
        screen = QRect(0, 0, size.value(0).toInt(), size.value(1).toInt());
        // Exports go to the reports folder, and the files window lists what was written.
        ASSERT_TRUE(QDir().mkpath(folder.FilePath(QStringLiteral("raporty"))));
        sqlite3 *db = nullptr;
        const QByteArray config = QFile::encodeName(hostdb::FilesIn(folder.Path()).config);
        ASSERT_EQ(sqlite3_open(config.constData(), &db), SQLITE_OK);
        const QByteArray sql = "insert into zmienne (modul, nazwa, typ, wartosc) values ('ALL', "
                               "'sciezka_raporty', 'text', '"
            + folder.FilePath(QStringLiteral("raporty")).toUtf8() + "')";
        // EXPECT rather than ASSERT, so that a failed insert still reaches the close below.
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        // The setting is written and the connection closed before StartHost, so the host starts
        // with the reports path in place and the test holds no handle on its configuration file.
        sqlite3_close(db);
        ASSERT_NO_FATAL_FAILURE(StartHost());
    }

    // An empty object means the lookup found nothing, and "what" then names the missing control.
    // The assertion leaves only this helper, not the test that called it.
    void Click(const QJsonObject &control, const char *what)
    {
        ASSERT_FALSE(control.isEmpty()) << what;
        desktop->Click(km::test::CentreOf(control["geometry"]));
    }

    // Searches the whole main window, so it finds the buttons of a list and those of the preview
    // alike.
    QJsonObject Button(const QJsonObject &d, const char *name)
    {
        return km::test::Control(Main(d), QStringLiteral("TToolButton"), QString::fromLatin1(name));
    }

    // A list of the host's, from the menu "Moduły", maximised in front.
    QJsonObject OpenList(const QString &item, const QString &form, const QString &row)
    {
        ChooseFromMenu(QStringLiteral("Moduły"), item);
        // The window alone is not enough: it can be there before its rows are. A known row must
        // show too, and the dump returned is the one that met the whole condition, so its geometry
        // can be clicked.
        return Expect(
            [&](const QJsonObject &d) {
                const QJsonObject list = km::test::ChildWindow(Main(d), form);
                return list["visible"].toBool() && list["active"].toBool()
                    && km::test::ChildWindow(Main(d), ChildForm).isEmpty()
                    && !km::test::RowWithTexts(Main(d), { row }).isEmpty();
            },
            "the list did not open from its menu item");
    }

    // Takes a finder for the window to watch, where Expect takes a yes-or-no condition. It is used
    // before a window is measured, since one still being laid out would give a passing rectangle.
    QJsonObject Settled(
        const std::function<QJsonObject(const QJsonObject &)> &find, const char *what)
    {
        const auto dump = desktop->WaitSettled(find);
        return dump ? *dump : Failed(what);
    }

    // A window stands whole on the screen.
    void ExpectOnScreen(const QJsonObject &window, const char *what)
    {
        // Touching the edge is allowed: on 1024x768 a window 400 wide at x 624 ends on pixel 1023
        // and passes, while at x 625 it fails.
        const QRect r = km::test::RectOf(window["geometry"]);
        EXPECT_TRUE(screen.contains(r))
            << what << ": " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }

    QRect screen;
};

TEST_P(ScreenSizesDesktopTest, TheTouchedWindowsStayWholeAndAnswerEsc)
{
    // The import definitions without a driver: no value column, no value field.
    QJsonObject dump = OpenList(
        QStringLiteral("Definicje importu"), DefinitionsForm, QStringLiteral("Karta paliwowa DKV"));
    desktop->Screenshot(QStringLiteral("definitions"));
    for (const QString &text :
        km::test::TextsOf(km::test::ChildWindow(Main(dump), DefinitionsForm)))
        EXPECT_FALSE(text.endsWith(QStringLiteral(": Wartość"))) << text.toStdString();
    // The row is clicked first because the edit button works on the selected definition.
    Click(km::test::RowWithTexts(Main(dump), { QStringLiteral("Karta paliwowa Shell") }),
        "no row of the Shell card");
    Click(km::test::Control(Main(dump), QStringLiteral("TToolButton"), QStringLiteral("edycja")),
        "no edit button on the list");
    // Waits for a field as well as the window: the check below that wartoscE is missing proves
    // something only once the form's other fields exist.
    dump = Expect(
        [&](const QJsonObject &d) {
            return km::test::ChildWindow(Main(d), ChildForm)["active"].toBool()
                && !km::test::Control(
                    Main(d), QStringLiteral("TVDXEdit"), QStringLiteral("SysDefinicjaImportuE"))
                        .isEmpty();
        },
        "the definition's edit window did not open");
    desktop->Screenshot(QStringLiteral("definition-edit"));
    EXPECT_TRUE(
        km::test::Control(Main(dump), QStringLiteral("TVDXEdit"), QStringLiteral("wartoscE"))
            .isEmpty())
        << "a value field without a driver";
    EXPECT_FALSE(
        km::test::ControlWithText(Main(dump), QStringLiteral("Definicja importu")).isEmpty());
    desktop->Key(QStringLiteral("Escape"));
    Expect(
        [&](const QJsonObject &d) { return km::test::ChildWindow(Main(d), ChildForm).isEmpty(); },
        "Esc did not close the edit window");

    // The rate list.
    dump = OpenList(
        QStringLiteral("Minimalne stawki wynagrodzenia"), RatesForm, QStringLiteral("Niemcy"));

    // The list saved to a file: its dialog, with its side bar.
    Click(Button(dump, "zapisz"), "no save button on the list");
    Expect(ModalOpen, "the save button opened no dialog");
    desktop->Screenshot(QStringLiteral("list-save-dialog"));
    desktop->Key(QStringLiteral("Escape"));
    // A new dump is taken after the dialog has gone, as the next click reads its button from it.
    dump = Expect(
        [](const QJsonObject &d) { return !ModalOpen(d); }, "Esc did not close the dialog");

    // The print chooser grown by its list stays on the screen.
    Click(Button(dump, "podglad"), "no print button");
    const QString chooser = QStringLiteral("print_preview");
    dump = Expect([&](const QJsonObject &d) { return !WindowNamed(d, chooser).isEmpty(); },
        "the print button opened no chooser");
    Click(km::test::Control(WindowNamed(dump, chooser), QStringLiteral("TCheckBox"),
              QStringLiteral("ignore_column_check")),
        "no own-columns check box");
    // Ticking the box makes the list appear and the chooser grow, so the size is read only after
    // the list exists and the window has settled.
    dump = Expect(
        [&](const QJsonObject &d) {
            return !km::test::Control(WindowNamed(d, chooser),
                QStringLiteral("TVDXVirtualStringTree"), QStringLiteral("list"))
                        .isEmpty();
        },
        "the check box showed no list of columns");
    dump = Settled([&](const QJsonObject &d) { return WindowNamed(d, chooser); }, "the chooser");
    desktop->Screenshot(QStringLiteral("print-chooser"));
    ExpectOnScreen(WindowNamed(dump, chooser), "the print chooser");
    desktop->Key(QStringLiteral("Return"));
    // Both halves are needed: the chooser must be gone and the preview's mail button present,
    // because the next click goes to that button.
    dump = Expect(
        [&](const QJsonObject &d) {
            return WindowNamed(d, chooser).isEmpty() && !Button(d, "ExportMailTB").isEmpty();
        },
        "Enter in the print chooser opened no preview");

    // The preview: its mail button's menu (the button shows its arrow), and the files window
    // of an export.
    Click(Button(dump, "ExportMailTB"), "no mail button in the preview");
    Expect([](const QJsonObject &d) { return !km::test::OpenMenu(d).isEmpty(); },
        "the mail button opened no menu");
    desktop->Screenshot(QStringLiteral("mail-menu"));
    desktop->Key(QStringLiteral("Escape"));
    dump = Expect([](const QJsonObject &d) { return km::test::OpenMenu(d).isEmpty(); },
        "Esc did not close the mail menu");
    // The click lands 12 pixels from the left edge, not in the centre as Click would do: a button
    // at x 300 and 60 wide is hit at 312 instead of about 330.
    const QRect exportButton = km::test::RectOf(Button(dump, "ExportTB")["geometry"]);
    desktop->Click(QPoint(exportButton.left() + 12, exportButton.center().y()));
    const QString files = QStringLiteral("generuj_form");
    dump = Settled([&](const QJsonObject &d) { return WindowNamed(d, files); },
        "the export showed no files window");
    desktop->Screenshot(QStringLiteral("files-window"));
    ExpectOnScreen(WindowNamed(dump, files), "the files window");
    desktop->Key(QStringLiteral("Escape"));
    Expect([&](const QJsonObject &d) { return WindowNamed(d, files).isEmpty(); },
        "Esc did not close the files window");
}

// The size doubles as the test's name suffix. GoogleTest allows only letters, digits and
// underscores there, which "1280x800" satisfies.
INSTANTIATE_TEST_SUITE_P(Offices, ScreenSizesDesktopTest, testing::Values("1280x800", "1024x768"),
    [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace

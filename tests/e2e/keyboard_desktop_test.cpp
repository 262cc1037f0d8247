// The rate list's windows on a real desktop, left and used with the keyboard as an office user
// does: Esc closes the column chooser, the print chooser, the files window of an export and the
// preview; Enter prints from the chooser; after Tab moved the grid's cell, a double click and
// Enter still open the chosen rate. The range's pickers show months, and a refused save warns
// with its icon. For an English user the value rows of a rate show whole and their window
// speaks English. Screenshots go to build/e2e-screenshots/<test>/ for review.
#include "tests/e2e/desktop.h"
#include "tests/support/host_fixture.h"

#include "host/db/hostdb.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using km::test::Desktop;
using km::test::HostFolder;

const QString MainForm = QStringLiteral("host::THostMainForm");
const QString ListForm = QStringLiteral("Tlista_stawka_minimalna_form");
const QString ChildForm = QStringLiteral("Tpustak_child_form");
const QString ModuleCaption = QStringLiteral("Minimalne stawki wynagrodzenia");

// The running test supplies the folder's name, and gtest has one only while a test runs, so this
// is called from SetUp and not while statics are built.
QString Shots()
{
    const auto *test = testing::UnitTest::GetInstance()->current_test_info();
    return QDir(QStringLiteral(KM_E2E_SHOTS)).filePath(QString::fromLatin1(test->name()));
}

// A top-level window of the host by its form's Name.
QJsonObject WindowNamed(const QJsonObject &dump, const QString &name)
{
    // The first match wins, and an empty object stands for no such window, so callers can wait for
    // isEmpty to turn true or false.
    for (const QJsonValue &w : dump["windows"].toArray())
        if (w["name"].toString() == name)
            return w.toObject();
    return {};
}

// Each step follows one pattern: take a JSON dump of the windows, find a control in it, click the
// centre of its geometry or send a key, then wait for a dump that shows the result. A dump is a
// snapshot, so take a new one after anything that may move or close a window.
class KeyboardDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        desktop = std::make_unique<Desktop>(Shots());
        ASSERT_TRUE(desktop->Ready()) << desktop->Problem().toStdString();
        // Exports go to the reports folder, and the files window lists what was written.
        ASSERT_TRUE(QDir().mkpath(folder.FilePath(QStringLiteral("raporty"))));
        // The setting goes into the database before StartHost, while no host is running on this
        // folder yet.
        Execute(hostdb::FilesIn(folder.Path()).config,
            QStringLiteral("insert into zmienne (modul, nazwa, typ, wartosc) values ('ALL', "
                           "'sciezka_raporty', 'text', '%1')")
                .arg(folder.FilePath(QStringLiteral("raporty"))));
        // `login` is empty here unless a derived fixture filled it in its constructor, which runs
        // before SetUp.
        ASSERT_TRUE(desktop->StartHost(folder, login))
            << "the host's main window did not come (exit code " << desktop->WaitForHostExit(0)
            << ")\n"
            << desktop->HostOutput().toStdString();
    }

    // gtest runs this after a fatal failure in SetUp as well, so the desktop may be missing or the
    // host may never have started. A host that still runs gets one last picture, which shows where
    // a failed test stopped.
    void TearDown() override
    {
        if (desktop && desktop->HostRunning())
            desktop->Screenshot(QStringLiteral("at-the-end"));
    }

    static void Execute(const QString &database, const QString &sql)
    {
        sqlite3 *db = nullptr;
        // A fatal assertion leaves just the function it stands in, so SetUp carries on after a
        // failure here, with the test already marked as failed.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
        // Another connection may hold the lock; SQLite then retries for up to 5 seconds before it
        // reports the database busy.
        sqlite3_busy_timeout(db, 5000);
        // EXPECT and not ASSERT, so that a failed statement still reaches sqlite3_close below. The
        // message is read before the close, while the handle is valid.
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    QJsonObject Main(const QJsonObject &dump) { return km::test::WindowWithForm(dump, MainForm); }

    // Waits up to a minute for a dump that passes `test` and returns that same dump, so the caller
    // reads the state that was accepted. On a timeout it records a failure with the main window's
    // texts and the host's output, and returns an empty object. The test goes on, since ASSERT
    // cannot be used in a function that returns a value; later lookups in the empty object find
    // nothing.
    QJsonObject Expect(const std::function<bool(const QJsonObject &)> &test, const char *what)
    {
        const auto dump = desktop->WaitFor(test, 60000);
        if (dump)
            return *dump;
        ADD_FAILURE() << what << (desktop->HostRunning() ? "" : " (the host has ended)") << "\n"
                      << km::test::TextsOf(Main(desktop->Dump())).join('\n').toStdString()
                      << desktop->HostOutput().toStdString();
        return {};
    }

    // Waits until the window `find` picks is placed and active, so that a key reaches it.
    QJsonObject ExpectSettled(
        const std::function<QJsonObject(const QJsonObject &)> &find, const char *what)
    {
        // Takes a finder that returns the window itself, where Expect takes a yes-or-no test,
        // because the wait has to follow that window until it rests.
        const auto dump = desktop->WaitSettled(find);
        if (dump)
            return *dump;
        ADD_FAILURE() << what << (desktop->HostRunning() ? "" : " (the host has ended)") << "\n"
                      << desktop->HostOutput().toStdString();
        return {};
    }

    void Click(const QJsonObject &control, const char *what)
    {
        // An empty control has no geometry to aim at, so the click is skipped. This ends Click but
        // not the calling test, which runs on and may report more failures that follow from this
        // one.
        ASSERT_FALSE(control.isEmpty()) << what;
        desktop->Click(km::test::CentreOf(control["geometry"]));
    }

    QJsonObject Button(const QJsonObject &d, const char *name)
    {
        return km::test::Control(Main(d), QStringLiteral("TToolButton"), QString::fromLatin1(name));
    }

    // The rate list from the menu "Moduły", shown and active.
    QJsonObject OpenRates()
    {
        // The dump is taken without a wait because SetUp has already waited for the main window.
        const QJsonObject bar
            = km::test::MenuItem(Main(desktop->Dump())["menuBar"].toArray(), modules);
        Click(bar, "no menu Moduły");
        // The entries are looked up in the dump that showed the menu open, so their geometry
        // belongs to the menu as it is on the screen.
        const QJsonObject menu = km::test::OpenMenu(
            Expect([](const QJsonObject &d) { return !km::test::OpenMenu(d).isEmpty(); },
                "the menu Moduły did not open"));
        Click(km::test::MenuItem(menu["items"].toArray(), rates), "no rates in Moduły");
        return ListInFront("the rates module did not open");
    }

    QJsonObject ListInFront(const char *what)
    {
        // Being active is not enough: the edit window must be gone from the main window and the
        // company's row must be listed. Callers can then click that row at once, and after an Esc
        // the same wait proves that the edit window closed.
        return Expect(
            [this](const QJsonObject &d) {
                const QJsonObject list = km::test::ChildWindow(Main(d), ListForm);
                return list["visible"].toBool() && list["active"].toBool()
                    && km::test::ChildWindow(Main(d), ChildForm).isEmpty()
                    && !CompanyRate(d).isEmpty();
            },
            what);
    }

    // The company's own German minimum rate: one the grid also edits in place.
    QJsonObject CompanyRate(const QJsonObject &d)
    {
        // The row is found by its texts and not by its position, so sorting or added rates do not
        // matter. The texts depend on the user's language, which is why `company` is a member that
        // a derived fixture can replace.
        return km::test::RowWithTexts(Main(d), company);
    }

    // The German rate's edit window, in front; then Esc closes it unchanged.
    void ExpectRateOpenedAndLeaveIt(const char *what)
    {
        // The title is matched against the Polish name whatever `company` holds, so a test with an
        // English user needs its own check.
        const QJsonObject dump = Expect(
            [this](const QJsonObject &d) {
                const QJsonObject child = km::test::ChildWindow(Main(d), ChildForm);
                return child["visible"].toBool() && child["active"].toBool()
                    && child["title"].toString().contains(QStringLiteral("Niemcy"));
            },
            what);
        // Whatever did open instead is photographed and sent an Esc, to give the caller's next
        // steps a chance. There is no wait for the list here, as the failure is already recorded.
        if (dump.isEmpty()) {
            desktop->Screenshot(QStringLiteral("no-rate-opened"));
            desktop->Key(QStringLiteral("Escape"));
            return;
        }
        // Nothing was changed, so the window should close without a question; a box in the way
        // would keep the list from becoming active and fail the wait below.
        desktop->Key(QStringLiteral("Escape"));
        ListInFront("Esc did not close the unchanged rate");
    }

    // Members are destroyed in reverse order, so the desktop goes before the folder its host works
    // in. Keep this order.
    HostFolder folder;
    std::unique_ptr<Desktop> desktop;
    QStringList login;
    QString modules = QStringLiteral("Moduły");
    QString rates = ModuleCaption;
    QStringList company { QStringLiteral("Niemcy"), QStringLiteral("Stawka minimalna") };
};

// The same, logged in as a user who works in English.
class EnglishDesktopTest : public KeyboardDesktopTest
{
protected:
    // The login and the texts the helpers search for change together: OpenRates looks for
    // `modules`, `rates` and `company` exactly as this user sees them.
    EnglishDesktopTest()
    {
        login = QStringList { QStringLiteral("-u"), QStringLiteral("jkowalski") };
        modules = QStringLiteral("Modules");
        rates = QStringLiteral("Minimum wage rates");
        company = QStringList { QStringLiteral("Germany"), QStringLiteral("Minimum rate") };
    }
};

// One session walks through all the windows, and each part starts from where the last one ended,
// so an Esc that fails early can also fail the steps after it.
TEST_F(KeyboardDesktopTest, EscClosesTheChoosersTheFilesWindowAndThePreviewAndEnterPrints)
{
    QJsonObject dump = OpenRates();
    const QString dostosuj = QStringLiteral("ramka_dostosuj_form");
    const QString chooser = QStringLiteral("print_preview");
    // Builds a test for Expect that holds once the named window has left the dump. The name is
    // captured by value, because the returned lambda outlives this call.
    auto gone = [](const QString &name) {
        return [name](const QJsonObject &d) { return WindowNamed(d, name).isEmpty(); };
    };
    // The counterpart for ExpectSettled: it returns the window and not a bool.
    auto settled = [](const QString &name) {
        return [name](const QJsonObject &d) { return WindowNamed(d, name); };
    };

    // The column chooser.
    Click(Button(dump, "widoczne"), "no column chooser button on the rate list");
    dump = ExpectSettled(settled(dostosuj), "the column chooser did not open");
    desktop->Screenshot(QStringLiteral("column-chooser"),
        km::test::RectOf(WindowNamed(dump, dostosuj)["geometry"]));
    desktop->Key(QStringLiteral("Escape"));
    Expect(gone(dostosuj), "Esc did not close the column chooser");

    // The print chooser: Esc prints nothing, Enter prints.
    Click(Button(ListInFront("the list is not in front"), "podglad"), "no print button");
    dump = ExpectSettled(settled(chooser), "the print button opened no column chooser");
    desktop->Screenshot(
        QStringLiteral("print-chooser"), km::test::RectOf(WindowNamed(dump, chooser)["geometry"]));
    desktop->Key(QStringLiteral("Escape"));
    dump = Expect(gone(chooser), "Esc did not close the print chooser");
    // The preview is a child of the main window and so is not among the top-level windows; it is
    // known by its title. With no preview the result is empty, and reading "active" from it gives
    // false.
    auto preview = [this](const QJsonObject &d) {
        for (const QJsonValue &child : Main(d)["mdi"].toArray())
            if (child["title"].toString().contains(QStringLiteral("Wydruk listy")))
                return child.toObject();
        return QJsonObject();
    };
    EXPECT_TRUE(preview(dump).isEmpty()) << "Esc in the print chooser printed";
    // The button is looked up again in a fresh dump, once the list is back in front after the Esc.
    Click(Button(ListInFront("the list is not in front"), "podglad"), "no print button");
    ExpectSettled(settled(chooser), "the print button opened no column chooser");
    desktop->Key(QStringLiteral("Return"));
    // Three things must hold in one dump: the chooser is gone, the preview is active, and its page
    // field reads 1. An active window whose page field is still blank keeps the wait going.
    dump = Expect(
        [&](const QJsonObject &d) {
            const QJsonObject page = km::test::Control(
                Main(d), QStringLiteral("TEdit"), QStringLiteral("MemoStronaZ"));
            return WindowNamed(d, chooser).isEmpty() && preview(d)["active"].toBool()
                && km::test::TextOfKind(page, QStringLiteral("Text")) == QStringLiteral("1");
        },
        "Enter in the print chooser opened no preview");
    desktop->Screenshot(QStringLiteral("preview"));

    // The export writes into the reports folder and lists the file in its window.
    const QString files = QStringLiteral("generuj_form");
    Click(Button(dump, "ExportTB"), "no export button in the preview");
    dump = ExpectSettled(settled(files), "the export showed no files window");
    desktop->Screenshot(
        QStringLiteral("files-window"), km::test::RectOf(WindowNamed(dump, files)["geometry"]));
    desktop->Key(QStringLiteral("Escape"));
    Expect(gone(files), "Esc did not close the files window");

    // The preview itself.
    Expect([&](const QJsonObject &d) { return preview(d)["active"].toBool(); },
        "the preview is not in front after the files window");
    // The wait above matters: an Esc sent before the preview is active again could go to another
    // window.
    desktop->Key(QStringLiteral("Escape"));
    dump = Expect([&](const QJsonObject &d) { return preview(d).isEmpty(); },
        "Esc did not close the preview");
    // Closing the preview must also hand the focus back to the list.
    EXPECT_TRUE(km::test::ChildWindow(Main(dump), ListForm)["active"].toBool());
}

TEST_F(KeyboardDesktopTest, AfterTabADoubleClickAndEnterStillOpenTheRate)
{
    QJsonObject dump = OpenRates();
    // A double click before any Tab is the baseline; if this one fails, the fault does not lie in
    // moving the cell.
    desktop->DoubleClick(km::test::CentreOf(CompanyRate(dump)["geometry"]));
    ExpectRateOpenedAndLeaveIt("a double click opened no rate");
    dump = ListInFront("the list is not in front");
    Click(CompanyRate(dump), "no German minimum rate in the list");
    desktop->Key(QStringLiteral("Tab"));
    desktop->Key(QStringLiteral("Tab"));
    desktop->Screenshot(QStringLiteral("after-tab"));
    // The row's place comes from the dump taken before the Tabs, which move the cell and are not
    // expected to move the row.
    desktop->DoubleClick(km::test::CentreOf(CompanyRate(dump)["geometry"]));
    ExpectRateOpenedAndLeaveIt("a double click after Tab opened no rate");

    dump = ListInFront("the list is not in front");
    // Clicking the row again sets the cell's starting point anew, so this part does not depend on
    // where the earlier Tabs left it.
    Click(CompanyRate(dump), "no German minimum rate in the list");
    desktop->Key(QStringLiteral("Tab"));
    desktop->Key(QStringLiteral("Return"));
    ExpectRateOpenedAndLeaveIt("Enter after Tab opened no rate");
}

// The range's pickers show months, as the rate list's date columns do, for the date kind the
// list starts with.
TEST_F(KeyboardDesktopTest, TheRangePickersOfTheRateListShowMonths)
{
    QJsonObject dump = OpenRates();
    auto picker = [this](const QJsonObject &d) {
        return km::test::Control(
            Main(d), QStringLiteral("TVDXDateTimePickerEdit"), QStringLiteral("okres_od"));
    };
    // The user's own range makes the pickers usable.
    Click(
        km::test::Control(Main(dump), QStringLiteral("TVDXComboBox"), QStringLiteral("zakres_dat")),
        "no date range on the rate list");
    // Home goes to the first entry and Return takes it, so this relies on the own range standing
    // first in the list. The wait for an enabled picker below confirms the choice.
    desktop->Key(QStringLiteral("Home"));
    desktop->Key(QStringLiteral("Return"));
    dump = Expect([&](const QJsonObject &d) { return picker(d)["enabled"].toBool(); },
        "the own range left the pickers off");
    const QRect from = km::test::RectOf(picker(dump)["geometry"]);
    // Aims 8 pixels inside the right edge, at mid-height, where the picker's drop-down button is.
    // For a picker at x 100 and 120 wide, right() is 219 and the click lands at x 211.
    desktop->Click(QPoint(from.right() - 8, from.center().y()));
    // The drop-down is recognised by its text, the Polish short form of October after a colon; a
    // calendar of days would not list its entries that way.
    auto months = [](const QJsonObject &d) {
        for (const QJsonValue &w : d["windows"].toArray())
            if (km::test::TextsOf(w.toObject()).join('\n').contains(QStringLiteral(": paź")))
                return w.toObject();
        return QJsonObject();
    };
    dump = Expect(
        [&](const QJsonObject &d) { return !months(d).isEmpty(); }, "the picker showed no months");
    // The picture takes in both the months and the picker they belong to, with a margin of 20
    // pixels on each side.
    desktop->Screenshot(QStringLiteral("month-picker"),
        km::test::RectOf(months(dump)["geometry"]).united(from).adjusted(-20, -20, 20, 20));
    desktop->Key(QStringLiteral("Escape"));
    Expect([&](const QJsonObject &d) { return months(d).isEmpty(); }, "the months stayed open");
}

// A refused save warns with the warning's icon; Esc leaves the box, and the window's own Esc
// then asks about the unsaved change.
TEST_F(KeyboardDesktopTest, ARefusedSaveWarnsWithItsIconAndEscLeavesTheWarning)
{
    QJsonObject dump = OpenRates();
    Click(CompanyRate(dump), "no German minimum rate in the list");
    Click(Button(dump, "edycja"), "no edit button on the rate list");
    // Waits for the amount field as well as the active window, since the next step clicks into
    // that field.
    dump = Expect(
        [this](const QJsonObject &d) {
            const QJsonObject child = km::test::ChildWindow(Main(d), ChildForm);
            return child["active"].toBool()
                && !km::test::Control(
                    Main(d), QStringLiteral("TVDXFloatEdit"), QStringLiteral("kwotaFE"))
                        .isEmpty();
        },
        "the rate did not open");
    Click(km::test::Control(Main(dump), QStringLiteral("TVDXFloatEdit"), QStringLiteral("kwotaFE")),
        "no amount in the rate window");
    // Selecting all first empties the field whatever amount the rate holds.
    desktop->Key(QStringLiteral("ctrl+a"));
    desktop->Key(QStringLiteral("BackSpace"));
    // The save button turns enabled once the window has noticed the change; a click before that
    // would do nothing.
    dump = Expect(
        [this](const QJsonObject &d) {
            return km::test::Control(
                Main(d), QStringLiteral("TButton"), QStringLiteral("zapisz"))["enabled"]
                .toBool();
        },
        "clearing the amount left nothing to save");
    Click(km::test::Control(Main(dump), QStringLiteral("TButton"), QStringLiteral("zapisz")),
        "no save button");
    dump = ExpectSettled([](const QJsonObject &d) { return km::test::MessageBox(d); },
        "a rate without an amount was saved without a word");
    desktop->Screenshot(
        QStringLiteral("warning"), km::test::RectOf(km::test::MessageBox(dump)["geometry"]));
    desktop->Key(QStringLiteral("Escape"));
    // The warning must be gone before the next Esc. Otherwise the wait for the question, which
    // accepts any message box, could take the old warning for it.
    Expect([](const QJsonObject &d) { return km::test::MessageBox(d).isEmpty(); },
        "Esc did not leave the warning");
    desktop->Key(QStringLiteral("Escape"));
    dump = ExpectSettled([](const QJsonObject &d) { return km::test::MessageBox(d); },
        "Esc in the changed rate asked nothing");
    desktop->Screenshot(
        QStringLiteral("question"), km::test::RectOf(km::test::MessageBox(dump)["geometry"]));
    Click(km::test::ControlWithText(km::test::MessageBox(dump), QStringLiteral("Nie")),
        "no button Nie");
    // Also shows that the edit window is gone, as ListInFront does not accept the list while that
    // window is there.
    ListInFront("No did not close the changed rate");
}

// A rate by years of service shows its value rows whole in the room its window has, and a row
// opens in a window whose buttons speak English.
TEST_F(EnglishDesktopTest, TheValueRowsShowWholeAndTheirWindowSpeaksEnglish)
{
    QJsonObject dump = OpenRates();
    auto austrian = [this](const QJsonObject &d) {
        return km::test::RowWithTexts(Main(d),
            { QStringLiteral("Austria"), QStringLiteral("Passenger transport, category 1") });
    };
    const QString first = QStringLiteral("From 0 years of service");
    // Returns the control that holds the value rows together with its panel, or two empty objects
    // while either is missing. Each control is wrapped in an object of its own, so that
    // RowWithTexts searches that one alone and a match tells which control has the row.
    auto grid = [&](const QJsonObject &d) {
        const QJsonObject panel
            = km::test::Control(Main(d), QStringLiteral("TPanel"), QStringLiteral("st_min_wartP"));
        for (const QJsonValue &c : Main(d)["controls"].toArray())
            if (!panel.isEmpty()
                && !km::test::RowWithTexts({ { "controls", QJsonArray { c } } }, { first })
                        .isEmpty())
                return std::pair { c.toObject(), panel };
        return std::pair { QJsonObject(), QJsonObject() };
    };
    desktop->DoubleClick(km::test::CentreOf(austrian(dump)["geometry"]));
    dump = Expect([&](const QJsonObject &d) { return !grid(d).first.isEmpty(); },
        "the Austrian rate showed no value rows");
    const auto [rows, panel] = grid(dump);
    desktop->Screenshot(QStringLiteral("value-rows"), km::test::RectOf(panel["geometry"]));
    // No room left beside the columns, and the description takes what the others leave.
    const QRect area = km::test::RectOf(panel["geometry"]);
    // The grid must span its panel exactly, or the space beside it would be wasted.
    EXPECT_EQ(km::test::RectOf(rows["geometry"]).width(), area.width());
    int columns = 0;
    QRect description;
    for (const QJsonValue &h : rows["headers"].toArray()) {
        columns += km::test::RectOf(h["geometry"]).width();
        if (h["text"].toString() == QStringLiteral("Description"))
            description = km::test::RectOf(h["geometry"]);
    }
    // The columns together may fall short of the panel by less than 40 pixels: in a panel 600 wide
    // they must add up to at least 561.
    EXPECT_GT(columns, area.width() - 40);
    // If no header reads "Description", the rectangle stays null with a width of 0, and this fails
    // too.
    EXPECT_GT(description.width(), 300) << "the description is cut to its designed width";

    desktop->DoubleClick(km::test::CentreOf(
        km::test::RowWithTexts({ { "controls", QJsonArray { rows } } }, { first })["geometry"]));
    // The form is checked as well as the name, because the rate's own window also has a TButton
    // called `zapisz`. Without that check its caption could be read in place of the value
    // window's.
    auto button = [](const QJsonObject &d, const char *name) {
        for (const QJsonValue &w : d["windows"].toArray()) {
            const QJsonObject b = km::test::Control(
                w.toObject(), QStringLiteral("TButton"), QString::fromLatin1(name));
            if (b["form"].toString() == QStringLiteral("edycja_stawka_minimalna_wartosc_form"))
                return b;
        }
        return QJsonObject();
    };
    // This button serves as the sign that the window is open; the captions below are then read
    // from the same dump.
    dump = Expect([&](const QJsonObject &d) { return !button(d, "zapisz_nast").isEmpty(); },
        "a double click on a value row opened no window");
    desktop->Screenshot(QStringLiteral("value-row"));
    EXPECT_EQ(km::test::TextOfKind(button(dump, "zapisz_zamknij"), QStringLiteral("Caption")),
        QStringLiteral("Confirm and close"));
    EXPECT_EQ(km::test::TextOfKind(button(dump, "zapisz"), QStringLiteral("Caption")),
        QStringLiteral("Confirm"));
    EXPECT_EQ(km::test::TextOfKind(button(dump, "zapisz_nast"), QStringLiteral("Caption")),
        QStringLiteral("Confirm and next"));
    desktop->Key(QStringLiteral("Escape"));
}

} // namespace

// The company's import definitions on a real desktop, as the menu "Moduły" opens them: the edit
// window opens the selected row and a save changes that definition alone; the quick-add row
// stores a definition and no value for a driver that does not exist. The drivers window after a
// save refused for what another host deleted. Screenshots go to build/e2e-screenshots/<test>/
// for review.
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

// The forms are looked up in a dump by these names. They stand at namespace scope so that lambdas
// without a capture can use them too.
const QString MainForm = QStringLiteral("host::THostMainForm");
const QString ListForm = QStringLiteral("Tlista_definicja_importu_wartosc_form");
const QString ChildForm = QStringLiteral("Tpustak_child_form");
const QString DriversForm = QStringLiteral("host::TKierowcaForm");

// Both tests go in the same rhythm: act through the desktop, wait with Expect for a dump that
// shows the result, then take the next click's coordinates from that dump. A dump taken before a
// window opened or changed must not be used to find what came after it, which is why `dump` is
// assigned anew after such steps.
class ImpdefsDesktopTest : public km::test::DesktopFixture
{
protected:
    // Returns void because ASSERT_FALSE needs it. The assertion leaves only this helper, so after
    // a missing control the failure is recorded under `what`, nothing is clicked and the test
    // itself goes on.
    void Click(const QJsonObject &control, const char *what)
    {
        ASSERT_FALSE(control.isEmpty()) << what;
        desktop->Click(km::test::CentreOf(control["geometry"]));
    }

    // The definitions list from the menu, shown and active.
    QJsonObject OpenDefinitions()
    {
        ChooseFromMenu(QStringLiteral("Moduły"), QStringLiteral("Definicje importu"));
        // A window may be visible and active before its rows are there, so one known row is waited
        // for as well; callers can then look up rows in the returned dump at once.
        return Expect(
            [this](const QJsonObject &d) {
                const QJsonObject list = km::test::ChildWindow(Main(d), ListForm);
                return list["visible"].toBool() && list["active"].toBool()
                    && !km::test::RowWithTexts(Main(d), { QStringLiteral("Karta paliwowa DKV") })
                            .isEmpty();
            },
            "the import definitions did not open from their menu item");
    }

    // The rows of the demo database, each as its columns' texts joined with "|", in order.
    QStringList Rows(const char *sql)
    {
        // A connection of the test's own sees only what the host has committed, so these rows tell
        // what was stored and not what the host merely shows.
        sqlite3 *db = nullptr;
        const QByteArray file = QFile::encodeName(hostdb::FilesIn(folder.Path()).main);
        EXPECT_EQ(sqlite3_open(file.constData(), &db), SQLITE_OK);
        // The host may be holding a lock at this moment; the read then retries for up to 5 seconds
        // instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        QStringList rows;
        // A statement that failed to prepare leaves st null; the failure is already recorded and
        // the result is an empty list.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells;
            // A NULL column comes back as a null pointer and becomes an empty text, so NULL and ''
            // read alike: 4, 3, NULL gives "4|3|".
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cells << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            rows << cells.join(u'|');
        }
        // Must come before the close: sqlite3_close refuses a connection that still has a
        // statement. A null st is accepted here.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }
};

TEST_F(ImpdefsDesktopTest, TheSelectedDefinitionIsEditedAndQuickAddStoresNoValue)
{
    // Both tables are read before the host is touched, and in id order, so that later reads can be
    // compared with them row by row.
    const QStringList definitions
        = Rows("select id_di, nazwa from definicja_import order by id_di");
    const QStringList values = Rows("select id_diw, id_di, id_k, wartosc"
                                    " from definicja_import_wartosc order by id_diw");
    QJsonObject dump = OpenDefinitions();
    // No driver holds values here: no cell shows one.
    for (const QString &text : km::test::TextsOf(km::test::ChildWindow(Main(dump), ListForm)))
        EXPECT_FALSE(text.endsWith(QStringLiteral(": 0"))) << text.toStdString();
    desktop->Screenshot(QStringLiteral("definitions-list"));

    // A row that is neither the first of the grid nor of the query, chosen and edited with ✎.
    const QString chosen = QStringLiteral("Numer karty kierowcy");
    Click(km::test::RowWithTexts(Main(dump), { chosen }), "no row of the card number");
    Click(km::test::Control(Main(dump), QStringLiteral("TToolButton"), QStringLiteral("edycja")),
        "no edit button on the list");
    // The title carries the definition's name, so this wait also proves that the edit button took
    // the clicked row and not the first one.
    dump = Expect(
        [&](const QJsonObject &d) {
            const QJsonObject child = km::test::ChildWindow(Main(d), ChildForm);
            return child["visible"].toBool()
                && child["title"].toString() == QStringLiteral("Edycja ") + chosen;
        },
        "the edit window of the chosen definition did not open");
    desktop->Screenshot(QStringLiteral("edit-window"));
    // No driver: no value to type.
    EXPECT_FALSE(km::test::Control(
        Main(dump), QStringLiteral("TVDXEdit"), QStringLiteral("wartoscE"))["enabled"]
                     .toBool());

    const QString renamed = chosen + QStringLiteral(" (tachograf)");
    Click(km::test::Control(
              Main(dump), QStringLiteral("TVDXEdit"), QStringLiteral("SysDefinicjaImportuE")),
        "no name in the edit window");
    // The click may put the caret anywhere in the name; End makes the typed text an addition at
    // its end.
    desktop->Key(QStringLiteral("End"));
    desktop->Type(QStringLiteral(" (tachograf)"));
    dump = Expect(
        [](const QJsonObject &d) {
            return km::test::Control(km::test::WindowWithForm(d, MainForm),
                QStringLiteral("TButton"), QStringLiteral("zapisz"))["enabled"]
                .toBool();
        },
        "typing the name did not enable saving");
    Click(km::test::Control(Main(dump), QStringLiteral("TButton"), QStringLiteral("zapisz")),
        "no save button");
    // Before the save the title has the old name and the button is enabled, so both must have
    // turned before the database is read below.
    dump = Expect(
        [&](const QJsonObject &d) {
            const QJsonObject child = km::test::ChildWindow(Main(d), ChildForm);
            return child["title"].toString() == QStringLiteral("Edycja ") + renamed
                && !km::test::Control(
                    Main(d), QStringLiteral("TButton"), QStringLiteral("zapisz"))["enabled"]
                        .toBool();
        },
        "the save did not keep the name in the title");
    desktop->Screenshot(QStringLiteral("edit-window-saved"));

    QStringList expected = definitions;
    // Index 2 is the third row by id, the one with id 3. The rest of the list is the earlier copy,
    // so a change to any other definition fails the comparison too.
    expected[2] = QStringLiteral("3|") + renamed;
    EXPECT_EQ(Rows("select id_di, nazwa from definicja_import order by id_di"), expected);
    EXPECT_EQ(Rows("select id_diw, id_di, id_k, wartosc from definicja_import_wartosc"
                   " order by id_diw"),
        values);

    // Back in the list, a definition is added in the quick-add row and Enter stores it.
    desktop->Key(QStringLiteral("Escape"));
    // The next click is meant for the list, so it waits until the edit window is gone from the
    // dump.
    dump = Expect(
        [](const QJsonObject &d) {
            return km::test::ChildWindow(km::test::WindowWithForm(d, MainForm), ChildForm)
                .isEmpty();
        },
        "the edit window did not close");
    Click(km::test::Control(Main(dump), QStringLiteral("TToolButton"), QStringLiteral("nowy")),
        "no new button on the list");
    ExpectSettled(
        [](const QJsonObject &d) {
            return km::test::WindowWithForm(d, QStringLiteral("Tprosty_nowy_form"));
        },
        "the quick-add row did not open");
    // No field is clicked first: the typing relies on the quick-add row having the focus once it
    // is open.
    desktop->Type(QStringLiteral("Karta paliwowa Orlen"));
    desktop->Screenshot(QStringLiteral("quick-add"));
    desktop->Key(QStringLiteral("Return"));
    Expect(
        [](const QJsonObject &d) {
            return km::test::WindowWithForm(d, QStringLiteral("Tprosty_nowy_form")).isEmpty()
                && !km::test::RowWithTexts(km::test::WindowWithForm(d, MainForm),
                    { QStringLiteral("Karta paliwowa Orlen") })
                        .isEmpty();
        },
        "Enter did not store the quick-add row");
    // Counted by name, so a definition stored twice by one Enter would read "2" and fail.
    EXPECT_EQ(Rows("select count(*) from definicja_import where nazwa = 'Karta paliwowa Orlen'"),
        QStringList { "1" });
    // Compared with the values read at the start, so this covers the edit and the quick-add
    // together.
    EXPECT_EQ(Rows("select id_diw, id_di, id_k, wartosc from definicja_import_wartosc"
                   " order by id_diw"),
        values);
}

TEST_F(ImpdefsDesktopTest, ADriversSaveRefusedForADeletedDefinitionLeavesNothingUnsaved)
{
    ChooseFromMenu(QStringLiteral("Moduły"), QStringLiteral("Kierowcy"));
    QJsonObject dump = Expect(
        [this](const QJsonObject &d) {
            return km::test::ChildWindow(Main(d), DriversForm)["active"].toBool();
        },
        "the drivers window did not open");
    // The first driver, Kamińska Anna, holds one value: her card number.
    Click(km::test::Control(Main(dump), QStringLiteral("TComboBox"), QStringLiteral("KierowcaCB")),
        "no driver choice");
    // The click gives the combo box the focus and drops its list. Escape closes the list and Down
    // then moves the choice from the keyboard, with no need to know where an entry is drawn.
    desktop->Key(QStringLiteral("Escape"));
    desktop->Key(QStringLiteral("Down"));
    const QString card = QStringLiteral("PL0000055501234");
    dump = Expect(
        [&](const QJsonObject &d) { return !km::test::RowWithTexts(Main(d), { card }).isEmpty(); },
        "the driver's definitions did not show");
    Click(km::test::RowWithTexts(Main(dump), { card }), "no row of the card number");
    Click(km::test::Control(Main(dump), QStringLiteral("TToolButton"), QStringLiteral("edycja")),
        "no edit button on the driver's list");
    // The returned dump is not kept, since the next steps are keys that go to the focused editor.
    Expect(
        [](const QJsonObject &d) {
            // The in-grid editor is a plain line edit showing the column's title when empty.
            for (const QString &text : km::test::TextsOf(km::test::WindowWithForm(d, MainForm)))
                if (text.startsWith(QStringLiteral("QLineEdit"))
                    && text.endsWith(QStringLiteral("placeholder: Wartość")))
                    return true;
            return false;
        },
        "the value did not open for editing in the grid");
    // Selects the old number so that the typing replaces it instead of adding to it.
    desktop->Key(QStringLiteral("ctrl+a"));
    desktop->Type(QStringLiteral("PL0000000000001"));
    desktop->Key(QStringLiteral("Return"));
    // The change has to be pending before the definition is deleted; otherwise the save would have
    // nothing to be refused for.
    dump = Expect(
        [this](const QJsonObject &d) {
            return km::test::ChildWindow(Main(d), DriversForm)["title"].toString()
                == QStringLiteral("Kierowcy *");
        },
        "the changed value did not mark the window unsaved");

    // Another host deletes the definition; the save is refused and says so.
    ExecuteElsewhere("delete from definicja_import_wartosc where id_di = 3;"
                     " delete from definicja_import where id_di = 3");
    // The deletion went past the host's window, so the button is still where the earlier dump has
    // it.
    Click(km::test::Control(Main(dump), QStringLiteral("TButton"), QStringLiteral("ZapiszBTN")),
        "no save button in the drivers window");
    dump = ExpectSettled([](const QJsonObject &d) { return km::test::MessageBox(d); },
        "the refused save said nothing");
    desktop->Screenshot(QStringLiteral("refused-save"));
    desktop->Key(QStringLiteral("Return"));
    // The title is compared whole, so "Kierowcy *" does not pass. With the save button disabled as
    // well, the refused value is no longer pending.
    dump = Expect(
        [this](const QJsonObject &d) {
            return km::test::MessageBox(d).isEmpty()
                && km::test::ChildWindow(Main(d), DriversForm)["title"].toString()
                == QStringLiteral("Kierowcy")
                && !km::test::Control(
                    Main(d), QStringLiteral("TButton"), QStringLiteral("ZapiszBTN"))["enabled"]
                        .toBool();
        },
        "the window stayed marked unsaved with nothing left to save");
    desktop->Screenshot(QStringLiteral("after-refused-save"));

    // Closing asks nothing.
    const QRect r = km::test::RectOf(km::test::ChildWindow(Main(dump), DriversForm)["geometry"]);
    // The close button is hit by its place in the title bar, counted from the top right corner.
    // For a window at 100, 50 that is 800 wide, right() is 899 and the click lands at 884, 61. A
    // title bar drawn differently needs other offsets.
    desktop->Click(QPoint(r.right() - 15, r.top() + 11));
    // A question would show as a message box and keep the window open, so the condition would stay
    // false until the wait fails.
    Expect(
        [this](const QJsonObject &d) {
            return km::test::MessageBox(d).isEmpty()
                && km::test::ChildWindow(Main(d), DriversForm).isEmpty();
        },
        "the drivers window did not close without a question");
}

} // namespace

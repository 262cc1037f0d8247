// The host and the rates module on a real desktop with a window manager, used as an office user
// uses them: opened from the menu and from the strip, found in the "Okna" menu, a rate edited
// and left with Esc, the host ended. Every window is checked for raw translation keys and
// photographed into build/e2e-screenshots/<test>/ for review.
#include "tests/e2e/desktop.h"
#include "tests/support/host_fixture.h"
#include "tests/support/stub_mail_program.h"

#include "host/db/hostdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using km::test::Desktop;
using km::test::HostFolder;

const QString ListForm = QStringLiteral("Tlista_stawka_minimalna_form");
const QString ChildForm = QStringLiteral("Tpustak_child_form");
const QString ModuleCaption = QStringLiteral("Minimalne stawki wynagrodzenia");
const QString DefinitionsForm = QStringLiteral("Tlista_definicja_importu_wartosc_form");
const QString DefinitionsCaption = QStringLiteral("Definicje importu");
// A menu line shows no text of its own.
const QString Separator;

// A text a user should never read: a translation key shown as it is.
bool IsRawKey(const QString &text)
{
    static const QRegularExpression key(QStringLiteral("Resstrings_|\\bIDS_[A-Za-z]"));
    return key.match(text).hasMatch();
}

// Where a child window's own close button stands: the right end of its title bar.
QPoint CloseButtonOf(const QJsonObject &child)
{
    const QRect r = km::test::RectOf(child["geometry"]);
    return QPoint(r.right() - 15, r.top() + 11);
}

class DesktopTest : public km::test::DesktopFixture
{
protected:
    // Esc on the open menu; waits until it is gone, so that the next click is not taken by it.
    void CloseMenu()
    {
        desktop->Key(QStringLiteral("Escape"));
        Expect([](const QJsonObject &d) { return km::test::OpenMenu(d).isEmpty(); },
            "the menu did not close on Esc");
    }

    // The rate list in the host's main window: shown, maximised, the active child window.
    QJsonObject ExpectListShown(const char *how)
    {
        return Expect(
            [this](const QJsonObject &d) {
                const QJsonObject list = km::test::ChildWindow(Main(d), ListForm);
                return list["visible"].toBool() && list["maximized"].toBool()
                    && list["active"].toBool()
                    && km::test::RectOf(list["geometry"]) == km::test::RectOf(Main(d)["mdiArea"]);
            },
            how);
    }

    // Opens the edit window of the French minimum rate (11,65) from the list's edit button.
    QJsonObject OpenRateEdit()
    {
        QJsonObject dump = ExpectListShown("the rates module did not open");
        const QJsonObject row = km::test::RowWithTexts(
            Main(dump), { QStringLiteral("Francja"), QStringLiteral("Stawka minimalna") });
        EXPECT_FALSE(row.isEmpty()) << "no French minimum rate in the list";
        desktop->Click(km::test::CentreOf(row["geometry"]));
        const QJsonObject edit
            = km::test::Control(Main(dump), QStringLiteral("TToolButton"), QStringLiteral("edycja"));
        EXPECT_FALSE(edit.isEmpty()) << "no edit button on the rate list";
        desktop->Click(km::test::CentreOf(edit["geometry"]));
        return Expect(
            [this](const QJsonObject &d) {
                const QJsonObject child = km::test::ChildWindow(Main(d), ChildForm);
                return child["visible"].toBool() && child["active"].toBool()
                    && child["maximized"].toBool();
            },
            "no rate edit window opened");
    }

    // Types a new hourly rate into the open edit window.
    void ChangeTheRate(const QJsonObject &dump)
    {
        const QJsonObject amount = km::test::Control(
            Main(dump), QStringLiteral("TVDXFloatEdit"), QStringLiteral("kwotaFE"));
        ASSERT_FALSE(amount.isEmpty()) << "no hourly rate in the edit window";
        desktop->Click(km::test::CentreOf(amount["geometry"]));
        desktop->Key(QStringLiteral("ctrl+a"));
        desktop->Type(QStringLiteral("12,5"));
        Expect(
            [this](const QJsonObject &d) {
                const QJsonObject edit = km::test::Control(
                    Main(d), QStringLiteral("TVDXFloatEdit"), QStringLiteral("kwotaFE"));
                return km::test::TextOfKind(edit, QStringLiteral("Text")) == QStringLiteral("12,5");
            },
            "the hourly rate did not take the typed amount");
    }

    // A message box, once it stands where the window manager put it.
    QJsonObject ExpectMessageBox(const char *what)
    {
        return ExpectSettled([](const QJsonObject &d) { return km::test::MessageBox(d); }, what);
    }

    // Answers the open message box with the button of that caption.
    void Answer(const QString &button)
    {
        const QJsonObject found = km::test::ControlWithText(
            km::test::MessageBox(ExpectMessageBox("no message box to answer")), button);
        ASSERT_FALSE(found.isEmpty()) << "no button " << button.toStdString();
        desktop->Click(km::test::CentreOf(found["geometry"]));
    }

    // Every window on screen now: no raw translation key, and a screenshot of each for review.
    void CheckWindows(const QString &name)
    {
        const QJsonObject dump = desktop->Dump();
        ASSERT_FALSE(dump.isEmpty()) << "the host did not answer";
        int n = 0;
        for (const QJsonValue &value : dump["windows"].toArray()) {
            const QJsonObject window = value.toObject();
            for (const QString &text : km::test::TextsOf(window))
                EXPECT_FALSE(IsRawKey(text)) << name.toStdString() << ": " << text.toStdString();
            if (!window["form"].isString())
                continue;
            desktop->Screenshot(
                name + (n++ ? QStringLiteral("-%1").arg(n) : QString()),
                km::test::RectOf(window["geometry"]));
        }
    }
};

TEST_F(DesktopTest, TheRatesModuleOpensFromTheMenuAndFromTheStripAndIsListedUnderOkna)
{
    CheckWindows(QStringLiteral("host-started"));
    ChooseFromMenu(QStringLiteral("Moduły"), ModuleCaption);
    QJsonObject dump = ExpectListShown("the rates module did not open from its menu item");
    CheckWindows(QStringLiteral("rate-list"));
    const QString title = km::test::ChildWindow(Main(dump), ListForm)["title"].toString();
    EXPECT_EQ(title, ModuleCaption);

    // Okna lists it under the cascade and tile commands, and its commands work.
    QStringList items;
    for (const QJsonValue &item : OpenBarMenu(QStringLiteral("Okna"))["items"].toArray())
        items << item["text"].toString();
    EXPECT_EQ(items, (QStringList { "Kaskadowo", "Sąsiadująco", Separator, title }));
    desktop->Screenshot(QStringLiteral("okna-menu"));
    CloseMenu();
    ChooseFromMenu(QStringLiteral("Okna"), QStringLiteral("Kaskadowo"));
    dump = Expect(
        [this](const QJsonObject &d) {
            const QJsonObject list = km::test::ChildWindow(Main(d), ListForm);
            return list["visible"].toBool() && !list["maximized"].toBool();
        },
        "cascading left the rate list maximised");
    desktop->Screenshot(QStringLiteral("cascaded"));

    // Closed with its own button, then opened again from the button on the strip.
    desktop->Click(CloseButtonOf(km::test::ChildWindow(Main(dump), ListForm)));
    dump = Expect(
        [this](const QJsonObject &d) { return Main(d)["mdi"].toArray().isEmpty(); },
        "the rate list did not close");
    const QJsonObject button = km::test::ControlWithText(Main(dump), ModuleCaption);
    ASSERT_EQ(button["class"].toString(), QStringLiteral("TToolButton")) << "no module button";
    desktop->Click(km::test::CentreOf(button["geometry"]));
    ExpectListShown("the rates module did not open from its strip button");
    items.clear();
    for (const QJsonValue &item : OpenBarMenu(QStringLiteral("Okna"))["items"].toArray())
        items << item["text"].toString();
    EXPECT_EQ(items, (QStringList { "Kaskadowo", "Sąsiadująco", Separator, title }));
    CloseMenu();
}

// Two quick clicks on the column chooser's "move down" move the column two places: the second
// click, which the desktop reports as a double click, is a click all the same.
TEST_F(DesktopTest, TwoQuickClicksOnMoveDownMoveTheColumnTwoPlaces)
{
    const QString chooser = QStringLiteral("Tramka_dostosuj_form");
    const auto headers = [this](const QJsonObject &d) {
        QStringList texts;
        const QJsonObject grid = km::test::Control(Main(d), QStringLiteral("TVDXVirtualDBGrid"));
        for (const QJsonValue &h : grid["headers"].toArray())
            texts << h["text"].toString();
        return texts;
    };
    ChooseFromMenu(QStringLiteral("Moduły"), ModuleCaption);
    QJsonObject dump = ExpectListShown("the rates module did not open");
    const QStringList before = headers(dump);
    ASSERT_GE(before.size(), 4) << before.join(" | ").toStdString();

    const QJsonObject widoczne
        = km::test::Control(Main(dump), QStringLiteral("TToolButton"), QStringLiteral("widoczne"));
    ASSERT_FALSE(widoczne.isEmpty()) << "no column chooser button on the rate list";
    desktop->Click(km::test::CentreOf(widoczne["geometry"]));
    dump = ExpectSettled([&](const QJsonObject &d) { return km::test::WindowWithForm(d, chooser); },
        "the column chooser did not open");
    // The first visible column, chosen with a click on the top line of its list.
    const QRect list = km::test::RectOf(km::test::Control(km::test::WindowWithForm(dump, chooser),
        QStringLiteral("TListBox"), QStringLiteral("widoczne"))["geometry"]);
    ASSERT_TRUE(list.isValid()) << "no list of visible columns";
    desktop->Click(QPoint(list.left() + 30, list.top() + 8));
    const auto down = [&](const QJsonObject &d) {
        return km::test::Control(km::test::WindowWithForm(d, chooser),
            QStringLiteral("TSpeedButton"), QStringLiteral("down"));
    };
    dump = Expect([&](const QJsonObject &d) { return down(d)["enabled"].toBool(); },
        "choosing the first column did not enable moving it down");
    const QPoint at = km::test::CentreOf(down(dump)["geometry"]);
    desktop->Xdotool({ QStringLiteral("mousemove"), QString::number(at.x()),
        QString::number(at.y()), QStringLiteral("sleep"), QStringLiteral("0.1"),
        QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
        QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("1") });
    desktop->Screenshot(QStringLiteral("moved-down-twice"));
    desktop->Key(QStringLiteral("Escape"));
    dump = Expect(
        [&](const QJsonObject &d) {
            return km::test::WindowWithForm(d, chooser).isEmpty()
                && headers(d).size() == before.size();
        },
        "the column chooser did not close on Esc");

    // One column has moved two places to the right; the others kept their order.
    const QStringList after = headers(dump);
    bool movedTwo = false;
    for (qsizetype i = 0; i + 2 < before.size() && !movedTwo; ++i) {
        QStringList expected = before;
        expected.move(i, i + 2);
        movedTwo = after == expected;
    }
    EXPECT_TRUE(movedTwo) << "before: " << before.join(" | ").toStdString()
                          << "\nafter:  " << after.join(" | ").toStdString();
}

// A column moved down in the column chooser takes its width and its sort mark along, and the
// list opened again shows them as they were left.
TEST_F(DesktopTest, AColumnMovedInTheChooserTakesItsWidthAndSortMarkAlong)
{
    const QString chooser = QStringLiteral("Tramka_dostosuj_form");
    // Each title as "<text> <width>", with " sorted" on the sorted one.
    const auto headers = [this](const QJsonObject &d) {
        QStringList titles;
        const QJsonObject grid = km::test::Control(Main(d), QStringLiteral("TVDXVirtualDBGrid"));
        for (const QJsonValue &h : grid["headers"].toArray())
            titles << h["text"].toString() + QLatin1Char(' ')
                    + QString::number(km::test::RectOf(h["geometry"]).width())
                    + (h["sorted"].toBool() ? QStringLiteral(" sorted") : QString());
        return titles;
    };
    ChooseFromMenu(QStringLiteral("Moduły"), ModuleCaption);
    QJsonObject dump = ExpectListShown("the rates module did not open");
    QStringList before = headers(dump);
    ASSERT_GE(before.size(), 4) << before.join(" | ").toStdString();
    if (!before.first().endsWith(QStringLiteral(" sorted"))) {
        const QJsonObject grid = km::test::Control(Main(dump), QStringLiteral("TVDXVirtualDBGrid"));
        desktop->Click(km::test::CentreOf(grid["headers"].toArray().first()["geometry"]));
        dump = Expect([&](const QJsonObject &d) { return headers(d).first().endsWith(" sorted"); },
            "a click on the first title did not sort by it");
        before = headers(dump);
    }

    const QJsonObject widoczne
        = km::test::Control(Main(dump), QStringLiteral("TToolButton"), QStringLiteral("widoczne"));
    ASSERT_FALSE(widoczne.isEmpty()) << "no column chooser button on the rate list";
    desktop->Click(km::test::CentreOf(widoczne["geometry"]));
    dump = ExpectSettled([&](const QJsonObject &d) { return km::test::WindowWithForm(d, chooser); },
        "the column chooser did not open");
    const QJsonObject window = km::test::WindowWithForm(dump, chooser);
    const QRect list = km::test::RectOf(km::test::Control(
        window, QStringLiteral("TListBox"), QStringLiteral("widoczne"))["geometry"]);
    ASSERT_TRUE(list.isValid()) << "no list of visible columns";
    desktop->Click(QPoint(list.left() + 30, list.top() + 8));
    const auto down = [&](const QJsonObject &d) {
        return km::test::Control(km::test::WindowWithForm(d, chooser),
            QStringLiteral("TSpeedButton"), QStringLiteral("down"));
    };
    QStringList expected = before;
    for (int place = 1; place <= 2; ++place) {
        dump = Expect([&](const QJsonObject &d) { return down(d)["enabled"].toBool(); },
            "the chosen column cannot move down");
        desktop->Click(km::test::CentreOf(down(dump)["geometry"]));
        expected.move(place - 1, place);
        // The sort mark follows once the chooser closes.
        dump = Expect(
            [&](const QJsonObject &d) {
                return headers(d).replaceInStrings(QStringLiteral(" sorted"), QString())
                    == QStringList(expected).replaceInStrings(QStringLiteral(" sorted"), QString());
            },
            "the column did not move down with its width");
    }
    desktop->Screenshot(QStringLiteral("moved-down-twice"));
    desktop->Click(km::test::CentreOf(km::test::Control(
        window, QStringLiteral("TButton"), QStringLiteral("zamknij"))["geometry"]));
    dump = Expect(
        [&](const QJsonObject &d) { return km::test::WindowWithForm(d, chooser).isEmpty(); },
        "the column chooser did not close");
    EXPECT_EQ(headers(dump), expected);

    // Closed and opened again: the stored layout.
    desktop->Click(CloseButtonOf(km::test::ChildWindow(Main(dump), ListForm)));
    Expect([this](const QJsonObject &d) { return Main(d)["mdi"].toArray().isEmpty(); },
        "the rate list did not close");
    ChooseFromMenu(QStringLiteral("Moduły"), ModuleCaption);
    dump = ExpectListShown("the rates module did not open again");
    EXPECT_EQ(headers(dump), expected) << "before: " << before.join(" | ").toStdString();
    desktop->Screenshot(QStringLiteral("opened-again"));
}

TEST_F(DesktopTest, TheImportDefinitionsOpenInPolishWithoutADateStripAndDeleteOnDel)
{
    ChooseFromMenu(QStringLiteral("Moduły"), DefinitionsCaption);
    QJsonObject dump = Expect(
        [this](const QJsonObject &d) {
            const QJsonObject list = km::test::ChildWindow(Main(d), DefinitionsForm);
            return list["visible"].toBool() && list["maximized"].toBool()
                && list["active"].toBool();
        },
        "the import definitions did not open from their menu item");
    CheckWindows(QStringLiteral("definitions-list"));
    EXPECT_EQ(
        km::test::ChildWindow(Main(dump), DefinitionsForm)["title"].toString(), DefinitionsCaption);
    EXPECT_FALSE(
        km::test::RowWithTexts(Main(dump), { QStringLiteral("Karta paliwowa DKV") }).isEmpty());
    // Definitions have no dates to choose from; the phrase search stays.
    EXPECT_TRUE(
        km::test::Control(Main(dump), QStringLiteral("TVDXComboBox"), QStringLiteral("zakres_dat"))
            .isEmpty());
    EXPECT_FALSE(
        km::test::Control(Main(dump), QStringLiteral("TVDXEdit"), QStringLiteral("szukany_tekst"))
            .isEmpty());

    // The Del key deletes the chosen definition, after a question: one other drivers use asks
    // about them and stays on No.
    const QString shared = QStringLiteral("Numer karty kierowcy");
    const QString unused = QStringLiteral("Identyfikator w Łódzkim Centrum Rozliczeń");
    auto listed = [this](const QJsonObject &d, const QString &name) {
        return !km::test::RowWithTexts(Main(d), { name }).isEmpty();
    };
    desktop->Click(km::test::CentreOf(km::test::RowWithTexts(Main(dump), { shared })["geometry"]));
    desktop->Key(QStringLiteral("Delete"));
    ExpectMessageBox("Del on a definition other drivers use asked nothing");
    CheckWindows(QStringLiteral("definitions-delete-question"));
    Answer(QStringLiteral("Nie"));
    dump = Expect([](const QJsonObject &d) { return km::test::MessageBox(d).isEmpty(); },
        "the question did not close on No");
    EXPECT_TRUE(listed(dump, shared));

    // It goes from the database at once, for good: it too asks first, and goes on Yes.
    desktop->Click(km::test::CentreOf(km::test::RowWithTexts(Main(dump), { unused })["geometry"]));
    desktop->Key(QStringLiteral("Delete"));
    dump = ExpectMessageBox("Del on a definition nobody uses deleted it unasked");
    EXPECT_TRUE(km::test::TextsOf(km::test::MessageBox(dump))
                    .join('\n')
                    .contains(QStringLiteral("Czy usunąć zaznaczone pozycje?")))
        << km::test::TextsOf(km::test::MessageBox(dump)).join('\n').toStdString();
    CheckWindows(QStringLiteral("definitions-delete-unused-question"));
    Answer(QStringLiteral("Tak"));
    dump = Expect(
        [&](const QJsonObject &d) {
            return km::test::MessageBox(d).isEmpty() && !listed(d, unused);
        },
        "Yes did not delete a definition nobody uses");
    EXPECT_TRUE(listed(dump, shared));
}

TEST_F(DesktopTest, EscAndNoInAChangedRateAsksOnceClosesTheWindowAndTheHostLivesOn)
{
    ChooseFromMenu(QStringLiteral("Moduły"), ModuleCaption);
    // Opened from the tool bar, the window has the keyboard: Esc closes it unchanged at once.
    OpenRateEdit();
    desktop->Key(QStringLiteral("Escape"));
    Expect(
        [this](const QJsonObject &d) {
            return km::test::MessageBox(d).isEmpty()
                && km::test::ChildWindow(Main(d), ChildForm).isEmpty();
        },
        "Esc did not close an unchanged rate opened from the tool bar");

    QJsonObject dump = OpenRateEdit();
    CheckWindows(QStringLiteral("rate-edit"));
    const QString title = km::test::ChildWindow(Main(dump), ChildForm)["title"].toString();
    EXPECT_TRUE(title.contains(QStringLiteral("Francja"))) << title.toStdString();
    QStringList items;
    for (const QJsonValue &item : OpenBarMenu(QStringLiteral("Okna"))["items"].toArray())
        items << item["text"].toString();
    EXPECT_EQ(items, (QStringList { "Kaskadowo", "Sąsiadująco", Separator, ModuleCaption, title }));
    CloseMenu();

    ChangeTheRate(dump);
    desktop->Key(QStringLiteral("Escape"));
    ExpectMessageBox("Esc in a changed rate asked nothing");
    CheckWindows(QStringLiteral("unsaved-question"));
    Answer(QStringLiteral("Nie"));
    Expect(
        [this](const QJsonObject &d) {
            return km::test::MessageBox(d).isEmpty()
                && km::test::ChildWindow(Main(d), ChildForm).isEmpty();
        },
        "the edit window did not close after No");

    // Nothing comes back once the posted messages have run: each description is taken by the
    // host's event loop, so a few in a row come after whatever was posted before them.
    for (int i = 0; i < 3; ++i) {
        dump = desktop->Dump();
        if (!km::test::MessageBox(dump).isEmpty())
            break;
    }
    ASSERT_TRUE(desktop->HostRunning()) << desktop->HostOutput().toStdString();
    EXPECT_TRUE(km::test::MessageBox(dump).isEmpty()) << "the question came back";
    EXPECT_TRUE(km::test::ChildWindow(Main(dump), ListForm)["visible"].toBool());
    EXPECT_TRUE(km::test::ChildWindow(Main(dump), ChildForm).isEmpty());
}

TEST_F(DesktopTest, TheHostEndsCleanlyAfterNoForARateAnotherHostDeletedMeanwhile)
{
    ChooseFromMenu(QStringLiteral("Moduły"), ModuleCaption);
    const QJsonObject dump = OpenRateEdit();
    ChangeTheRate(dump);
    ExecuteElsewhere("delete from RozStawkaMinimalnaWartosc where id_sm in (select id_sm from"
                     " RozStawkaMinimalna where id_p = 10 and kwota = 11.65);"
                     "delete from RozStawkaMinimalna where id_p = 10 and kwota = 11.65;");

    ChooseFromMenu(QStringLiteral("Narzędzia"), QStringLiteral("Zakończ"));
    ExpectMessageBox("ending with a changed rate asked nothing");
    Answer(QStringLiteral("Nie"));
    EXPECT_EQ(desktop->WaitForHostExit(60000), 0) << "the host did not end cleanly\n"
                                                  << desktop->HostOutput().toStdString();
}

// Two maximised windows: a window's name under "Okna" brings it forward, maximised, each time.
TEST_F(DesktopTest, OknaSwitchesBetweenMaximisedWindows)
{
    ChooseFromMenu(QStringLiteral("Moduły"), ModuleCaption);
    const QString edit = km::test::ChildWindow(Main(OpenRateEdit()), ChildForm)["title"].toString();
    ChooseFromMenu(QStringLiteral("Moduły"), QStringLiteral("Kierowcy"));
    ChooseFromMenu(QStringLiteral("Moduły"), DefinitionsCaption);
    auto inFront = [this](const QString &form) {
        return [this, form](const QJsonObject &d) {
            const QJsonObject child = km::test::ChildWindow(Main(d), form);
            return child["visible"].toBool() && child["maximized"].toBool()
                && child["active"].toBool();
        };
    };
    Expect(inFront(DefinitionsForm), "the import definitions did not open");
    const struct
    {
        QString form;
        QString caption;
    } windows[] = { { ListForm, ModuleCaption }, { DefinitionsForm, DefinitionsCaption },
        { ChildForm, edit },
        { QStringLiteral("host::TKierowcaForm"), QStringLiteral("Kierowcy") } };
    for (int round = 0; round < 3; ++round)
        for (const auto &window : windows) {
            ChooseFromMenu(QStringLiteral("Okna"), window.caption);
            const QString what = QStringLiteral("Okna did not bring %1 forward (round %2)")
                                     .arg(window.caption)
                                     .arg(round + 1);
            Expect(inFront(window.form), what.toUtf8().constData());
            // The keyboard is in the window brought forward: the menu bar's own keys still
            // open the menu next time.
            Expect([](const QJsonObject &d) { return km::test::OpenMenu(d).isEmpty(); },
                "the Okna menu stayed open");
        }
    desktop->Screenshot(QStringLiteral("okna-switched"));
}

// The rate list printed from its window as a user prints it: the chooser's print button opens
// the report's preview as a host child window; it pages, zooms and writes a PDF of the list.
TEST_F(DesktopTest, TheRateListPrintsIntoAPreviewInsideTheHost)
{
    // Enough rates for a few pages.
    ExecuteElsewhere("insert into RozStawkaMinimalna (id_p, id_f, data_od, kwota, waluta, "
                     "tools_kod) with recursive n(i) as (select 0 union all select i + 1 from n "
                     "where i < 119) select 10, 1, 44925 + i, 10 + i, 'EUR', 0 from n");
    // The preview's child window, by its caption: the list's title and the print's name.
    auto previewOf = [this](const QJsonObject &d) {
        for (const QJsonValue &child : Main(d)["mdi"].toArray())
            if (child["title"].toString().trimmed()
                == ModuleCaption + QStringLiteral(" Wydruk listy"))
                return child.toObject();
        return QJsonObject();
    };
    ChooseFromMenu(QStringLiteral("Moduły"), ModuleCaption);
    QJsonObject dump = ExpectListShown("the rates module did not open");
    const QJsonObject onlyCurrent
        = km::test::ControlWithText(Main(dump), QStringLiteral("Pokaż tylko aktualne pozycje"));
    ASSERT_FALSE(onlyCurrent.isEmpty());
    desktop->Click(km::test::CentreOf(onlyCurrent["geometry"]));
    const QJsonObject print
        = km::test::Control(Main(dump), QStringLiteral("TToolButton"), QStringLiteral("podglad"));
    ASSERT_FALSE(print.isEmpty()) << "no print button on the rate list";
    desktop->Click(km::test::CentreOf(print["geometry"]));
    const auto chooser = km::test::ColumnChooser;
    dump = ExpectSettled(chooser, "the print button opened no column chooser");
    CheckWindows(QStringLiteral("print-chooser"));
    const QJsonObject go = km::test::Control(
        chooser(dump), QStringLiteral("TSpeedButton"), QStringLiteral("print_preview_button"));
    ASSERT_FALSE(go.isEmpty()) << "no print button in the chooser";
    desktop->Click(km::test::CentreOf(go["geometry"]));

    // The preview: the active, maximised host child window on its first page, though it opened
    // while the chooser was closing.
    auto textOf
        = [this](const QJsonObject &d, const char *cls, const char *name, const char *kind) {
              return km::test::TextOfKind(
                  km::test::Control(Main(d), QString::fromLatin1(cls), QString::fromLatin1(name)),
                  QString::fromLatin1(kind));
          };
    auto page = [&](const QJsonObject &d) { return textOf(d, "TEdit", "MemoStronaZ", "Text"); };
    dump = Expect(
        [&](const QJsonObject &d) {
            const QJsonObject child = previewOf(d);
            return child["visible"].toBool() && child["maximized"].toBool()
                && child["active"].toBool() && page(d) == QStringLiteral("1");
        },
        "the print opened no preview on its first page");
    CheckWindows(QStringLiteral("list-preview"));
    const QString total = textOf(dump, "TLabel", "LabelStronZ", "Caption").trimmed();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^z [2-9]$")).match(total).hasMatch())
        << total.toStdString();

    // The next page, then the whole page in view.
    auto press = [&](const char *button) {
        const QJsonObject b = km::test::Control(
            Main(desktop->Dump()), QStringLiteral("TToolButton"), QString::fromLatin1(button));
        ASSERT_FALSE(b.isEmpty()) << button;
        desktop->Click(km::test::CentreOf(b["geometry"]));
    };
    press("NastepnaStronaTB");
    Expect([&](const QJsonObject &d) { return page(d) == QStringLiteral("2"); },
        "the next page button did not turn the page");
    press("ZoomCalaTB");
    Expect(
        [&](const QJsonObject &d) {
            return textOf(d, "TComboBox", "ZoomComboBox", "Text") == QStringLiteral("Cała strona");
        },
        "the whole-page zoom is not shown as chosen");
    desktop->Screenshot(QStringLiteral("list-preview-page-2-whole"));

    // Export to PDF: the save dialog takes the file's name.
    const QString pdf = folder.FilePath(QStringLiteral("lista-stawek.pdf"));
    press("ExportTB");
    ExpectSettled(
        [](const QJsonObject &d) {
            for (const QJsonValue &w : d["windows"].toArray())
                if (w["modal"].toBool())
                    return w.toObject();
            return QJsonObject();
        },
        "the export button asked for no file name");
    desktop->Screenshot(QStringLiteral("export-save-dialog"));
    desktop->Key(QStringLiteral("ctrl+a"));
    desktop->Type(pdf);
    desktop->Key(QStringLiteral("Return"));
    dump = Expect(
        [&](const QJsonObject &d) {
            for (const QJsonValue &w : d["windows"].toArray())
                if (w["modal"].toBool())
                    return false;
            return QFileInfo(pdf).size() > 0;
        },
        "the export wrote no file");
    // The preview stays in front once the save dialog has closed.
    Expect([&](const QJsonObject &d) { return previewOf(d)["active"].toBool(); },
        "the preview went behind the list");
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { pdf });
    info.waitForFinished(30000);
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+") + total.mid(2))))
        << out.toStdString();
}

// The rate list printed while another print of the folder holds the print's data file: a window
// over the host alone, not over other programs, says in the user's words that the print waits
// for the other; the list behind it keeps showing its rows; Esc gives the print up. Printed
// again, the preview opens once the other print has ended.
TEST_F(DesktopTest, TheRateListsPrintWaitsForAnotherPrintOfTheFolder)
{
    const QByteArray lock
        = QFile::encodeName(folder.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml.lock")));
    int held = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    struct Close
    {
        int &fd;
        ~Close()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closeHeld { held };

    ChooseFromMenu(QStringLiteral("Moduły"), ModuleCaption);
    QJsonObject dump = ExpectListShown("the rates module did not open");
    const QJsonObject row = km::test::RowWithTexts(
        Main(dump), { QStringLiteral("Francja"), QStringLiteral("Stawka minimalna") });
    ASSERT_FALSE(row.isEmpty()) << "no French minimum rate in the list";
    const QRect cell = km::test::RectOf(row["geometry"]);
    const auto print = [this] {
        const QJsonObject button = km::test::Control(
            Main(desktop->Dump()), QStringLiteral("TToolButton"), QStringLiteral("podglad"));
        desktop->Click(km::test::CentreOf(button["geometry"]));
        const QJsonObject chooser
            = ExpectSettled(km::test::ColumnChooser, "the print button opened no column chooser");
        desktop->Click(km::test::CentreOf(km::test::ColumnChooserPrintButton(chooser)["geometry"]));
    };
    const auto waitOf = [](const QJsonObject &d) {
        return km::test::WindowWithForm(d, QStringLiteral("TNewProgressForm"));
    };
    const auto previewOf = [this](const QJsonObject &d) {
        for (const QJsonValue &child : Main(d)["mdi"].toArray())
            if (child["title"].toString().trimmed()
                == ModuleCaption + QStringLiteral(" Wydruk listy"))
                return child.toObject();
        return QJsonObject();
    };

    print();
    dump = ExpectSettled(waitOf, "the print showed no wait for the other print");
    const QJsonObject wait = waitOf(dump);
    CheckWindows(QStringLiteral("print-waits"));
    for (const char *text : { "Oczekiwanie na inny wydruk listy",
             "Inny wydruk listy z tego folderu programu jeszcze trwa.", "Anuluj" })
        EXPECT_FALSE(km::test::ControlWithText(wait, QString::fromUtf8(text)).isEmpty()) << text;
    EXPECT_FALSE(desktop->StandsAbove(wait["id"].toString()))
        << "the wait stands above other programs";
    // The list's row behind the wait still shows its text: dark letters on its light ground.
    const QImage shown(desktop->Screenshot(QStringLiteral("list-behind-the-wait"), cell));
    int letters = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            letters += qGray(shown.pixel(x, y)) < 96;
    EXPECT_GT(letters, 20) << "the list shows no rows behind the wait";

    desktop->Key(QStringLiteral("Escape"));
    Expect([&](const QJsonObject &d) { return waitOf(d).isEmpty(); }, "Esc left the wait open");
    ExpectListShown("the list is not back in front once the print was given up");
    EXPECT_TRUE(previewOf(desktop->Dump()).isEmpty()) << "a print given up opened its preview";

    print();
    ExpectSettled(waitOf, "the second print showed no wait for the other print");
    ::close(held);
    held = -1;
    Expect(
        [&](const QJsonObject &d) {
            return waitOf(d).isEmpty() && previewOf(d)["visible"].toBool();
        },
        "the print opened no preview once the other print had ended");
    desktop->Screenshot(QStringLiteral("preview-after-the-wait"));
}

// The desktop names no mail program (a desktop of the test's own, so nothing reaches the user's).
class DesktopWithoutMailTest : public DesktopTest
{
protected:
    // As the base does, with the test's desktop set for the host alone (the window manager
    // keeps the machine's own folders).
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDesktop());
        mail = std::make_unique<km::test::StubMailProgram>(
            folder.FilePath(QStringLiteral("pulpit")), false);
        ASSERT_NO_FATAL_FAILURE(StartHost());
    }

    std::unique_ptr<km::test::StubMailProgram> mail;
};

TEST_F(DesktopWithoutMailTest, TheRateListIsMailedFromItsPreviewIntoTheOutbox)
{
    ChooseFromMenu(QStringLiteral("Moduły"), ModuleCaption);
    QJsonObject dump = ExpectListShown("the rates module did not open");
    const QJsonObject print
        = km::test::Control(Main(dump), QStringLiteral("TToolButton"), QStringLiteral("podglad"));
    ASSERT_FALSE(print.isEmpty()) << "no print button on the rate list";
    desktop->Click(km::test::CentreOf(print["geometry"]));
    auto chooserButton = [this](const QJsonObject &d) {
        for (const QJsonValue &w : d["windows"].toArray())
            if (w["name"].toString() == QStringLiteral("print_preview"))
                return km::test::Control(w.toObject(), QStringLiteral("TSpeedButton"),
                    QStringLiteral("print_preview_button"));
        return QJsonObject();
    };
    dump = ExpectSettled(
        [](const QJsonObject &d) {
            for (const QJsonValue &w : d["windows"].toArray())
                if (w["name"].toString() == QStringLiteral("print_preview"))
                    return w.toObject();
            return QJsonObject();
        },
        "the print button opened no column chooser");
    desktop->Click(km::test::CentreOf(chooserButton(dump)["geometry"]));

    // The preview's mail button offers the formats; PDF mails the list at once, as a single
    // file needs no choice of attachments.
    auto mailButton = [this](const QJsonObject &d) {
        return km::test::Control(
            Main(d), QStringLiteral("TToolButton"), QStringLiteral("ExportMailTB"));
    };
    dump = Expect(
        [&](const QJsonObject &d) {
            const QJsonObject page = km::test::Control(
                Main(d), QStringLiteral("TEdit"), QStringLiteral("MemoStronaZ"));
            return !mailButton(d).isEmpty()
                && km::test::TextOfKind(page, QStringLiteral("Text")) == QStringLiteral("1");
        },
        "the print opened no preview with a mail button");
    ASSERT_NO_FATAL_FAILURE(
        ChooseFromButtonMenu(mailButton(dump), QStringLiteral("PDF"), QStringLiteral("mail-menu")));

    // No mail program answers: the user is told so, in words, and the message waits in the
    // user's own folder.
    ExpectMessageBox("the user was not told that no mail program answered");
    CheckWindows(QStringLiteral("no-mail-program"));
    EXPECT_TRUE(km::test::TextsOf(km::test::MessageBox(desktop->Dump()))
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("programu pocztowego")));
    Answer(QStringLiteral("OK"));
    const QDir outbox(mail->UndeliveredFolder());
    auto messages
        = [&outbox] { return outbox.entryList({ QStringLiteral("*.eml") }, QDir::Files); };
    Expect(
        [&](const QJsonObject &d) {
            return !messages().isEmpty() && km::test::MessageBox(d).isEmpty();
        },
        "the mail was not kept for the user");
    ASSERT_EQ(messages().size(), 1);
    QFile message(outbox.filePath(messages().first()));
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    const QByteArray text = message.readAll();
    EXPECT_FALSE(text.contains("To:")) << "the address is left to the user";
    EXPECT_TRUE(text.contains("Content-Disposition: attachment;")) << "the list goes along";
    EXPECT_FALSE(QDir(folder.FilePath(QStringLiteral("outbox"))).exists())
        << "nothing in the program folder";
    CheckWindows(QStringLiteral("after-mail"));
}

} // namespace

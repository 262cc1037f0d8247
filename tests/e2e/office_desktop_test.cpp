// What an office user meets on a real desktop, in Polish (admin) and in English (jkowalski): an
// end date emptied in a rate's edit window, by keyboard or with the picker's "no date", makes the
// rate open-ended; the questions of a rate, of its list and of an export over a file that is
// there answer with the user's own buttons; the help link says where it leads when no browser
// opens it (however late the desktop's opener says so); and "log in again" comes back as the
// user who asked, in that user's language.
#include "tests/e2e/desktop.h"
#include "tests/support/host_fixture.h"

#include "host/db/hostdb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace {

struct User
{
    const char *login;
    const char *modules; // the bar's menu
    const char *rates; // the rates module in it
    const char *tools; // the bar's menu with "log in again"
    const char *again; // "log in again"
    const char *userLine; // the status line's start
    const char *endOfRate4; // rate 4's end date as the list shows it
    const char *validTo; // the list's column of end dates
    const char *yes, *no, *cancel, *abort; // a question's buttons
    const char *noDate; // a date picker's choice of none
    const char *noAddress; // the start of the message for a link nothing opens
};

const User Polish { "admin", "Moduły", "Minimalne stawki wynagrodzenia", "Narzędzia",
    "Zaloguj ponownie", "Użytkownik:", "kwiecień 2024", "Obowiązuje do", "Tak", "Nie", "Anuluj",
    "Przerwij", "Brak daty", "Nie można otworzyć adresu" };
const User English { "jkowalski", "Modules", "Minimum wage rates", "Tools", "Log in again",
    "User:", "April 2024", "Valid to", "Yes", "No", "Cancel", "Abort", "No date", "The address" };

const QString ListForm = QStringLiteral("Tlista_stawka_minimalna_form");
const QString ChildForm = QStringLiteral("Tpustak_child_form");

class OfficeDesktopTest : public km::test::DesktopFixture,
                          public testing::WithParamInterface<const User *>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDesktop());
        // The desktop's opener answers late, as it does on a busy machine: seconds after it
        // was asked, and that nothing opens what it was given.
        const QString bin = folder.FilePath(QStringLiteral("opener"));
        ASSERT_TRUE(QDir().mkpath(bin));
        QFile opener(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/asked\"\nsleep 4\nexit 3\n");
        opener.close();
        QFile::setPermissions(
            opener.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ":" + path);
        asked = bin + QStringLiteral("/asked");
        desktop->WriteHostOutputTo(folder.FilePath(QStringLiteral("host-output.txt")));
        ASSERT_TRUE(
            desktop->StartHost(folder, { QStringLiteral("-u"), QString::fromLatin1(user().login) }))
            << desktop->HostOutput().toStdString();
    }

    void TearDown() override
    {
        DesktopFixture::TearDown();
        qputenv("PATH", path);
    }

    static const User &user() { return *GetParam(); }
    static QString Tr(const char *text) { return QString::fromUtf8(text); }

    // Opens the rates module from the bar's menu and shows every rate, ended ones too.
    QJsonObject OpenAllRates()
    {
        ChooseFromMenu(Tr(user().modules), Tr(user().rates));
        QJsonObject dump = Expect(
            [](const QJsonObject &d) {
                const QJsonObject list = km::test::ChildWindow(Main(d), ListForm);
                return list["visible"].toBool() && list["active"].toBool();
            },
            "the rates module did not open");
        const QJsonObject current = km::test::Control(
            Main(dump), QStringLiteral("TCheckBox"), QStringLiteral("TylkoAktualneCK"));
        EXPECT_FALSE(current.isEmpty()) << "no check box for the current rates";
        const QRect box = km::test::RectOf(current["geometry"]);
        desktop->Click(QPoint(box.left() + 7, box.center().y()));
        return Expect(
            [](const QJsonObject &d) {
                return !km::test::RowWithTexts(Main(d), { Tr(user().endOfRate4) }).isEmpty();
            },
            "the ended rates did not show");
    }

    // Opens the edit window of the listed rate whose row shows these texts.
    QJsonObject OpenRate(const QJsonObject &dump, const QStringList &texts)
    {
        const QJsonObject row = km::test::RowWithTexts(Main(dump), texts);
        EXPECT_FALSE(row.isEmpty()) << texts.join(", ").toStdString();
        desktop->Click(km::test::CentreOf(row["geometry"]));
        desktop->Click(km::test::CentreOf(km::test::Control(
            Main(dump), QStringLiteral("TToolButton"), QStringLiteral("edycja"))["geometry"]));
        return Expect(
            [](const QJsonObject &d) {
                const QJsonObject child = km::test::ChildWindow(Main(d), ChildForm);
                return child["visible"].toBool() && child["active"].toBool()
                    && !km::test::Control(Main(d), QStringLiteral("TVDXDateTimePickerEdit"),
                        QStringLiteral("data_doDTPE"))
                            .isEmpty();
            },
            "the rate's edit window did not open");
    }

    // A new window, once active where the window manager placed it.
    QJsonObject Settled(
        const std::function<QJsonObject(const QJsonObject &)> &find, const char *what)
    {
        const auto dump = desktop->WaitSettled(find);
        return dump ? *dump : Failed(what);
    }

    static QJsonObject WindowShowing(const QJsonObject &d, const QString &text)
    {
        for (const QJsonValue &w : d["windows"].toArray())
            if (km::test::TextsOf(w.toObject()).join('\n').contains(text))
                return w.toObject();
        return {};
    }

    // The captions of a box's buttons, left to right.
    static QStringList ButtonsOf(const QJsonObject &box)
    {
        std::vector<std::pair<int, QString>> placed;
        for (const QJsonValue &c : box["controls"].toArray())
            if (c["class"].toString() == QStringLiteral("TButton"))
                placed.emplace_back(km::test::RectOf(c["geometry"]).left(),
                    km::test::TextOfKind(c.toObject(), QStringLiteral("Caption"))
                        .remove(QLatin1Char('&')));
        std::sort(placed.begin(), placed.end());
        QStringList captions;
        for (const auto &p : placed)
            captions << p.second;
        return captions;
    }

    static QJsonObject DateField(const QJsonObject &d, const char *name)
    {
        return km::test::Control(
            Main(d), QStringLiteral("TVDXDateTimePickerEdit"), QLatin1String(name));
    }
    static QJsonObject Button(const QJsonObject &d, const char *name)
    {
        return km::test::Control(Main(d), QStringLiteral("TButton"), QLatin1String(name));
    }

    // Once rate 4's end date was emptied: the window counts a change and shows no December
    // 1899; saving it (yes to the overlap it now makes) stores the rate open-ended.
    void ExpectSavedOpenEnded(const char *noChange)
    {
        QJsonObject dump = Expect(
            [&](const QJsonObject &d) {
                return Button(d, "zapisz_zamknij")["enabled"].toBool()
                    && km::test::TextOfKind(DateField(d, "data_doDTPE"), QStringLiteral("EditText"))
                           .isEmpty();
            },
            noChange);
        desktop->Screenshot(QStringLiteral("end-date-emptied"));
        EXPECT_FALSE(Shown(dump).contains(QStringLiteral("1899"))) << Shown(dump).toStdString();
        desktop->Click(km::test::CentreOf(Button(dump, "zapisz_zamknij")["geometry"]));
        // The rate now overlaps the next one of its kind: the user is asked and agrees, once
        // the question stands where the window manager put it.
        dump = Settled([](const QJsonObject &d) { return km::test::MessageBox(d); },
            "saving asked nothing about the overlap");
        const QJsonObject question = km::test::MessageBox(dump);
        desktop->Screenshot(
            QStringLiteral("overlap-question"), km::test::RectOf(question["geometry"]));
        const QString asking = km::test::TextsOf(question).join('\n');
        EXPECT_FALSE(asking.contains(QStringLiteral("przed datą początku")))
            << asking.toStdString();
        EXPECT_FALSE(asking.contains(QStringLiteral("before it starts"))) << asking.toStdString();
        // The answers are in the user's language, as the question is.
        const QJsonObject yes = km::test::ControlWithText(question, Tr(user().yes));
        ASSERT_FALSE(yes.isEmpty()) << asking.toStdString();
        desktop->Click(km::test::CentreOf(yes["geometry"]));
        Expect(
            [](const QJsonObject &d) {
                return km::test::MessageBox(d).isEmpty()
                    && km::test::ChildWindow(Main(d), ChildForm).isEmpty();
            },
            "the edit window did not close after saving");

        EXPECT_TRUE(Rate4IsOpenEnded()) << "the end date was kept";
    }

    bool Rate4IsOpenEnded()
    {
        sqlite3 *db = nullptr;
        const QByteArray file = QFile::encodeName(hostdb::FilesIn(folder.Path()).main);
        if (sqlite3_open(file.constData(), &db) != SQLITE_OK)
            return false;
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(
            db, "select data_do is null from RozStawkaMinimalna where id_sm = 4", -1, &st, nullptr);
        const bool open = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 1;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return open;
    }

    // The picker's drop-down of a date editor, opened with the mouse and settled.
    static QJsonObject DropDownOf(const QJsonObject &d)
    {
        for (const QJsonValue &w : d["windows"].toArray())
            if (w["popup"].toBool())
                return w.toObject();
        return QJsonObject();
    }

    // What the main window and its child windows show, as one text.
    static QString Shown(const QJsonObject &d) { return km::test::TextsOf(Main(d)).join('\n'); }

    QByteArray path;
    QString asked;
};

// Emptied with the keyboard and left with Tab, "valid to" is a change (the save buttons wake up)
// that saving stores as an open-ended rate; no December 1899 shows anywhere on the way.
TEST_P(OfficeDesktopTest, AnEmptiedEndDateIsSavedAsAnOpenEndedRate)
{
    const QJsonObject dump = OpenRate(OpenAllRates(), { Tr(user().endOfRate4) });
    EXPECT_FALSE(Button(dump, "zapisz_zamknij")["enabled"].toBool());
    desktop->Click(km::test::CentreOf(DateField(dump, "data_doDTPE")["geometry"]));
    desktop->Key(QStringLiteral("ctrl+a"));
    desktop->Key(QStringLiteral("Delete"));
    desktop->Key(QStringLiteral("Tab"));
    ExpectSavedOpenEnded("emptying the end date was no change");
}

// The end date's drop-down, opened with the mouse, offers "no date" in the user's language;
// choosing it is the same change as emptying the field. The start date offers no such thing.
TEST_P(OfficeDesktopTest, NoDateChosenInTheEndDatesPickerIsSavedAsAnOpenEndedRate)
{
    OpenRate(OpenAllRates(), { Tr(user().endOfRate4) });
    const auto dropDown = [&](const char *name) {
        const QRect field = km::test::RectOf(DateField(desktop->Dump(), name)["geometry"]);
        desktop->Click(QPoint(field.right() - 8, field.center().y()));
        return Settled(DropDownOf, "the picker showed no months");
    };
    QJsonObject dump = dropDown("data_odDTPE");
    EXPECT_TRUE(km::test::ControlWithText(DropDownOf(dump), Tr(user().noDate)).isEmpty())
        << "the start date offers no date";
    desktop->Key(QStringLiteral("Escape"));
    Expect([&](const QJsonObject &d) { return DropDownOf(d).isEmpty(); }, "the months stayed open");

    dump = dropDown("data_doDTPE");
    const QJsonObject none = km::test::ControlWithText(DropDownOf(dump), Tr(user().noDate));
    desktop->Screenshot(QStringLiteral("end-date-picker"),
        km::test::RectOf(DropDownOf(dump)["geometry"]).adjusted(-20, -40, 20, 20));
    ASSERT_FALSE(none.isEmpty()) << km::test::TextsOf(DropDownOf(dump)).join('\n').toStdString();
    desktop->Click(km::test::CentreOf(none["geometry"]));
    ExpectSavedOpenEnded("choosing no date was no change");
}

// In the list's grid, Space on rate 4's end date edits it in place: its picker's "no date",
// chosen with the mouse, and Enter store the rate open-ended (after the overlap question).
TEST_P(OfficeDesktopTest, NoDateChosenInTheGridsEndDateIsStoredAsOpenEnded)
{
    const QJsonObject dump = OpenAllRates();
    QJsonObject grid;
    QRect column;
    for (const QJsonValue &c : Main(dump)["controls"].toArray())
        for (const QJsonValue &h : c["headers"].toArray())
            if (h["text"].toString() == Tr(user().validTo)) {
                grid = c.toObject();
                column = km::test::RectOf(h["geometry"]);
            }
    ASSERT_TRUE(column.isValid()) << "no end date column";
    const QJsonObject row = km::test::RowWithTexts(
        { { "controls", QJsonArray { grid } } }, { Tr(user().endOfRate4) });
    ASSERT_FALSE(row.isEmpty());
    desktop->Click(QPoint(column.center().x(), km::test::CentreOf(row["geometry"]).y()));
    desktop->Key(QStringLiteral("space"));
    const auto editor = [](const QJsonObject &d) { return DateField(d, "data_doDTPE"); };
    QJsonObject shown = Expect([&](const QJsonObject &d) { return !editor(d).isEmpty(); },
        "Space opened no editor on the end date");
    const QRect field = km::test::RectOf(editor(shown)["geometry"]);
    desktop->Click(QPoint(field.right() - 8, field.center().y()));
    shown = Settled(DropDownOf, "the grid's date editor showed no months");
    const QJsonObject none = km::test::ControlWithText(DropDownOf(shown), Tr(user().noDate));
    desktop->Screenshot(QStringLiteral("grid-date-picker"),
        km::test::RectOf(DropDownOf(shown)["geometry"]).adjusted(-20, -40, 20, 20));
    ASSERT_FALSE(none.isEmpty()) << km::test::TextsOf(DropDownOf(shown)).join('\n').toStdString();
    desktop->Click(km::test::CentreOf(none["geometry"]));
    shown = Expect(
        [&](const QJsonObject &d) {
            return DropDownOf(d).isEmpty()
                && km::test::TextOfKind(editor(d), QStringLiteral("EditText")).isEmpty()
                && !editor(d).isEmpty();
        },
        "choosing no date ended the grid's edit or left the date");
    desktop->Key(QStringLiteral("Return"));
    shown = Settled([](const QJsonObject &d) { return km::test::MessageBox(d); },
        "storing asked nothing about the overlap");
    desktop->Click(km::test::CentreOf(
        km::test::ControlWithText(km::test::MessageBox(shown), Tr(user().yes))["geometry"]));
    Expect(
        [this](const QJsonObject &d) {
            return km::test::MessageBox(d).isEmpty() && Rate4IsOpenEnded();
        },
        "the grid kept the end date");
}

// The questions of a rate's window and of the list answer in the user's language: Esc in a
// changed rate (Cancel keeps the window, No leaves it) and Del on a listed rate (No keeps it).
TEST_P(OfficeDesktopTest, TheQuestionsOfARateAndItsListAnswerInTheUsersLanguage)
{
    QJsonObject dump = OpenRate(OpenAllRates(), { Tr(user().endOfRate4) });
    desktop->Click(km::test::CentreOf(km::test::Control(
        Main(dump), QStringLiteral("TVDXFloatEdit"), QStringLiteral("kwotaFE"))["geometry"]));
    desktop->Key(QStringLiteral("ctrl+a"));
    desktop->Key(QStringLiteral("BackSpace"));
    Expect(
        [](const QJsonObject &d) {
            return km::test::Control(
                Main(d), QStringLiteral("TButton"), QStringLiteral("zapisz"))["enabled"]
                .toBool();
        },
        "emptying the amount was no change");
    desktop->Key(QStringLiteral("Escape"));
    dump = Settled([](const QJsonObject &d) { return km::test::MessageBox(d); },
        "Esc in a changed rate asked nothing");
    QJsonObject box = km::test::MessageBox(dump);
    desktop->Screenshot(QStringLiteral("unsaved-question"), km::test::RectOf(box["geometry"]));
    EXPECT_EQ(ButtonsOf(box), (QStringList { Tr(user().yes), Tr(user().no), Tr(user().cancel) }))
        << km::test::TextsOf(box).join('\n').toStdString();
    const auto click = [&](const QJsonObject &in, const char *caption) {
        const QJsonObject b = km::test::ControlWithText(in, Tr(caption));
        ASSERT_FALSE(b.isEmpty()) << caption;
        desktop->Click(km::test::CentreOf(b["geometry"]));
    };
    ASSERT_NO_FATAL_FAILURE(click(box, user().cancel));
    dump = Expect(
        [](const QJsonObject &d) {
            return km::test::MessageBox(d).isEmpty()
                && km::test::ChildWindow(Main(d), ChildForm)["active"].toBool();
        },
        "Cancel did not keep the changed rate");
    desktop->Key(QStringLiteral("Escape"));
    box = km::test::MessageBox(Settled([](const QJsonObject &d) { return km::test::MessageBox(d); },
        "Esc asked nothing the second time"));
    ASSERT_NO_FATAL_FAILURE(click(box, user().no));
    dump = Expect(
        [](const QJsonObject &d) {
            return km::test::MessageBox(d).isEmpty()
                && km::test::ChildWindow(Main(d), ChildForm).isEmpty()
                && km::test::ChildWindow(Main(d), ListForm)["active"].toBool();
        },
        "No did not leave the changed rate");

    desktop->Click(km::test::CentreOf(
        km::test::RowWithTexts(Main(dump), { Tr(user().endOfRate4) })["geometry"]));
    desktop->Key(QStringLiteral("Delete"));
    dump = Settled([](const QJsonObject &d) { return km::test::MessageBox(d); },
        "Del on a rate asked nothing");
    box = km::test::MessageBox(dump);
    desktop->Screenshot(QStringLiteral("delete-question"), km::test::RectOf(box["geometry"]));
    EXPECT_EQ(ButtonsOf(box), (QStringList { Tr(user().yes), Tr(user().no) }))
        << km::test::TextsOf(box).join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(click(box, user().no));
    dump = Expect([](const QJsonObject &d) { return km::test::MessageBox(d).isEmpty(); },
        "the delete question did not close on No");
    EXPECT_FALSE(km::test::RowWithTexts(Main(dump), { Tr(user().endOfRate4) }).isEmpty());
}

// Saved from the preview over a file that is there, the list's printout asks whether to
// overwrite it, with the user's own buttons; Abort leaves the file as it was.
TEST_P(OfficeDesktopTest, TheOverwriteQuestionOfAnExportAnswersInTheUsersLanguage)
{
    QJsonObject dump = OpenAllRates();
    desktop->Click(km::test::CentreOf(km::test::Control(
        Main(dump), QStringLiteral("TToolButton"), QStringLiteral("podglad"))["geometry"]));
    dump = ExpectSettled(km::test::ColumnChooser, "the print button opened no column chooser");
    desktop->Click(km::test::CentreOf(km::test::ColumnChooserPrintButton(dump)["geometry"]));
    const auto modal = [](const QJsonObject &d) {
        for (const QJsonValue &w : d["windows"].toArray())
            if (w["modal"].toBool())
                return w.toObject();
        return QJsonObject();
    };
    const auto exportButton = [](const QJsonObject &d) {
        return km::test::Control(
            Main(d), QStringLiteral("TToolButton"), QStringLiteral("ExportTB"));
    };
    dump = Expect(
        [&](const QJsonObject &d) {
            return modal(d).isEmpty() && exportButton(d)["enabled"].toBool(true)
                && km::test::TextOfKind(km::test::Control(Main(d), QStringLiteral("TEdit"),
                                            QStringLiteral("MemoStronaZ")),
                       QStringLiteral("Text"))
                == QStringLiteral("1");
        },
        "the print opened no preview on its first page");
    const QRect button = km::test::RectOf(exportButton(dump)["geometry"]);
    const QPoint face(button.left() + 12, button.center().y());
    const QString pdf = folder.FilePath(QStringLiteral("lista.pdf"));
    const auto nameTheFile = [&] {
        ExpectSettled(modal, "the export asked for no file name");
        desktop->Key(QStringLiteral("ctrl+a"));
        desktop->Type(pdf);
        desktop->Key(QStringLiteral("Return"));
    };
    desktop->Click(face);
    nameTheFile();
    Expect([&](const QJsonObject &d) { return modal(d).isEmpty() && QFileInfo(pdf).size() > 0; },
        "the export wrote no file");
    const QDateTime written = QFileInfo(pdf).lastModified();

    desktop->Click(face);
    nameTheFile();
    const auto question = [](const QJsonObject &d) {
        return km::test::WindowWithForm(d, QStringLiteral("Tpytaj_form"));
    };
    dump = Settled(question, "saving over the file asked nothing");
    const QJsonObject box = question(dump);
    desktop->Screenshot(QStringLiteral("overwrite-question"), km::test::RectOf(box["geometry"]));
    EXPECT_EQ(ButtonsOf(box), (QStringList { Tr(user().yes), Tr(user().no), Tr(user().abort) }))
        << km::test::TextsOf(box).join('\n').toStdString();
    const QJsonObject abort = km::test::ControlWithText(box, Tr(user().abort));
    ASSERT_FALSE(abort.isEmpty()) << km::test::TextsOf(box).join('\n').toStdString();
    desktop->Click(km::test::CentreOf(abort["geometry"]));
    Expect([&](const QJsonObject &d) { return modal(d).isEmpty(); },
        "Abort did not close the question");
    EXPECT_EQ(QFileInfo(pdf).lastModified(), written) << "Abort overwrote the file";
}

// The French rate's help link, with no program to open it: the user reads where it leads once
// the desktop's opener has said so, seconds later.
TEST_P(OfficeDesktopTest, TheHelpLinkNothingOpensSaysWhereItLeads)
{
    QJsonObject dump = OpenRate(OpenAllRates(), { Tr(user().endOfRate4) });
    const QJsonObject link
        = km::test::Control(Main(dump), QStringLiteral("TWebBrowser"), QStringLiteral("panstwoWB"));
    ASSERT_FALSE(link.isEmpty()) << "no help link for a French rate";
    const QRect area = km::test::RectOf(link["geometry"]);
    // The address is the first line of the link's text.
    desktop->Click(QPoint(area.left() + 40, area.top() + 12));
    dump = Settled([](const QJsonObject &d) { return WindowShowing(d, Tr(user().noAddress)); },
        "a help link nothing opens was not said to be so");
    const QJsonObject box = WindowShowing(dump, Tr(user().noAddress));
    desktop->Screenshot(QStringLiteral("help-not-opened"), km::test::RectOf(box["geometry"]));
    const QString text = km::test::TextsOf(box).join('\n');
    EXPECT_TRUE(text.contains(QStringLiteral("https://"))) << text.toStdString();
    QFile opener(asked);
    ASSERT_TRUE(opener.open(QIODevice::ReadOnly));
    const QString address = QString::fromUtf8(opener.readAll()).trimmed();
    EXPECT_TRUE(address.startsWith(QStringLiteral("https://"))) << address.toStdString();
    EXPECT_TRUE(text.contains(address)) << text.toStdString();
    desktop->Key(QStringLiteral("Return"));
    Expect([](const QJsonObject &d) { return WindowShowing(d, Tr(user().noAddress)).isEmpty(); },
        "the message did not close");
}

// "Log in again" ends the host and starts it again as the user who asked, in that user's
// language, asking nothing.
TEST_P(OfficeDesktopTest, LoggingInAgainComesBackAsTheSameUserInTheSameLanguage)
{
    ChooseFromMenu(Tr(user().tools), Tr(user().again));
    ASSERT_TRUE(desktop->FollowRestartedHost(60000)) << "the host did not start again";
    const QJsonObject dump = Expect(
        [](const QJsonObject &d) {
            return !Main(d).isEmpty() && Shown(d).contains(Tr(user().userLine))
                && !km::test::MenuItem(Main(d)["menuBar"].toArray(), Tr(user().modules)).isEmpty();
        },
        "the host did not come back in the user's language");
    desktop->Screenshot(QStringLiteral("logged-in-again"));
    EXPECT_TRUE(Shown(dump).contains(QString::fromLatin1(user().login)))
        << Shown(dump).toStdString();
    EXPECT_TRUE(km::test::MessageBox(dump).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Users, OfficeDesktopTest, testing::Values(&Polish, &English),
    [](const testing::TestParamInfo<const User *> &info) {
        return std::string(info.param == &Polish ? "Polish" : "English");
    });

} // namespace

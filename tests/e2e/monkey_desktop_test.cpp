// The host under a seeded stream of random input on a real desktop: every window a user reaches
// (the main window, both modules' lists and edit windows, the drivers window, the column and
// print choosers, the preview, the queue's panel with a job) gets letters, digits, Tab, Esc,
// Enter, Del, arrows and clicks on cells, column titles, funnels, buttons and menus; questions
// get random answers. The host must not end, must answer within 5 s after every few events and
// must never show an error box in the program's inner words; afterwards its databases are whole.
// The run prints its seed; KM_MONKEY_SEED=<seed> replays it. Every event sent is written to
// build/e2e-screenshots/<test>/monkey-events.txt.
#include "tests/e2e/desktop.h"
#include "tests/support/host_fixture.h"
#include "tests/support/stub_mail_program.h"

#include "host/db/hostdb.h"
#include "platform/win/messages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sqlite3.h>

namespace {

using km::test::CentreOf;
using km::test::ChildWindow;
using km::test::Control;
using km::test::RectOf;

constexpr int AnswerWithin = 5000;

const QString RatesCaption = QStringLiteral("Minimalne stawki wynagrodzenia");
const QString RatesForm = QStringLiteral("Tlista_stawka_minimalna_form");
const QString DefinitionsCaption = QStringLiteral("Definicje importu");
const QString DefinitionsForm = QStringLiteral("Tlista_definicja_importu_wartosc_form");
const QString EditForm = QStringLiteral("Tpustak_child_form");
const QString DriversForm = QStringLiteral("host::TKierowcaForm");
const QString PreviewForm = QStringLiteral("Tcrystal_raport_form");

// Menu items that end the host or leave it for another program: a user who chose them meant
// it, so the monkey does not.
const QStringList Leaving { QStringLiteral("Zakończ"), QStringLiteral("Zaloguj ponownie"),
    QStringLiteral("Aktualizacja bazy danych") };

// Qt's own dialogs that browse the user's files and printers: the monkey only leaves them.
const QStringList LeftAtOnce { QStringLiteral("QFileDialog"), QStringLiteral("QPrintDialog"),
    QStringLiteral("QPageSetupDialog"), QStringLiteral("QColorDialog"),
    QStringLiteral("QFontDialog") };

// Words of the program's inside that a user should never read in a box: class and exception
// names, and the English of the libraries and the database.
bool IsTechnical(const QString &text)
{
    static const QRegularExpression names(QStringLiteral(
        "::|\\b[ET][A-Z][A-Za-z]*(Error|Exception)\\b|\\bstd\\b|\\bQ[A-Z][a-z]+[A-Z]\\w*\\b"));
    static const QRegularExpression english(
        QStringLiteral("\\b(exception|error|failed|cannot|could not|invalid|constraint|syntax|no "
                       "such|unable|unknown|expected|the|is not|out of range|sqlite|null|"
                       "terminate|abort|assert)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return names.match(text).hasMatch() || english.match(text).hasMatch();
}

QString Plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

bool IsMessageBox(const QJsonObject &window)
{
    return window["form"].toString() == QStringLiteral("TMessageForm")
        || window["class"].toString() == QStringLiteral("QMessageBox");
}

// The part of the screen input aims at: an area, and where child windows overlap, the window
// (its form's Name) whose controls count; none for any window.
struct Aim
{
    QRect area;
    QString form;
};

class MonkeyDesktopTest : public km::test::DesktopFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDesktop());
        // Mail goes to a stub; no printer, browser or viewer of the machine answers.
        mail = std::make_unique<km::test::StubMailProgram>(
            folder.FilePath(QStringLiteral("pulpit")), true);
        QFile list(folder.FilePath(QStringLiteral("pulpit/config/mimeapps.list")));
        ASSERT_TRUE(list.open(QIODevice::Append));
        for (const char *type : { "application/pdf", "text/csv", "text/html", "text/xml",
                 "application/xml", "application/rtf", "text/rtf", "application/vnd.ms-excel",
                 "text/plain", "inode/directory", "x-scheme-handler/http", "x-scheme-handler/https",
                 "x-scheme-handler/file" })
            list.write(QByteArray(type) + "=km-no-program.desktop\n");
        list.close();
        qputenv("CUPS_SERVER", folder.FilePath(QStringLiteral("no-cups.sock")).toUtf8());
        QueueAJob();

        const QByteArray given = qgetenv("KM_MONKEY_SEED");
        seed = given.isEmpty() ? std::random_device()()
                               : std::strtoull(given.constData(), nullptr, 10);
        random.seed(seed);
        clock.start();
        std::cout << "monkey seed " << seed << " (KM_MONKEY_SEED=" << seed << " replays it)"
                  << std::endl;
        ASSERT_NO_FATAL_FAILURE(StartHost());
    }

    void TearDown() override
    {
        DesktopFixture::TearDown();
        QFile events(
            QDir(QStringLiteral(KM_E2E_SHOTS))
                .filePath(QStringLiteral("%1/monkey-events.txt")
                              .arg(QString::fromLatin1(
                                  testing::UnitTest::GetInstance()->current_test_info()->name()))));
        if (events.open(QIODevice::WriteOnly | QIODevice::Truncate))
            events.write(
                (QStringLiteral("seed %1\n").arg(seed) + sent.join(QLatin1Char('\n'))).toUtf8());
        desktop.reset();
        mail.reset();
        qunsetenv("CUPS_SERVER");
    }

    // An export written to the queue's table as another module writes it; its id. The queue
    // takes it up at its start, or when told.
    int QueueAJob()
    {
        QFile rpt(folder.FilePath(QStringLiteral("dane/Raporty/TEST_Q.rpt")));
        if (!rpt.exists() && rpt.open(QIODevice::WriteOnly))
            rpt.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Kolejka"><section name="RH" height="400"><text number="0" left="0" top="0" width="9000" height="400">Zestawienie</text></section></report>)");
        rpt.close();
        QDir().mkpath(folder.FilePath(QStringLiteral("tmp/Discora/wyniki")));
        sqlite3 *db = nullptr;
        const QByteArray file = QFile::encodeName(hostdb::FilesIn(folder.Path()).main);
        EXPECT_EQ(sqlite3_open(file.constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
            "select uid from uzytkownik where czy_administrator = 1 and czy_aktywny = 1 order by "
            "uid limit 1",
            -1, &st, nullptr);
        const int uid = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        sqlite3_finalize(st);
        const QByteArray kto
            = (QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toUpper().left(15)
                + QStringLiteral(".%1").arg(uid))
                  .toUtf8();
        const QByteArray xml
            = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report "
                             "ReportName=\"TEST_Q.rpt\" AktywnaFirma=\"1\" Idu=\"%1\" "
                             "id_jezyka=\"1\" str_kto=\"k\" MessageCase=\"0\" PrintOrExport=\"1\" "
                             "Format=\"2\" Tytul=\"Lista kierowców\" Nazwa=\"Eksport do CSV\" "
                             "GroupStart=\"0\" NazwaPliku=\"%2\"/><Params/>")
                  .arg(uid)
                  .arg(folder.FilePath(QStringLiteral("tmp/Discora/wyniki/k%1.csv").arg(events)))
                  .toUtf8();
        sqlite3_prepare_v2(
            db, "insert into run_crystal (xml, kto) values (?, ?)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, xml.constData(), int(xml.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, kto.constData(), int(kto.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
        const int id = int(sqlite3_last_insert_rowid(db));
        sqlite3_close(db);
        return id;
    }

    // ---- chance

    int Below(int n) { return n > 0 ? int(random() % uint64_t(n)) : 0; }
    bool Chance(int percent) { return Below(100) < percent; }
    QPoint PointIn(const QRect &r)
    {
        const QRect inner = r.adjusted(2, 2, -2, -2);
        if (inner.width() <= 0 || inner.height() <= 0)
            return r.center();
        return QPoint(inner.left() + Below(inner.width()), inner.top() + Below(inner.height()));
    }

    // ---- looking

    // The host's windows now, checked: it runs, it answered in time and no box shows the
    // program's inner words. Empty once the run has failed.
    QJsonObject Look()
    {
        if (failed)
            return {};
        QElapsedTimer timer;
        timer.start();
        const QJsonObject dump = desktop->Dump(AnswerWithin);

        if (!desktop->HostRunning())
            return Fail(
                QStringLiteral("the host ended (exit code %1)").arg(desktop->WaitForHostExit(0)));
        if (dump.isEmpty())
            return Fail(QStringLiteral("the host did not answer for %1 ms").arg(timer.elapsed()));
        for (const QJsonValue &value : dump["windows"].toArray()) {
            const QJsonObject window = value.toObject();
            if (!IsMessageBox(window))
                continue;
            for (const QJsonValue &control : window["controls"].toArray())
                for (const QJsonValue &text : control["texts"].toArray())
                    if (IsTechnical(text["text"].toString()))
                        return Fail(QStringLiteral("a box shows the program's inner words: ")
                            + text["text"].toString());
        }
        return dump;
    }

    QJsonObject Fail(const QString &what)
    {
        failed = true;
        desktop->Screenshot(QStringLiteral("failed"));
        ADD_FAILURE() << what.toStdString() << "\nmonkey seed " << seed
                      << " (KM_MONKEY_SEED=" << seed << " replays it), phase "
                      << phase.toStdString() << ", " << events
                      << " events sent; the last of them:\n"
                      << sent.mid(std::max<qsizetype>(0, sent.size() - 40))
                             .join(QLatin1Char('\n'))
                             .toStdString()
                      << "\nthe host's output:\n"
                      << desktop->HostOutput().right(6000).toStdString();
        return {};
    }

    static QList<QJsonObject> Windows(const QJsonObject &dump)
    {
        QList<QJsonObject> windows;
        for (const QJsonValue &value : dump["windows"].toArray())
            if (value["class"].toString() != QStringLiteral("QTipLabel"))
                windows << value.toObject();
        return windows;
    }

    // The window that takes the next input: an open pop-up, else a modal window, else the
    // active one, else the main window.
    static QJsonObject Top(const QJsonObject &dump)
    {
        const QList<QJsonObject> windows = Windows(dump);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if ((*it)["popup"].toBool())
                return *it;
        QJsonObject modal;
        for (const QJsonObject &w : windows)
            if (w["modal"].toBool() && (modal.isEmpty() || w["active"].toBool()))
                modal = w;
        if (!modal.isEmpty())
            return modal;
        for (const QJsonObject &w : windows)
            if (w["active"].toBool())
                return w;
        return Main(dump);
    }

    static bool Calm(const QJsonObject &dump)
    {
        const QJsonObject top = Top(dump);
        return !top["popup"].toBool() && !top["modal"].toBool();
    }

    static QJsonObject WindowNamed(const QJsonObject &dump, const QString &name)
    {
        for (const QJsonObject &w : Windows(dump))
            if (w["name"].toString() == name)
                return w;
        return {};
    }

    static QJsonObject ActiveChild(const QJsonObject &dump)
    {
        for (const QJsonValue &child : Main(dump)["mdi"].toArray())
            if (child["active"].toBool() && child["visible"].toBool())
                return child.toObject();
        return {};
    }

    // ---- sending

    void Send(const QStringList &commands, const QStringList &described)
    {
        for (const QString &line : described)
            sent << QStringLiteral("%1 %2 s %3: %4")
                        .arg(events++)
                        .arg(double(clock.elapsed()) / 1000, 0, 'f', 1)
                        .arg(phase, line);
        desktop->Xdotool(commands);
    }

    static QStringList ClickAt(const QPoint &p, int button = 1, int times = 1)
    {
        return { QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
            QStringLiteral("sleep"), QStringLiteral("0.03"), QStringLiteral("click"),
            QStringLiteral("--repeat"), QString::number(times), QString::number(button) };
    }

    QString RandomKey()
    {
        static const char *const special[] = { "Tab", "Tab", "Return", "Delete", "Up", "Down",
            "Left", "Right", "BackSpace", "space", "comma", "minus", "Home", "End", "Escape" };
        const int roll = Below(100);
        if (roll < 30)
            return QString(QChar(u'a' + Below(26)));
        if (roll < 50)
            return QString(QChar(u'0' + Below(10)));
        return QString::fromLatin1(special[Below(int(std::size(special)))]);
    }

    // A few keys, or one click (after which the next look shows what it opened).
    void RandomInput(const QJsonObject &window, const Aim &aim)
    {
        if (LeftAtOnce.contains(window["class"].toString())) {
            LeaveDialog(window);
            return;
        }
        if (window["class"].toString() == QStringLiteral("QMenu")) {
            MenuInput(window);
            return;
        }
        if (IsMessageBox(window)) {
            AnswerBox(window);
            return;
        }
        QStringList commands;
        QStringList described;
        // A click, and what it brought in front takes the keys that follow; only a menu of the
        // bar takes no keys (see MenuInput).
        if (Chance(55) && !Click(window, aim, commands, described)) {
            Send(commands, described);
            return;
        }
        // Esc and Enter may close the window: what follows is aimed anew.
        const int keys = commands.isEmpty() ? 1 + Below(6) : Below(4);
        if (keys > 0)
            commands << QStringLiteral("key") << QStringLiteral("--delay") << QStringLiteral("20");
        for (int i = 0; i < keys; ++i) {
            const QString key = RandomKey();
            commands << key;
            described << QStringLiteral("key ") + key;
            if (key == QStringLiteral("Escape") || key == QStringLiteral("Return"))
                break;
        }
        Send(commands, described);
    }

    // A click on something of the window within the area: a cell, a column's title or funnel,
    // a menu of the bar, a control; now and then a double or a right click. False when keys
    // must not follow it.
    bool Click(
        const QJsonObject &window, const Aim &aim, QStringList &commands, QStringList &described)
    {
        const QRect &area = aim.area;
        struct Spot
        {
            QPoint point;
            QString what;
        };
        std::vector<Spot> controls, cells, titles, funnels, menus;
        for (const QJsonValue &value : window["controls"].toArray()) {
            const QJsonObject c = value.toObject();
            const QRect r = RectOf(c["geometry"]);
            if (!r.isValid() || !area.contains(r.center())
                || (!aim.form.isEmpty() && c["form"].toString() != aim.form))
                continue;
            const QString name = c["class"].toString() + QLatin1Char(' ') + c["name"].toString();
            controls.push_back({ PointIn(r), name });
            for (const QJsonValue &row : c["rows"].toArray()) {
                const QRect cell = RectOf(row["geometry"]);
                if (cell.isValid() && area.contains(cell.center()))
                    cells.push_back({ QPoint(r.left() + 2 + Below(std::max(1, r.width() - 4)),
                                          cell.center().y()),
                        name + QStringLiteral(" cell") });
            }
            for (const QJsonValue &header : c["headers"].toArray()) {
                const QRect title = RectOf(header["geometry"]).intersected(r);
                if (!title.isValid() || !area.contains(title.center()))
                    continue;
                const QString text = header["text"].toString();
                titles.push_back({ PointIn(title.adjusted(0, 0, -18, 0)),
                    name + QStringLiteral(" title ") + text });
                funnels.push_back({ QPoint(title.right() - 9, title.center().y()),
                    name + QStringLiteral(" funnel ") + text });
            }
        }
        for (const QJsonValue &menu : window["menuBar"].toArray())
            if (area.contains(CentreOf(menu["geometry"])) || Chance(30))
                menus.push_back({ CentreOf(menu["geometry"]),
                    QStringLiteral("menu ") + menu["text"].toString() });

        std::vector<Spot> *kinds[] = { &cells, &cells, &cells, &titles, &funnels, &menus, &controls,
            &controls, &controls, &controls };
        std::vector<Spot> *kind = kinds[Below(int(std::size(kinds)))];
        if (kind->empty())
            kind = &controls;
        if (kind->empty()) {
            commands << QStringLiteral("key") << QStringLiteral("Escape");
            described << QStringLiteral("key Escape");
            return true;
        }
        const Spot &spot = (*kind)[size_t(Below(int(kind->size())))];
        const int roll = Below(100);
        const int button = kind != &menus && roll < 6 ? 3 : 1;
        const int times = kind == &cells && roll >= 6 && roll < 20 ? 2 : 1;
        const QString how = times == 2 ? QStringLiteral("double click")
            : button == 3              ? QStringLiteral("right click")
                                       : QStringLiteral("click");
        commands << ClickAt(spot.point, button, times);
        described << QStringLiteral("%1 at %2,%3 on %4")
                         .arg(how)
                         .arg(spot.point.x())
                         .arg(spot.point.y())
                         .arg(spot.what);
        // A button may close the window; keys after a menu of the bar could reach an item
        // that leaves the host (see MenuInput).
        return kind != &menus && !spot.what.contains(QStringLiteral("Button"));
    }

    // An open menu: one of its items, or Esc. Keys could reach an item that leaves the host
    // through the keyboard's way round the bar, so a menu gets clicks only.
    void MenuInput(const QJsonObject &menu)
    {
        std::vector<QJsonObject> items;
        for (const QJsonValue &item : menu["items"].toArray())
            if (!Leaving.contains(Plain(item["text"].toString()))
                && RectOf(item["geometry"]).isValid())
                items.push_back(item.toObject());
        if (items.empty() || Chance(15)) {
            Send({ QStringLiteral("key"), QStringLiteral("Escape") },
                { QStringLiteral("key Escape (menu)") });
            return;
        }
        const QJsonObject &item = items[size_t(Below(int(items.size())))];
        Send(ClickAt(CentreOf(item["geometry"])),
            { QStringLiteral("click menu item ") + item["text"].toString() });
    }

    // A question: a random answer, Esc or Enter.
    void AnswerBox(const QJsonObject &box)
    {
        QStringList says;
        for (const QJsonValue &c : box["controls"].toArray())
            if (!c["class"].toString().contains(QStringLiteral("Button")))
                for (const QJsonValue &t : c["texts"].toArray())
                    says << t["text"].toString();
        sent << QStringLiteral("box says: ") + says.join(QLatin1Char(' '));
        std::vector<QJsonObject> buttons;
        for (const QJsonValue &c : box["controls"].toArray())
            if (c["class"].toString().contains(QStringLiteral("Button"))
                && RectOf(c["geometry"]).isValid())
                buttons.push_back(c.toObject());
        const int roll = Below(100);
        if (buttons.empty() || roll < 15) {
            Send({ QStringLiteral("key"), QStringLiteral("Escape") },
                { QStringLiteral("key Escape (box)") });
        } else if (roll < 25) {
            Send({ QStringLiteral("key"), QStringLiteral("Return") },
                { QStringLiteral("key Return (box)") });
        } else {
            const QJsonObject &b = buttons[size_t(Below(int(buttons.size())))];
            QStringList texts;
            for (const QJsonValue &t : b["texts"].toArray())
                texts << t["text"].toString();
            Send(ClickAt(CentreOf(b["geometry"])),
                { QStringLiteral("answer ") + texts.join(QLatin1Char('/')) });
        }
    }

    void LeaveDialog(const QJsonObject &dialog)
    {
        // Esc, and once that was not enough, its cancel button.
        const QJsonObject cancel = km::test::ControlWithText(dialog, QStringLiteral("Anuluj"));
        if (!cancel.isEmpty() && sent.size() && sent.back().contains(QStringLiteral("(dialog)")))
            Send(
                ClickAt(CentreOf(cancel["geometry"])), { QStringLiteral("click Anuluj (dialog)") });
        else
            Send({ QStringLiteral("key"), QStringLiteral("Escape") },
                { QStringLiteral("key Escape (dialog) ") + dialog["class"].toString() });
    }

    // ---- the windows

    // Closes pop-ups and questions with Esc (a question that stays gets a random answer) until
    // the main window or one of its children has the input. False when it never does.
    bool Settle()
    {
        for (int round = 0; round < 30; ++round) {
            const QJsonObject dump = Look();
            if (dump.isEmpty())
                return false;
            if (Calm(dump))
                return true;
            const QJsonObject top = Top(dump);
            if (round % 3 == 2 && IsMessageBox(top))
                AnswerBox(top);
            else if (LeftAtOnce.contains(top["class"].toString()))
                LeaveDialog(top);
            else
                Send({ QStringLiteral("key"), QStringLiteral("Escape") },
                    { QStringLiteral("key Escape (settling)") });
        }
        Fail(QStringLiteral("the pop-ups and questions did not close on Esc"));
        return false;
    }

    // Waits, looking, until `test` holds; false when it never does in a minute (or the run
    // failed meanwhile).
    bool Await(const std::function<bool(const QJsonObject &)> &test, int milliseconds = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        QJsonObject dump;
        while (timer.elapsed() < milliseconds) {
            dump = Look();
            if (dump.isEmpty())
                return false;
            if (test(dump))
                return true;
        }
        // What the user would have seen instead, for the event log.
        QStringList windows;
        for (const QJsonObject &w : Windows(dump))
            windows << QStringLiteral("%1 %2 %3%4")
                           .arg(w["class"].toString(), w["name"].toString(), w["title"].toString(),
                               w["active"].toBool() ? QStringLiteral(" (active)") : QString());
        for (const QJsonValue &c : Main(dump)["mdi"].toArray())
            windows << QStringLiteral("child %1 %2 visible %3 maximized %4 minimized %5 active %6")
                           .arg(c["form"].toString(), c["title"].toString())
                           .arg(c["visible"].toBool())
                           .arg(c["maximized"].toBool())
                           .arg(c["minimized"].toBool())
                           .arg(c["active"].toBool());
        sent << QStringLiteral("open: waited in vain; windows: ")
                + windows.join(QStringLiteral(" | "));
        desktop->Screenshot(QStringLiteral("waited-in-vain"));
        return false;
    }

    bool ClickControl(const QJsonObject &control, const QString &what)
    {
        if (control.isEmpty() || !control["enabled"].toBool(true))
            return false;
        Send(ClickAt(CentreOf(control["geometry"])), { QStringLiteral("open: click ") + what });
        return true;
    }

    // Chooses an item of a menu of the main window's bar.
    bool Choose(const QString &menu, const QString &item)
    {
        if (!Settle())
            return false;
        const QJsonObject bar = km::test::MenuItem(Main(Look())["menuBar"].toArray(), menu);
        if (bar.isEmpty())
            return false;
        Send(ClickAt(CentreOf(bar["geometry"])), { QStringLiteral("open: menu ") + menu });
        QJsonObject entry;
        QStringList offered;
        if (!Await(
                [&](const QJsonObject &d) {
                    offered.clear();
                    for (const QJsonValue &i : km::test::OpenMenu(d)["items"].toArray())
                        offered << i["text"].toString();
                    entry = km::test::MenuItem(km::test::OpenMenu(d)["items"].toArray(), item);
                    return !entry.isEmpty() && RectOf(entry["geometry"]).isValid();
                },
                10000)) {
            sent << QStringLiteral("open: no item %1 in the menu, which offers: %2")
                        .arg(item, offered.join(QStringLiteral(" | ")));
            return false;
        }
        Send(ClickAt(CentreOf(entry["geometry"])), { QStringLiteral("open: item ") + item });
        return true;
    }

    // The child window brought in front: from "Okna" when it is open, else by `open`.
    bool Front(const std::function<QJsonObject(const QJsonObject &)> &child,
        const std::function<bool()> &open)
    {
        if (!Settle())
            return false;
        const QJsonObject existing = child(Look());
        // The window may have changed its title since "Okna" last heard of it: then it comes
        // anew.
        const bool chosen = existing.isEmpty()
            ? open()
            : Choose(QStringLiteral("Okna"), existing["title"].toString()) || open();
        return chosen && Await([&](const QJsonObject &d) {
            return Calm(d) && child(d)["active"].toBool() && child(d)["visible"].toBool();
        });
    }

    // A control of the child window of that form (the first such window).
    static QJsonObject ControlOf(
        const QJsonObject &dump, const QString &childForm, const QString &cls, const QString &name)
    {
        const QString form = ChildWindow(Main(dump), childForm)["name"].toString();
        for (const QJsonValue &c : Main(dump)["controls"].toArray())
            if (c["form"].toString() == form && c["class"].toString() == cls
                && c["name"].toString() == name)
                return c.toObject();
        return {};
    }

    bool List(const QString &form, const QString &caption)
    {
        return Front([form](const QJsonObject &d) { return ChildWindow(Main(d), form); },
            [&] { return Choose(QStringLiteral("Moduły"), caption); });
    }

    // The list in front without its phrase search and its column filters, which the monkey
    // may have left behind. The search applies when its field loses the keyboard, so it goes
    // before a row is chosen.
    void ShowEveryRow(const QString &list)
    {
        // A value being typed into a cell holds the list: Esc leaves it.
        const QRect grid = RectOf(ControlOf(Look(), list, QStringLiteral("TVDXVirtualDBGrid"),
            QStringLiteral("ListaGrid"))["geometry"]);
        for (const QJsonValue &c : Main(Look())["controls"].toArray())
            if (c["class"].toString() == QStringLiteral("QLineEdit")
                && grid.contains(CentreOf(c["geometry"]))) {
                Send({ QStringLiteral("key"), QStringLiteral("Escape") },
                    { QStringLiteral("open: leave the cell's editor") });
                break;
            }
        const QJsonObject search
            = ControlOf(Look(), list, QStringLiteral("TVDXEdit"), QStringLiteral("szukany_tekst"));
        if (ClickControl(search, QStringLiteral("szukany_tekst")))
            Send({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace"),
                     QStringLiteral("Return") },
                { QStringLiteral("open: clear the search") });
        ClickControl(
            ControlOf(Look(), list, QStringLiteral("TToolButton"), QStringLiteral("usunfiltry")),
            QStringLiteral("usunfiltry"));
    }

    // An edit window of the list's: of a chosen row, or of a new one when the list has none.
    bool EditWindow(const QString &form, const QString &caption)
    {
        if (!List(form, caption))
            return false;
        ShowEveryRow(form);
        const QJsonObject dump = Look();
        const QJsonObject list = ChildWindow(Main(dump), form);
        std::vector<QJsonObject> rows;
        for (const QJsonValue &row : ControlOf(dump, form, QStringLiteral("TVDXVirtualDBGrid"),
                 QStringLiteral("ListaGrid"))["rows"]
                                         .toArray())
            if (RectOf(list["geometry"]).contains(CentreOf(row["geometry"]))
                && std::any_of(row["cells"].toArray().begin(), row["cells"].toArray().end(),
                    [](const QJsonValue &cell) { return !cell.toString().trimmed().isEmpty(); }))
                rows.push_back(row.toObject());
        const auto opened = [](const QJsonObject &d) {
            return !Calm(d) || ActiveChild(d)["form"].toString() == EditForm;
        };
        // A row the list no longer shows once the click took the focus from a search field
        // opens nothing: then a new one.
        if (!rows.empty()) {
            const QJsonObject &row = rows[size_t(Below(int(rows.size())))];
            Send(ClickAt(CentreOf(row["geometry"])), { QStringLiteral("open: row") });
            if (ClickControl(ControlOf(Look(), form, QStringLiteral("TToolButton"),
                                 QStringLiteral("edycja")),
                    QStringLiteral("edycja"))
                && Await(opened, 10000))
                return true;
        }
        return ClickControl(
                   ControlOf(Look(), form, QStringLiteral("TToolButton"), QStringLiteral("nowy")),
                   QStringLiteral("nowy"))
            && Await(opened);
    }

    // A modal window of the rate list's, opened from its button.
    bool RatesModal(const char *button, const QString &name)
    {
        if (!List(RatesForm, RatesCaption))
            return false;
        const auto tool = [](const QJsonObject &d, const char *name) {
            return ControlOf(
                d, RatesForm, QStringLiteral("TToolButton"), QString::fromLatin1(name));
        };
        // A list searched or filtered down to nothing prints nothing.
        if (!tool(Look(), button)["enabled"].toBool()) {
            ShowEveryRow(RatesForm);
            Await([&](const QJsonObject &d) { return tool(d, button)["enabled"].toBool(); }, 10000);
        }
        if (!ClickControl(tool(Look(), button), QString::fromLatin1(button))) {
            skipped = QStringLiteral("the rate list has no rows to offer");
            return false;
        }
        return Await([&](const QJsonObject &d) { return !WindowNamed(d, name).isEmpty(); });
    }

    bool Preview()
    {
        return Front([](const QJsonObject &d) { return ChildWindow(Main(d), PreviewForm); },
            [&] {
                if (!RatesModal("podglad", QStringLiteral("print_preview")))
                    return false;
                const QJsonObject go = Control(WindowNamed(Look(), QStringLiteral("print_preview")),
                    QStringLiteral("TSpeedButton"), QStringLiteral("print_preview_button"));
                return ClickControl(go, QStringLiteral("print_preview_button"));
            });
    }

    bool QueuePanel()
    {
        if (!Settle())
            return false;
        if (!Control(Main(Look()), QStringLiteral("Tramka_repqueue")).isEmpty())
            return true;
        // The panel hidden comes back from its button; once its jobs were cleared, with a new
        // job announced as the writing module announces it.
        if (!ClickControl(
                Control(Main(Look()), QStringLiteral("TImage"), QStringLiteral("imgRepqueue")),
                QStringLiteral("imgRepqueue"))) {
            const HWND host = FindWindow(QString(), Main(Look())["title"].toString());
            if (!host)
                return false;
            sent << QStringLiteral("open: a new job in the queue");
            SendMessage(host, 1225, 0, QueueAJob());
        }
        return Await([](const QJsonObject &d) {
            return !Control(Main(d), QStringLiteral("Tramka_repqueue")).isEmpty();
        });
    }

    struct Phase
    {
        QString name;
        int events;
        // Opens the window and brings it in front; false when it did not come.
        std::function<bool()> open;
        // Where the window stands when it has the input; an invalid area when it has not.
        std::function<Aim(const QJsonObject &)> where;
    };

    static std::function<Aim(const QJsonObject &)> Child(
        const std::function<QJsonObject(const QJsonObject &)> &find)
    {
        return [find](const QJsonObject &d) {
            const QJsonObject child = find(d);
            if (!child["active"].toBool() || !Calm(d))
                return Aim {};
            return Aim { RectOf(child["geometry"]), child["name"].toString() };
        };
    }

    static std::function<Aim(const QJsonObject &)> Modal(const QString &name)
    {
        return [name](const QJsonObject &d) {
            return Aim { RectOf(WindowNamed(d, name)["geometry"]), {} };
        };
    }

    // Random input to the phase's window, opened again whenever it went; pop-ups and questions
    // it opens get their share.
    void Run(const Phase &p)
    {
        phase = p.name;
        skipped.clear();
        const int until = events + p.events;
        int elsewhere = 0;
        bool opened = false;
        while (!failed && events < until) {
            QJsonObject dump = Look();
            if (dump.isEmpty())
                return;
            Aim aim = p.where(dump);
            const QJsonObject top = Top(dump);
            if (!aim.area.isValid() && (Calm(dump) || ++elsewhere > 8)) {
                // What the monkey did may keep the window away (a list searched down to no
                // rows prints nothing): that is no fault of the host's, and the phase ends.
                if (!p.open() && !failed && !p.open()) {
                    if (!failed)
                        std::cout << p.name.toStdString() << ": the window did not come after "
                                  << events << " events; the phase ends ("
                                  << (skipped.isEmpty() ? "see the events" : skipped.toStdString())
                                  << ")" << std::endl;
                    return;
                }
                if (!opened)
                    desktop->Screenshot(p.name);
                opened = true;
                elsewhere = 0;
                continue;
            }
            if (aim.area.isValid())
                elsewhere = 0;
            // Mostly the phase's own window, sometimes anything of the window in front.
            const bool ownWindow = !top["popup"].toBool()
                && (!top["modal"].toBool() || RectOf(top["geometry"]) == aim.area);
            if (!aim.area.isValid() || !ownWindow || Chance(15))
                aim = Aim { QRect(-10000, -10000, 20000, 20000), {} };
            RandomInput(top, aim);
        }
    }

    // Every database of the host folder answers `PRAGMA integrity_check` with ok.
    void ExpectDatabasesWhole()
    {
        const hostdb::DatabaseFiles files = hostdb::FilesIn(folder.Path());
        for (const QString &file : { files.main, files.config }) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
            sqlite3_busy_timeout(db, 10000);
            sqlite3_stmt *st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "pragma integrity_check", -1, &st, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
            QStringList answer;
            while (sqlite3_step(st) == SQLITE_ROW)
                answer << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            sqlite3_close(db);
            EXPECT_EQ(answer, QStringList { QStringLiteral("ok") }) << file.toStdString();
        }
    }

    std::unique_ptr<km::test::StubMailProgram> mail;
    uint64_t seed = 0;
    std::mt19937_64 random;
    QStringList sent;
    int events = 0;
    QString phase;
    bool failed = false;
    QElapsedTimer clock;
    // Why the phase's window cannot come after what the monkey did (not the host's fault).
    QString skipped;
};

TEST_F(MonkeyDesktopTest, TheHostLivesThroughRandomInputInEveryWindowAndKeepsItsDataWhole)
{
    const auto list = [](const QString &form) {
        return Child([form](const QJsonObject &d) { return ChildWindow(Main(d), form); });
    };
    const auto edit = Child([](const QJsonObject &d) {
        const QJsonObject child = ActiveChild(d);
        return child["form"].toString() == EditForm ? child : QJsonObject();
    });
    const Phase phases[] = {
        { QStringLiteral("print-chooser"), 150,
            [this] { return RatesModal("podglad", QStringLiteral("print_preview")); },
            Modal(QStringLiteral("print_preview")) },
        { QStringLiteral("preview"), 200, [this] { return Preview(); },
            Child([](const QJsonObject &d) { return ChildWindow(Main(d), PreviewForm); }) },
        { QStringLiteral("column-chooser"), 150,
            [this] { return RatesModal("widoczne", QStringLiteral("ramka_dostosuj_form")); },
            Modal(QStringLiteral("ramka_dostosuj_form")) },
        { QStringLiteral("host"), 150, [this] { return Settle(); },
            [](const QJsonObject &d) {
                return Aim { Calm(d) ? RectOf(Main(d)["geometry"]) : QRect(), {} };
            } },
        { QStringLiteral("rate-list"), 300, [this] { return List(RatesForm, RatesCaption); },
            list(RatesForm) },
        { QStringLiteral("rate-edit"), 250, [this] { return EditWindow(RatesForm, RatesCaption); },
            edit },
        { QStringLiteral("definitions-list"), 250,
            [this] { return List(DefinitionsForm, DefinitionsCaption); }, list(DefinitionsForm) },
        { QStringLiteral("definition-edit"), 200,
            [this] { return EditWindow(DefinitionsForm, DefinitionsCaption); }, edit },
        { QStringLiteral("drivers"), 250,
            [this] {
                return Front([](const QJsonObject &d) { return ChildWindow(Main(d), DriversForm); },
                    [this] {
                        return Choose(QStringLiteral("Moduły"), QStringLiteral("Kierowcy"));
                    });
            },
            list(DriversForm) },
        { QStringLiteral("queue-panel"), 150, [this] { return QueuePanel(); },
            [](const QJsonObject &d) {
                return Aim { Calm(d)
                        ? RectOf(Control(Main(d), QStringLiteral("Tramka_repqueue"))["geometry"])
                        : QRect(),
                    {} };
            } },
    };
    QElapsedTimer timer;
    timer.start();
    for (const Phase &p : phases) {
        Run(p);
        if (failed)
            break;
        std::cout << p.name.toStdString() << ": " << events << " events, " << timer.elapsed() / 1000
                  << " s" << std::endl;
    }
    if (!failed)
        Settle();
    desktop->Screenshot(QStringLiteral("after-the-run"));
    // The host is stopped as a power cut stops it: what it wrote must hold either way.
    desktop.reset();
    ExpectDatabasesWhole();
}

} // namespace

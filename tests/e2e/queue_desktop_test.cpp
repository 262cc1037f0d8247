// The report queue on a real desktop: jobs written to run_crystal and announced to the running
// host run in StartKM_rpt processes; the preview ends in its window inside the host, the finished
// exports wait in the queue's panel and the template set's summary opens from its row. Beside the
// list printout, an edit window, the summary or another queued preview, whichever window comes
// last stands in front, in Polish and in English.
// Screenshots go to build/e2e-screenshots/<test>/ for review.
#include "tests/e2e/desktop.h"
#include "tests/support/host_fixture.h"

#include "host/db/hostdb.h"
#include "platform/win/messages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <ostream>
#include <set>
#include <tuple>
#include <vector>

namespace {

using km::test::Desktop;
using km::test::HostFolder;


constexpr char Raport[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Kolejka"><parameters><parameter name="@kto" type="string"/></parameters>
<section name="RH" height="1400"><text number="0" left="0" top="0" width="9000" height="400">Zestawienie czasu pracy kierowców</text>
<text number="1" left="0" top="500" width="9000" height="300">Raport przygotowany w kolejce raportów</text>
<param name="@kto" left="0" top="900" width="9000" height="300"/></section></report>)";

// A report that counts far beyond any test's patience.
constexpr char RaportWolny[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Wolny"><data table="c"><sql>with recursive c(x) as (select 1 union all
select x + 1 from c where x &lt; 4000000000) select count(*) as n from c</sql></data>
<section name="D" height="300"><field number="0" name="{c.n}" left="0" top="0" width="2000" height="300"/></section></report>)";

class QueueDesktopTest : public km::test::DesktopFixture
{
protected:
    void SetUp() override
    {
        for (const auto &[name, text] :
            { std::pair { "TEST_Q.rpt", Raport }, std::pair { "TEST_WOLNY.rpt", RaportWolny } }) {
            QFile rpt(folder.FilePath(QStringLiteral("dane/Raporty/") + QLatin1String(name)));
            ASSERT_TRUE(rpt.open(QIODevice::WriteOnly));
            rpt.write(text);
        }
        // The report processes write only under their results folder (the host's TEMP).
        ASSERT_TRUE(QDir().mkpath(folder.FilePath(QStringLiteral("tmp/Discora/wyniki"))));
        JobsBeforeTheHostStarts();
        ASSERT_NO_FATAL_FAILURE(StartDesktop());
        ASSERT_NO_FATAL_FAILURE(StartHost(
            Login().isEmpty() ? QStringList() : QStringList { QStringLiteral("-u"), Login() }));
    }

    // Jobs queued before the host starts: its queue takes them up at its start.
    virtual void JobsBeforeTheHostStarts() { }

    // The user who logs in, and whose jobs are queued; empty: the demo administrator.
    virtual QString Login() const { return {}; }

    QJsonObject Expect(const std::function<bool(const QJsonObject &)> &test, const char *what,
        int milliseconds = 90000)
    {
        return DesktopFixture::Expect(test, what, milliseconds);
    }

    // The host's child window of that form, when it is shown maximised in front.
    std::function<bool(const QJsonObject &)> InFront(const QString &form)
    {
        return [this, form](const QJsonObject &d) {
            const QJsonObject child = km::test::ChildWindow(Main(d), form);
            return child["visible"].toBool() && child["maximized"].toBool()
                && child["active"].toBool();
        };
    }

    // The queue's panel, while it is shown.
    QJsonObject Panel(const QJsonObject &dump)
    {
        return km::test::Control(Main(dump), QStringLiteral("Tramka_repqueue"));
    }

    // A job announced to the running host, as the writing module announces it.
    void Announce(int id)
    {
        const HWND host = FindWindow(QString(), Main(desktop->Dump())["title"].toString());
        ASSERT_NE(host, nullptr) << "the host's main window cannot be found from another process";
        SendMessage(host, 1225, 0, id);
    }

    // A preview job announced to the running host.
    void QueuePreview(const QString &title = QStringLiteral("Czas pracy kierowców"))
    {
        Announce(Insert(QStringLiteral("PrintOrExport=\"0\" Tytul=\"%1\" Nazwa=\"Podgląd\" "
                                       "GroupStart=\"0\"")
                            .arg(title)));
    }

    // A job written to run_crystal as another module of the system writes it; its id.
    int Insert(const QString &attributes, const QString &report = QStringLiteral("TEST_Q.rpt"),
        const QString &params
        = QStringLiteral("<Param name=\"@kto\" value=\"Zażółć gęślą jaźń\" FieldType=\"1\"/>"))
    {
        sqlite3 *db = nullptr;
        const QByteArray file = QFile::encodeName(hostdb::FilesIn(folder.Path()).main);
        EXPECT_EQ(sqlite3_open(file.constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        int uid = 0;
        int language = 1;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
            "select uid, id_jezyka from uzytkownik where czy_aktywny = 1 and "
            "(uzytkownik = ?1 or (?1 = '' and czy_administrator = 1)) "
            "order by uid limit 1",
            -1, &st, nullptr);
        const QByteArray login = Login().toUtf8();
        sqlite3_bind_text(st, 1, login.constData(), int(login.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            uid = sqlite3_column_int(st, 0);
            language = sqlite3_column_int(st, 1);
        }
        sqlite3_finalize(st);
        const QString kto
            = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toUpper().left(15)
            + QLatin1Char('.') + QString::number(uid);
        const QByteArray xml = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report ReportName=\"%3\" "
            "AktywnaFirma=\"1\" Idu=\"%1\" id_jezyka=\"%4\" str_kto=\"k\" MessageCase=\"0\" %2/>"
            "<Params>%5</Params>")
                                   .arg(uid)
                                   .arg(attributes, report)
                                   .arg(language)
                                   .arg(params)
                                   .toUtf8();
        sqlite3_prepare_v2(
            db, "insert into run_crystal (xml, kto) values (?, ?)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, xml.constData(), int(xml.size()), SQLITE_TRANSIENT);
        const QByteArray k = kto.toUtf8();
        sqlite3_bind_text(st, 2, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
        const int id = int(sqlite3_last_insert_rowid(db));
        sqlite3_close(db);
        return id;
    }

    // The owner key a job row has now; empty when the row is gone.
    QString OwnerOf(int id)
    {
        sqlite3 *db = nullptr;
        const QByteArray file = QFile::encodeName(hostdb::FilesIn(folder.Path()).main);
        EXPECT_EQ(sqlite3_open(file.constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "select kto from run_crystal where id_rc = ?", -1, &st, nullptr);
        sqlite3_bind_int(st, 1, id);
        QString kto;
        if (sqlite3_step(st) == SQLITE_ROW)
            kto = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return kto;
    }

    // The queue's counter shows "<running> z <all>".
    std::function<bool(const QJsonObject &)> Counter(const QString &text)
    {
        return [this, text](const QJsonObject &d) {
            for (const QString &line : km::test::TextsOf(Main(d)))
                if (line.endsWith(QStringLiteral(": ") + text + QLatin1Char(' ')))
                    return true;
            return false;
        };
    }
};

// An export waiting in the queue when the host starts: the queue runs it and shows its panel.
class QueueAtStartDesktopTest : public QueueDesktopTest
{
protected:
    void JobsBeforeTheHostStarts() override
    {
        Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"2\" Tytul=\"Lista kierowców\" "
                              "Nazwa=\"Eksport do CSV\" GroupStart=\"0\" NazwaPliku=\"%1\"")
                   .arg(folder.FilePath(QStringLiteral("tmp/Discora/wyniki/k.csv"))));
    }
};

// Two jobs a killed host was running when the host starts again: one whose report process had
// recorded its file as finished, and one cut short while it rendered.
class QueueCutAtStartDesktopTest : public QueueDesktopTest
{
protected:
    void JobsBeforeTheHostStarts() override
    {
        file = folder.FilePath(QStringLiteral("tmp/Discora/wyniki/zapisany.csv"));
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write("Zażółć;gęślą\r\n");
        written.close();
        const QString job = QStringLiteral("PrintOrExport=\"1\" Format=\"2\" Tytul=\"%1\" "
                                           "GroupStart=\"0\" NazwaPliku=\"%2\"");
        whole = Insert(job.arg(QStringLiteral("Zestawienie zapisane"), file));
        cut = Insert(job.arg(QStringLiteral("Zestawienie przerwane"), file + QStringLiteral("x")));
        sqlite3 *db = nullptr;
        ASSERT_EQ(
            sqlite3_open(QFile::encodeName(hostdb::FilesIn(folder.Path()).main).constData(), &db),
            SQLITE_OK);
        // Both run by a queue of a host that ended; only the first recorded its file.
        const QByteArray sql = QStringLiteral(
            "update run_crystal set kto = kto || '#2147483000.1'; "
            "insert into run_crystal_wynik (id_rc, pliki, wynik) values (%1, '\"%2\"', 'OK');")
                                   .arg(whole)
                                   .arg(file)
                                   .toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    QString file;
    int whole = 0, cut = 0;
};

// Three finished exports and a finished set of templates when the host starts; the desktop's
// opener writes down what it was asked to open and says it opened it.
class QueueClicksDesktopTest : public QueueDesktopTest
{
protected:
    void JobsBeforeTheHostStarts() override
    {
        const QString bin = folder.FilePath(QStringLiteral("opener"));
        ASSERT_TRUE(QDir().mkpath(bin));
        QFile opener(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/asked\"\n");
        opener.close();
        QFile::setPermissions(
            opener.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ":" + path);
        asked = bin + QStringLiteral("/asked");

        const QString out = folder.FilePath(QStringLiteral("tmp/Discora/wyniki/"));
        for (const char *name : { "e2", "e3", "e4" })
            Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"2\" Tytul=\"Eksport %1\" "
                                  "GroupStart=\"0\" NazwaPliku=\"%2%1.csv\"")
                       .arg(QLatin1String(name), out));
        Insert(QStringLiteral("PrintOrExport=\"3\" Format=\"0\" Tytul=\"Zestaw szablonów\" "
                              "Nazwa=\"Karta drogowa\" GroupStart=\"0\" NazwaPliku=\"%1s.pdf\"")
                   .arg(out));
    }

    void TearDown() override
    {
        QueueDesktopTest::TearDown();
        qputenv("PATH", path);
    }

    QStringList Asked()
    {
        QFile file(asked);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QByteArray path;
    QString asked;
};

} // namespace

TEST_F(QueueDesktopTest, JobsRunInReportProcessesAndTheirResultsShowInTheHost)
{
    const QJsonObject started = desktop->Dump();
    const QString title = Main(started)["title"].toString();
    const QString out = folder.FilePath(QStringLiteral("tmp/Discora/wyniki/"));
    const std::vector<int> ids{
        Insert(QStringLiteral("PrintOrExport=\"0\" Tytul=\"Czas pracy kierowców\" "
                              "Nazwa=\"Podgląd\" GroupStart=\"0\"")),
        Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"0\" Tytul=\"Zestawienie PDF\" "
                              "Nazwa=\"Eksport do PDF\" GroupStart=\"0\" NazwaPliku=\"%1a.pdf\"")
                   .arg(out)),
        Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"2\" Tytul=\"Lista kierowców\" "
                              "Nazwa=\"Eksport do CSV\" GroupStart=\"0\" NazwaPliku=\"%1b.csv\"")
                   .arg(out)),
        Insert(QStringLiteral("PrintOrExport=\"3\" Format=\"0\" Tytul=\"Zestaw szablonów\" "
                              "Nazwa=\"Karta drogowa\" GroupStart=\"0\" NazwaPliku=\"%1c.pdf\"")
                   .arg(out)),
    };
    // Announced as the writing module does: message 1225 to the host's main window.
    const HWND host = FindWindow(QString(), title);
    ASSERT_NE(host, nullptr) << "the host's main window cannot be found from another process";
    for (int id : ids)
        SendMessage(host, 1225, 0, id);

    // The preview (first, shown at once) ends in its window inside the host.
    QJsonObject dump = Expect(
        [this](const QJsonObject &d) {
            const QJsonObject preview = km::test::ChildWindow(Main(d), QStringLiteral("Trun_cr_form"));
            return preview["visible"].toBool() && preview["maximized"].toBool()
                && preview["title"].toString() == QStringLiteral("Czas pracy kierowców");
        },
        "the preview did not end in its window inside the host");
    // The exports and the template set finish and wait in the panel: three of three.
    dump = Expect(
        [this](const QJsonObject &d) {
            for (const QString &line : km::test::TextsOf(Main(d)))
                if (line.endsWith(QStringLiteral(": 3 z 3 ")))
                    return true;
            return false;
        },
        "the queue did not finish its jobs", 180000);
    desktop->Screenshot(QStringLiteral("preview-and-finished-jobs"));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("a.pdf")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("b.csv")));

    // The template set's summary opens from its row.
    const QJsonObject tree = km::test::Control(Main(dump), QStringLiteral("TQueueTree"), QStringLiteral("vdt"));
    ASSERT_FALSE(tree.isEmpty()) << "no queue list on the main window";
    const QRect list = km::test::RectOf(tree["geometry"]);
    desktop->Screenshot(QStringLiteral("queue-panel"), list.adjusted(0, -40, 0, 45));
    desktop->DoubleClick(QPoint(list.left() + 150, list.top() + 60 * 2 + 30));
    dump = Expect(
        [](const QJsonObject &d) {
            return !km::test::WindowWithForm(d, QStringLiteral("Tpodsumowanie_gen_raport_form"))
                        .isEmpty();
        },
        "the summary did not open from its row");
    const QJsonObject summary
        = km::test::WindowWithForm(dump, QStringLiteral("Tpodsumowanie_gen_raport_form"));
    desktop->Screenshot(QStringLiteral("summary"), km::test::RectOf(summary["geometry"]));
    EXPECT_TRUE(km::test::TextsOf(summary).join('\n').contains(
        QStringLiteral("Wygenerowano 0 z 1 raportów")))
        << km::test::TextsOf(summary).join('\n').toStdString();
}

// A job whose report file is missing says so in Polish in its row, which shows it in red, and in
// the row's hint.
TEST_F(QueueDesktopTest, AFailedJobSaysInItsRowWhatWentWrong)
{
    const QString title = Main(desktop->Dump())["title"].toString();
    const int id = Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"0\" Tytul=\"Zestawienie "
                                         "miesięczne\" GroupStart=\"0\" NazwaPliku=\"%1\"")
                              .arg(folder.FilePath(QStringLiteral("tmp/Discora/wyniki/m.pdf"))),
        QStringLiteral("BRAK.rpt"));
    const HWND host = FindWindow(QString(), title);
    ASSERT_NE(host, nullptr);
    SendMessage(host, 1225, 0, id);
    QJsonObject dump = Expect(
        [this](const QJsonObject &d) {
            for (const QString &line : km::test::TextsOf(Main(d)))
                if (line.endsWith(QStringLiteral(": 1 z 1 ")))
                    return true;
            return false;
        },
        "the queue did not finish its job");
    const QJsonObject tree
        = km::test::Control(Main(dump), QStringLiteral("TQueueTree"), QStringLiteral("vdt"));
    ASSERT_FALSE(tree.isEmpty()) << "no queue list on the main window";
    const QRect list = km::test::RectOf(tree["geometry"]);
    desktop->Click(QPoint(list.left() + 150, list.top() + 30));
    const QString said = QStringLiteral("Nie znaleziono pliku raportu BRAK.rpt.");
    dump = Expect(
        [this, &said](const QJsonObject &d) {
            return km::test::TextsOf(Main(d)).join(QLatin1Char('\n')).contains(said);
        },
        "the row's hint does not say what went wrong");
    desktop->Screenshot(QStringLiteral("failed-job"), list.adjusted(0, -40, 0, 45));
    const QString texts = km::test::TextsOf(Main(dump)).join(QLatin1Char('\n'));
    EXPECT_FALSE(texts.contains(QStringLiteral("repbatch"))) << texts.toStdString();
}

// A report whose formula cannot be calculated fails its job at once: the report process shows
// no box that would hold the queue up, and the row names the formula in the user's words.
TEST_F(QueueDesktopTest, AJobWhoseFormulaFailsNamesItInItsRowWithoutABox)
{
    QFile rpt(folder.FilePath(QStringLiteral("dane/Raporty/TEST_FORMULA.rpt")));
    ASSERT_TRUE(rpt.open(QIODevice::WriteOnly));
    rpt.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Formula"><formulas><formula name="iloraz" type="number">1 / 0</formula></formulas>
<section name="RH" height="400"><formula name="iloraz" left="0" top="0" width="2000" height="300"/></section></report>)");
    rpt.close();
    const QString title = Main(desktop->Dump())["title"].toString();
    const int id = Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"2\" Tytul=\"Zestawienie "
                                         "z formułą\" GroupStart=\"0\" NazwaPliku=\"%1\"")
                              .arg(folder.FilePath(QStringLiteral("tmp/Discora/wyniki/f.csv"))),
        QStringLiteral("TEST_FORMULA.rpt"));
    const HWND host = FindWindow(QString(), title);
    ASSERT_NE(host, nullptr);
    SendMessage(host, 1225, 0, id);
    QJsonObject dump = Expect(Counter(QStringLiteral("1 z 1")), "the job is held up");
    const QJsonObject tree
        = km::test::Control(Main(dump), QStringLiteral("TQueueTree"), QStringLiteral("vdt"));
    ASSERT_FALSE(tree.isEmpty()) << "no queue list on the main window";
    const QRect list = km::test::RectOf(tree["geometry"]);
    desktop->Click(QPoint(list.left() + 150, list.top() + 30));
    const QString said = QStringLiteral("Nie można obliczyć formuły „iloraz”");
    dump = Expect(
        [this, &said](const QJsonObject &d) {
            return km::test::TextsOf(Main(d)).join(QLatin1Char('\n')).contains(said);
        },
        "the row's hint does not name the formula");
    desktop->Screenshot(QStringLiteral("failed-formula"), list.adjusted(0, -40, 0, 45));
    const QString texts = km::test::TextsOf(Main(dump)).join(QLatin1Char('\n'));
    EXPECT_FALSE(texts.contains(QStringLiteral("division by zero"))) << texts.toStdString();
}

// A failed set of templates shows its row's status in red, as a failed export does.
TEST_F(QueueDesktopTest, AFailedSetOfTemplatesShowsItsStatusInRed)
{
    const QString title = Main(desktop->Dump())["title"].toString();
    const int id = Insert(QStringLiteral("PrintOrExport=\"3\" Format=\"0\" Tytul=\"Zestaw\" "
                                         "Nazwa=\"Karta\" GroupStart=\"0\" NazwaPliku=\"%1\"")
                              .arg(folder.FilePath(QStringLiteral("tmp/Discora/wyniki/z.pdf"))),
        QStringLiteral("BRAK.rpt"));
    const HWND host = FindWindow(QString(), title);
    ASSERT_NE(host, nullptr);
    SendMessage(host, 1225, 0, id);
    const QJsonObject dump = Expect(
        [this](const QJsonObject &d) {
            for (const QString &line : km::test::TextsOf(Main(d)))
                if (line.endsWith(QStringLiteral(": 1 z 1 ")))
                    return true;
            return false;
        },
        "the queue did not finish its job");
    const QRect list = km::test::RectOf(km::test::Control(
        Main(dump), QStringLiteral("TQueueTree"), QStringLiteral("vdt"))["geometry"]);
    ASSERT_FALSE(list.isEmpty()) << "no queue list on the main window";
    const QImage shot(desktop->Screenshot(
        QStringLiteral("failed-set"), QRect(list.topLeft(), QSize(list.width(), 80))));
    ASSERT_FALSE(shot.isNull());
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 230 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(red, 20) << "the failed set's status is not red";
}

// A preview that finishes while a maximised list is in front comes in front of it, its report
// fills the window and follows its size, and the report process shows no window of its own.
TEST_F(QueueDesktopTest, AQueuedPreviewComesToTheFrontAndFillsItsWindow)
{
    const QString list = QStringLiteral("Tlista_stawka_minimalna_form");
    const QString preview = QStringLiteral("Trun_cr_form");
    ChooseFromMenu(QStringLiteral("Moduły"), QStringLiteral("Minimalne stawki wynagrodzenia"));
    Expect(InFront(list), "the rates module did not open");

    const HWND host = FindWindow(QString(), Main(desktop->Dump())["title"].toString());
    ASSERT_NE(host, nullptr);
    SendMessage(host, 1225, 0,
        Insert(QStringLiteral("PrintOrExport=\"0\" Tytul=\"Czas pracy kierowców\" "
                              "Nazwa=\"Podgląd\" GroupStart=\"0\"")));
    // Until the preview is in front, no window of the report process stands on the desktop.
    // A window seen in one look only is the moment the host takes it in; one that stays for two
    // looks in a row is a window the user sees.
    QStringList ownWindows;
    QStringList lastLook;
    QJsonObject dump = Expect(
        [&](const QJsonObject &d) {
            const QStringList look = desktop->TopLevelWindowsNamed(QStringLiteral("^RunCrystal"));
            for (const QString &window : look)
                if (lastLook.contains(window) && !ownWindows.contains(window))
                    ownWindows << window;
            lastLook = look;
            return InFront(preview)(d);
        },
        "the finished preview did not come in front of the list");
    EXPECT_TRUE(ownWindows.isEmpty()) << ownWindows.join(' ').toStdString();
    // The report process's windows are the program's: they carry its icon.
    EXPECT_TRUE(desktop->WindowHasIcon(QStringLiteral("^RunCrystal")));

    // The report fills the window, as the window stands now and once it is made smaller.
    QRect inside;
    QRect room;
    auto fills = [&](const QJsonObject &d) {
        room = km::test::RectOf(km::test::ChildWindow(Main(d), preview)["client"]);
        const QJsonObject logs
            = km::test::Control(Main(d), QStringLiteral("TPanel"), QStringLiteral("Logi"));
        if (!logs.isEmpty())
            room.setBottom(km::test::RectOf(logs["geometry"]).top() - 1);
        inside = desktop->WindowGeometry(QStringLiteral("^RunCrystal"));
        return room.isValid() && inside == room;
    };
    dump = Expect(fills, "the report does not fill its window");
    EXPECT_EQ(inside, room);
    desktop->Screenshot(QStringLiteral("queued-preview"));
    // Its title bar's middle button gives it back its own size.
    const QRect frame = km::test::RectOf(km::test::ChildWindow(Main(dump), preview)["geometry"]);
    desktop->Click(QPoint(frame.right() - 35, frame.top() + 11));
    Expect(
        [&](const QJsonObject &d) {
            return !km::test::ChildWindow(Main(d), preview)["maximized"].toBool() && fills(d);
        },
        "the report did not follow its window's size");
    EXPECT_EQ(inside, room);
    desktop->Screenshot(QStringLiteral("queued-preview-restored"));
}

// While a preview job runs the queue's panel stands beside the child windows; once the preview
// is shown and its row leaves, the panel hides and the child windows take its room back.
TEST_F(QueueDesktopTest, TheChildWindowsTakeBackTheRoomOfThePanelHiddenAfterAPreview)
{
    const QString preview = QStringLiteral("Trun_cr_form");
    QueuePreview();
    Expect([this](const QJsonObject &d) { return !Panel(d).isEmpty(); },
        "the queue did not show its panel while the preview ran");
    QRect strip;
    QRect window;
    const QJsonObject dump = Expect(
        [&](const QJsonObject &d) {
            strip = km::test::RectOf(km::test::Control(
                Main(d), QStringLiteral("TPanel"), QStringLiteral("panGora"))["geometry"]);
            window = km::test::RectOf(km::test::ChildWindow(Main(d), preview)["geometry"]);
            // The report inside follows its window into the room.
            const QRect report = desktop->WindowGeometry(QStringLiteral("^RunCrystal"));
            // The area is laid out again after its windows on a busy machine: its width is
            // part of the state waited for, not read from whichever description came first.
            const QRect area = km::test::RectOf(Main(d)["mdiArea"]);
            return InFront(preview)(d) && Panel(d).isEmpty() && strip.isValid()
                && window.width() >= strip.width() - 8 && report.width() >= strip.width() - 24
                && area.width() >= strip.width() - 8;
        },
        "the child windows did not take back the room of the hidden panel");
    desktop->Screenshot(QStringLiteral("preview-without-the-panel"));
    EXPECT_TRUE(Panel(dump).isEmpty());
    EXPECT_GE(km::test::RectOf(Main(dump)["mdiArea"]).width(), strip.width() - 8);
}

// The queued preview closes as the list's preview does: with Esc, and with the red × of its
// tool bar ("Zamknij raport").
TEST_F(QueueDesktopTest, AQueuedPreviewClosesWithEscAndWithItsCloseButton)
{
    const QString preview = QStringLiteral("Trun_cr_form");
    for (const bool escape : { true, false }) {
        SCOPED_TRACE(escape ? "Esc" : "the close button");
        QueuePreview();
        QRect report;
        Expect(
            [&](const QJsonObject &d) {
                report = desktop->WindowGeometry(QStringLiteral("^RunCrystal"));
                return InFront(preview)(d) && report.isValid() && report.height() > 100;
            },
            "the queued preview did not come in front with its report");
        if (escape) {
            // The report takes the keyboard once the user clicks its page.
            desktop->Click(report.center());
            desktop->Key(QStringLiteral("Escape"));
        } else {
            // The × is the red glyph on the report's tool bar.
            const QRect bar(report.left(), report.top(), report.width(), 60);
            const QImage shot(desktop->Screenshot(QStringLiteral("report-tool-bar"), bar));
            ASSERT_FALSE(shot.isNull());
            QPoint sum;
            int red = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (c.red() > 150 && c.green() < 100 && c.blue() < 100) {
                        sum += QPoint(x, y);
                        ++red;
                    }
                }
            ASSERT_GT(red, 4) << "no red close button on the report's tool bar";
            desktop->Click(bar.topLeft() + sum / red);
        }
        Expect(
            [&](const QJsonObject &d) {
                return km::test::ChildWindow(Main(d), preview).isEmpty()
                    && !desktop->WindowGeometry(QStringLiteral("^RunCrystal")).isValid();
            },
            escape ? "Esc did not close the queued preview"
                   : "the close button did not close the queued preview");
        desktop->Screenshot(
            escape ? QStringLiteral("closed-with-esc") : QStringLiteral("closed-with-the-button"));
    }
}

// Every report the host folder ships previews on the demo database's staged rows (key 'DEMO')
// through the queue and a report process: the monthly card shows its two parts after its own
// pages, as one run of pages.
TEST_F(QueueDesktopTest, EveryShippedReportPreviewsOnTheDemoDatabase)
{
    QFile data(folder.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n"
               "<row><pole1>Nowak</pole1><pole2>Piotr</pole2></row>\r\n</xml>\r\n");
    data.close();
    const QString params
        = QStringLiteral("<Param name=\"@kto\" value=\"DEMO\" FieldType=\"1\"/>"
                         "<Param name=\"@data_od\" value=\"2024,03,01 00:00:00\" FieldType=\"1\"/>"
                         "<Param name=\"@data_do\" value=\"2024,03,31 00:00:00\" FieldType=\"1\"/>"
                         "<Param name=\"@tytul\" value=\"Lista kierowców\" FieldType=\"1\"/>");
    const QString preview = QStringLiteral("Trun_cr_form");
    const struct
    {
        const char *file;
        const char *total;
    } reports[] = {
        { "ROZ_RMKPP.rpt", "z 3" },
        { "ROZ_RWU.rpt", "z 1" },
        { "ROZ_RWU_A4.rpt", "z 1" },
        { "ROZ_RON.rpt", "z 1" },
        { "ROZ_RON_A4.rpt", "z 1" },
        { "ROZ_RZEST.rpt", "z 1" },
        { "SYS_R.rpt", "z 1" },
    };
    for (const auto &r : reports) {
        SCOPED_TRACE(r.file);
        const QString file = QString::fromLatin1(r.file);
        Announce(Insert(QStringLiteral("PrintOrExport=\"0\" Tytul=\"%1\" Nazwa=\"Podgląd\" "
                                       "GroupStart=\"0\"")
                            .arg(file),
            file, params));
        QRect report;
        Expect(
            [&](const QJsonObject &d) {
                report = desktop->WindowGeometry(QStringLiteral("^RunCrystal"));
                return InFront(preview)(d) && report.isValid() && report.height() > 100;
            },
            "the queued preview did not come in front with its report");
        const qint64 pid = desktop->ProcessOfWindow(QStringLiteral("^RunCrystal"));
        ASSERT_GT(pid, 0) << "no process shows the report";
        // The page counter of the report process's window.
        QString total;
        const auto counted = [&] {
            const QJsonObject dump = desktop->DumpOf(pid);
            for (const QJsonValue &w : dump["windows"].toArray()) {
                const QJsonObject label = km::test::Control(
                    w.toObject(), QStringLiteral("TLabel"), QStringLiteral("LabelStronZ"));
                if (!label.isEmpty())
                    total = km::test::TextOfKind(label, QStringLiteral("Caption")).trimmed();
            }
            return total == QLatin1String(r.total);
        };
        Expect([&](const QJsonObject &) { return counted(); },
            "the preview did not count the report's pages");
        desktop->Screenshot(QStringLiteral("shipped-") + file.section(QLatin1Char('.'), 0, 0));
        // The report takes the keyboard once the user clicks its page; Esc closes it.
        desktop->Click(report.center());
        desktop->Key(QStringLiteral("Escape"));
        Expect(
            [&](const QJsonObject &d) {
                return km::test::ChildWindow(Main(d), preview).isEmpty()
                    && !desktop->WindowGeometry(QStringLiteral("^RunCrystal")).isValid();
            },
            "Esc did not close the queued preview");
    }
}

// The queue's panel takes its own room beside the child windows: a maximised list keeps its
// title bar's buttons and its filter strip in sight and in reach while the panel is shown.
TEST_F(QueueAtStartDesktopTest, TheQueuePanelCoversNoneOfAMaximisedListsControls)
{
    const QString list = QStringLiteral("Tlista_stawka_minimalna_form");
    auto panel = [this](const QJsonObject &d) {
        return km::test::Control(Main(d), QStringLiteral("Tramka_repqueue"));
    };
    Expect([&](const QJsonObject &d) { return !panel(d).isEmpty(); },
        "the queue did not show its panel for the job it found at its start");
    ChooseFromMenu(QStringLiteral("Moduły"), QStringLiteral("Minimalne stawki wynagrodzenia"));
    QJsonObject dump = Expect(
        [&](const QJsonObject &d) {
            return InFront(list)(d) && !panel(d).isEmpty()
                && !km::test::Control(
                    Main(d), QStringLiteral("TCheckBox"), QStringLiteral("TylkoAktualneCK"))
                        .isEmpty();
        },
        "the rates list did not open maximised beside the queue's panel");
    desktop->Screenshot(QStringLiteral("panel-beside-the-list"));

    const QRect queue = km::test::RectOf(panel(dump)["geometry"]);
    const QRect window = km::test::RectOf(km::test::ChildWindow(Main(dump), list)["geometry"]);
    EXPECT_FALSE(queue.intersects(window)) << "the panel lies over the list's window";
    const QJsonObject onlyCurrent = km::test::Control(
        Main(dump), QStringLiteral("TCheckBox"), QStringLiteral("TylkoAktualneCK"));
    const QRect check = km::test::RectOf(onlyCurrent["geometry"]);
    EXPECT_FALSE(queue.intersects(check)) << "the panel lies over the list's filter strip";

    // The filter strip answers a click: the list shows the rates no longer in force too.
    const QStringList ended { QStringLiteral("Austria"), QString::fromUtf8("grudzień 2023") };
    ASSERT_TRUE(km::test::RowWithTexts(Main(dump), ended).isEmpty());
    desktop->Click(check.center());
    Expect([&](const QJsonObject &d) { return !km::test::RowWithTexts(Main(d), ended).isEmpty(); },
        "a click on the filter strip beside the panel changed nothing");

    // So does the title bar: its middle button gives the list back its own size.
    desktop->Click(QPoint(window.right() - 35, window.top() + 11));
    dump = Expect(
        [&](const QJsonObject &d) {
            return !km::test::ChildWindow(Main(d), list)["maximized"].toBool()
                && !panel(d).isEmpty();
        },
        "the list's title-bar button beside the panel did not answer");
    desktop->Screenshot(QStringLiteral("list-restored-beside-the-panel"));
}

// The printer indicator and the counter beside it say what they are when the pointer rests on
// them.
TEST_F(QueueAtStartDesktopTest, TheQueueIndicatorAndItsCounterShowTheirHints)
{
    const QJsonObject dump = Expect(
        [this](const QJsonObject &d) {
            for (const QString &line : km::test::TextsOf(Main(d)))
                if (line.endsWith(QStringLiteral(": 1 z 1 ")))
                    return true;
            return false;
        },
        "the queue did not finish the job it found at its start");
    const struct
    {
        QJsonObject control;
        QString hint;
    } indicators[] = {
        { km::test::Control(Main(dump), QStringLiteral("TImage"), QStringLiteral("imgRepqueue")),
            QStringLiteral("Kolejka raportów") },
        { km::test::Control(Main(dump), QStringLiteral("TToolButton"), QStringLiteral("tbKolejka")),
            QStringLiteral("Kolejka raportów: gotowe z wszystkich; pokaż lub ukryj") },
    };
    for (const auto &[control, hint] : indicators) {
        ASSERT_FALSE(control.isEmpty()) << "the queue's indicator is not on the main window";
        SCOPED_TRACE(control["name"].toString().toStdString());
        desktop->MoveMouse(QPoint(5, 5));
        desktop->MoveMouse(km::test::CentreOf(control["geometry"]));
        QJsonObject shown;
        Expect(
            [&](const QJsonObject &d) {
                for (const QJsonValue &w : d["windows"].toArray())
                    if (w["text"].toString() == hint)
                        shown = w.toObject();
                return !shown.isEmpty();
            },
            "no hint showed on the queue's indicator");
        desktop->Screenshot(QStringLiteral("hint-") + control["name"].toString(),
            km::test::RectOf(control["geometry"])
                .united(km::test::RectOf(shown["geometry"]))
                .adjusted(-10, -10, 10, 10));
    }
}

// The selected row of the queue's list stands out on the highlight: its title is read in the
// highlight's text colour, not in blue on blue.
TEST_F(QueueAtStartDesktopTest, TheSelectedRowsTitleReadsOnTheHighlight)
{
    QJsonObject dump = Expect(
        [this](const QJsonObject &d) {
            for (const QString &line : km::test::TextsOf(Main(d)))
                if (line.endsWith(QStringLiteral(": 1 z 1 ")))
                    return true;
            return false;
        },
        "the queue did not finish the job it found at its start");
    const QJsonObject tree
        = km::test::Control(Main(dump), QStringLiteral("TQueueTree"), QStringLiteral("vdt"));
    ASSERT_FALSE(tree.isEmpty()) << "no queue list on the main window";
    const QRect list = km::test::RectOf(tree["geometry"]);
    desktop->Click(QPoint(list.left() + 200, list.top() + 45));
    // The title's line of the row: right of the icon, above the row's second line.
    const QRect title(list.left() + 50, list.top() + 3, 300, 14);
    QImage shot;
    QColor ground;
    Expect(
        [&](const QJsonObject &) {
            shot = QImage(desktop->Screenshot(QStringLiteral("selected-row-title"), title));
            if (shot.isNull())
                return false;
            // The highlight fills the row's free room; the title's letters stand on it.
            ground = shot.pixelColor(shot.width() - 1, shot.height() - 1);
            return ground.blue() > 150 && ground.red() < 100;
        },
        "the clicked row was not highlighted");
    desktop->Screenshot(
        QStringLiteral("selected-row"), list.adjusted(0, 0, 0, -list.height() + 62));
    int readable = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const int d = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                + std::abs(c.blue() - ground.blue());
            if (d > 250)
                ++readable;
        }
    EXPECT_GT(readable, 30) << "the title's letters do not stand out from the highlight";
}

// The host is killed while a job runs, after the user removed two waiting jobs while another
// program held the database locked: at the next start the job cut short shows as failed with
// the reason, and the removed jobs never run.
TEST_F(QueueDesktopTest, AfterTheHostIsKilledTheCutJobShowsAsFailedAndRemovedJobsNeverRun)
{
    const QString title = Main(desktop->Dump())["title"].toString();
    const QString out = folder.FilePath(QStringLiteral("tmp/Discora/wyniki/"));
    const int slow = Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"0\" Tytul=\"Zestawienie "
                                           "roczne\" GroupStart=\"0\" NazwaPliku=\"%1wolny.pdf\"")
                                .arg(out),
        QStringLiteral("TEST_WOLNY.rpt"));
    std::vector<int> removed;
    for (const char *name : { "a", "b" })
        removed.push_back(Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"2\" Tytul=\"Lista "
                                                "%1\" GroupStart=\"0\" NazwaPliku=\"%2%1.csv\"")
                                     .arg(QLatin1String(name), out)));
    const HWND host = FindWindow(QString(), title);
    ASSERT_NE(host, nullptr);
    SendMessage(host, 1225, 0, slow);
    for (const int id : removed)
        SendMessage(host, 1225, 0, id);
    // The slow job runs; the others wait, held by this host.
    QJsonObject dump = Expect(
        [&](const QJsonObject &d) {
            return OwnerOf(slow).contains(QLatin1Char('#'))
                && OwnerOf(removed[0]).contains(QLatin1Char('@'))
                && OwnerOf(removed[1]).contains(QLatin1Char('@'))
                && Counter(QStringLiteral("0 z 3"))(d);
        },
        "the slow job did not start with the others waiting");

    sqlite3 *other = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(hostdb::FilesIn(folder.Path()).main).constData(), &other),
        SQLITE_OK);
    // The running job may be writing this moment: the lock is waited for, not refused.
    sqlite3_busy_timeout(other, 30000);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    // The delete marks of the third row, then of the second (the mouse moves onto each).
    for (const auto &[row, left] : { std::pair { 2, "0 z 2" }, std::pair { 1, "0 z 1" } }) {
        const QJsonObject tree
            = km::test::Control(Main(dump), QStringLiteral("TQueueTree"), QStringLiteral("vdt"));
        ASSERT_FALSE(tree.isEmpty()) << "no queue list on the main window";
        const QRect list = km::test::RectOf(tree["geometry"]);
        desktop->Click(QPoint(list.left() + 368, list.top() + 60 * row + 9));
        dump = Expect(Counter(QString::fromLatin1(left)), "a removed job stayed in the queue");
    }
    desktop->Screenshot(QStringLiteral("removed-under-a-lock"));
    desktop->KillHost();
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    ASSERT_NO_FATAL_FAILURE(StartHost());
    dump = Expect(Counter(QStringLiteral("1 z 1")), "the job cut short is not in the queue");
    const QJsonObject tree
        = km::test::Control(Main(dump), QStringLiteral("TQueueTree"), QStringLiteral("vdt"));
    ASSERT_FALSE(tree.isEmpty()) << "no queue list on the main window";
    const QRect list = km::test::RectOf(tree["geometry"]);
    desktop->Click(QPoint(list.left() + 150, list.top() + 30));
    const QString said = QStringLiteral("przerwane: program zakończył pracę w trakcie generowania");
    Expect(
        [&](const QJsonObject &d) {
            return km::test::TextsOf(Main(d)).join(QLatin1Char('\n')).contains(said);
        },
        "the job cut short does not say why it failed");
    desktop->Screenshot(QStringLiteral("cut-short"), list.adjusted(0, -40, 0, 45));
    // Every row is gone: the cut job's and the removed ones', none of which ran.
    Expect(
        [&](const QJsonObject &) {
            return OwnerOf(slow).isEmpty() && OwnerOf(removed[0]).isEmpty()
                && OwnerOf(removed[1]).isEmpty();
        },
        "the rows of the cut and the removed jobs stayed");
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("a.csv")));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("b.csv")));
}

// The job whose file was written whole says so in its row and never that it was cut; the other
// says it was cut. Neither runs again.
TEST_F(QueueCutAtStartDesktopTest, AJobCutAfterItsFileWasWrittenSaysTheFileIsWhole)
{
    QJsonObject dump = Expect(Counter(QStringLiteral("2 z 2")), "the cut jobs are not listed");
    const QJsonObject tree
        = km::test::Control(Main(dump), QStringLiteral("TQueueTree"), QStringLiteral("vdt"));
    ASSERT_FALSE(tree.isEmpty()) << "no queue list on the main window";
    const QRect list = km::test::RectOf(tree["geometry"]);
    const struct
    {
        int row;
        QString said;
    } rows[] = {
        { 0,
            QStringLiteral(
                "plik zapisany w całości; program zakończył pracę przed końcem zadania") },
        { 1, QStringLiteral("przerwane: program zakończył pracę w trakcie generowania") },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        desktop->Click(QPoint(list.left() + 150, list.top() + 60 * r.row + 30));
        Expect(
            [&](const QJsonObject &d) {
                return km::test::TextsOf(Main(d)).join(QLatin1Char('\n')).contains(r.said);
            },
            "a cut job's row does not say what became of it");
    }
    desktop->Screenshot(QStringLiteral("cut-after-the-file"), list.adjusted(0, -40, 0, 105));
    Expect([&](const QJsonObject &) { return OwnerOf(whole).isEmpty() && OwnerOf(cut).isEmpty(); },
        "the rows of the cut jobs stayed");
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("x")));
}

namespace {

// What the user reads, in the user's language.
struct Language
{
    const char *name;
    const char *login; // empty: the demo administrator, who works in Polish
    const char *modules, *rates;
    const char *of; // the queue's counter: "1 z 1"
    const char *printout; // the list printout's title
    const char *windows, *cascade, *tile; // the bar's window menu and its commands
};

const Language Polish { "Polish", "", "Moduły", "Minimalne stawki wynagrodzenia", " z ",
    "Minimalne stawki wynagrodzenia Wydruk listy", "Okna", "Kaskadowo", "Sąsiadująco" };
const Language English { "English", "jkowalski", "Modules", "Minimum wage rates", " of ",
    "Minimum wage rates List printout", "Windows", "Cascade", "Tile" };

// A window the user opens beside the others. ActiveSummary: the summary over the rates list,
// clicked, so that it is the active window.
enum class Opened {
    ListPrintout,
    EditWindow,
    QueuedPreview,
    SecondQueuedPreview,
    Summary,
    ActiveSummary
};

struct Pair
{
    const char *name;
    Opened first, second;
};

// Each pair holds a queued preview, whose report is a window of another process held inside the
// host; the second is a child window of the host.
const Pair Pairs[] = {
    { "ListPrintoutThenQueuedPreview", Opened::ListPrintout, Opened::QueuedPreview },
    { "QueuedPreviewThenListPrintout", Opened::QueuedPreview, Opened::ListPrintout },
    { "EditWindowThenQueuedPreview", Opened::EditWindow, Opened::QueuedPreview },
    { "QueuedPreviewThenEditWindow", Opened::QueuedPreview, Opened::EditWindow },
    { "SummaryThenQueuedPreview", Opened::Summary, Opened::QueuedPreview },
    { "ActiveSummaryThenQueuedPreview", Opened::ActiveSummary, Opened::QueuedPreview },
    { "QueuedPreviewThenAnother", Opened::QueuedPreview, Opened::SecondQueuedPreview },
};

void PrintTo(const Language &language, std::ostream *os)
{
    *os << language.name;
}

void PrintTo(const Pair &pair, std::ostream *os)
{
    *os << pair.name;
}

// A window as the host describes it: its form and, where two share a form, its title.
struct Shown
{
    QString form;
    QString title;
    bool child = true; // a child window of the host, not a window of its own on the desktop
};

// The windows a user of a language opens from the host's menu and through the queue.
class QueueWindowsDesktopTest : public QueueDesktopTest
{
protected:
    virtual const Language &language() const = 0;
    QString Login() const override { return U(language().login); }
    static QString U(const char *text) { return QString::fromUtf8(text); }

    static QJsonObject Find(const QJsonObject &d, const Shown &w)
    {
        if (!w.child)
            return km::test::WindowWithForm(d, w.form);
        for (const QJsonValue &c : Main(d)["mdi"].toArray())
            if (c["form"].toString() == w.form
                && (w.title.isEmpty() || c["title"].toString() == w.title))
                return c.toObject();
        return {};
    }

    QJsonObject Button(const QJsonObject &d, const char *name)
    {
        return km::test::Control(Main(d), QStringLiteral("TToolButton"), QString::fromLatin1(name));
    }

    // The rates list opened from the bar's menu.
    QJsonObject RatesList()
    {
        const Shown list { QStringLiteral("Tlista_stawka_minimalna_form"), {} };
        ChooseFromMenu(U(language().modules), U(language().rates));
        return Expect(
            [&](const QJsonObject &d) {
                return Find(d, list)["active"].toBool()
                    && !km::test::RowWithTexts(Main(d), { QStringLiteral("Austria") }).isEmpty();
            },
            "the rates list did not come in front");
    }

    Shown Open(Opened what)
    {
        switch (what) {
        case Opened::ListPrintout: {
            const QJsonObject dump = RatesList();
            desktop->Click(km::test::CentreOf(Button(dump, "podglad")["geometry"]));
            const QJsonObject chooser = ExpectSettled(
                km::test::ColumnChooser, "the print button opened no column chooser");
            desktop->Click(
                km::test::CentreOf(km::test::ColumnChooserPrintButton(chooser)["geometry"]));
            const Shown printout { QStringLiteral("Tcrystal_raport_form"), {} };
            const QJsonObject shown = Expect(
                [&](const QJsonObject &d) {
                    return Find(d, printout)["active"].toBool()
                        && km::test::TextOfKind(km::test::Control(Main(d), QStringLiteral("TEdit"),
                                                    QStringLiteral("MemoStronaZ")),
                               QStringLiteral("Text"))
                        == QStringLiteral("1");
                },
                "the list printout did not open on its first page");
            // As the Windows menu lists it: no blank in front.
            EXPECT_EQ(Find(shown, printout)["title"].toString(), U(language().printout));
            return printout;
        }
        case Opened::EditWindow: {
            const QJsonObject dump = RatesList();
            desktop->Click(km::test::CentreOf(
                km::test::RowWithTexts(Main(dump), { QStringLiteral("Austria") })["geometry"]));
            desktop->Click(km::test::CentreOf(Button(dump, "edycja")["geometry"]));
            const Shown edit { QStringLiteral("Tpustak_child_form"), {} };
            Expect(
                [&](const QJsonObject &d) {
                    return Find(d, edit)["active"].toBool()
                        && !km::test::Control(Main(d), QStringLiteral("TVDXDateTimePickerEdit"),
                            QStringLiteral("data_doDTPE"))
                                .isEmpty();
                },
                "the rate's edit window did not open");
            return edit;
        }
        case Opened::QueuedPreview:
        case Opened::SecondQueuedPreview:
            return OpenPreview(what == Opened::QueuedPreview
                    ? QStringLiteral("Czas pracy kierowców")
                    : QStringLiteral("Karta drogowa kierowcy"));
        case Opened::Summary: {
            Announce(
                Insert(QStringLiteral("PrintOrExport=\"3\" Format=\"0\" Tytul=\"Zestaw szablonów\" "
                                      "Nazwa=\"Karta drogowa\" GroupStart=\"0\" NazwaPliku=\"%1\"")
                           .arg(folder.FilePath(QStringLiteral("tmp/Discora/wyniki/s.pdf")))));
            // The summary shows by itself when the set finishes while the queue's panel is
            // shown; otherwise the user opens it from the set's row.
            const Shown summary { QStringLiteral("Tpodsumowanie_gen_raport_form"), {}, false };
            const auto finished
                = Counter(QStringLiteral("1") + U(language().of) + QStringLiteral("1"));
            const QJsonObject dump = Expect(
                [&](const QJsonObject &d) { return !Find(d, summary).isEmpty() || finished(d); },
                "the set of templates did not finish");
            if (Find(dump, summary).isEmpty()) {
                const QRect list = km::test::RectOf(km::test::Control(
                    Main(dump), QStringLiteral("TQueueTree"), QStringLiteral("vdt"))["geometry"]);
                desktop->DoubleClick(QPoint(list.left() + 150, list.top() + 30));
            }
            Expect([&](const QJsonObject &d) { return !Find(d, summary).isEmpty(); },
                "the summary did not open");
            return summary;
        }
        case Opened::ActiveSummary: {
            RatesList();
            const Shown summary = Open(Opened::Summary);
            const QRect frame = km::test::RectOf(Find(desktop->Dump(), summary)["geometry"]);
            desktop->Click(QPoint(frame.center().x(), frame.top() + 8));
            Expect([&](const QJsonObject &d) { return Find(d, summary)["active"].toBool(); },
                "the summary did not become the active window");
            return summary;
        }
        }
        return {};
    }

    // A queued preview of that title, come in front with its report.
    Shown OpenPreview(const QString &title)
    {
        const Shown preview { QStringLiteral("Trun_cr_form"), title };
        QueuePreview(preview.title);
        Expect(
            [&](const QJsonObject &d) {
                const QJsonObject w = Find(d, preview);
                return w["active"].toBool() && w["maximized"].toBool()
                    && desktop->WindowGeometry(QStringLiteral("^RunCrystal")).height() > 100;
            },
            "the queued preview did not come with its report");
        return preview;
    }

    // The user clicks into the main window, on its status line.
    void ClickTheMainWindow()
    {
        const QJsonObject status = km::test::Control(
            Main(desktop->Dump()), QStringLiteral("TStatusBar"), QStringLiteral("StatusBar"));
        desktop->Click(km::test::CentreOf(status["geometry"]));
        Expect([](const QJsonObject &d) { return Main(d)["active"].toBool(); },
            "the main window did not become the active window");
    }

    // Whose picture the user sees at a point: the child windows drawn in the innermost X window
    // there that holds any (several when they share one, which Qt then paints in its order).
    QStringList SeenAt(const QJsonObject &d, const QPoint &p)
    {
        std::map<qulonglong, QStringList> windows;
        for (const QJsonValue &c : Main(d)["mdi"].toArray())
            windows[c["window"].toString().toULongLong()] << Described(c.toObject());
        QStringList seen;
        for (const qulonglong id : desktop->WindowsAt(p))
            if (windows.count(id))
                seen = windows[id];
        return seen;
    }

    static QString Described(const QJsonObject &child)
    {
        return child["form"].toString() + QLatin1Char(' ') + child["title"].toString();
    }

    // Enter, meant for the window the user works in, presses nothing in the summary, which
    // stays open with its file on disk.
    void EnterDeletesNothing(const Shown &summary)
    {
        const QString file = folder.FilePath(QStringLiteral("tmp/Discora/wyniki/s.pdf"));
        const bool there = QFile::exists(file);
        desktop->Key(QStringLiteral("Return"));
        EXPECT_FALSE(
            desktop->WaitFor([&](const QJsonObject &d) { return Find(d, summary).isEmpty(); }, 3000)
                .has_value())
            << "Enter closed the summary";
        EXPECT_EQ(QFile::exists(file), there) << "Enter deleted the summary's file";
        desktop->Screenshot(QStringLiteral("after-enter"));
    }
};

class TwoWindowsDesktopTest : public QueueWindowsDesktopTest,
                              public testing::WithParamInterface<std::tuple<Language, Pair>>
{
protected:
    const Language &language() const override { return std::get<0>(GetParam()); }
};

} // namespace

// Whichever window comes last stands in front of the other, painted, where the user sees it;
// the one that was there keeps its state.
TEST_P(TwoWindowsDesktopTest, TheWindowThatComesLastStandsInFrontAndTheOtherKeepsItsState)
{
    const Pair &pair = std::get<1>(GetParam());
    const Shown first = Open(pair.first);
    const QJsonObject before = Find(desktop->Dump(), first);
    desktop->Screenshot(QStringLiteral("first"));
    const Shown second = Open(pair.second);

    // The points of the newcomer where no window of the host's own stands over it: its tool bar's
    // strip and its middle.
    const auto points = [](const QJsonObject &d, const QRect &client) {
        std::vector<QPoint> in;
        for (const QPoint &p : { QPoint(client.left() + client.width() / 4, client.top() + 12),
                 QPoint(client.center().x(), client.top() + 12), client.center() }) {
            bool covered = false;
            for (const QJsonValue &w : d["windows"].toArray())
                covered = covered
                    || (w["form"].toString() != QStringLiteral("host::THostMainForm")
                        && km::test::RectOf(w["geometry"]).contains(p));
            if (!covered)
                in.push_back(p);
        }
        return in;
    };
    // Clicked back into, the main window keeps the newcomer in front of its other children.
    if (pair.first == Opened::ActiveSummary)
        ClickTheMainWindow();
    QString wrong = QStringLiteral("it is not the active child window");
    const auto inFront = desktop->WaitFor(
        [&](const QJsonObject &d) {
            const QJsonObject newcomer = Find(d, second);
            if (!newcomer["active"].toBool() || !newcomer["visible"].toBool())
                return false;
            const QString own = Described(newcomer);
            wrong.clear();
            for (const QPoint &p : points(d, km::test::RectOf(newcomer["client"])))
                if (const QStringList seen = SeenAt(d, p); !seen.contains(own))
                    wrong += QStringLiteral("at %1,%2 the user sees %3; ")
                                 .arg(p.x())
                                 .arg(p.y())
                                 .arg(seen.join(QStringLiteral(", ")));
            return wrong.isEmpty();
        },
        30000);
    desktop->Screenshot(QStringLiteral("second-in-front"));
    ASSERT_TRUE(inFront) << "the window that came last does not stand in front: "
                         << wrong.toStdString();
    const QJsonObject dump = *inFront;

    // The one that was there keeps its state.
    const QJsonObject after = Find(dump, first);
    ASSERT_FALSE(after.isEmpty()) << "the first window went";
    if (first.child) {
        EXPECT_TRUE(after["visible"].toBool());
        EXPECT_EQ(after["maximized"].toBool(), before["maximized"].toBool());
    }

    // A queued preview in front shows its report's tool bar: the red × among its buttons.
    if (second.form == QStringLiteral("Trun_cr_form")) {
        const QRect client = km::test::RectOf(Find(dump, second)["client"]);
        const QImage shot(desktop->Screenshot(
            QStringLiteral("report-tool-bar"), QRect(client.topLeft(), QSize(client.width(), 60))));
        ASSERT_FALSE(shot.isNull());
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
            }
        EXPECT_GT(red, 4) << "the report's tool bar is not in sight";
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, TwoWindowsDesktopTest,
    testing::Combine(testing::Values(Polish, English), testing::ValuesIn(Pairs)),
    [](const testing::TestParamInfo<std::tuple<Language, Pair>> &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

namespace {

class ArrangedWindowsDesktopTest : public QueueWindowsDesktopTest,
                                   public testing::WithParamInterface<Language>
{
protected:
    const Language &language() const override { return GetParam(); }

    // The rates list, its printout, a rate's edit window and six queued previews, all maximised:
    // more than one round of the cascade down a 1024x768 screen.
    std::vector<Shown> OpenNine()
    {
        std::vector<Shown> shown { { QStringLiteral("Tlista_stawka_minimalna_form"), {} } };
        for (const Opened what : { Opened::ListPrintout, Opened::EditWindow, Opened::QueuedPreview,
                 Opened::SecondQueuedPreview })
            shown.push_back(Open(what));
        for (int i = 3; i <= 6; ++i)
            shown.push_back(OpenPreview(QStringLiteral("Podgląd %1").arg(i)));
        return shown;
    }

    // Waits until every one of the windows passes `check`, which adds to `wrong` what is amiss.
    QJsonObject ExpectEach(const std::vector<Shown> &shown,
        const std::function<void(const QJsonObject &, const QJsonObject &, QString &)> &check,
        const QString &shot)
    {
        QString wrong;
        const auto settled = desktop->WaitFor(
            [&](const QJsonObject &d) {
                wrong.clear();
                for (const Shown &w : shown) {
                    const QJsonObject child = Find(d, w);
                    if (child.isEmpty())
                        wrong += w.form + QStringLiteral(" went; ");
                    else
                        check(d, child, wrong);
                }
                return wrong.isEmpty();
            },
            30000);
        desktop->Screenshot(shot);
        Require(settled.has_value(), shot + QStringLiteral(": ") + wrong);
        return *settled;
    }

    // What every arranged window is: restored, inside the area, its client big enough to work
    // in (at least `fraction` of the area each way), not minimised.
    static void Arranged(
        const QJsonObject &d, const QJsonObject &child, double fraction, QString &wrong)
    {
        const QRect area = km::test::RectOf(Main(d)["mdiArea"]);
        const QRect frame = km::test::RectOf(child["geometry"]);
        const QRect client = km::test::RectOf(child["client"]);
        const QString name = Described(child) + QStringLiteral(": ");
        if (child["maximized"].toBool() || child["minimized"].toBool())
            wrong += name + QStringLiteral("not restored; ");
        if (!area.contains(frame))
            wrong += name + QStringLiteral("beyond the area; ");
        if (client.width() < area.width() * fraction || client.height() < area.height() * fraction)
            wrong += name
                + QStringLiteral("%1x%2 in %3x%4; ")
                      .arg(client.width())
                      .arg(client.height())
                      .arg(area.width())
                      .arg(area.height());
    }
};

} // namespace

// Tile and Cascade from the window menu, over maximised windows: tiled, each window lies beside
// the others and the user sees it whole; cascaded, each keeps most of the area and shows its
// title bar.
TEST_P(ArrangedWindowsDesktopTest, TiledWindowsLieSideBySideAndCascadedOnesStayUsable)
{
    const std::vector<Shown> shown = OpenNine();

    ChooseFromMenu(U(language().windows), U(language().tile));
    ExpectEach(
        shown,
        [&](const QJsonObject &d, const QJsonObject &child, QString &wrong) {
            Arranged(d, child, 0.25, wrong);
            const QRect frame = km::test::RectOf(child["geometry"]);
            for (const Shown &w : shown)
                if (const QJsonObject other = Find(d, w); Described(other) != Described(child)
                    && km::test::RectOf(other["geometry"]).intersects(frame))
                    wrong += Described(child) + QStringLiteral(" overlaps ") + Described(other)
                        + QStringLiteral("; ");
            if (!SeenAt(d, frame.center()).contains(Described(child)))
                wrong += Described(child) + QStringLiteral(" is not seen at its centre; ");
        },
        QStringLiteral("tiled"));

    ChooseFromMenu(U(language().windows), U(language().cascade));
    const QJsonObject cascaded = ExpectEach(
        shown,
        [&](const QJsonObject &d, const QJsonObject &child, QString &wrong) {
            Arranged(d, child, 0.5, wrong);
            // Its title bar is in sight, for the user to pick it, and its name in the middle.
            const QRect frame = km::test::RectOf(child["geometry"]);
            if (!SeenAt(d, QPoint(frame.left() + 60, frame.top() + 6)).contains(Described(child)))
                wrong += Described(child) + QStringLiteral("'s title bar is hidden; ");
            if (!SeenAt(d, QPoint(frame.center().x(), frame.top() + 12)).contains(Described(child)))
                wrong += Described(child) + QStringLiteral("'s name is hidden; ");
        },
        QStringLiteral("cascaded"));
    std::set<std::pair<int, int>> corners;
    for (const Shown &w : shown) {
        const QRect frame = km::test::RectOf(Find(cascaded, w)["geometry"]);
        corners.insert({ frame.left(), frame.top() });
    }
    EXPECT_EQ(corners.size(), shown.size()) << "a cascaded window lies exactly over another";
}

// A window minimised with its title bar's button comes up as it was when the user picks it from
// the window menu, and the rates list also when its module is picked again.
TEST_P(ArrangedWindowsDesktopTest, AMinimisedWindowPickedFromTheMenusComesUpAsItWas)
{
    const Shown list { QStringLiteral("Tlista_stawka_minimalna_form"), {} };
    const Shown edit = Open(Opened::EditWindow);
    const struct
    {
        Shown window;
        bool fromModules; // picked as its module, else from the window menu
    } picks[] = { { list, false }, { edit, false }, { list, true } };
    for (const auto &pick : picks) {
        // In front, maximised, then minimised.
        const QString title = Find(desktop->Dump(), pick.window)["title"].toString();
        ChooseFromMenu(U(language().windows), title);
        const QJsonObject front = Expect(
            [&](const QJsonObject &d) {
                const QJsonObject w = Find(d, pick.window);
                return w["active"].toBool() && w["maximized"].toBool();
            },
            "the window did not come in front");
        desktop->Click(km::test::CentreOf(Find(front, pick.window)["minimizeButton"]));
        Expect([&](const QJsonObject &d) { return Find(d, pick.window)["minimized"].toBool(); },
            "the window did not minimise");

        if (pick.fromModules)
            ChooseFromMenu(U(language().modules), U(language().rates));
        else
            ChooseFromMenu(U(language().windows), title);
        const QString what = title + QStringLiteral(" picked from ")
            + U(pick.fromModules ? language().modules : language().windows)
            + QStringLiteral(" did not come up maximised");
        Expect(
            [&](const QJsonObject &d) {
                const QJsonObject w = Find(d, pick.window);
                return w["active"].toBool() && w["maximized"].toBool() && !w["minimized"].toBool()
                    && SeenAt(d, km::test::RectOf(w["client"]).center()).contains(Described(w));
            },
            qPrintable(what));
        desktop->Screenshot(QStringLiteral("picked"));
    }
}

// A window picked from the window menu takes the keyboard, wherever the pointer rests then: a
// queued preview, whose report answers Esc (which closes it) without the user clicking into it
// first, and after it the rates list, where the keys are the main window's again (its menu opens
// with Alt and its letter).
TEST_P(ArrangedWindowsDesktopTest, AWindowPickedFromTheWindowMenuTakesTheKeyboard)
{
    const Shown preview = Open(Opened::QueuedPreview);
    RatesList();
    const Shown list { QStringLiteral("Tlista_stawka_minimalna_form"), {} };
    const auto pick = [&](const Shown &w) {
        ChooseFromMenu(U(language().windows), Find(desktop->Dump(), w)["title"].toString());
        const QJsonObject dump
            = Expect([&](const QJsonObject &d) { return Find(d, w)["active"].toBool(); },
                "the picked window did not come in front");
        desktop->MoveMouse(km::test::CentreOf(km::test::Control(
            Main(dump), QStringLiteral("TStatusBar"), QStringLiteral("StatusBar"))["geometry"]));
    };
    pick(preview);
    pick(list);
    desktop->Key(QStringLiteral("alt+") + U(language().windows).left(1).toLower());
    Expect([](const QJsonObject &d) { return !km::test::OpenMenu(d).isEmpty(); },
        "the main window's menu did not answer its key after the list was picked");
    desktop->Key(QStringLiteral("Escape"));
    Expect([](const QJsonObject &d) { return km::test::OpenMenu(d).isEmpty(); },
        "the main window's menu did not close");

    pick(preview);
    desktop->Screenshot(QStringLiteral("picked"));
    desktop->Key(QStringLiteral("Escape"));
    Expect(
        [&](const QJsonObject &d) {
            return Find(d, preview).isEmpty()
                && !desktop->WindowGeometry(QStringLiteral("^RunCrystal")).isValid();
        },
        "Esc did not reach the queued preview picked from the window menu");
}

// A queued preview that comes in front by itself while the user works in the rates list takes
// the keyboard as a picked one does: Esc reaches its report, which closes it. The pointer rests on
// the status line, where it gives the report no keys.
TEST_P(ArrangedWindowsDesktopTest, AQueuedPreviewThatComesInFrontTakesTheKeyboard)
{
    const QJsonObject dump = RatesList();
    desktop->Click(km::test::CentreOf(
        km::test::RowWithTexts(Main(dump), { QStringLiteral("Austria") })["geometry"]));
    desktop->MoveMouse(km::test::CentreOf(km::test::Control(
        Main(dump), QStringLiteral("TStatusBar"), QStringLiteral("StatusBar"))["geometry"]));
    const Shown preview = Open(Opened::QueuedPreview);
    desktop->Screenshot(QStringLiteral("came-in-front"));
    desktop->Key(QStringLiteral("Escape"));
    Expect(
        [&](const QJsonObject &d) {
            return Find(d, preview).isEmpty()
                && !desktop->WindowGeometry(QStringLiteral("^RunCrystal")).isValid();
        },
        "Esc did not reach the queued preview that came in front by itself");
}

INSTANTIATE_TEST_SUITE_P(Languages, ArrangedWindowsDesktopTest, testing::Values(Polish, English),
    [](const testing::TestParamInfo<Language> &info) { return std::string(info.param.name); });

// Two quick clicks on a row's × remove that row and stop on the mark of the row that moved up
// under them; two quick clicks on the summary's tick box tick it twice. Neither opens a file:
// only the row's or the file's own double click does.
TEST_F(QueueClicksDesktopTest, TwoQuickClicksOnAMarkOrATickBoxAreClicksThere)
{
    const auto enabled = [this](const QJsonObject &d) { return Panel(d)["enabled"].toBool(); };
    QJsonObject dump
        = Expect(Counter(QStringLiteral("4 z 4")), "the queue did not finish its jobs", 180000);
    const QRect list = km::test::RectOf(km::test::Control(
        Main(dump), QStringLiteral("TQueueTree"), QStringLiteral("vdt"))["geometry"]);
    ASSERT_TRUE(list.isValid()) << "no queue list on the main window";
    const auto twoQuickClicks = [this](const QPoint &at) {
        desktop->Xdotool({ QStringLiteral("mousemove"), QString::number(at.x()),
            QString::number(at.y()), QStringLiteral("sleep"), QStringLiteral("0.1"),
            QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
            QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("1") });
    };

    // The first row's ×.
    twoQuickClicks(QPoint(list.left() + 368, list.top() + 9));
    Expect([&](const QJsonObject &d) { return Counter(QStringLiteral("3 z 3"))(d) && enabled(d); },
        "two quick clicks on a row's × did not remove just that row");
    desktop->Screenshot(QStringLiteral("after-the-mark"), list.adjusted(0, -40, 0, 45));

    // The set's row, now the third, opens its summary; its file's tick box takes two clicks.
    desktop->DoubleClick(QPoint(list.left() + 150, list.top() + 60 * 2 + 30));
    const QString form = QStringLiteral("Tpodsumowanie_gen_raport_form");
    dump = ExpectSettled([&](const QJsonObject &d) { return km::test::WindowWithForm(d, form); },
        "the summary did not open from its row");
    const QJsonObject summary = km::test::WindowWithForm(dump, form);
    const QRect tree = km::test::RectOf(km::test::Control(
        summary, QStringLiteral("TSummaryTree"), QStringLiteral("Tree"))["geometry"]);
    ASSERT_TRUE(tree.isValid()) << "no tree in the summary";
    // The file under its template: the tick box right of two indents of 18 pixels.
    twoQuickClicks(QPoint(tree.left() + 18 + 18 + 9, tree.top() + 18 + 9));
    desktop->Screenshot(
        QStringLiteral("summary-ticked-twice"), km::test::RectOf(summary["geometry"]));
    desktop->Click(km::test::CentreOf(km::test::Control(
        summary, QStringLiteral("TButton"), QStringLiteral("Button1"))["geometry"]));
    Expect(
        [&](const QJsonObject &d) {
            return km::test::WindowWithForm(d, form).isEmpty()
                && Counter(QStringLiteral("2 z 2"))(d) && enabled(d);
        },
        "the summary did not close on Ok");

    // The row that moved up opens with its own double click, well after the clicks above.
    desktop->DoubleClick(QPoint(list.left() + 150, list.top() + 30));
    const QString e3 = folder.FilePath(QStringLiteral("tmp/Discora/wyniki/e3.csv"));
    Expect(
        [&](const QJsonObject &d) {
            return Counter(QStringLiteral("1 z 1"))(d) && Asked().contains(e3);
        },
        "a double click on a row did not open its file");
    EXPECT_EQ(Asked(), QStringList { e3 });
}

// A report process ended from outside, politely or with kill -9, while its preview stands in
// front: the preview shows its note at once, without the user touching it, in the user's
// language.
namespace {

struct DeadReport
{
    const char *name;
    const char *login;
    const char *note;
    int signal;
};

const DeadReport DeadReports[] = {
    { "PolishKill", "", "Wystąpił błąd lub proces generowania raportu został zamknięty.", SIGTERM },
    { "PolishKill9", "", "Wystąpił błąd lub proces generowania raportu został zamknięty.",
        SIGKILL },
    { "EnglishKill", "jkowalski", "An error occurred or the report process was closed.", SIGTERM },
    { "EnglishKill9", "jkowalski", "An error occurred or the report process was closed.", SIGKILL },
};

class DeadReportDesktopTest : public QueueDesktopTest,
                              public testing::WithParamInterface<DeadReport>
{
protected:
    QString Login() const override { return QString::fromUtf8(GetParam().login); }
};

TEST_P(DeadReportDesktopTest, APreviewWhoseReportProcessIsGoneShowsItsNote)
{
    const QString preview = QStringLiteral("Trun_cr_form");
    const QString note = QString::fromUtf8(GetParam().note);
    QueuePreview();
    Expect(
        [&](const QJsonObject &d) {
            const QRect report = desktop->WindowGeometry(QStringLiteral("^RunCrystal"));
            return InFront(preview)(d) && report.isValid() && report.height() > 100;
        },
        "the queued preview did not come in front with its report");
    const qint64 pid = desktop->ProcessOfWindow(QStringLiteral("^RunCrystal"));
    ASSERT_GT(pid, 0) << "no process shows the report";
    desktop->Screenshot(QStringLiteral("before"));
    ASSERT_EQ(::kill(pid_t(pid), GetParam().signal), 0);

    const QJsonObject dump = Expect(
        [&](const QJsonObject &d) {
            return InFront(preview)(d) && !km::test::ControlWithText(Main(d), note).isEmpty()
                && !desktop->WindowGeometry(QStringLiteral("^RunCrystal")).isValid();
        },
        "the preview did not show its note once its report process was gone");
    desktop->Screenshot(QStringLiteral("note"));
    // The note stands inside the preview, where the report stood.
    const QRect shown = km::test::RectOf(km::test::ControlWithText(Main(dump), note)["geometry"]);
    const QRect client = km::test::RectOf(km::test::ChildWindow(Main(dump), preview)["client"]);
    EXPECT_TRUE(client.contains(shown.center()));
}

INSTANTIATE_TEST_SUITE_P(Signals, DeadReportDesktopTest, testing::ValuesIn(DeadReports),
    [](const testing::TestParamInfo<DeadReport> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// Where the user is when a box comes that the user must answer, with the summary of generated
// files open, which stays on top.
struct BoxCase
{
    const char *name;
    Opened inFront; // the child window in front, opened before the summary; Summary: none
    bool summaryActive; // else the user has clicked into the main window
};

const BoxCase BoxCases[] = {
    { "SummaryActive", Opened::Summary, true },
    { "SummaryInactive", Opened::Summary, false },
    { "QueuedPreviewInFront", Opened::QueuedPreview, false },
    { "EditWindowInFront", Opened::EditWindow, false },
};

void PrintTo(const BoxCase &c, std::ostream *os)
{
    *os << c.name;
}

// The desktop's opener finds no program for anything it is asked to open.
class BoxesDesktopTest : public QueueWindowsDesktopTest,
                         public testing::WithParamInterface<std::tuple<Language, BoxCase>>
{
protected:
    const Language &language() const override { return std::get<0>(GetParam()); }

    void JobsBeforeTheHostStarts() override
    {
        const QString bin = folder.FilePath(QStringLiteral("opener"));
        ASSERT_TRUE(QDir().mkpath(bin));
        QFile opener(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 3\n");
        opener.close();
        QFile::setPermissions(
            opener.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ":" + path);
    }

    void TearDown() override
    {
        QueueWindowsDesktopTest::TearDown();
        qputenv("PATH", path);
    }

    QString Said(const char *polish, const char *english) const
    {
        return U(language().login[0] ? english : polish);
    }

    QByteArray path;
};

} // namespace

// A box the user must answer stands in front of every window, the summary that stays on top
// too, whether the summary or the main window is active and whichever child window is in front;
// a click on another window of the host leaves it there, and it takes the click on its button.
TEST_P(BoxesDesktopTest, ABoxToAnswerStandsInFrontOfEveryWindow)
{
    const BoxCase &c = std::get<1>(GetParam());
    if (c.inFront != Opened::Summary)
        Open(c.inFront);
    const Shown summary = Open(Opened::Summary);
    QJsonObject dump = ExpectSettled(
        [&](const QJsonObject &d) { return Find(d, summary); }, "the summary did not settle");
    const QRect summaryFrame = km::test::RectOf(Find(dump, summary)["geometry"]);
    const QRect mainFrame = km::test::RectOf(Main(dump)["geometry"]);
    // A point of the main window's title bar beside the summary.
    const QPoint mainBar(mainFrame.left() + 60, mainFrame.top() + 8);
    QString said;
    if (c.summaryActive) {
        // The summary's own box: its file, which no program opens, or which is not there.
        const QRect tree = km::test::RectOf(km::test::Control(Find(dump, summary),
            QStringLiteral("TSummaryTree"), QStringLiteral("Tree"))["geometry"]);
        ASSERT_TRUE(tree.isValid()) << "no tree in the summary";
        // The file's row under its template's, below the tree's header.
        desktop->DoubleClick(QPoint(tree.left() + 200, tree.top() + 18 + 18 + 9));
        const QString file = folder.FilePath(QStringLiteral("tmp/Discora/wyniki/s.pdf"));
        said = QFile::exists(file)
            ? Said("Brak programu do otwierania plików PDF.", "No program to open PDF files.")
            : Said("Nie znaleziono pliku %1.", "The file %1 was not found.").arg(file);
    } else {
        // The user works in the main window; an export finishes and the queue opens its file,
        // by itself or from its row.
        desktop->Click(mainBar);
        Expect([](const QJsonObject &d) { return Main(d)["active"].toBool(); },
            "a click into the main window did not make it active");
        const QString file = folder.FilePath(QStringLiteral("tmp/Discora/wyniki/e4.csv"));
        Announce(Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"2\" Tytul=\"Eksport e4\" "
                                       "GroupStart=\"0\" NazwaPliku=\"%1\"")
                            .arg(file)));
        said = Said("Nie można otworzyć pliku %1:\nbrak programu, który go otwiera.",
            "The file %1 cannot be opened:\nno program opens it.")
                   .arg(file);
        const auto boxOrFile = desktop->WaitFor(
            [&](const QJsonObject &d) {
                return !km::test::MessageBox(d).isEmpty() || QFile::exists(file);
            },
            90000);
        Require(boxOrFile.has_value(), QStringLiteral("the export did not finish"));
        if (km::test::MessageBox(*boxOrFile).isEmpty()
            && !desktop->WaitFor(
                [](const QJsonObject &d) { return !km::test::MessageBox(d).isEmpty(); }, 5000)) {
            // The export's row is the last of the queue's list.
            static const QRegularExpression counter(QStringLiteral(": \\d+ \\S+ (\\d+) $"));
            int rows = 0;
            const QJsonObject d = desktop->Dump();
            for (const QString &line : km::test::TextsOf(Main(d)))
                if (const auto m = counter.match(line); m.hasMatch())
                    rows = m.captured(1).toInt();
            const QRect list = km::test::RectOf(km::test::Control(
                Main(d), QStringLiteral("TQueueTree"), QStringLiteral("vdt"))["geometry"]);
            Require(rows > 0 && list.isValid(), QStringLiteral("no queue list with rows"));
            desktop->DoubleClick(QPoint(list.left() + 150, list.top() + 60 * (rows - 1) + 30));
        }
    }

    // The harness checks at every look that a box is in sight; the user reads it.
    dump = Expect(
        [](const QJsonObject &d) { return !km::test::MessageBox(d).isEmpty(); }, "no box came");
    QJsonObject box = km::test::MessageBox(dump);
    desktop->Screenshot(QStringLiteral("box"));
    EXPECT_TRUE(km::test::TextsOf(box).contains(QStringLiteral("TLabel Message Caption: ") + said))
        << km::test::TextsOf(box).join('\n').toStdString();
    EXPECT_EQ(desktop->BoxesOutOfSight(dump), QString());

    // A click on the window that was not active leaves the box in front.
    desktop->Click(c.summaryActive ? mainBar : summaryFrame.topLeft() + QPoint(60, 8));
    dump = Expect([](const QJsonObject &d) { return !km::test::MessageBox(d).isEmpty(); },
        "the box went on a click beside it");
    EXPECT_EQ(desktop->BoxesOutOfSight(dump), QString());
    desktop->Screenshot(QStringLiteral("box-after-a-click-beside-it"));

    // Its button takes the click; the summary stays.
    box = km::test::MessageBox(dump);
    desktop->Click(km::test::CentreOf(
        km::test::Control(box, QStringLiteral("TButton"), QStringLiteral("OK"))["geometry"]));
    Expect(
        [&](const QJsonObject &d) {
            return km::test::MessageBox(d).isEmpty() && !Find(d, summary).isEmpty();
        },
        "the box did not take the click on its button");

    // The window active before the box is active again, and Enter goes there. (A queued
    // preview's keys go to its report process, whose window the host then holds.)
    Expect(
        [&](const QJsonObject &d) {
            if (c.summaryActive)
                return Find(d, summary)["active"].toBool();
            return !Find(d, summary)["active"].toBool()
                && (c.inFront == Opened::QueuedPreview || Main(d)["active"].toBool());
        },
        "the window active before the box is not active again");
    EnterDeletesNothing(summary);
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxesDesktopTest,
    testing::Combine(testing::Values(Polish, English), testing::ValuesIn(BoxCases)),
    [](const testing::TestParamInfo<std::tuple<Language, BoxCase>> &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

namespace {

// The rates list's words the steps below read, by the user's login.
struct ListWords
{
    const char *endOfRate4; // the French rate's end date, as the list shows it
    const char *no; // the delete question's No
    const char *noAddress; // the start of the message for a help link nothing opens
};

const ListWords &WordsOf(const Language &language)
{
    static const ListWords polish { "kwiecień 2024", "Nie", "Nie można otworzyć adresu" };
    static const ListWords english { "April 2024", "No", "The address" };
    return language.login[0] ? english : polish;
}

class BackWhereTheUserWasDesktopTest : public BoxesDesktopTest
{
protected:
    // The summary moved aside, in the screen's lower right corner.
    Shown SummaryAside()
    {
        const Shown summary = Open(Opened::Summary);
        const QJsonObject shown = Find(desktop->Dump(), summary);
        const QRect screen = km::test::RectOf(Main(desktop->Dump())["geometry"]);
        const QRect frame = km::test::RectOf(shown["geometry"]);
        const QPoint to(std::max(0, screen.right() - frame.width()),
            std::max(0, screen.bottom() - frame.height()));
        desktop->Xdotool({ QStringLiteral("search"), QStringLiteral("--name"),
            QStringLiteral("^") + shown["title"].toString() + QStringLiteral("$"),
            QStringLiteral("windowmove"), QStringLiteral("%@"), QString::number(to.x()),
            QString::number(to.y()) });
        Expect(
            [&](const QJsonObject &d) {
                return km::test::RectOf(Find(d, summary)["geometry"]).top() > frame.top();
            },
            "the summary did not move aside");
        return summary;
    }

    // The rates list and the main window active, no window waiting for an answer.
    std::function<bool(const QJsonObject &)> ListActive()
    {
        return [this](const QJsonObject &d) {
            return km::test::MessageBox(d).isEmpty() && km::test::ColumnChooser(d).isEmpty()
                && Main(d)["active"].toBool()
                && Find(d, { QStringLiteral("Tlista_stawka_minimalna_form"), {} })["active"]
                       .toBool();
        };
    }

    // The chosen rate's edit window, opened from the list's tool bar; the summary stays.
    QJsonObject OpenTheRate(const Shown &summary)
    {
        desktop->Click(km::test::CentreOf(Button(desktop->Dump(), "edycja")["geometry"]));
        return Expect(
            [&](const QJsonObject &d) {
                return Find(d, { QStringLiteral("Tpustak_child_form"), {} })["active"].toBool()
                    && !km::test::Control(Main(d), QStringLiteral("TVDXDateTimePickerEdit"),
                        QStringLiteral("data_doDTPE"))
                            .isEmpty()
                    && !Find(d, summary).isEmpty();
            },
            "the rate's edit window did not open");
    }
};

} // namespace

// With the summary of generated files open, after the column chooser closes, after No to the
// list's delete question and after the help link's box in the edit window, the window the user
// worked in is active again: Enter goes there, never to the summary, whose files stay.
TEST_P(BackWhereTheUserWasDesktopTest, AfterABoxTheWindowActiveBeforeTakesTheKeys)
{
    const ListWords &words = WordsOf(language());
    QJsonObject dump = RatesList();
    const Shown summary = SummaryAside();
    const QString file = folder.FilePath(QStringLiteral("tmp/Discora/wyniki/s.pdf"));
    const bool there = QFile::exists(file);

    // Every rate, the French one chosen.
    dump = desktop->Dump();
    const QRect current = km::test::RectOf(km::test::Control(
        Main(dump), QStringLiteral("TCheckBox"), QStringLiteral("TylkoAktualneCK"))["geometry"]);
    Require(current.isValid(), QStringLiteral("no check box for the current rates"));
    desktop->Click(QPoint(current.left() + 7, current.center().y()));
    dump = Expect(
        [&](const QJsonObject &d) {
            return !km::test::RowWithTexts(Main(d), { U(words.endOfRate4) }).isEmpty();
        },
        "the ended rates did not show");
    desktop->Click(km::test::CentreOf(
        km::test::RowWithTexts(Main(dump), { U(words.endOfRate4) })["geometry"]));
    Expect(ListActive(), "the list did not take the click");

    // The column chooser, closed with Esc.
    desktop->Click(km::test::CentreOf(Button(desktop->Dump(), "podglad")["geometry"]));
    ExpectSettled(km::test::ColumnChooser, "the print button opened no column chooser");
    desktop->Key(QStringLiteral("Escape"));
    Expect(ListActive(), "the list is not active again after the column chooser");
    EnterDeletesNothing(summary);

    // No to the delete question, asked by Del on the rate's row.
    desktop->Click(km::test::CentreOf(
        km::test::RowWithTexts(Main(desktop->Dump()), { U(words.endOfRate4) })["geometry"]));
    Expect(ListActive(), "the list did not take the click");
    desktop->Key(QStringLiteral("Delete"));
    dump = ExpectSettled([](const QJsonObject &d) { return km::test::MessageBox(d); },
        "Del on a rate asked nothing");
    desktop->Click(km::test::CentreOf(
        km::test::ControlWithText(km::test::MessageBox(dump), U(words.no))["geometry"]));
    dump = Expect(ListActive(), "the list is not active again after No to the delete question");
    EnterDeletesNothing(summary);

    EXPECT_FALSE(km::test::RowWithTexts(Main(dump), { U(words.endOfRate4) }).isEmpty());
    dump = OpenTheRate(summary);

    // The help link nothing opens: its box, answered with Enter.
    const QRect link = km::test::RectOf(km::test::Control(
        Main(dump), QStringLiteral("TWebBrowser"), QStringLiteral("panstwoWB"))["geometry"]);
    Require(link.isValid(), QStringLiteral("no help link for a French rate"));
    desktop->Click(QPoint(link.left() + 40, link.top() + 12));
    const auto box = [&](const QJsonObject &d) {
        const QJsonObject b = km::test::MessageBox(d);
        return km::test::TextsOf(b).join('\n').contains(U(words.noAddress)) ? b : QJsonObject();
    };
    ExpectSettled(box, "a help link nothing opens was not said to be so");
    desktop->Key(QStringLiteral("Return"));
    Expect(
        [&](const QJsonObject &d) {
            return km::test::MessageBox(d).isEmpty() && Main(d)["active"].toBool()
                && Find(d, { QStringLiteral("Tpustak_child_form"), {} })["active"].toBool();
        },
        "the edit window is not active again after the help link's box");
    EnterDeletesNothing(summary);
    EXPECT_EQ(QFile::exists(file), there) << "the summary's file was deleted";
}

INSTANTIATE_TEST_SUITE_P(Languages, BackWhereTheUserWasDesktopTest,
    testing::Combine(testing::Values(Polish, English), testing::Values(BoxCases[1])),
    [](const testing::TestParamInfo<std::tuple<Language, BoxCase>> &info) {
        return std::string(std::get<0>(info.param).name);
    });

namespace {

class SecondCopyDesktopTest : public QueueWindowsDesktopTest,
                              public testing::WithParamInterface<Language>
{
protected:
    const Language &language() const override { return GetParam(); }
};

} // namespace

// The program started a second time while the first copy's summary, which stays on top, is open:
// the box that refuses its login, shown before it has any window of its own, stands in sight over
// the summary and takes the keyboard (the harness checks every box it describes is in sight).
TEST_P(SecondCopyDesktopTest, ABoxShownBeforeTheMainWindowStandsOverTheOtherCopysSummary)
{
    const bool english = language().login[0] != '\0';
    const Shown summary = Open(Opened::Summary);
    ExpectSettled(
        [&](const QJsonObject &d) { return Find(d, summary); }, "the summary did not settle");
    ExecuteElsewhere(english
            ? "insert into uzytkownik (uid, uzytkownik, nazwisko, imie, czy_administrator,"
              " czy_aktywny, id_jezyka, id_f) values (3, 'anowak', 'Nowak', 'Anna', 0, 0, 2, 1)"
            : "insert into uzytkownik (uid, uzytkownik, nazwisko, imie, czy_administrator,"
              " czy_aktywny, id_jezyka, id_f) values (3, 'anowak', 'Nowak', 'Anna', 0, 0, 1, 1)");

    const qint64 copy
        = desktop->LaunchAnotherCopy(folder, { QStringLiteral("-u"), QStringLiteral("anowak") });
    Require(copy > 0, QStringLiteral("the second copy did not start"));
    QJsonObject dump;
    const auto boxActive = [&] {
        dump = desktop->DumpOf(copy);
        return km::test::MessageBox(dump)["active"].toBool();
    };
    QElapsedTimer timer;
    timer.start();
    while (!boxActive() && timer.elapsed() < 60000)
        QThread::msleep(100);
    desktop->Screenshot(QStringLiteral("second-copy-refused"));
    Require(km::test::MessageBox(dump)["active"].toBool(),
        QStringLiteral("the second copy showed no active box"));
    EXPECT_EQ(desktop->BoxesOutOfSight(dump), QString());
    const QString texts = km::test::TextsOf(km::test::MessageBox(dump)).join(QLatin1Char('\n'));
    EXPECT_TRUE(
        texts.contains(english ? QStringLiteral("The user account anowak is not active")
                               : QStringLiteral("Konto użytkownika anowak jest nieaktywne")))
        << texts.toStdString();

    // Its OK answers the key, and the copy ends; the first copy's summary stays.
    desktop->Key(QStringLiteral("Return"));
    EXPECT_EQ(desktop->WaitForCopyExit(copy, 60000), 1);
    EXPECT_FALSE(Find(desktop->Dump(), summary).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Languages, SecondCopyDesktopTest, testing::Values(Polish, English),
    [](const testing::TestParamInfo<Language> &info) { return std::string(info.param.name); });

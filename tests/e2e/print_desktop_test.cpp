// Printing and the questions of the queue's windows on a real desktop, for a Polish and an
// English user, against a real print system: a print server of the test's own (cupsd with its
// PDF printer as the default queue) that the host and its report processes reach through
// CUPS_SERVER. The user prints from the host's preview and from a preview the queue opened while
// the queue takes, holds or refuses the print, or the printer or the print service is gone; a
// print is proved by what the printer made of it. The generation summary's close question stands
// in front of the summary (which stays on top) and takes the click.
// Screenshots go to build/e2e-screenshots/<test>/ for review.
#include "tests/e2e/desktop.h"
#include "tests/support/host_fixture.h"
#include "tests/support/print_server.h"

#include "host/db/hostdb.h"
#include "platform/win/messages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using km::test::CentreOf;
using km::test::RectOf;

// What the user reads, in the user's language.
struct Language
{
    const char *name;
    const char *login; // empty: the demo administrator, who works in Polish
    int uid;
    int languageId;
    const char *of; // the queue's counter: "1 z 1"
    const char *modules, *rates;
    const char *summaryTitle, *summaryCount, *summaryNote, *closeQuestion, *yes, *no;
    const char *refused, *noService, *removed, *paused, *serviceDown, *noPrinter;
    const char *print, *options, *evenPages, *noPage; // the print dialog's and what it leads to
    const char *optionsTab, *twoSided, *longSide;
    const char *pages, *advanced; // the print dialog's list of pages, its properties' last tab
};

const Language Polish { "Polski", "", 1, 1, " z ", "Moduły", "Minimalne stawki wynagrodzenia",
    "Podsumowanie wygenerowanych plików", "Wygenerowano 0 z 1 raportów",
    "Uwaga! Brak zatwierdzenia spowoduje usunięcie pliku raportu",
    "Wszystkie pliki z listy zostaną usunięte, także zaznaczone. Zamknąć bez zatwierdzenia?", "Tak",
    "Nie", "Nie można drukować: drukarka „PDF” nie przyjmuje wydruków.",
    "Nie można drukować na drukarce „PDF”: usługa drukowania nie działa.",
    "Nie można drukować: nie ma drukarki „PDF”.",
    "Drukarka „PDF” jest wstrzymana: wydruk czeka w jej kolejce i wyjdzie, gdy zostanie wznowiona.",
    "Nie można drukować: usługa drukowania nie działa.", "Brak zdefiniowanej drukarki domyślnej.",
    "Wydrukuj", "Opcje >>", "Parzyste strony", "Nie wybrano żadnej strony do wydruku.", "Opcje",
    "Drukowanie dupleksowe", "Zszycie wzdłuż dłuższej krawędzi", "Strony", "Zaawansowane" };
const Language English { "English", "jkowalski", 2, 2, " of ", "Modules", "Minimum wage rates",
    "Summary of the generated files", "Generated 0 of 1 reports",
    "Note: a report file that is not approved will be deleted",
    "Every listed file will be deleted, the ticked ones too. Close without approving?", "Yes", "No",
    "Cannot print: the printer \"PDF\" does not accept print jobs.",
    "Cannot print on the printer \"PDF\": the print service is not running.",
    "Cannot print: there is no printer \"PDF\".",
    "The printer \"PDF\" is paused: the print waits in its queue and comes out once it is "
    "resumed.",
    "Cannot print: the print service is not running.", "No default printer is set up.", "Print",
    "Options >>", "Even Pages", "No page chosen to print.", "Options", "Duplex Printing",
    "Long side", "Pages", "Advanced" };

constexpr char Raport[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Wydruk"><parameters><parameter name="@kto" type="string"/></parameters>
<section name="RH" height="1400"><text number="0" left="0" top="0" width="9000" height="400">Zestawienie czasu pracy kierowców</text>
<param name="@kto" left="0" top="900" width="9000" height="300"/></section></report>)";

QString U(const char *text)
{
    return QString::fromUtf8(text);
}

class PrintDesktopTest : public km::test::DesktopFixture,
                         public testing::WithParamInterface<Language>
{
protected:
    void SetUp() override
    {
        // Before the host starts: the host and its report processes print on this server.
        server = std::make_unique<km::test::PrintServer>();
        ASSERT_TRUE(server->Ready()) << server->Problem().toStdString();
        QFile rpt(folder.FilePath(QStringLiteral("dane/Raporty/TEST_DRUK.rpt")));
        ASSERT_TRUE(rpt.open(QIODevice::WriteOnly));
        rpt.write(Raport);
        rpt.close();
        ASSERT_TRUE(QDir().mkpath(folder.FilePath(QStringLiteral("tmp/Discora/wyniki"))));
        ASSERT_NO_FATAL_FAILURE(StartDesktop());
        QStringList arguments;
        if (*GetParam().login)
            arguments << QStringLiteral("-u") << U(GetParam().login);
        ASSERT_TRUE(desktop->StartHost(folder, arguments)) << desktop->HostOutput().toStdString();
    }

    void TearDown() override
    {
        DesktopFixture::TearDown();
        desktop.reset();
        server.reset();
    }

    static QJsonObject Box(const QJsonObject &d) { return km::test::MessageBox(d); }

    // A job of the user's written to run_crystal and announced to the host, as a module does.
    void Queue(const QString &attributes)
    {
        sqlite3 *db = nullptr;
        const QByteArray file = QFile::encodeName(hostdb::FilesIn(folder.Path()).main);
        ASSERT_EQ(sqlite3_open(file.constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        const QString kto
            = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toUpper().left(15)
            + QLatin1Char('.') + QString::number(GetParam().uid);
        const QByteArray xml
            = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report "
                             "ReportName=\"TEST_DRUK.rpt\" AktywnaFirma=\"1\" Idu=\"%1\" "
                             "id_jezyka=\"%2\" str_kto=\"k\" MessageCase=\"0\" %3/><Params><Param "
                             "name=\"@kto\" value=\"Zażółć gęślą jaźń\" FieldType=\"1\"/></Params>")
                  .arg(GetParam().uid)
                  .arg(GetParam().languageId)
                  .arg(attributes)
                  .toUtf8();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(
            db, "insert into run_crystal (xml, kto) values (?, ?)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, xml.constData(), int(xml.size()), SQLITE_TRANSIENT);
        const QByteArray k = kto.toUtf8();
        sqlite3_bind_text(st, 2, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
        const int id = int(sqlite3_last_insert_rowid(db));
        sqlite3_close(db);
        const HWND host = FindWindow(QString(), Main(desktop->Dump())["title"].toString());
        ASSERT_NE(host, nullptr) << "the host's main window cannot be found from another process";
        SendMessage(host, 1225, 0, id);
    }

    // A preview job queued, waited for until it comes in front with its report (and `also`
    // holds of the desktop): the report's place on the screen and its process.
    struct QueuedPreview
    {
        QRect report;
        qint64 process = 0;
    };
    QueuedPreview QueuePreview(
        const char *notInFront, const std::function<bool(const QJsonObject &)> &also = {})
    {
        Queue(QStringLiteral("PrintOrExport=\"0\" Tytul=\"Czas pracy kierowców\" "
                             "Nazwa=\"Podgląd\" GroupStart=\"0\""));
        QueuedPreview preview;
        Expect(
            [&](const QJsonObject &d) {
                const QJsonObject child
                    = km::test::ChildWindow(Main(d), QStringLiteral("Trun_cr_form"));
                preview.report = desktop->WindowGeometry(QStringLiteral("^RunCrystal"));
                return child["visible"].toBool() && child["active"].toBool()
                    && preview.report.isValid() && preview.report.height() > 100
                    && (!also || also(d));
            },
            notInFront);
        preview.process = desktop->ProcessOfWindow(QStringLiteral("^RunCrystal"));
        Require(preview.process > 0, QStringLiteral("the queued preview's process is not known"));
        return preview;
    }

    // The rate list printed into the host's own preview.
    QJsonObject OpenPreview()
    {
        ChooseFromMenu(U(GetParam().modules), U(GetParam().rates));
        auto button = [this](const QJsonObject &d, const char *name) {
            return km::test::Control(
                Main(d), QStringLiteral("TToolButton"), QString::fromLatin1(name));
        };
        QJsonObject dump
            = Expect([&](const QJsonObject &d) { return !button(d, "podglad").isEmpty(); },
                "the rates module did not open");
        desktop->Click(CentreOf(button(dump, "podglad")["geometry"]));
        dump = ExpectSettled(km::test::ColumnChooser, "the print button opened no column chooser");
        desktop->Click(CentreOf(km::test::ColumnChooserPrintButton(dump)["geometry"]));
        return Expect(
            [&](const QJsonObject &d) {
                return Box(d).isEmpty() && button(d, "DrukujTB")["enabled"].toBool(true)
                    && !button(d, "DrukujTB").isEmpty()
                    && km::test::TextOfKind(km::test::Control(Main(d), QStringLiteral("TEdit"),
                                                QStringLiteral("MemoStronaZ")),
                           QStringLiteral("Text"))
                    == QStringLiteral("1");
            },
            "the print opened no preview on its first page");
    }

    // The page count the preview shows beside its page box ("z 3").
    static int PreviewPages(const QJsonObject &dump)
    {
        const QString of = km::test::TextOfKind(
            km::test::Control(Main(dump), QStringLiteral("TLabel"), QStringLiteral("LabelStronZ")),
            QStringLiteral("Caption"));
        return of.section(QLatin1Char(' '), -1).toInt();
    }

    // Answers the print dialog that shows with its default: print on the default queue.
    // `meanwhile` runs while the dialog is open.
    void PrintFromTheDialog(const QPoint &printButton, const std::function<void()> &meanwhile = {})
    {
        desktop->Click(printButton);
        Expect(
            [](const QJsonObject &d) {
                for (const QJsonValue &w : d["windows"].toArray())
                    if (w["class"].toString() == QStringLiteral("QPrintDialog"))
                        return w["active"].toBool();
                return false;
            },
            "the print button opened no print dialog");
        if (meanwhile)
            meanwhile();
        desktop->Key(QStringLiteral("Return"));
    }

    // The print dialog in the description; empty when it is not there.
    static QJsonObject PrintDialogOf(const QJsonObject &d)
    {
        for (const QJsonValue &w : d["windows"].toArray())
            if (w["class"].toString() == QStringLiteral("QPrintDialog"))
                return w.toObject();
        return {};
    }

    // Opens the print dialog with its options shown.
    QJsonObject OpenPrintDialogWithOptions(const QPoint &printButton)
    {
        desktop->Click(printButton);
        QJsonObject dump
            = Expect([](const QJsonObject &d) { return PrintDialogOf(d)["active"].toBool(); },
                "the print button opened no print dialog");
        desktop->Click(CentreOf(
            km::test::ControlWithText(PrintDialogOf(dump), U(GetParam().options))["geometry"]));
        return Expect(
            [](const QJsonObject &d) {
                return !km::test::Control(PrintDialogOf(d), QStringLiteral("QRadioButton"),
                    QStringLiteral("pagesRadioButton"))
                            .isEmpty();
            },
            "the print dialog shows no options");
    }

    // Chooses the "Pages" field and types the list into it.
    QJsonObject ChoosePages(const QJsonObject &dump, const QString &list)
    {
        const QJsonObject dialog = PrintDialogOf(dump);
        desktop->Click(CentreOf(km::test::Control(dialog, QStringLiteral("QRadioButton"),
            QStringLiteral("pagesRadioButton"))["geometry"]));
        desktop->Click(CentreOf(km::test::Control(
            dialog, QStringLiteral("QLineEdit"), QStringLiteral("pagesLineEdit"))["geometry"]));
        desktop->Key(QStringLiteral("ctrl+a"));
        desktop->Type(list);
        return Expect(
            [&](const QJsonObject &d) {
                return km::test::TextOfKind(
                           km::test::Control(PrintDialogOf(d), QStringLiteral("QLineEdit"),
                               QStringLiteral("pagesLineEdit")),
                           QStringLiteral("edit"))
                    == list;
            },
            "the Pages field did not take the list");
    }

    // Waits until the report process's description holds; ends the step when it never does.
    QJsonObject ExpectOf(
        qint64 process, const std::function<bool(const QJsonObject &)> &test, const char *what)
    {
        QElapsedTimer timer;
        timer.start();
        QJsonObject dump;
        while (timer.elapsed() < 60000) {
            dump = desktop->DumpOf(process);
            if (!dump.isEmpty() && test(dump))
                return dump;
            QThread::msleep(100);
        }
        QStringList windows;
        for (const QJsonValue &w : dump["windows"].toArray())
            windows << w["class"].toString() + QLatin1Char(' ') + w["form"].toString()
                    + (w["active"].toBool() ? QStringLiteral(" (active) ") : QStringLiteral(" "))
                    + km::test::TextsOf(w.toObject()).join(QStringLiteral(" | "));
        ADD_FAILURE() << "the report process's windows:\n"
                      << windows.join(QLatin1Char('\n')).toStdString();
        Failed(what);
    }

    // Where the print button of a queued preview stands within the preview's window, as the
    // report process describes it.
    QPoint PrintButtonOffset(qint64 process)
    {
        QPoint offset(-1, -1);
        ExpectOf(
            process,
            [&](const QJsonObject &d) {
                for (const QJsonValue &w : d["windows"].toArray()) {
                    const QJsonObject button = km::test::Control(
                        w.toObject(), QStringLiteral("TToolButton"), QStringLiteral("DrukujTB"));
                    if (w["title"].toString().startsWith(QLatin1String("RunCrystal"))
                        && button["enabled"].toBool() && !button.isEmpty()) {
                        // The preview fills the process's window, which stands where the
                        // host embedded it.
                        const QJsonObject preview = km::test::Control(
                            w.toObject(), QStringLiteral("Tcrystal_raport_form"));
                        offset
                            = CentreOf(button["geometry"]) - RectOf(preview["geometry"]).topLeft();
                        return !preview.isEmpty();
                    }
                }
                return false;
            },
            "the queued preview shows no print button");
        return offset;
    }

    // The description once the window `find` picks is active and stands still.
    QJsonObject Settled(const std::function<QJsonObject(const QJsonObject &)> &find)
    {
        const auto dump = desktop->WaitSettled(find);
        return dump ? *dump : Failed("the window did not settle in front");
    }

    std::unique_ptr<km::test::PrintServer> server;
};

} // namespace

// From the host's preview: a queue that takes the print gets it silently; a queue that refuses
// jobs and a stopped print service are told in the user's words naming the printer, and nothing
// is sent.
TEST_P(PrintDesktopTest, TheHostsPreviewSaysWhyThePrintSystemTookNothing)
{
    const QJsonObject preview = OpenPreview();
    const QPoint print = CentreOf(km::test::Control(
        Main(preview), QStringLiteral("TToolButton"), QStringLiteral("DrukujTB"))["geometry"]);
    const int pages = PreviewPages(preview);
    const struct
    {
        const char *what;
        const char *said; // nothing: printed
    } steps[]
        = { { "the queue takes it", nullptr }, { "the queue refuses jobs", GetParam().refused },
              { "the print service is stopped", GetParam().noService } };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        const int jobs = server->LastJob();
        if (step.said == GetParam().refused) {
            ASSERT_TRUE(server->Reject());
        }
        // The service stops while the user chooses in the print dialog, which found the queue.
        PrintFromTheDialog(print, [&] {
            if (step.said == GetParam().noService)
                server->Stop();
        });
        if (!step.said) {
            Expect(
                [&](const QJsonObject &d) {
                    return Box(d).isEmpty() && server->LastJob() == jobs + 1;
                },
                "the print reached no queue");
            // What the printer made: the list's pages with their title and rows.
            const km::test::PrintedJob printed = server->Printed(jobs + 1);
            EXPECT_EQ(printed.state, QStringLiteral("completed"));
            EXPECT_EQ(printed.pages, pages);
            EXPECT_TRUE(printed.text.contains(U(GetParam().rates))) << printed.text.toStdString();
            continue;
        }
        const QJsonObject dump = Expect(
            [](const QJsonObject &d) { return Box(d)["active"].toBool(); }, "no message came");
        desktop->Screenshot(QStringLiteral("%1-%2").arg(U(GetParam().name), U(step.what)));
        EXPECT_TRUE(km::test::TextsOf(Box(dump)).contains(
            QStringLiteral("TLabel Message Caption: ") + U(step.said)))
            << km::test::TextsOf(Box(dump)).join('\n').toStdString();
        desktop->Click(
            CentreOf(km::test::ControlWithText(Box(dump), QStringLiteral("OK"))["geometry"]));
        Expect([](const QJsonObject &d) { return Box(d).isEmpty(); }, "the message did not close");
        if (step.said != GetParam().noService) {
            EXPECT_EQ(server->LastJob(), jobs);
        }
    }
}

// The print dialog of the host's preview offers to print only pages the report has: a list
// past its end leaves the print button grey. A choice that leaves no page (the even ones of
// page 1) prints nothing and says so; the list of the report's own pages prints them.
TEST_P(PrintDesktopTest, TheHostsPreviewPrintsOnlyPagesItHasAndSaysWhenNoneIsChosen)
{
    const QJsonObject preview = OpenPreview();
    const QPoint print = CentreOf(km::test::Control(
        Main(preview), QStringLiteral("TToolButton"), QStringLiteral("DrukujTB"))["geometry"]);
    const int pages = PreviewPages(preview);
    ASSERT_GE(pages, 1);
    const int jobs = server->LastJob();
    const auto printButton = [this](const QJsonObject &d) {
        return km::test::ControlWithText(PrintDialogOf(d), U(GetParam().print));
    };

    QJsonObject dump = ChoosePages(
        OpenPrintDialogWithOptions(print), QStringLiteral("%1-%2").arg(pages).arg(pages + 2));
    dump = Expect([&](const QJsonObject &d) { return !printButton(d)["enabled"].toBool(true); },
        "the print button is offered for pages past the report's end");
    desktop->Screenshot(QStringLiteral("pages-past-the-end-%1").arg(U(GetParam().name)));
    desktop->Key(QStringLiteral("Return"));
    EXPECT_FALSE(PrintDialogOf(desktop->Dump()).isEmpty()) << "Return printed pages past the end";

    // The even pages of page 1: nothing to print, and the user reads so.
    dump = ChoosePages(dump, QStringLiteral("1"));
    const QJsonObject set = km::test::Control(
        PrintDialogOf(dump), QStringLiteral("QComboBox"), QStringLiteral("pageSetCombo"));
    // The wheel over the box moves its choice down to the even pages, the last one.
    desktop->Click(CentreOf(set["geometry"]), 5);
    desktop->Click(CentreOf(set["geometry"]), 5);
    desktop->Click(CentreOf(printButton(desktop->Dump())["geometry"]));
    dump = Expect([](const QJsonObject &d) { return Box(d)["active"].toBool(); },
        "a choice of no page said nothing");
    desktop->Screenshot(QStringLiteral("no-page-chosen-%1").arg(U(GetParam().name)));
    EXPECT_TRUE(km::test::TextsOf(Box(dump)).contains(
        QStringLiteral("TLabel Message Caption: ") + U(GetParam().noPage)))
        << km::test::TextsOf(Box(dump)).join('\n').toStdString();
    desktop->Click(
        CentreOf(km::test::ControlWithText(Box(dump), QStringLiteral("OK"))["geometry"]));
    Expect([](const QJsonObject &d) { return Box(d).isEmpty(); }, "the message did not close");
    EXPECT_EQ(server->LastJob(), jobs);

    // The report's last page, listed, prints.
    ChoosePages(OpenPrintDialogWithOptions(print), QString::number(pages));
    desktop->Key(QStringLiteral("Return"));
    Expect([&](const QJsonObject &d) { return Box(d).isEmpty() && server->LastJob() == jobs + 1; },
        "the listed page reached no queue");
    EXPECT_EQ(server->Printed(jobs + 1).pages, 1);
}

// A preview opened while the print service was down says so; once the service is back, the same
// preview prints on the default printer.
TEST_P(PrintDesktopTest, TheHostsPreviewPrintsOnceThePrintServiceIsBack)
{
    server->Stop();
    const QJsonObject preview = OpenPreview();
    const QPoint print = CentreOf(km::test::Control(
        Main(preview), QStringLiteral("TToolButton"), QStringLiteral("DrukujTB"))["geometry"]);
    desktop->Click(print);
    QJsonObject dump
        = Expect([](const QJsonObject &d) { return Box(d)["active"].toBool(); }, "no message came");
    EXPECT_TRUE(km::test::TextsOf(Box(dump)).contains(
        QStringLiteral("TLabel Message Caption: ") + U(GetParam().serviceDown)))
        << km::test::TextsOf(Box(dump)).join('\n').toStdString();
    desktop->Click(
        CentreOf(km::test::ControlWithText(Box(dump), QStringLiteral("OK"))["geometry"]));
    Expect([](const QJsonObject &d) { return Box(d).isEmpty(); }, "the message did not close");

    ASSERT_TRUE(server->Start());
    const int jobs = server->LastJob();
    PrintFromTheDialog(print);
    Expect([&](const QJsonObject &d) { return Box(d).isEmpty() && server->LastJob() == jobs + 1; },
        "the print reached no queue once the service was back");
    desktop->Screenshot(QStringLiteral("service-back-%1").arg(U(GetParam().name)));
    EXPECT_EQ(server->Printed(jobs + 1).state, QStringLiteral("completed"));
}

// On a queue whose driver prints on both sides, the print dialog's two-sided box speaks the
// user's language, and printing on both sides reaches the job.
TEST_P(PrintDesktopTest, TheHostsPreviewPrintsOnBothSidesAsChosen)
{
    ASSERT_TRUE(server->AddTwoSidedQueue(QStringLiteral("Dupleks")));
    const QJsonObject preview = OpenPreview();
    QJsonObject dump = OpenPrintDialogWithOptions(CentreOf(km::test::Control(
        Main(preview), QStringLiteral("TToolButton"), QStringLiteral("DrukujTB"))["geometry"]));
    // The wheel over the printers moves up from the default queue to the two-sided one.
    desktop->Click(CentreOf(km::test::Control(PrintDialogOf(dump), QStringLiteral("QComboBox"),
                       QStringLiteral("printers"))["geometry"]),
        4);
    desktop->Click(
        CentreOf(km::test::Control(PrintDialogOf(dump), QStringLiteral("QTabBar"))["geometry"])
        + QPoint(30, 0));
    dump = Expect(
        [&](const QJsonObject &d) {
            return km::test::Control(PrintDialogOf(d), QStringLiteral("QRadioButton"),
                QStringLiteral("duplexLong"))["enabled"]
                .toBool();
        },
        "the print dialog offers no two-sided printing");
    const QJsonObject box = km::test::Control(
        PrintDialogOf(dump), QStringLiteral("QGroupBox"), QStringLiteral("duplex"));
    EXPECT_EQ(km::test::TextOfKind(box, QStringLiteral("title")), U(GetParam().twoSided));
    const QJsonObject longSide = km::test::Control(
        PrintDialogOf(dump), QStringLiteral("QRadioButton"), QStringLiteral("duplexLong"));
    EXPECT_EQ(km::test::TextOfKind(longSide, QStringLiteral("button")), U(GetParam().longSide));
    desktop->Screenshot(QStringLiteral("two-sided-%1").arg(U(GetParam().name)));
    const int jobs = server->LastJob();
    // (A radio button takes a click on its mark or its words, not beside them.)
    const QRect mark = RectOf(longSide["geometry"]);
    desktop->Click(QPoint(mark.left() + 8, mark.center().y()));
    desktop->Key(QStringLiteral("Return"));
    Expect([&](const QJsonObject &d) { return Box(d).isEmpty() && server->LastJob() == jobs + 1; },
        "the print reached no queue");
    EXPECT_EQ(server->Attribute(jobs + 1, "sides"), QStringLiteral("two-sided-long-edge"));
    EXPECT_EQ(server->Attribute(jobs + 1, "job-printer-uri").section(QLatin1Char('/'), -1),
        QStringLiteral("Dupleks"));
}

// With an instance of the default queue among the user's own printers (lpoptions -p PDF/duplex
// -o ...), the host's preview never says there is no default printer: it prints on the default
// queue from the dialog.
TEST_P(PrintDesktopTest, TheHostsPreviewFindsTheDefaultQueueBesideTheUsersInstance)
{
    ASSERT_TRUE(server->AddUserInstance(
        QStringLiteral("PDF/duplex"), { QStringLiteral("sides=two-sided-long-edge") }))
        << server->Problem().toStdString();
    const QJsonObject preview = OpenPreview();
    const int jobs = server->LastJob();
    PrintFromTheDialog(CentreOf(km::test::Control(Main(preview), QStringLiteral("TToolButton"),
                           QStringLiteral("DrukujTB"))["geometry"]),
        [&] { desktop->Screenshot(QStringLiteral("user-instance-%1").arg(U(GetParam().name))); });
    Expect([&](const QJsonObject &d) { return Box(d).isEmpty() && server->LastJob() == jobs + 1; },
        "the print reached no queue");
    EXPECT_EQ(server->Printed(jobs + 1).state, QStringLiteral("completed"));
    EXPECT_EQ(server->Attribute(jobs + 1, "job-printer-uri").section(QLatin1Char('/'), -1),
        QStringLiteral("PDF"));
}

// The printer's properties in the print dialog of the host's preview speak the user's language
// and offer nothing that would not reach the print: the paper is the report's, and printing into
// a PDF file offers no job options.
TEST_P(PrintDesktopTest, ThePrintersPropertiesOfferOnlyWhatPrintsInTheUsersWords)
{
    const QJsonObject preview = OpenPreview();
    QJsonObject dump = OpenPrintDialogWithOptions(CentreOf(km::test::Control(
        Main(preview), QStringLiteral("TToolButton"), QStringLiteral("DrukujTB"))["geometry"]));
    EXPECT_EQ(
        km::test::TextOfKind(km::test::Control(PrintDialogOf(dump), QStringLiteral("QRadioButton"),
                                 QStringLiteral("pagesRadioButton")),
            QStringLiteral("button")),
        U(GetParam().pages));
    const auto propertiesOf = [](const QJsonObject &d) {
        for (const QJsonValue &w : d["windows"].toArray())
            if (w["class"].toString() == QStringLiteral("QPrintPropertiesDialog"))
                return w.toObject();
        return QJsonObject();
    };
    const auto openProperties = [&](const QJsonObject &d) {
        desktop->Click(CentreOf(km::test::Control(PrintDialogOf(d), QStringLiteral("QPushButton"),
            QStringLiteral("properties"))["geometry"]));
        return Expect([&](const QJsonObject &e) { return propertiesOf(e)["active"].toBool(); },
            "the properties button opened no properties");
    };
    dump = openProperties(dump);
    const QJsonObject tabs = km::test::Control(propertiesOf(dump), QStringLiteral("QTabBar"));
    QStringList tabTexts;
    for (const QJsonValue &t : tabs["texts"].toArray())
        tabTexts << t["text"].toString();
    EXPECT_TRUE(tabTexts.contains(U(GetParam().advanced))) << tabTexts.join('|').toStdString();
    EXPECT_FALSE(km::test::Control(
        propertiesOf(dump), QStringLiteral("QComboBox"), QStringLiteral("pageSizeCombo"))["enabled"]
                     .toBool(true));
    desktop->Screenshot(QStringLiteral("properties-%1").arg(U(GetParam().name)));
    desktop->Key(QStringLiteral("Escape"));
    dump = Expect([&](const QJsonObject &d) { return propertiesOf(d).isEmpty(); },
        "the properties did not close");

    // The wheel over the printers moves down to the PDF file, the last.
    const QPoint printers = CentreOf(km::test::Control(
        PrintDialogOf(dump), QStringLiteral("QComboBox"), QStringLiteral("printers"))["geometry"]);
    for (int i = 0; i < 3; ++i)
        desktop->Click(printers, 5);
    dump = Expect(
        [](const QJsonObject &d) {
            return km::test::Control(PrintDialogOf(d), QStringLiteral("QLineEdit"),
                QStringLiteral("filename"))["enabled"]
                .toBool();
        },
        "the print dialog did not move to the PDF file");
    dump = openProperties(dump);
    // The job options are the second tab.
    const QRect bar
        = RectOf(km::test::Control(propertiesOf(dump), QStringLiteral("QTabBar"))["geometry"]);
    desktop->Click(QPoint(bar.left() + bar.width() * 43 / 100, bar.center().y()));
    dump = Expect(
        [&](const QJsonObject &d) {
            return !km::test::Control(
                propertiesOf(d), QStringLiteral("QComboBox"), QStringLiteral("jobHoldComboBox"))
                        .isEmpty();
        },
        "the properties show no job options");
    desktop->Screenshot(QStringLiteral("properties-pdf-file-%1").arg(U(GetParam().name)));
    for (const char *name : { "jobHoldComboBox", "startBannerPageCombo", "endBannerPageCombo" })
        EXPECT_FALSE(km::test::Control(
            propertiesOf(dump), QStringLiteral("QComboBox"), QString::fromLatin1(name))["enabled"]
                         .toBool(true))
            << name;
    desktop->Key(QStringLiteral("Escape"));
    Expect([&](const QJsonObject &d) { return propertiesOf(d).isEmpty(); },
        "the properties did not close");
    desktop->Key(QStringLiteral("Escape"));
    Expect([](const QJsonObject &d) { return PrintDialogOf(d).isEmpty(); },
        "the print dialog did not close");
}

// The generation summary stays on top; its close question (Esc, and the title bar's ×) stands
// in front of it, in the user's language, and takes the click: No keeps the summary, as does
// Enter, Yes closes it and deletes the file not approved.
TEST_P(PrintDesktopTest, TheSummarysCloseQuestionStandsInFrontAndTakesTheClick)
{
    const QString file = folder.FilePath(QStringLiteral("tmp/Discora/wyniki/zestaw.pdf"));
    Queue(QStringLiteral("PrintOrExport=\"3\" Format=\"0\" Tytul=\"Zestaw szablonów\" "
                         "Nazwa=\"Karta drogowa\" GroupStart=\"0\" NazwaPliku=\"%1\"")
              .arg(file));
    const QString finished = QStringLiteral(": 1") + U(GetParam().of) + QStringLiteral("1 ");
    const auto summaryOf = [](const QJsonObject &d) {
        return km::test::WindowWithForm(d, QStringLiteral("Tpodsumowanie_gen_raport_form"));
    };
    // The summary shows by itself when the set finishes while the queue's panel is shown;
    // otherwise the user opens it from the set's row.
    QJsonObject dump = Expect(
        [&](const QJsonObject &d) {
            if (!summaryOf(d).isEmpty())
                return true;
            for (const QString &line : km::test::TextsOf(Main(d)))
                if (line.endsWith(finished))
                    return true;
            return false;
        },
        "the queue did not finish the set", 120000);
    if (summaryOf(dump).isEmpty()) {
        const QRect list = RectOf(km::test::Control(
            Main(dump), QStringLiteral("TQueueTree"), QStringLiteral("vdt"))["geometry"]);
        desktop->DoubleClick(QPoint(list.left() + 150, list.top() + 30));
    }
    Expect(
        [&](const QJsonObject &d) { return !summaryOf(d).isEmpty(); }, "the summary did not open");
    // The user clicks into the summary, which then has the keyboard.
    desktop->Screenshot(QStringLiteral("summary-%1").arg(U(GetParam().name)));
    desktop->Click(CentreOf(km::test::Control(summaryOf(desktop->Dump()), QStringLiteral("TPanel"),
        QStringLiteral("Panel1"))["geometry"]));
    dump = Settled(summaryOf);
    QJsonObject summary = summaryOf(dump);
    const QString texts = km::test::TextsOf(summary).join('\n');
    EXPECT_EQ(summary["title"].toString(), U(GetParam().summaryTitle));
    EXPECT_TRUE(texts.contains(U(GetParam().summaryCount))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(U(GetParam().summaryNote))) << texts.toStdString();

    // Esc asks; No, clicked, keeps the summary.
    desktop->Key(QStringLiteral("Escape"));
    dump = Expect(
        [](const QJsonObject &d) { return Box(d)["active"].toBool(); }, "Esc asked no question");
    QJsonObject box = Box(dump);
    desktop->Screenshot(QStringLiteral("question-%1").arg(U(GetParam().name)));
    EXPECT_TRUE(km::test::TextsOf(box).contains(
        QStringLiteral("TLabel Message Caption: ") + U(GetParam().closeQuestion)))
        << km::test::TextsOf(box).join('\n').toStdString();
    const QJsonObject yes = km::test::ControlWithText(box, U(GetParam().yes));
    const QJsonObject no = km::test::ControlWithText(box, U(GetParam().no));
    ASSERT_FALSE(yes.isEmpty() || no.isEmpty()) << km::test::TextsOf(box).join('\n').toStdString();
    desktop->Click(CentreOf(no["geometry"]));
    dump = Expect([&](const QJsonObject &d) { return Box(d).isEmpty(); },
        "the question did not take the click on its No button");
    ASSERT_FALSE(summaryOf(dump).isEmpty()) << "No closed the summary";
    EXPECT_TRUE(QFile::exists(file));

    // Esc, then Enter at once: the question's default is No, and the summary stays.
    desktop->Click(CentreOf(km::test::Control(summaryOf(Settled(summaryOf)),
        QStringLiteral("TPanel"), QStringLiteral("Panel1"))["geometry"]));
    desktop->Key(QStringLiteral("Escape"));
    Expect([](const QJsonObject &d) { return Box(d)["active"].toBool(); }, "Esc asked again");
    desktop->Key(QStringLiteral("Return"));
    dump = Expect(
        [](const QJsonObject &d) { return Box(d).isEmpty(); }, "Enter did not answer the question");
    ASSERT_FALSE(summaryOf(dump).isEmpty()) << "Esc and Enter closed the summary";
    EXPECT_TRUE(QFile::exists(file)) << "Esc and Enter deleted the file not approved";

    // The title bar's × asks again; Yes, clicked, closes the summary without approving.
    summary = summaryOf(Settled(summaryOf));
    const QRect frame = RectOf(summary["geometry"]);
    const QRect client = desktop->WindowGeometry(
        QStringLiteral("^") + U(GetParam().summaryTitle) + QStringLiteral("$"));
    ASSERT_TRUE(client.isValid());
    const int bar = client.top() - frame.top();
    desktop->Click(QPoint(frame.right() - bar / 2 - 2, frame.top() + bar / 2));
    dump = Expect([](const QJsonObject &d) { return Box(d)["active"].toBool(); },
        "the title bar's close button asked no question");
    box = Box(dump);
    desktop->Click(CentreOf(km::test::ControlWithText(box, U(GetParam().yes))["geometry"]));
    Expect([&](const QJsonObject &d) { return Box(d).isEmpty() && summaryOf(d).isEmpty(); },
        "the question did not take the click on its Yes button");
    EXPECT_FALSE(QFile::exists(file)) << "the file not approved stays";
}

// A preview the queue opened is a window the user works in: its print button prints what the
// printer then makes, or the user is told there, in front of it and in the user's words, why
// nothing printed, whatever the print system was doing when the preview opened or does while
// the user chooses in the print dialog.
TEST_P(PrintDesktopTest, AQueuedPreviewPrintsOrTellsTheUserWhyNothingPrinted)
{
    enum Act { Nothing, Reject, Pause, Stop, Remove };
    const struct
    {
        const char *what;
        Act before; // before the preview opens
        Act meanwhile; // while the user chooses in the print dialog
        const char *said; // nothing: printed
    } steps[] = {
        { "the queue takes it", Nothing, Nothing, nullptr },
        { "the queue is paused", Pause, Nothing, GetParam().paused },
        { "the queue refuses jobs", Reject, Nothing, GetParam().refused },
        { "the print service stops meanwhile", Nothing, Stop, GetParam().noService },
        { "the printer is removed meanwhile", Nothing, Remove, GetParam().removed },
        { "the print service was down", Stop, Nothing, GetParam().serviceDown },
        { "there is no printer", Remove, Nothing, GetParam().noPrinter },
    };
    const auto act = [this](Act a) {
        switch (a) {
        case Nothing:
            return true;
        case Reject:
            return server->Reject();
        case Pause:
            return server->Pause();
        case Stop:
            server->Stop();
            return true;
        case Remove:
            return server->Remove();
        }
        return false;
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        const int jobs = server->LastJob();
        ASSERT_TRUE(act(step.before));
        const auto [report, process] = QueuePreview("the queued preview did not come in front");
        desktop->Screenshot(
            QStringLiteral("queued-preview-%1-%2").arg(U(GetParam().name), U(step.what)), report);
        desktop->Click(report.topLeft() + PrintButtonOffset(process));
        if (step.before != Stop && step.before != Remove) {
            ExpectOf(
                process,
                [](const QJsonObject &d) {
                    for (const QJsonValue &w : d["windows"].toArray())
                        if (w["class"].toString() == QStringLiteral("QPrintDialog"))
                            return w["active"].toBool();
                    return false;
                },
                "the print button opened no print dialog");
            ASSERT_TRUE(act(step.meanwhile));
            desktop->Key(QStringLiteral("Return"));
        }
        if (step.said) {
            const QJsonObject dump = ExpectOf(
                process, [](const QJsonObject &d) { return Box(d)["active"].toBool(); },
                "the preview said nothing in front of it");
            desktop->Screenshot(
                QStringLiteral("queued-preview-said-%1-%2").arg(U(GetParam().name), U(step.what)));
            EXPECT_TRUE(km::test::TextsOf(Box(dump)).contains(
                QStringLiteral("TLabel Message Caption: ") + U(step.said)))
                << km::test::TextsOf(Box(dump)).join('\n').toStdString();
            desktop->Click(
                CentreOf(km::test::ControlWithText(Box(dump), QStringLiteral("OK"))["geometry"]));
            ExpectOf(
                process, [](const QJsonObject &d) { return Box(d).isEmpty(); },
                "the message did not close");
        }
        // The print system is itself again; then what it printed is read.
        if (step.before == Stop || step.meanwhile == Stop) {
            ASSERT_TRUE(server->Start());
        }
        if (step.before == Remove || step.meanwhile == Remove) {
            ASSERT_TRUE(server->AddQueue());
        }
        ASSERT_TRUE(server->Accept());
        ASSERT_TRUE(server->Resume());
        if (!step.said || step.before == Pause) {
            if (!step.said)
                Expect([&](const QJsonObject &) { return server->LastJob() == jobs + 1; },
                    "the print reached no queue");
            const km::test::PrintedJob printed = server->Printed(jobs + 1);
            EXPECT_EQ(printed.state, QStringLiteral("completed"));
            EXPECT_EQ(printed.pages, 1);
            EXPECT_TRUE(
                printed.text.contains(QString::fromUtf8("Zestawienie czasu pracy kierowców"))
                && printed.text.contains(QString::fromUtf8("Zażółć gęślą jaźń")))
                << printed.text.toStdString();
        } else if (step.before != Remove && step.meanwhile != Remove) {
            // (A queue removed takes the jobs it kept with it.)
            EXPECT_EQ(server->LastJob(), jobs);
        }
        // The user closes the preview with Esc.
        desktop->Key(QStringLiteral("Escape"));
        Expect(
            [](const QJsonObject &d) {
                return km::test::ChildWindow(Main(d), QStringLiteral("Trun_cr_form")).isEmpty();
            },
            "Esc did not close the queued preview");
    }
}

namespace {

// The window of a description that waits for the user's answer now; empty when none does.
QJsonObject Answering(const QJsonObject &d)
{
    for (const QJsonValue &w : d["windows"].toArray())
        if (w["modal"].toBool() && w["answers"].toBool())
            return w.toObject();
    return {};
}

} // namespace

// With the summary of generated files open and the user working in the main window, every
// window that waits for the user's answer stands in front of the summary, which stays on top:
// the file dialog of the preview's export and its print dialog, and the print dialog and the box
// of a queued preview, shown by its report process. After each, the main window is active again.
TEST_P(PrintDesktopTest, EveryWindowThatWaitsForAnAnswerStandsInFrontOfTheSummary)
{
    QJsonObject dump = OpenPreview();
    const auto button = [](const QJsonObject &d, const char *name) {
        return km::test::Control(Main(d), QStringLiteral("TToolButton"), QString::fromLatin1(name));
    };
    const QRect exportButton = RectOf(button(dump, "ExportTB")["geometry"]);
    const QPoint printButton = CentreOf(button(dump, "DrukujTB")["geometry"]);

    const QString file = folder.FilePath(QStringLiteral("tmp/Discora/wyniki/zestaw.pdf"));
    Queue(QStringLiteral("PrintOrExport=\"3\" Format=\"0\" Tytul=\"Zestaw szablonów\" "
                         "Nazwa=\"Karta drogowa\" GroupStart=\"0\" NazwaPliku=\"%1\"")
              .arg(file));
    const QString finished = QStringLiteral(": 1") + U(GetParam().of) + QStringLiteral("1 ");
    const auto summaryOf = [](const QJsonObject &d) {
        return km::test::WindowWithForm(d, QStringLiteral("Tpodsumowanie_gen_raport_form"));
    };
    dump = Expect(
        [&](const QJsonObject &d) {
            if (!summaryOf(d).isEmpty())
                return true;
            for (const QString &line : km::test::TextsOf(Main(d)))
                if (line.endsWith(finished))
                    return true;
            return false;
        },
        "the queue did not finish the set", 120000);
    if (summaryOf(dump).isEmpty()) {
        const QRect list = RectOf(km::test::Control(
            Main(dump), QStringLiteral("TQueueTree"), QStringLiteral("vdt"))["geometry"]);
        desktop->DoubleClick(QPoint(list.left() + 150, list.top() + 30));
    }
    Expect(
        [&](const QJsonObject &d) { return !summaryOf(d).isEmpty(); }, "the summary did not open");
    // The user clicks into the main window, on its status line.
    desktop->Click(CentreOf(km::test::Control(Main(desktop->Dump()), QStringLiteral("TStatusBar"),
        QStringLiteral("StatusBar"))["geometry"]));
    const auto mainActive = [&](const QJsonObject &d) {
        return Main(d)["active"].toBool() && Answering(d).isEmpty() && !summaryOf(d).isEmpty();
    };
    Expect(mainActive, "the main window did not become active beside the summary");

    // The export's file dialog and the print dialog of the host's preview, each closed with Esc.
    for (const QPoint &opener :
        { QPoint(exportButton.left() + 12, exportButton.center().y()), printButton }) {
        desktop->Click(opener);
        dump = Settled(Answering);
        const QJsonObject dialog = Answering(dump);
        desktop->Screenshot(
            QStringLiteral("%1-beside-the-summary").arg(dialog["class"].toString()));
        EXPECT_EQ(desktop->BoxesOutOfSight(dump), QString())
            << dialog["class"].toString().toStdString();
        desktop->Key(QStringLiteral("Escape"));
        Expect(mainActive, "the main window is not active again after the dialog");
    }

    // A queued preview: its print dialog, and the box telling that the print service stopped
    // meanwhile.
    const auto [report, process] = QueuePreview(
        "the queued preview did not come in front beside the summary", [&](const QJsonObject &d) {
            return !summaryOf(d).isEmpty() && !summaryOf(d)["active"].toBool();
        });
    desktop->Click(report.topLeft() + PrintButtonOffset(process));
    dump = ExpectOf(
        process, [](const QJsonObject &d) { return PrintDialogOf(d)["active"].toBool(); },
        "the queued preview's print button opened no print dialog");
    desktop->Screenshot(QStringLiteral("queued-print-dialog-beside-the-summary"));
    EXPECT_EQ(desktop->BoxesOutOfSight(dump), QString());
    server->Stop();
    desktop->Key(QStringLiteral("Return"));
    dump = ExpectOf(
        process, [](const QJsonObject &d) { return Box(d)["active"].toBool(); },
        "the queued preview said nothing in front of it");
    desktop->Screenshot(QStringLiteral("queued-box-beside-the-summary"));
    EXPECT_EQ(desktop->BoxesOutOfSight(dump), QString());
    EXPECT_TRUE(km::test::TextsOf(Box(dump)).contains(
        QStringLiteral("TLabel Message Caption: ") + U(GetParam().noService)))
        << km::test::TextsOf(Box(dump)).join('\n').toStdString();
    desktop->Click(
        CentreOf(km::test::ControlWithText(Box(dump), QStringLiteral("OK"))["geometry"]));
    ExpectOf(
        process, [](const QJsonObject &d) { return Box(d).isEmpty(); },
        "the box did not take the click on its button");
    ASSERT_TRUE(server->Start());
    EXPECT_FALSE(summaryOf(desktop->Dump()).isEmpty());
}

// A queued preview's print dialog, shown by its report process, follows the summary of generated
// files, which stays on top: a summary that opens while the dialog waits comes under it and leaves
// it the keyboard; a dialog opened over the summary stands among other programs' windows again
// once the summary has gone.
TEST_P(PrintDesktopTest, AQueuedPreviewsPrintDialogFollowsTheSummaryBothWays)
{
    const auto [report, process] = QueuePreview("the queued preview did not come in front");
    const QPoint printButton = report.topLeft() + PrintButtonOffset(process);
    const auto dialogActive
        = [](const QJsonObject &d) { return PrintDialogOf(d)["active"].toBool(); };
    desktop->Click(printButton);
    ExpectOf(process, dialogActive, "the queued preview's print button opened no print dialog");

    // A set of templates finishes while the dialog waits.
    const QString file = folder.FilePath(QStringLiteral("tmp/Discora/wyniki/zestaw.pdf"));
    Queue(QStringLiteral("PrintOrExport=\"3\" Format=\"0\" Tytul=\"Zestaw szablonów\" "
                         "Nazwa=\"Karta drogowa\" GroupStart=\"0\" NazwaPliku=\"%1\"")
              .arg(file));
    const auto summaryOf = [](const QJsonObject &d) {
        return km::test::WindowWithForm(d, QStringLiteral("Tpodsumowanie_gen_raport_form"));
    };
    Expect([&](const QJsonObject &d) { return !summaryOf(d).isEmpty(); },
        "the summary did not open by itself", 120000);
    QJsonObject dump = ExpectOf(process, dialogActive,
        "the print dialog did not keep the keyboard when the summary opened");
    desktop->Screenshot(QStringLiteral("summary-under-the-print-dialog"));
    EXPECT_EQ(desktop->BoxesOutOfSight(dump), QString());
    desktop->Key(QStringLiteral("Escape"));
    ExpectOf(
        process, [](const QJsonObject &d) { return PrintDialogOf(d).isEmpty(); },
        "Esc did not reach the print dialog");

    // Opened over the summary, the dialog stands above it, and above everything while it does.
    desktop->Click(printButton);
    dump = ExpectOf(process, dialogActive, "the print button opened no print dialog again");
    const QString dialog = PrintDialogOf(dump)["id"].toString();
    Expect([&](const QJsonObject &) { return desktop->StandsAbove(dialog); },
        "the print dialog opened over the summary does not stand above it");
    // The user closes the summary with its title bar's button, beside the dialog, and lets its
    // file go.
    const QRect frame = RectOf(summaryOf(desktop->Dump())["geometry"]);
    const QRect client = desktop->WindowGeometry(
        QStringLiteral("^") + U(GetParam().summaryTitle) + QStringLiteral("$"));
    Require(client.isValid(), QStringLiteral("the summary is not in sight"));
    const int bar = client.top() - frame.top();
    desktop->Click(QPoint(frame.right() - bar / 2 - 2, frame.top() + bar / 2));
    const QJsonObject box = Box(Settled(Box));
    desktop->Click(CentreOf(km::test::ControlWithText(box, U(GetParam().yes))["geometry"]));
    Expect([&](const QJsonObject &d) { return Box(d).isEmpty() && summaryOf(d).isEmpty(); },
        "the summary did not close");
    Expect([&](const QJsonObject &) { return !desktop->StandsAbove(dialog); },
        "the print dialog still stands above other programs' windows once the summary is gone");
    desktop->Screenshot(QStringLiteral("print-dialog-after-the-summary"));
}

INSTANTIATE_TEST_SUITE_P(Users, PrintDesktopTest, testing::Values(Polish, English),
    [](const testing::TestParamInfo<Language> &info) { return std::string(info.param.name); });

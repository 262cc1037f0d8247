// The report preview on a real desktop, as an office user meets it: the rate list printed into
// its preview, saved from the export button in every format its options offer (the button's
// face and the formats of its arrow's menu), each file read back by an outside reader, and
// mailed through the user's own mail program (a stub the test's desktop names as its mail
// handler, which records what it is given).
#include "host/db/hostdb.h"
#include "tests/e2e/desktop.h"
#include "tests/support/host_fixture.h"
#include "tests/support/read_back.h"
#include "tests/support/stub_mail_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using km::test::Desktop;
using km::test::HostFolder;
using km::test::ReadBack;
using km::test::StubMailProgram;

const QString ListForm = QStringLiteral("Tlista_stawka_minimalna_form");
const QString PreviewForm = QStringLiteral("Tcrystal_raport_form");
const QString ModuleCaption = QStringLiteral("Minimalne stawki wynagrodzenia");

class ReportDesktopTest : public km::test::DesktopFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDesktop());
        // The test's desktop for the host alone: the window manager keeps the machine's own.
        mail = std::make_unique<StubMailProgram>(folder.FilePath(QStringLiteral("pulpit")), true);
        BeforeTheHostStarts();
        ASSERT_NO_FATAL_FAILURE(StartHost());
    }

    void TearDown() override
    {
        DesktopFixture::TearDown();
        desktop.reset();
        mail.reset();
    }

    virtual void BeforeTheHostStarts() { }

    static bool ModalOpen(const QJsonObject &d)
    {
        for (const QJsonValue &w : d["windows"].toArray())
            if (w["modal"].toBool())
                return true;
        return false;
    }

    QJsonObject Button(const QJsonObject &d, const char *name)
    {
        return km::test::Control(Main(d), QStringLiteral("TToolButton"), QString::fromLatin1(name));
    }

    // The rate list printed into its preview from the list's print button and the chooser.
    QJsonObject OpenPreview()
    {
        const QJsonObject modules = km::test::MenuItem(
            Main(desktop->Dump())["menuBar"].toArray(), QStringLiteral("Moduły"));
        desktop->Click(km::test::CentreOf(modules["geometry"]));
        const QJsonObject menu = km::test::OpenMenu(Expect(
            [](const QJsonObject &d) { return !km::test::OpenMenu(d).isEmpty(); }, "no menu"));
        desktop->Click(km::test::CentreOf(
            km::test::MenuItem(menu["items"].toArray(), ModuleCaption)["geometry"]));
        QJsonObject dump = Expect(
            [this](const QJsonObject &d) {
                const QJsonObject list = km::test::ChildWindow(Main(d), ListForm);
                return list["visible"].toBool() && list["active"].toBool()
                    && !Button(d, "podglad").isEmpty();
            },
            "the rates module did not open");
        desktop->Click(km::test::CentreOf(Button(dump, "podglad")["geometry"]));
        dump = ExpectSettled(km::test::ColumnChooser, "the print button opened no column chooser");
        desktop->Click(km::test::CentreOf(km::test::ColumnChooserPrintButton(dump)["geometry"]));
        // On a busy machine the preview shows its first page before it becomes the active
        // child window: the state waited for is the preview in front.
        return Expect(
            [this](const QJsonObject &d) {
                const QJsonObject page = km::test::Control(
                    Main(d), QStringLiteral("TEdit"), QStringLiteral("MemoStronaZ"));
                return !ModalOpen(d)
                    && km::test::ChildWindow(Main(d), PreviewForm)["active"].toBool()
                    && !Button(d, "ExportTB").isEmpty()
                    && Button(d, "ExportTB")["enabled"].toBool(true)
                    && km::test::TextOfKind(page, QStringLiteral("Text")) == QStringLiteral("1");
            },
            "the print opened no preview on its first page");
    }

    // Names the file in the save dialog that shows and waits until it is written.
    void SaveAs(const QString &file, const char *what)
    {
        Expect(ModalOpen, what);
        desktop->Key(QStringLiteral("ctrl+a"));
        desktop->Type(file);
        desktop->Key(QStringLiteral("Return"));
        Expect([&](const QJsonObject &d) { return !ModalOpen(d) && QFileInfo(file).size() > 0; },
            "the export wrote no file");
    }

    // Runs SQL on the host's main database, beside the running host.
    void Execute(const QByteArray &sql)
    {
        sqlite3 *db = nullptr;
        const QByteArray file = QFile::encodeName(hostdb::FilesIn(folder.Path()).main);
        ASSERT_EQ(sqlite3_open(file.constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 60000);
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Two current rates of the user's own: one with a Cyrillic country name and an amount, one
    // with a Polish name; neither has an end date.
    void AddRates()
    {
        Execute("insert into panstwo (id_p, identyfikator, kod, waluta, min_wyn) values "
                "(11, '\xD0\xA3\xD0\xBA\xD1\x80\xD0\xB0\xD1\x97\xD0\xBD\xD0\xB0', 'UA', "
                "'UAH', 1), (12, '\xC5\x81otwa', 'LV', 'EUR', 1);"
                "insert into RozStawkaMinimalna (id_p, id_f, data_od, data_do, kwota, waluta, "
                "tools_kod) values (11, 1, julianday('2024-01-01') - 2415020.5, null, 13.1, 'UAH', "
                "0), (12, 1, julianday('2024-01-01') - 2415020.5, null, 1234.5, 'EUR', 0)");
    }

    // The rates read back from a saved CSV, HTML or XLS file: every rate row as wide as the
    // captions' row, an empty end date an empty cell, names as they are, and in a workbook the
    // amounts numbers and the title present.
    static void ExpectRateCells(const QString &file)
    {
        const std::vector<QStringList> rows = km::test::ReadBackRows(file);
        const auto header = std::find_if(rows.begin(), rows.end(),
            [](const QStringList &r) { return r.contains(QString::fromUtf8("Państwo")); });
        ASSERT_NE(header, rows.end());
        const auto column
            = [&](const char *caption) { return header->indexOf(QString::fromUtf8(caption)); };
        const qsizetype country = column("Państwo"), until = column("Obowiązuje do"),
                        rate = column("Stawka godzinowa"), currency = column("Waluta");
        ASSERT_TRUE(until >= 0 && rate >= 0 && currency >= 0);
        const bool sheet = QFileInfo(file).suffix() == QLatin1String("xls");
        int found = 0;
        for (auto r = header + 1; r != rows.end(); ++r) {
            if (r->value(currency).isEmpty())
                continue;
            EXPECT_EQ(r->size(), header->size()) << r->join('|').toStdString();
            const QString name = r->value(country);
            if (name == QString::fromUtf8("Україна")) {
                ++found;
                EXPECT_EQ(r->value(until), QString());
                EXPECT_EQ(r->value(currency), QStringLiteral("UAH"));
                if (sheet) {
                    EXPECT_EQ(r->value(rate), QStringLiteral("=13.1"));
                } else {
                    EXPECT_EQ(QString(r->value(rate)).replace(',', '.').toDouble(), 13.1);
                }
            } else if (name == QString::fromUtf8("Łotwa")) {
                ++found;
                EXPECT_EQ(r->value(until), QString());
                if (sheet) {
                    EXPECT_EQ(r->value(rate), QStringLiteral("=1234.5"));
                }
            }
        }
        EXPECT_EQ(found, 2);
        if (sheet) {
            QStringList all;
            for (const QStringList &r : rows)
                all += r;
            EXPECT_TRUE(all.contains(ModuleCaption)) << "the title";
        }
    }

    std::unique_ptr<StubMailProgram> mail;
};

TEST_F(ReportDesktopTest, ThePreviewSavesEveryOfferedFormatFromItsExportButton)
{
    AddRates();
    QJsonObject dump = OpenPreview();
    desktop->Screenshot(QStringLiteral("preview"));
    const QRect button = km::test::RectOf(Button(dump, "ExportTB")["geometry"]);
    ASSERT_FALSE(button.isEmpty());
    // The face: PDF.
    const QPoint face(button.left() + 12, button.center().y());
    const QPoint arrow(button.right() - 5, button.center().y());
    const QString pdf = folder.FilePath(QStringLiteral("lista.pdf"));
    desktop->Click(face);
    SaveAs(pdf, "the export button's face asked for no file name");
    EXPECT_TRUE(ReadBack(pdf).contains(QStringLiteral("EUR"))) << ReadBack(pdf).toStdString();

    // The arrow: a menu of the other formats, each saved under its own name.
    const struct
    {
        const char *item;
        const char *file;
    } formats[] = {
        { "Excel (XLS)", "lista.xls" },
        { "Excel (CSV)", "lista.csv" },
        { "HTML", "lista.html" },
        { "XML", "lista.xml" },
        { "RTF", "lista.rtf" },
    };
    for (const auto &f : formats) {
        SCOPED_TRACE(f.item);
        desktop->Click(arrow);
        const QJsonObject menu = km::test::OpenMenu(
            Expect([](const QJsonObject &d) { return !km::test::OpenMenu(d).isEmpty(); },
                "the export button's arrow opened no menu"));
        if (f.item == formats[0].item)
            desktop->Screenshot(QStringLiteral("export-menu"));
        const QJsonObject item
            = km::test::MenuItem(menu["items"].toArray(), QString::fromUtf8(f.item));
        ASSERT_FALSE(item.isEmpty()) << "no " << f.item << " in the export menu";
        desktop->Click(km::test::CentreOf(item["geometry"]));
        const QString file = folder.FilePath(QString::fromLatin1(f.file));
        SaveAs(file, "the menu item asked for no file name");
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        if (QFileInfo(file).suffix() == QLatin1String("rtf")) {
            const QByteArray rtf = written.readAll();
            EXPECT_TRUE(rtf.startsWith("{\\rtf") && rtf.contains("EUR"));
        } else {
            const QString text = ReadBack(file);
            EXPECT_TRUE(text.contains(QStringLiteral("EUR"))) << text.toStdString();
        }
        if (QFileInfo(file).suffix() != QLatin1String("xml")
            && QFileInfo(file).suffix() != QLatin1String("rtf"))
            ExpectRateCells(file);
    }
}

TEST_F(ReportDesktopTest, TheListIsMailedThroughTheUsersMailProgramWithItsAttachment)
{
    QJsonObject dump = OpenPreview();
    const QString title = [&] {
        for (const QJsonValue &child : Main(dump)["mdi"].toArray())
            if (child["active"].toBool())
                return child["title"].toString().trimmed();
        return QString();
    }();
    ASSERT_NO_FATAL_FAILURE(ChooseFromButtonMenu(
        Button(dump, "ExportMailTB"), QStringLiteral("PDF"), QStringLiteral("mail-menu")));

    Expect([&](const QJsonObject &) { return !mail->Received().isEmpty(); },
        "the mail program was not asked to compose a message");
    const QList<QUrl> links = mail->Received();
    ASSERT_EQ(links.size(), 1);
    const QUrl link = links.first();
    EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(link.path().isEmpty())
        << "no customer behind a list: the user names one; " << link.toString().toStdString();
    EXPECT_EQ(StubMailProgram::Field(link, QStringLiteral("subject")), QStringList { title });
    const QStringList attached = StubMailProgram::Field(link, QStringLiteral("attach"));
    ASSERT_EQ(attached.size(), 1);
    const QString file = attached.first();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("_1[0-9]{5}\\.pdf$")).match(file).hasMatch())
        << file.toStdString();
    EXPECT_NE(QFileInfo(file).absolutePath(), folder.Path())
        << "nothing of the mail in the program folder";
    EXPECT_TRUE(ReadBack(file).contains(QStringLiteral("EUR")));
    EXPECT_FALSE(QDir(mail->UndeliveredFolder()).exists()) << "the mail program took it";
    EXPECT_TRUE(km::test::MessageBox(desktop->Dump()).isEmpty());
}

// With a reports folder set, a PDF saved from the preview goes there without a question and the
// window of generated files lists it as the desktop writes paths; a file no program of the
// desktop opens is said to be so.
class ReportsFolderDesktopTest : public ReportDesktopTest
{
protected:
    void BeforeTheHostStarts() override
    {
        reports = folder.FilePath(QStringLiteral("raporty"));
        ASSERT_TRUE(QDir().mkpath(reports));
        // A PDF viewer the desktop names but does not have: no program opens the file.
        QFile list(folder.FilePath(QStringLiteral("pulpit/config/mimeapps.list")));
        ASSERT_TRUE(list.open(QIODevice::Append));
        list.write("application/pdf=km-no-pdf-viewer.desktop\n");
        list.close();
        sqlite3 *db = nullptr;
        const QByteArray file = QFile::encodeName(hostdb::FilesIn(folder.Path()).config);
        ASSERT_TRUE(QFileInfo::exists(QString::fromUtf8(file)));
        ASSERT_EQ(sqlite3_open(file.constData(), &db), SQLITE_OK);
        const QByteArray sql = "insert into zmienne (modul, nazwa, typ, wartosc) values ('ALL', "
                               "'sciezka_raporty', 'text', '"
            + reports.toUtf8() + "')";
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    static QJsonObject WindowShowing(const QJsonObject &d, const QString &text)
    {
        for (const QJsonValue &w : d["windows"].toArray())
            if (km::test::TextsOf(w.toObject()).join('\n').contains(text))
                return w.toObject();
        return {};
    }

    QString reports;
};

TEST_F(
    ReportsFolderDesktopTest, TheGeneratedFilesShowAsTheDesktopWritesThemAndAnUnopenedOneIsSaidSo)
{
    QJsonObject dump = OpenPreview();
    const QRect button = km::test::RectOf(Button(dump, "ExportTB")["geometry"]);
    ASSERT_FALSE(button.isEmpty());
    desktop->Click(QPoint(button.left() + 12, button.center().y()));
    // Clicked once it stands where the window manager placed it.
    const auto settled = desktop->WaitSettled([](const QJsonObject &d) {
        return km::test::WindowWithForm(d, QStringLiteral("Tgeneruj_form"));
    });
    dump = settled ? *settled : Failed("the export into the reports folder listed no files");
    const QJsonObject files = km::test::WindowWithForm(dump, QStringLiteral("Tgeneruj_form"));
    desktop->Screenshot(QStringLiteral("generated-files"), km::test::RectOf(files["geometry"]));
    const QJsonObject link
        = km::test::Control(files, QStringLiteral("TLabel"), QStringLiteral("Label2"));
    const QString shown = km::test::TextsOf(files).join('\n');
    EXPECT_TRUE(shown.contains(reports + QLatin1Char('/'))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1Char('\\'))) << shown.toStdString();

    desktop->Click(km::test::CentreOf(link["geometry"]));
    const QString unopened = QStringLiteral("Nie można otworzyć pliku");
    const auto told
        = desktop->WaitSettled([&](const QJsonObject &d) { return WindowShowing(d, unopened); });
    dump = told ? *told : Failed("a file no program opens was not said to be so");
    const QJsonObject box = WindowShowing(dump, unopened);
    desktop->Screenshot(QStringLiteral("file-not-opened"), km::test::RectOf(box["geometry"]));
    EXPECT_TRUE(km::test::TextsOf(box).join('\n').contains(reports + QLatin1Char('/')));
    desktop->Key(QStringLiteral("Return"));
    Expect([&](const QJsonObject &d) { return WindowShowing(d, unopened).isEmpty(); },
        "the message did not close");
}

} // namespace

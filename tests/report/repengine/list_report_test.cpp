// The generic list report end to end: the rates module's list printed from the host through the
// engine the host holds, shown in a preview inside the host, and exported from that preview,
// read back by outside readers.
#include "host/core/libraries.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"
#include "report/repengine/preview_window.h"
#include "tests/modules/minrates/minrates_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/office_users.h"
#include "tests/support/read_back.h"
#include "tests/support/stub_mail_program.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <freexl.h>
#include <pugixml.hpp>

namespace {

// Gives the program's standard output, or an empty string when it cannot start, runs longer than
// 60 seconds or ends with a code other than 0. Callers cannot tell these apart from empty output,
// so they assert on what they find in the text.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A word of a PDF page as poppler reads it, its box in points.
struct Word
{
    QString text; // as poppler escapes it
    QRectF box;
};

// Pages count from 1. pdftotext -bbox writes each word as an element with its corners, and the
// pattern takes the attributes in the order it writes them: captures 1 and 2 are the upper left
// corner, 3 and 4 the lower right, 5 the text. When the tool fails the result is empty, so a
// caller checks for that before it looks for overlaps.
std::vector<Word> wordsOfPage(const QString &pdf, int page)
{
    const QString boxes = run(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
            QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-") });
    std::vector<Word> words;
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                                            "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"))
              .globalMatch(boxes);
    while (it.hasNext()) {
        const QRegularExpressionMatch w = it.next();
        words.push_back({ w.captured(5),
            QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                QPointF(w.captured(3).toDouble(), w.captured(4).toDouble())) });
    }
    return words;
}

// The pictures of a PDF page as poppler places them, in points.
std::vector<QRectF> picturesOfPage(const QString &pdf, int page, const QString &scratch)
{
    // Zoom 1 makes one unit of pdftohtml equal to one point, so these boxes can be compared with
    // those from wordsOfPage; at the tool's own default zoom they would be larger. scratch is the
    // output name handed to the tool.
    const QString xml = run(QStringLiteral("pdftohtml"),
        { QStringLiteral("-xml"), QStringLiteral("-stdout"), QStringLiteral("-zoom"),
            QStringLiteral("1"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
            QString::number(page), pdf, scratch });
    std::vector<QRectF> pictures;
    pugi::xml_document doc;
    doc.load_string(xml.toUtf8().constData());
    // If the tool failed, the document is empty, no image node is found and the result is an empty
    // list.
    for (const pugi::xpath_node &n : doc.select_nodes("//image"))
        pictures.emplace_back(n.node().attribute("left").as_double(),
            n.node().attribute("top").as_double(), n.node().attribute("width").as_double(),
            n.node().attribute("height").as_double());
    return pictures;
}

// Whether any ink falls inside the box (in points) of the page drawn at 144 dpi.
bool inked(const QImage &page, const QRectF &box)
{
    // A point is 1/72 inch, so at 144 dpi it is two pixels. The rectangle is rounded outwards and
    // then cut to the page, which keeps pixel() in range: 10.2 to 20.4 points becomes 20.4 to 40.8
    // and covers pixels 20 to 40. A box wholly off the paper leaves nothing to scan and counts as
    // not inked.
    const QRect r = QRectF(box.topLeft() * 2, box.bottomRight() * 2).toAlignedRect() & page.rect();
    // QRect's bottom() and right() are the last pixels inside, hence the <= in both loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                return true;
    return false;
}

// A kept message as a mail reader sees it: recipients, subject and each attachment's
// name and bytes (read by Python's own mail parser).
QJsonObject readMail(const QString &file)
{
    // A missing To header and an empty one both come out as an empty string. The attachment
    // travels as Base64 because JSON cannot carry raw bytes. get_content() gives bytes for a PDF;
    // for a text attachment it would give a str, which b64encode refuses, and the script would
    // then fail.
    static const char reader[] = R"(
import base64, email, email.policy, json, sys
m = email.message_from_binary_file(open(sys.argv[1], "rb"), policy=email.policy.default)
print(json.dumps({"to": dict(m.raw_items()).get("To", "").strip(), "subject": str(m["Subject"]),
    "attachments": [{"name": a.get_filename(),
                     "data": base64.b64encode(a.get_content()).decode()}
                    for a in m.iter_attachments()]}))
)";
    QProcess p;
    p.start(QStringLiteral("python3"), { QStringLiteral("-c"), QString::fromLatin1(reader), file });
    // Any failure ends in an empty object, which the caller must rule out first, since a key that
    // is absent also reads as an empty string.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Prints the list through the host's own window and works on the preview that stays open. SetUp
// prepares the engine and the rates, printRateList gives the preview, and exportFrom and reportOf
// act on it. A test that needs other data, user names or printer settings changes them before it
// prints.
class ListReport : public km::test::ModulFixture
{
protected:
    // The base fixture comes first, as the inserts need its database. The loop adds amounts 10 to
    // 99, with start dates one day apart from 1 January 2023. Tests rely on these numbers: 99 is
    // the last amount they search for, and 90 is the number of EUR rows they start counting from.
    // If the engine does not load, the fatal failure here keeps the test body from running.
    void SetUp() override
    {
        ModulFixture::SetUp();
        // As StartKM does at its start.
        ASSERT_NE(host::LoadHostLibrary(QStringLiteral("repengine.dll")), nullptr);
        // Enough rates for several pages.
        for (int i = 0; i < 90; ++i)
            Wykonaj(QStringLiteral("insert into RozStawkaMinimalna (id_p, id_f, data_od, kwota, "
                                   "waluta, tools_kod) values (10, 1, %1, %2, 'EUR', 0)")
                        .arg(Dzien(2023, 1, 1) + i)
                        .arg(10 + i));
    }

    // Prints the rate list from its window in the host, as its print button does; the preview
    // the engine leaves open.
    TForm *printRateList(const std::function<void(TFrame *)> &beforePrint = {})
    {
        TForm *list = OtworzZHosta();
        // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded and null is passed on for the caller to assert.
        EXPECT_NE(list, nullptr);
        if (!list)
            return nullptr;
        auto *frame = Komponent<TFrame>(list, "lista_stawka_minimalna_frame");
        Komponent<TCheckBox>(frame, "TylkoAktualneCK")->SetChecked(false);
        // Runs when the frame is open but before the print button is clicked, so a test can still
        // change the grid that gets printed.
        if (beforePrint)
            beforePrint(frame);
        // Has to exist before the click on podglad, because that click brings up the chooser and
        // the answer must come from inside it.
        km::test::ModalResponder chooser(
            QStringLiteral("print_preview"), [](vcl::modal::Window &w) {
                static_cast<TControl *>(
                    w.Form->FindComponent(QStringLiteral("print_preview_button")))
                    ->Click();
            });
        Komponent<TToolButton>(frame, "podglad")->Click();
        Application->ProcessMessages();
        TForm *preview = nullptr;
        // The print button returns nothing, so the preview is looked up by class name among the
        // application's components. If there were several, the last one would be taken; with none
        // the result is null.
        for (int i = 0; i < Application->ComponentCount(); ++i) {
            auto *f = qobject_cast<TForm *>(Application->Components(i));
            if (f && f->ClassName() == QLatin1String("Tcrystal_raport_form"))
                preview = f;
        }
        return preview;
    }

    // Exports the preview's report as its export button or menu item does, into `file`.
    static void exportFrom(TForm *preview, const char *item, const QString &file)
    {
        // The save dialog is answered while the click below is still running, so the responder is
        // made first. It sets the file name before closing with mrOk, as a user's choice would.
        km::test::ModalResponder save(
            QStringLiteral("ExportSaveDialog"), [&](vcl::modal::Window &w) {
                w.SetFiles({ file });
                w.Close(mrOk);
            });
        // The item may be a tool button, such as ExportTB, or a menu item, such as CSVPopUmMenu,
        // so both types are tried. The ASSERT leaves this function but not the test that called
        // it, which is why callers check for the written file themselves.
        auto *sender = preview->FindComponent(QString::fromLatin1(item));
        ASSERT_NE(sender, nullptr) << item;
        if (auto *button = qobject_cast<TToolButton *>(sender))
            button->Click();
        else
            qobject_cast<TMenuItem *>(sender)->Click();
    }

    // The rate list printed into a preview and exported from there as a PDF file; its path.
    QString exportedRateList()
    {
        TForm *preview = printRateList();
        EXPECT_NE(preview, nullptr);
        const QString pdf = host.FilePath(QStringLiteral("lista-stawek.pdf"));
        if (preview)
            exportFrom(preview, "ExportTB", pdf);
        // Checked also when there was no preview. The path is returned either way, so a caller
        // still asserts on what it reads from the file.
        EXPECT_TRUE(QFile::exists(pdf));
        return pdf;
    }

    // The component belongs to the preview and is valid as long as the preview is. The result is
    // null when there is no such component or it has another type.
    static TCrpe *reportOf(TForm *preview)
    {
        return qobject_cast<TCrpe *>(preview->FindComponent(QStringLiteral("CrystalRaport")));
    }
};

TEST_F(ListReport, TheRateListShowsInAPreviewAndExportsFromItToPdfAndXls)
{
    TForm *preview = printRateList();
    ASSERT_NE(preview, nullptr) << "the preview stays open after the call";
    EXPECT_TRUE(preview->Visible());
    EXPECT_EQ(preview->FormStyle(), fsMDIChild);
    EXPECT_FALSE(QFile::exists(host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml"))))
        << "the list's data file goes with the call";
    TCrpe *report = reportOf(preview);
    ASSERT_NE(report, nullptr);
    // The preview's page count is the yardstick for the PDF: with 4 pages, page 2 must say "Strona
    // 2 z 4", so a different total in the export fails on the footer.
    const int pages = report->Pages()->Count();
    // With a single page the loop below could not show that headers and footers are repeated.
    ASSERT_GT(pages, 1);

    // Every page of the PDF has the list's title, its column captions and its page footer.
    const QString pdf = host.FilePath(QStringLiteral("lista.pdf"));
    exportFrom(preview, "ExportTB", pdf);
    ASSERT_TRUE(QFile::exists(pdf));
    QString all;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const QString page = run(QStringLiteral("pdftotext"),
            { QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(p),
                QStringLiteral("-l"), QString::number(p), pdf, QStringLiteral("-") });
        EXPECT_TRUE(page.contains(QString::fromUtf8("Minimalne stawki"))) << "page header";
        EXPECT_TRUE(page.contains(QString::fromUtf8("Państwo"))) << "column captions";
        EXPECT_TRUE(page.contains(QStringLiteral("Strona %1 z %2").arg(p).arg(pages)))
            << "page footer";
        // The pages are joined because a rate may stand on any of them.
        all += page;
    }
    // Each of the added rates, with its amount and currency.
    for (int i = 0; i < 90; ++i)
        EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral(" %1 +EUR ").arg(10 + i))))
            << 10 + i;
    EXPECT_TRUE(all.contains(QString::fromUtf8("Kierowca, grupa 4 (współczynnik 120M)")));

    const QString xls = host.FilePath(QStringLiteral("lista.xls"));
    exportFrom(preview, "XLSPopUmMenu", xls);
    const void *h = nullptr;
    ASSERT_EQ(freexl_open(xls.toUtf8().constData(), &h), FREEXL_OK);
    ASSERT_EQ(freexl_select_active_worksheet(h, 0), FREEXL_OK);
    unsigned rowCount = 0;
    unsigned short colCount = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(h, &rowCount, &colCount), FREEXL_OK);
    QStringList cells;
    // Turns the sheet into lines of cells joined by '|'. Cells that are neither text nor number
    // add nothing, so the neighbours close up: an amount of 10 followed by EUR reads "|10|EUR|"
    // even if an empty cell lies between them. This check therefore says nothing about columns;
    // the next test does that.
    for (unsigned r = 0; r < rowCount; ++r) {
        QStringList line;
        for (unsigned short c = 0; c < colCount; ++c) {
            FreeXL_CellValue v;
            ASSERT_EQ(freexl_get_cell_value(h, r, c, &v), FREEXL_OK);
            if (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT)
                line << QString::fromUtf8(v.value.text_value);
            else if (v.type == FREEXL_CELL_DOUBLE || v.type == FREEXL_CELL_INT)
                line << QString::number(
                    v.type == FREEXL_CELL_INT ? double(v.value.int_value) : v.value.double_value);
        }
        cells << line.join(QLatin1Char('|'));
    }
    freexl_close(h);
    const QString sheet = cells.join(QLatin1Char('\n'));
    for (int i = 0; i < 90; ++i)
        EXPECT_TRUE(sheet.contains(QStringLiteral("|%1|EUR|").arg(10 + i))) << 10 + i;
    EXPECT_TRUE(sheet.contains(QString::fromUtf8("współczynnik")));
}

// Saved from the preview and read back by the readers a user's programs use, every rate keeps
// its values under their captions: an open-ended rate has an empty cell under "Obowiązuje do",
// Polish and Cyrillic names stand as they are, and the workbook's amounts are numbers with its
// title above them.
TEST_F(ListReport, EachRateKeepsItsValuesUnderTheirCaptionsInCsvHtmlAndXls)
{
    // The two countries must exist before their rates, and both inserts must come before the list
    // is opened and printed.
    Wykonaj(QString::fromUtf8("insert into panstwo (id_p, identyfikator, kod, waluta, min_wyn) "
                              "values (11, 'Україна', 'UA', 'UAH', 1), "
                              "(12, 'Łotwa', 'LV', 'EUR', 1)"));
    // Country 11 gets an open-ended rate of 13.1 UAH, country 12 a rate of 1234.5 EUR that ends on
    // 31 December 2024. Just the second adds to the EUR rows, which makes 90 + 1 = 91 below.
    Wykonaj(QStringLiteral("insert into RozStawkaMinimalna (id_p, id_f, data_od, data_do, kwota, "
                           "waluta, tools_kod) values (11, 1, %1, null, 13.1, 'UAH', 0), "
                           "(12, 1, %1, %2, 1234.5, 'EUR', 0)")
                .arg(Dzien(2024, 1, 1))
                .arg(Dzien(2024, 12, 31)));
    TForm *preview = printRateList();
    ASSERT_NE(preview, nullptr);
    const QString country = QString::fromUtf8("Państwo"),
                  until = QString::fromUtf8("Obowiązuje do"),
                  rate = QStringLiteral("Stawka godzinowa"), currency = QStringLiteral("Waluta");
    const struct
    {
        const char *item;
        const char *file;
    } formats[] = { { "CSVPopUmMenu", "lista.csv" }, { "HTMLPopUmMenu", "lista.html" },
        { "XLSPopUmMenu", "lista.xls" } };
    for (const auto &f : formats) {
        SCOPED_TRACE(f.file);
        const QString file = host.FilePath(QString::fromLatin1(f.file));
        exportFrom(preview, f.item, file);
        const std::vector<QStringList> rows = km::test::ReadBackRows(file);
        // The captions' row is found by its content, because title rows may stand above it and
        // their number may differ between formats.
        const auto header = std::find_if(
            rows.begin(), rows.end(), [&](const QStringList &r) { return r.contains(country); });
        ASSERT_NE(header, rows.end());
        // Columns are looked up by caption, so their order is free. A missing caption gives -1,
        // which the checks below stop before the index is used.
        const auto column = [&](const QString &caption) { return header->indexOf(caption); };
        ASSERT_GE(column(until), 0);
        ASSERT_GE(column(rate), 0);
        ASSERT_GE(column(currency), 0);
        // Each data row as wide as the captions' row.
        int rates = 0;
        // Searches below the captions' row only. The pointer leads into rows, so it is good for
        // this pass of the loop; null means the country is not in the file.
        const auto rowOf = [&](const QString &name) -> const QStringList * {
            for (auto r = header + 1; r != rows.end(); ++r)
                if (r->value(column(country)) == name)
                    return &*r;
            return nullptr;
        };
        for (auto r = header + 1; r != rows.end(); ++r)
            if (r->value(column(currency)) == QLatin1String("EUR")) {
                ++rates;
                // If an empty cell were left out of a row, the values after it would move under
                // the wrong captions; the row would then be shorter than the captions' row.
                EXPECT_EQ(r->size(), header->size()) << r->join('|').toStdString();
            }
        // A lower bound, so further EUR rates in the database do no harm.
        EXPECT_GE(rates, 91);
        const QStringList *ua = rowOf(QString::fromUtf8("Україна"));
        const QStringList *lv = rowOf(QString::fromUtf8("Łotwa"));
        ASSERT_TRUE(ua && lv);
        // value() gives an empty string past the end of a row too, so the empty end date checked
        // next means something only when the row has its full width.
        EXPECT_EQ(ua->size(), header->size());
        EXPECT_EQ(ua->value(column(until)), QString());
        EXPECT_EQ(ua->value(column(currency)), QStringLiteral("UAH"));
        EXPECT_TRUE(lv->value(column(until)).contains(QStringLiteral("2024")));
        if (QByteArray(f.file).endsWith("xls")) {
            // In the workbook the amounts are expected with a leading '=', exactly and without
            // digit grouping; the other two formats are compared as shown text further down.
            EXPECT_EQ(ua->value(column(rate)), QStringLiteral("=13.1"));
            EXPECT_EQ(lv->value(column(rate)), QStringLiteral("=1234.5"));
            QStringList all;
            for (const QStringList &r : rows)
                all += r;
            EXPECT_TRUE(all.contains(QStringLiteral("Minimalne stawki wynagrodzenia")));
        } else {
            // As the list shows the amount.
            const auto amount = [](QString t) {
                // Undoes the display format: "1 234,50" loses its plain or no-break space, the
                // comma becomes a point, and 1234.50 reads as 1234.5. Text that is no number gives
                // 0 and fails the comparison.
                t.remove(QLatin1Char(' '))
                    .remove(QChar(0xA0))
                    .replace(QLatin1Char(','), QLatin1Char('.'));
                return t.toDouble();
            };
            EXPECT_DOUBLE_EQ(amount(ua->value(column(rate))), 13.1);
            EXPECT_DOUBLE_EQ(amount(lv->value(column(rate))), 1234.5);
        }
    }
}

TEST_F(ListReport, AListWiderThanThePagePrintsEveryColumnOnThePage)
{
    // The user widened every column far past the width of a page.
    QStringList titles;
    // The widths change between opening the window and printing, so the report is built from the
    // widened grid.
    TForm *preview = printRateList([&titles](TFrame *frame) {
        auto *grid = Komponent<TVDXVirtualDBGrid>(frame, "ListaGrid");
        for (int i = 0; i < grid->Columns()->Count(); ++i) {
            TColumn *c = grid->Columns()->Items(i);
            // Hidden columns and those without a caption are left as they are and not expected on
            // the page.
            if (!c->Visible() || c->Title()->Caption().isEmpty())
                continue;
            c->SetWidth(c->Width() * 3);
            titles << c->Title()->Caption();
        }
    });
    ASSERT_NE(preview, nullptr);
    ASSERT_GE(titles.size(), 4);
    const QString pdf = host.FilePath(QStringLiteral("szeroka.pdf"));
    exportFrom(preview, "ExportTB", pdf);
    ASSERT_TRUE(QFile::exists(pdf));

    // Every word of the first page with its box, read back by poppler.
    const QString boxes = run(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
            QStringLiteral("1"), pdf, QStringLiteral("-") });
    const QRegularExpressionMatch page
        = QRegularExpression(QStringLiteral("<page width=\"([0-9.]+)\"")).match(boxes);
    ASSERT_TRUE(page.hasMatch()) << boxes.toStdString();
    const double pageWidth = page.captured(1).toDouble();
    // A4 is about 595 points wide upright and 842 on its side, so 800 tells the two apart.
    EXPECT_GT(pageWidth, 800) << "an A4 page turned to landscape";
    QStringList onPage;
    QRegularExpressionMatchIterator words = QRegularExpression(
        QStringLiteral(
            "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"))
                                                .globalMatch(boxes);
    while (words.hasNext()) {
        const QRegularExpressionMatch w = words.next();
        // Only words lying wholly between the page's left and right edges count. On a page 842
        // points wide, a word that ends at 850 is in the file but would be cut off on paper, so it
        // is left out and its title fails below.
        if (w.captured(1).toDouble() >= 0 && w.captured(2).toDouble() <= pageWidth)
            onPage << w.captured(3); // as poppler escapes it
    }
    const QString text = onPage.join(QLatin1Char(' '));
    for (const QString &title : titles) {
        // Poppler reports single words, and a long title may wrap, so a title is looked for word
        // by word. The words are escaped because those in onPage are.
        for (const QString &word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_TRUE(onPage.contains(word.toHtmlEscaped()))
                << "title " << title.toStdString() << " in " << text.toStdString();
    }
    // The rows' values: the amounts and their currency, the country of the rates.
    EXPECT_TRUE(onPage.contains(QStringLiteral("EUR")));
    EXPECT_TRUE(onPage.contains(QStringLiteral("10")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("współczynnik")));
}

TEST_F(ListReport, TheRateListIsMailedFromItsPreviewThroughTheUsersMailProgram)
{
    // TEMP is pointed into the host's folder before the export is made, so the test knows where
    // the attachment will lie and can open it there.
    const QString temp = host.FilePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    qputenv("TEMP", QFile::encodeName(temp));
    TForm *preview = printRateList();
    ASSERT_NE(preview, nullptr);
    auto *pdf
        = qobject_cast<TMenuItem *>(preview->FindComponent(QStringLiteral("PDFMailPopUmMenu")));
    ASSERT_NE(pdf, nullptr);
    // Any name, an underscore and six digits of which the first is 1, as in lista_123456.pdf.
    const QRegularExpression mailedName(QStringLiteral("^.+_1[0-9]{5}\\.pdf$"));

    // The compose window of the mail program the desktop names, filled in.
    {
        // The inner block ends this desktop before the second one is made further down, so the two
        // never stand at the same time.
        km::test::StubMailProgram desktop(host.FilePath(QStringLiteral("pulpit")), true);
        pdf->Click();
        const QList<QUrl> links = desktop.WaitForReceived(1);
        ASSERT_EQ(links.size(), 1);
        // No customer behind a list: the recipient is left for the user to fill in.
        EXPECT_TRUE(links[0].path().isEmpty()) << links[0].toString().toStdString();
        // The caption may hold line breaks or runs of spaces; simplified() turns each into one
        // space, which is the form expected in the link.
        EXPECT_EQ(km::test::StubMailProgram::Field(links[0], QStringLiteral("subject")),
            QStringList { preview->Caption().simplified() })
            << "one line, as a subject is";
        const QStringList attached
            = km::test::StubMailProgram::Field(links[0], QStringLiteral("attach"));
        ASSERT_EQ(attached.size(), 1);
        const QFileInfo file(attached[0]);
        EXPECT_TRUE(mailedName.match(file.fileName()).hasMatch()) << file.fileName().toStdString();
        EXPECT_EQ(file.absolutePath(), temp + QStringLiteral("/Discora"));
        // The link carries a path and not the content, so the file has to be there and readable
        // while the mail program composes.
        QFile exported(file.absoluteFilePath());
        ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
        EXPECT_TRUE(exported.readAll().startsWith("%PDF"));
    }

    // No mail program: the message waits in the user's own folder for a mail reader.
    km::test::StubMailProgram desktop(host.FilePath(QStringLiteral("bez-poczty")), false);
    QStringList told;
    km::test::ModalResponder box(QStringLiteral("MessageBox"), [&told](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    QStringList opened;
    // The hook notes the folder the user is shown. It refers to a local list, so it must not
    // outlive this test.
    rtl::hooks::setOpenDocument([&opened](const QString &target) {
        opened << target;
        return true;
    });
    pdf->Click();
    // The desktop answers when it has looked for a mail program; the user is told and shown
    // the folder then.
    const bool shown = km::test::WaitUntil([&opened] { return !opened.isEmpty(); },
        std::chrono::seconds(60), "the folder of the message no mail program took");
    // Cleared before the ASSERT, because a failing ASSERT leaves the test at once and would keep a
    // hook pointing at a list that is gone.
    rtl::hooks::setOpenDocument({});
    ASSERT_TRUE(shown);
    EXPECT_EQ(told.size(), 1);
    const QDir kept(desktop.UndeliveredFolder());
    EXPECT_EQ(opened, QStringList { kept.path() });
    const QStringList messages = kept.entryList({ QStringLiteral("*.eml") }, QDir::Files);
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject mail = readMail(kept.filePath(messages.first()));
    ASSERT_FALSE(mail.isEmpty()) << "the message does not read as mail";
    EXPECT_EQ(mail["to"].toString(), QString());
    EXPECT_EQ(mail["subject"].toString(), preview->Caption().trimmed());
    const QJsonArray attachments = mail["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QString name = attachments[0]["name"].toString();
    EXPECT_TRUE(mailedName.match(name).hasMatch()) << name.toStdString();
    // The attachment is the exported list itself, as it stays in the temporary folder.
    QFile exported(temp + QStringLiteral("/Discora/") + name);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly)) << exported.fileName().toStdString();
    // Undoes the Base64 that readMail put on the bytes. Comparing them whole shows that the mail
    // encoding has changed nothing, not even line ends, which a check of the first bytes would
    // miss.
    const QByteArray data = QByteArray::fromBase64(attachments[0]["data"].toString().toLatin1());
    EXPECT_TRUE(data.startsWith("%PDF"));
    EXPECT_EQ(data, exported.readAll());
}

TEST_F(ListReport, TheHeaderShowsWhoPrintedTheListInFull)
{
    // The name is changed before printing, as the header text is fixed once the report is made.
    Wykonaj(QStringLiteral("update uzytkownik set nazwisko = 'Wiśniewska-Kowalczyk', imie = "
                           "'Katarzyna Aleksandra' where uzytkownik = 'admin'"));
    const QString pdf = exportedRateList();
    const std::vector<Word> words = wordsOfPage(pdf, 1);
    ASSERT_FALSE(words.empty());

    // The page as a reader sees it: every word of the printed-by line has its ink on paper.
    const QString scratch = host.FilePath(QStringLiteral("strona"));
    // Draws page 1 in grey at 144 dpi, the scale inked() expects. With -singlefile the tool adds
    // no page number to the name, so the picture is the scratch name plus ".pgm".
    run(QStringLiteral("pdftoppm"),
        { QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("144"),
            QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
            QStringLiteral("-singlefile"), pdf, scratch });
    const QImage page(scratch + QStringLiteral(".pgm"));
    ASSERT_FALSE(page.isNull());
    // Split where poppler splits: the two first names are two words, while the hyphenated surname
    // stays one.
    const QStringList line { QString::fromUtf8("Wydrukował(a):"),
        QString::fromUtf8("Wiśniewska-Kowalczyk"), QStringLiteral("Katarzyna"),
        QStringLiteral("Aleksandra"), QStringLiteral("(admin)") };
    std::vector<const Word *> printedBy;
    for (const QString &text : line) {
        auto found = std::find_if(
            words.begin(), words.end(), [&](const Word &w) { return w.text == text; });
        ASSERT_NE(found, words.end()) << text.toStdString();
        // A PDF can hold text that is clipped when drawn, and pdftotext still reports it, so
        // finding the word is not enough; its box must also show ink.
        EXPECT_TRUE(inked(page, found->box)) << text.toStdString() << " is cut off";
        printedBy.push_back(&*found);
    }
    for (const Word *mine : printedBy) {
        for (const Word &other : words) {
            // Compares addresses, not texts, so a second word with the same text elsewhere still
            // counts as another word. printedBy points into words, which must not change in the
            // meantime.
            if (std::find(printedBy.begin(), printedBy.end(), &other) == printedBy.end()) {
                EXPECT_FALSE(mine->box.intersects(other.box))
                    << mine->text.toStdString() << " runs into " << other.text.toStdString();
            }
        }
    }
}

// An English user: the preview's title, the page's own texts and the file's title come in
// English, as the list's captions do.
class EnglishListReport : public ListReport
{
protected:
    // Changes just the user; the engine and the 90 rates still come from ListReport's SetUp.
    QString Login() const override { return QStringLiteral("jkowalski"); }
};

TEST_F(EnglishListReport, TheReportsOwnTextsComeInTheUsersLanguage)
{
    TForm *preview = printRateList();
    ASSERT_NE(preview, nullptr);
    // The caption may begin with something else, so only its end is compared.
    EXPECT_TRUE(preview->Caption().endsWith(QStringLiteral("List printout")))
        << preview->Caption().toStdString();
    const QString pdf = host.FilePath(QStringLiteral("list.pdf"));
    exportFrom(preview, "ExportTB", pdf);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString page = run(QStringLiteral("pdftotext"),
        { QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
            QStringLiteral("-") });
    EXPECT_TRUE(page.contains(QStringLiteral("Printed on: "))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Printed by: Kowalski Jan"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Page 1 of "))) << page.toStdString();
    const QString info = run(QStringLiteral("pdfinfo"), { pdf });
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title: +List printout"))))
        << info.toStdString();
    // All three places where the report's texts turn up are searched for leftovers. "Resstrings"
    // is no Polish word but the beginning of a text's resource key, so a key shown in place of its
    // text fails as well.
    for (const QString &text : { preview->Caption(), page, info })
        for (const char *polish :
            { "Wydruk", "Data wydruku", "Wydrukował", "Strona", "Resstrings" })
            EXPECT_FALSE(text.contains(QString::fromUtf8(polish))) << polish;
}

TEST_F(ListReport, TheHeaderPictureStandsBesideTheColumnTitles)
{
    const QString pdf = exportedRateList();
    const std::vector<Word> words = wordsOfPage(pdf, 1);
    ASSERT_FALSE(words.empty());
    const std::vector<QRectF> pictures
        = picturesOfPage(pdf, 1, host.FilePath(QStringLiteral("obrazy")));
    // Without this, a page with no picture at all would pass the loop below.
    ASSERT_FALSE(pictures.empty()) << "the list's header picture";
    // Both kinds of box are in points from the page's upper left corner. intersects() needs a
    // shared area, so a picture that merely touches a word is accepted.
    for (const QRectF &picture : pictures) {
        for (const Word &w : words)
            EXPECT_FALSE(picture.intersects(w.box))
                << "the picture covers " << w.text.toStdString();
    }
}

// A list turned to landscape in its preview: the rule under the column titles, the page footer
// and the header picture take the landscape page's width, not a portrait page's.
TEST_F(ListReport, ALandscapeListSpansItsFurnitureAcrossTheLandscapePage)
{
    // Names a default printer for the current user, in the usual form of device, driver and port.
    // It is written before printing; the second argument of OpenKey creates the key if it is not
    // there yet.
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(KluczDrukarkiDomyslnej, true));
    registry.WriteString(QStringLiteral("Device"), QStringLiteral("Biuro,winspool,Ne01:"));
    TForm *preview = printRateList();
    ASSERT_NE(preview, nullptr);
    // The button switches the orientation, so it is clicked only when the report is not in
    // landscape already; otherwise the click would turn it back.
    if (reportOf(preview)->Printer()->Orientation() != crpeLandscape)
        qobject_cast<TToolButton *>(preview->FindComponent(QStringLiteral("Orientation")))->Click();
    ASSERT_EQ(reportOf(preview)->Printer()->Orientation(), crpeLandscape);
    const QString pdf = host.FilePath(QStringLiteral("poziomo.pdf"));
    exportFrom(preview, "ExportTB", pdf);
    ASSERT_TRUE(QFile::exists(pdf));

    const QString size = run(QStringLiteral("pdfinfo"), { pdf });
    const QRegularExpressionMatch points
        = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(size);
    ASSERT_TRUE(points.hasMatch()) << size.toStdString();
    const double width = points.captured(1).toDouble();
    // For A4 this is about 841.89 by 595.28 points, which puts the right margin worked out below
    // at 841.89 - 28.35 = 813.54.
    ASSERT_GT(width, points.captured(2).toDouble()) << "a landscape page";
    // The list's side margins are 1 cm.
    const double right = width - 28.35;

    // What stands at the right edge ends at the landscape page's right margin: the print date,
    // who printed the list and the page number.
    const std::vector<Word> words = wordsOfPage(pdf, 1);
    for (const char *last : { "wydruku:", "(admin)", "Strona" }) {
        SCOPED_TRACE(last);
        auto found = std::find_if(words.begin(), words.end(),
            [&](const Word &w) { return w.text == QString::fromUtf8(last); });
        ASSERT_NE(found, words.end());
        // The word and what follows it on its line.
        double end = found->box.right();
        // Words whose tops differ by less than one point count as one line. Of those to the right
        // of the found word the furthest right edge is kept, so for "Strona" the end is that of
        // the last number in "Strona 1 z 4".
        for (const Word &w : words)
            if (std::abs(w.box.top() - found->box.top()) < 1 && w.box.left() > found->box.left())
                end = std::max(end, w.box.right());
        EXPECT_NEAR(end, right, 3);
    }
    // The rules under the column titles and over the page footer run to that margin.
    const QString scratch = host.FilePath(QStringLiteral("poziomo"));
    run(QStringLiteral("pdftoppm"),
        { QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("144"),
            QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
            QStringLiteral("-singlefile"), pdf, scratch });
    const QImage page(scratch + QStringLiteral(".pgm"));
    ASSERT_FALSE(page.isNull());
    int rules = 0;
    // Looks for horizontal rules near the right margin. A pixel row counts when it is dark all the
    // way from 12 to 2 points short of the margin; with the margin at 813.54 these are pixels 1603
    // to 1623. Letters leave gaps in such a stretch, a rule does not.
    for (int y = 0; y < page.height(); ++y) {
        bool rule = true;
        for (int x = int((right - 12) * 2); x <= int((right - 2) * 2) && rule; ++x)
            rule = qGray(page.pixel(x, y)) < 128;
        // Counts a rule at its top row only, where the pixel above is light, so a rule several
        // pixels thick is counted once. The test for y == 0 keeps the look at the row above inside
        // the picture.
        if (rule && (y == 0 || qGray(page.pixel(int((right - 7) * 2), y - 1)) >= 128))
            ++rules;
    }
    EXPECT_EQ(rules, 2);
    // The header picture stays on the paper.
    for (const QRectF &picture : picturesOfPage(pdf, 1, host.FilePath(QStringLiteral("obrazy"))))
        EXPECT_LE(picture.right(), width);
}

TEST_F(ListReport, ThePreviewFindsARatePrintsToAFileAndExportsEachOfferedFormat)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(KluczDrukarkiDomyslnej, true));
    registry.WriteString(QStringLiteral("Device"), QStringLiteral("Biuro,winspool,Ne01:"));
    TForm *preview = printRateList();
    ASSERT_NE(preview, nullptr);
    TCrpe *report = reportOf(preview);
    ASSERT_NE(report, nullptr);
    const int pages = report->Pages()->Count();
    ASSERT_GT(pages, 1);

    // The search box takes the user to the page of the highest rate.
    const QString pdf = host.FilePath(QStringLiteral("lista.pdf"));
    exportFrom(preview, "ExportTB", pdf);
    // Zero means not found yet and also ends the loop's condition: the search stops at the first
    // page on which the amount 99 stands before EUR.
    int pageOfRate = 0;
    for (int p = 1; p <= pages && !pageOfRate; ++p) {
        const QString text = run(QStringLiteral("pdftotext"),
            { QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(p),
                QStringLiteral("-l"), QString::number(p), pdf, QStringLiteral("-") });
        if (text.contains(QRegularExpression(QStringLiteral(" 99 +EUR "))))
            pageOfRate = p;
    }
    // On page 1 the preview would already stand where the search should lead, and the check of the
    // page box would prove nothing.
    ASSERT_GT(pageOfRate, 1);
    auto *search = qobject_cast<TEdit *>(preview->FindComponent(QStringLiteral("szukany_tekst")));
    auto *pageBox = qobject_cast<TEdit *>(preview->FindComponent(QStringLiteral("MemoStronaZ")));
    ASSERT_NE(search, nullptr);
    ASSERT_NE(pageBox, nullptr);
    // The handler is called by hand in place of the user entering the box; after that, setting the
    // text is all that is done to start the search.
    search->OnEnter(search);
    search->SetText(QStringLiteral("99"));
    EXPECT_EQ(pageBox->Text(), QString::number(pageOfRate));

    // Printed into a file in place of the printer the dialog offers: every page.
    const QString printed = host.FilePath(QStringLiteral("wydruk.pdf"));
    // The hook takes the place of the print dialog: it sends the output to a file and returns true
    // to go on with printing. The hook that was there before is kept and put back after the click,
    // since this one refers to local variables.
    const TCrpePrinter::PromptFn previous = TCrpePrinter::SetPromptHook([&](TCrpe *r) {
        r->PrintOptions()->SetOutputFileName(printed);
        return true;
    });
    qobject_cast<TToolButton *>(preview->FindComponent(QStringLiteral("DrukujTB")))->Click();
    TCrpePrinter::SetPromptHook(previous);
    // The line break in the pattern ends the number, so an expected 1 does not match a file of 1
    // followed by more digits.
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), { printed })
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))));

    // The text formats, each with the list's rates.
    const struct
    {
        const char *item;
        const char *file;
        // The bytes a file of this format begins with: the UTF-8 byte order mark for CSV, the XML
        // declaration, and the RTF opening group.
        QByteArray start;
    } formats[] = {
        { "CSVPopUmMenu", "lista.csv", "\xEF\xBB\xBF" },
        { "XMLPopUmMenu", "lista.xml", "<?xml" },
        { "RTFPopUmMenu", "lista.rtf", "{\\rtf" },
    };
    for (const auto &f : formats) {
        SCOPED_TRACE(f.item);
        const QString file = host.FilePath(QString::fromLatin1(f.file));
        exportFrom(preview, f.item, file);
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray data = written.readAll();
        EXPECT_TRUE(data.startsWith(f.start));
        EXPECT_TRUE(data.contains("EUR"));
        EXPECT_TRUE(data.contains("99"));
    }
}

// Another host of the folder prints a list of its own while this list's preview is open: its
// rows lie under the list report's data file name while its print runs, and stay there when that
// host is killed inside its print. What the preview prints and exports holds its own rates.
TEST_F(ListReport, APreviewPrintsAndExportsItsOwnRowsWhateverAnotherHostLeftInTheDataFile)
{
    km::test::OfficeUsers office;
    // Where the machine cannot provide the further users, the test is skipped with the reason and
    // does not fail.
    if (!office.Made())
        GTEST_SKIP() << office.Why().toStdString();
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(KluczDrukarkiDomyslnej, true));
    registry.WriteString(QStringLiteral("Device"), QStringLiteral("Biuro,winspool,Ne01:"));
    // The preview is opened before the other host starts, so its report was made from this list's
    // rows and not from the ones that come later.
    TForm *preview = printRateList();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(QDir().mkpath(host.FilePath(QStringLiteral("kolejnosc"))));
    office.Share(host.Path());
    // The test's meeting place, where the other print says how far it got, is the office's.
    const QByteArray place = QFile::encodeName(host.FilePath(QStringLiteral("kolejnosc")));
    // An owner of -1 leaves the owner as it is and changes just the group.
    ASSERT_EQ(::chown(place.constData(), uid_t(-1), office.Group()), 0);
    // Gives the group write access, so the other user's process can leave its marks here. The
    // leading 2 is the set-group-ID bit, which on Linux makes new files in the folder take the
    // folder's group.
    ASSERT_EQ(::chmod(place.constData(), 02775), 0);
    const QString data = host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml"));

    // The preview's PDF and CSV and its print into a file: the texts of each.
    const auto outputs = [&](const QString &name) {
        std::vector<std::pair<QString, QString>> texts;
        const QString pdf = host.FilePath(name + QStringLiteral(".pdf"));
        exportFrom(preview, "ExportTB", pdf);
        texts.emplace_back(pdf, run(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") }));
        const QString csv = host.FilePath(name + QStringLiteral(".csv"));
        exportFrom(preview, "CSVPopUmMenu", csv);
        texts.emplace_back(csv, km::test::ReadBack(csv));
        const QString printed = host.FilePath(name + QStringLiteral("-wydruk.pdf"));
        const TCrpePrinter::PromptFn previous = TCrpePrinter::SetPromptHook([&](TCrpe *r) {
            r->PrintOptions()->SetOutputFileName(printed);
            return true;
        });
        qobject_cast<TToolButton *>(preview->FindComponent(QStringLiteral("DrukujTB")))->Click();
        TCrpePrinter::SetPromptHook(previous);
        texts.emplace_back(
            printed, run(QStringLiteral("pdftotext"), { printed, QStringLiteral("-") }));
        return texts;
    };

    // The killed host comes last because its rows stay behind; the first one is let go and has
    // ended before the second starts.
    const struct
    {
        const char *what;
        const km::test::OfficeUsers::User &user;
        bool killed;
    } others[] = {
        { "while another host's print holds the data file", office.Second(), false },
        { "after a host was killed inside its print", office.First(), true },
    };
    int n = 0;
    for (const auto &other : others) {
        SCOPED_TRACE(other.what);
        // The two processes meet through files that share this name: the other print makes
        // ".in-engine" when it has reached its engine, and this test makes ".go" to let it finish.
        // The counter keeps the first case's marks from being taken for the second's.
        const QString barrier = host.FilePath(QStringLiteral("kolejnosc/obcy%1").arg(++n));
        const auto print = office.Start(other.user, QStringLiteral(KM_LIST_PRINTER),
            { host.Path(), QStringLiteral("Obcy") },
            { QStringLiteral("KM_STAND_IN_BARRIER=") + barrier,
                QStringLiteral("KM_STAND_IN_ENGINE=" KM_STAND_IN_ENGINE_SO) });
        // Without this wait the preview might export before the other print has written its rows,
        // and the case would pass without having been tried.
        ASSERT_TRUE(km::test::WaitUntil(
            [&] { return QFile::exists(barrier + QStringLiteral(".in-engine")); },
            std::chrono::seconds(60), "the other print in its engine"));
        if (other.killed) {
            // On Unix kill() cannot be caught, so the process gets no chance to remove its data
            // file. Waiting for its end makes sure that it does nothing more during the exports.
            print->kill();
            ASSERT_TRUE(print->waitForFinished(60000));
        }
        // The condition the whole case rests on: foreign rows must lie there now, or finding none
        // of them in the outputs would mean nothing.
        ASSERT_TRUE(QFile::exists(data)) << "the other print's rows under the data file's name";

        for (const auto &[file, text] : outputs(QStringLiteral("lista%1").arg(n))) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_TRUE(text.contains(QStringLiteral("EUR"))) << "the preview's own rates";
            EXPECT_TRUE(text.contains(QStringLiteral("99"))) << "the preview's own rates";
            EXPECT_FALSE(text.contains(QStringLiteral("Obcy"))) << "the other print's rows";
        }

        if (!other.killed) {
            // An empty file is the whole signal. It is made only after the outputs have been read,
            // so the other print held the data file all that time. A killed process needs none.
            QFile(barrier + QStringLiteral(".go")).open(QIODevice::WriteOnly);
            ASSERT_TRUE(print->waitForFinished(60000));
            EXPECT_EQ(print->exitCode(), 0) << print->readAllStandardError().toStdString();
            // The check in the other direction: this preview's exports and print have not
            // disturbed the rows the other host was printing.
            EXPECT_TRUE(print->readAllStandardOutput().contains("<pole1>Obcy 40</pole1>"))
                << "the other print read its own rows";
        }
    }
}

} // namespace

/*
 * Exercises report export at two levels: the helpers that build names, rewrite CSV and join PDFs,
 * run on plain files, and whole exports started from a prepared report window. In the window tests
 * a click on the export button or a call to EksportujWgFormatu runs the export, and ModalResponder
 * callbacks answer the dialogs it opens. The outcome is read from the files on disk and from
 * plikiWynikowe, which can carry a wanted name in and carries the written names out. The window
 * keeps its mode flags and the last overwrite answer between runs, so tests set them again before
 * the next step. PATH belongs to the whole process, so a test that swaps it to control the joining
 * tool puts it back.
 */
#include "report/repengine/export_report.h"

#include "funkcje/translation.h"
#include "platform/ado/faults.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/messages.h"
#include "report/repengine/export_config.h"
#include "report/repengine/generated_files_form.h"
#include "report/repengine/preview_window.h"
#include "report/repengine/question_dialog.h"
#include "report/repengine/report_logon.h"
#include "report/repengine/report_utils.h"
#include "tests/report/repengine/preview_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/read_back.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A file that is missing or cannot be opened reads as empty, so a check on its first bytes fails
// without stopping the test. Where absence itself matters, the tests ask QFile::exists.
QByteArray Czytaj(const QString &plik)
{
    QFile f(plik);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Zapisz(const QString &plik, const QByteArray &tresc)
{
    QFile f(plik);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tresc);
}

// A PDF of n pages, each with its text.
void Pdf(const QString &plik, const QString &tekst, int strony)
{
    QPdfWriter pdf(plik);
    // The painter is declared after the writer and so is destroyed first, which finishes the
    // document before the writer goes.
    QPainter p(&pdf);
    for (int i = 0; i < strony; ++i) {
        // The writer starts on its first page already, so a new page is begun only from the second
        // one on. The page number is printed after the text: two pages of "Glowny" read "Glowny 1"
        // and "Glowny 2".
        if (i > 0)
            pdf.newPage();
        p.drawText(200, 200, u"%1 %2"_s.arg(tekst).arg(i + 1));
    }
}

// Runs pdftotext with "-" to get the text on standard output. The simplified() call turns line
// ends and page breaks into single spaces, so several pages compare as one line. The tool is found
// through PATH, so this needs the real PATH in place.
QString Tekst(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, { pdf, u"-"_s });
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

TEST(ExportNames, SuffixBeforeTheExtension)
{
    // The suffix goes before each ".pdf" in the name, so "x.pdf.pdf" gets it twice. A name without
    // an extension gets it at the end, and an empty suffix changes nothing.
    const struct
    {
        QString nazwa, przyrostek, wynik;
    } przypadki[] = {
        { u"D:\\a\\rap.pdf"_s, u"_RWU"_s, u"D:\\a\\rap_RWU.pdf"_s },
        { u"x.pdf.pdf"_s, u"_RWU"_s, u"x_RWU.pdf_RWU.pdf"_s },
        { u"raport"_s, u"_RWU"_s, u"raport_RWU"_s },
        { u"D:\\a\\rap.pdf"_s, QString(), u"D:\\a\\rap.pdf"_s },
    };
    for (const auto &p : przypadki)
        EXPECT_EQ(WstawPrzyrostek(p.nazwa, p.przyrostek), p.wynik) << p.nazwa.toStdString();

    // A part's suffix goes right behind "ROZ_RMKPP" when the name contains it, here ahead of
    // "_2024". Otherwise it goes before the extension.
    EXPECT_EQ(
        NazwaCzesci(u"C:\\r\\ROZ_RMKPP_2024.pdf"_s, u"_RON"_s), u"C:\\r\\ROZ_RMKPP_RON_2024.pdf"_s);
    EXPECT_EQ(NazwaCzesci(u"C:\\r\\karta.pdf"_s, u"_RON"_s), u"C:\\r\\karta_RON.pdf"_s);
}

TEST(ExportNames, FormatsOutsideTheTableArePdf)
{
    EXPECT_STREQ(PobierzFormatEksportu(7).rozszerzenie, "pdf");
    EXPECT_EQ(PobierzFormatEksportu(7).typ, 0);
    EXPECT_STREQ(PobierzFormatEksportu(2).rozszerzenie, "csv");
    EXPECT_EQ(PobierzFormatEksportu(2).typ, 12);
    // Several result files travel in one string with "@;$" between them. An empty string has to
    // give an empty list, not a list with one empty name.
    EXPECT_EQ(RozdzielPliki(u"a.xls@;$a_RWU.xls@;$a_RON.xls"_s),
        (QStringList { u"a.xls"_s, u"a_RWU.xls"_s, u"a_RON.xls"_s }));
    EXPECT_TRUE(RozdzielPliki(QString()).isEmpty());
}

class ExportFiles : public km::test::HostFixture
{
protected:
    QString Plik(const QString &nazwa) { return host.FilePath(nazwa); }
};

TEST_F(ExportFiles, FreeNameCountsPastExistingFiles)
{
    const QString r = Plik(u"r.pdf"_s);
    // A name that is not taken comes back unchanged. Once r.pdf and r_1.pdf exist, counting goes
    // on to r_2.pdf.
    EXPECT_EQ(WolnaNazwaPliku(r), r);
    Zapisz(r, "x");
    Zapisz(Plik(u"r_1.pdf"_s), "x");
    EXPECT_EQ(WolnaNazwaPliku(r), Plik(u"r_2.pdf"_s));
    // The system's own separators are kept as they are.
    EXPECT_EQ(WolnaNazwaPliku(host.Path() + u"\\r.pdf"_s), host.Path() + u"\\r_2.pdf"_s);
}

TEST_F(ExportFiles, CsvTabsBecomeSemicolons)
{
    // The mark's three bytes count towards the megabyte. After 2^20 - 6 letters the eight-byte
    // sequence starts at offset 1048573, so three bytes fall in the first piece and five in the
    // second. After 2^20 - 3 letters it starts exactly where the second piece begins.
    const QByteArray bom = "\xEF\xBB\xBF";
    const struct
    {
        // True turns on the first rule: a quoted blank field goes away together with one of the
        // tabs around it, so a, blank, b becomes "a;b". The second rule then turns each remaining
        // tab into a semicolon. With false the blank field stays, between two semicolons.
        bool pustePole;
        QByteArray przed, po;
    } przypadki[] = {
        { true, "a\t\" \"\" \"\tb\r\n", "a;b\r\n" },
        { true, "a\tb\tc\r\nd\te\r\n", "a;b;c\r\nd;e\r\n" },
        // The parts get only the second rule.
        { false, "a\t\" \"\" \"\tb\r\n", "a;\" \"\" \";b\r\n" },
        { true, "zażółć\tgęślą\r\n", "zażółć;gęślą\r\n" },
        // Read a megabyte at a time: a sequence across two pieces is still one.
        { true, QByteArray((1 << 20) - 6, 'x') + "\t\" \"\" \"\tb\tc",
            QByteArray((1 << 20) - 6, 'x') + ";b;c" },
        { true, QByteArray((1 << 20) - 3, 'x') + "\t\" \"\" \"\t",
            QByteArray((1 << 20) - 3, 'x') + ";" },
        { true, "bez tabulatorów\r\n", "bez tabulatorów\r\n" },
    };
    for (const auto &p : przypadki) {
        const QString plik = Plik(u"r.csv"_s);
        Zapisz(plik, bom + p.przed);
        ASSERT_TRUE(PrzepiszCsv(plik, p.pustePole));
        EXPECT_EQ(Czytaj(plik), bom + p.po) << p.przed.toStdString();
    }
    // A missing file is reported through the return value.
    EXPECT_FALSE(PrzepiszCsv(Plik(u"brak.csv"_s), true));
}

// The rewrite goes through a file beside the export: a write that stops half way (a full disk,
// a size limit) leaves the exported file whole, and nothing else beside it.
TEST_F(ExportFiles, ACsvRewriteThatCannotBeWrittenLeavesTheExportWhole)
{
    const QString plik = Plik(u"duzy.csv"_s);
    QByteArray tresc = "\xEF\xBB\xBF";
    for (int i = 0; i < 2000; ++i)
        tresc += "Wiersz " + QByteArray::number(i) + "\t13,1\tEUR\r\n";
    Zapisz(plik, tresc);
    // Taken before the rewrite and with hidden files included, so a temporary file left behind
    // under whatever name shows up as a difference.
    const QStringList pliki = QDir(host.Path()).entryList(QDir::Files | QDir::Hidden);
    // The size limit applies to a whole process. Setting it in a child keeps the test program free
    // to write its own files afterwards.
    const pid_t dziecko = fork();
    if (dziecko == 0) {
        // By default this signal ends the process. Once it is ignored, a write past the limit
        // fails with an ordinary error, which is the case PrzepiszCsv has to handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        // The 2000 lines come to more than 40,000 bytes, so a limit of 4096 stops the rewrite
        // partway through.
        limit.rlim_cur = 4096;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(90);
        // Leaving through _exit skips destructors and exit handlers, so the child does not run the
        // clean-up that belongs to the parent. Code 0 means the rewrite returned false, as wanted;
        // 1 means it claimed success, and 90 that the limit could not be set.
        _exit(PrzepiszCsv(plik, true) ? 1 : 0);
    }
    int stan = 0;
    ASSERT_EQ(waitpid(dziecko, &stan, 0), dziecko);
    ASSERT_TRUE(WIFEXITED(stan));
    EXPECT_EQ(WEXITSTATUS(stan), 0) << "the rewrite says it failed";
    EXPECT_EQ(Czytaj(plik), tresc);
    EXPECT_EQ(QDir(host.Path()).entryList(QDir::Files | QDir::Hidden), pliki);
}

TEST_F(ExportFiles, PartsJoinBehindTheMainPdf)
{
    const QString glowny = Plik(u"karta.pdf"_s), rwu = Plik(u"karta_RWU.pdf"_s),
                  ron = Plik(u"karta_RON.pdf"_s);
    Pdf(glowny, u"Glowny"_s, 2);
    Pdf(rwu, u"Wniosek"_s, 1);
    Pdf(ron, u"Zaswiadczenie"_s, 1);
    // The parts follow in the order of the list, and the result takes the place of the main file.
    ASSERT_TRUE(PolaczPdf(glowny, { rwu, ron }));
    EXPECT_EQ(Tekst(glowny), u"Glowny 1 Glowny 2 Wniosek 1 Zaswiadczenie 1"_s);
    // The join is written to the main name with "tmp" appended, so that name must be gone once the
    // join is done.
    EXPECT_FALSE(QFile::exists(glowny + u"tmp"_s));
    EXPECT_TRUE(PolaczPdf(glowny, {})); // nothing to join
}

TEST_F(ExportFiles, AFailedJoinLeavesEveryFileAsExported)
{
    const QString glowny = Plik(u"karta.pdf"_s), rwu = Plik(u"karta_RWU.pdf"_s);
    Pdf(glowny, u"Glowny"_s, 1);
    Zapisz(rwu, "not a pdf");
    // The main file is a valid PDF and only the part is not. Comparing all its bytes shows that it
    // was not replaced by a partial result.
    const QByteArray przed = Czytaj(glowny);
    EXPECT_FALSE(PolaczPdf(glowny, { rwu }));
    EXPECT_EQ(Czytaj(glowny), przed);
    EXPECT_EQ(Czytaj(rwu), "not a pdf");
    EXPECT_FALSE(QFile::exists(glowny + u"tmp"_s));
}

TEST_F(ExportFiles, AJoinPastItsLimitIsEndedAndItsHalfFileDropped)
{
    // A join tool that writes half a file and then hangs.
    const QString narzedzia = Plik(u"narzedzia"_s);
    QDir().mkpath(narzedzia);
    const QString qpdf = narzedzia + u"/qpdf"_s;
    // The loop leaves the last argument in "wynik", which the script takes as the output path, and
    // printf puts an incomplete PDF there.
    Zapisz(qpdf,
        "#!/bin/sh\nfor a; do wynik=\"$a\"; done\nprintf '%%PDF-1.4 half' > \"$wynik\"\n"
        "exec sleep 60\n");
    // A newly written file is not executable, and without this the script could not be started as
    // a program.
    QFile::setPermissions(qpdf, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray sciezka = qgetenv("PATH");
    // PATH is replaced, not extended, so an installed qpdf cannot be found in place of the script.
    qputenv("PATH", QFile::encodeName(narzedzia));

    const QString glowny = Plik(u"karta.pdf"_s), rwu = Plik(u"karta_RWU.pdf"_s);
    Pdf(glowny, u"Glowny"_s, 1);
    Pdf(rwu, u"Wniosek"_s, 1);
    const QByteArray przed = Czytaj(glowny);
    rtl::VirtualTime czas;
    // Each half-second step of the wait returns once the tool has written its half file.
    const auto sen = rtl::hooks::setSleep([&](unsigned) {
        // This guard runs on real time. If the half file never appears, the loop gives up after 20
        // seconds instead of spinning for ever.
        QElapsedTimer straz;
        straz.start();
        while (!QFile::exists(glowny + u"tmp"_s) && straz.elapsed() < 20000)
            QThread::yieldCurrentThread();
    });
    EXPECT_FALSE(PolaczPdf(glowny, { rwu }));
    // The setter handed back the previous hook. It has to be restored because the lambda refers to
    // local variables of this test.
    rtl::hooks::setSleep(sen);
    qputenv("PATH", sciezka);

    EXPECT_EQ(Czytaj(glowny), przed);
    EXPECT_TRUE(QFile::exists(rwu));
    EXPECT_FALSE(QFile::exists(glowny + u"tmp"_s));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Exports from the report window

namespace {

using repengine::test::rowsReport;
using repengine::test::writeReport;

class ExportWindow : public repengine::test::PreviewFixture
{
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        km::test::reportModalFailuresToGTest();
    }

    // A prepared window on a small report, named "Zestawienie" for its files.
    Tcrystal_raport_form *Okno(
        int tryb = 0, const QString &plik = u"ROZ_PROBA.rpt"_s, int wiersze = 5)
    {
        Tcrystal_raport_form *okno = open(writeReport(host, plik, rowsReport(wiersze)), false);
        okno->trybWyjscia = tryb;
        EXPECT_EQ(PrzygotujRaport(okno, 0), 0);
        // Exports build their file names from this description, which is why the tests look for
        // "Zestawienie" with the format's extension.
        okno->zapamietanyOpis = u"Zestawienie"_s;
        return okno;
    }

    // The part reports of ROZ_RMKPP loaded beside the main one.
    void Czesci(Tcrystal_raport_form *okno, int wierszeRWU, int wierszeRON)
    {
        okno->czyRMKPP = true;
        const struct
        {
            TCrpe *raport;
            const char *plik;
            int wiersze;
            int32_t *strony;
        } czesci[] = { { okno->cr_ROZ_RWU, "ROZ_RWU.rpt", wierszeRWU, &okno->stronyRWU },
            { okno->cr_ROZ_RON, "ROZ_RON.rpt", wierszeRON, &okno->stronyRON } };
        for (const auto &c : czesci) {
            // Zero rows leaves the part unloaded and its page count untouched, which is how a test
            // sets up a part that must not be exported.
            if (c.wiersze == 0)
                continue;
            c.raport->SetReportName(
                writeReport(host, QString::fromLatin1(c.plik), rowsReport(c.wiersze, c.plik)));
            ZalogujRaport(c.raport, Baza());
            *c.strony = c.raport->Pages()->Count();
        }
    }

    // mkpath also succeeds when the folder is already there, so a test may ask for the same name
    // twice.
    QString Folder(const QString &nazwa)
    {
        const QString f = host.FilePath(nazwa);
        QDir().mkpath(f);
        return f;
    }

    // What the generated-files window listed, when it showed.
    QStringList pokazane;
    // The list is copied before the click on ok, which ends the window. The copy stays until the
    // next window, so a test that expects a fresh one clears it first.
    km::test::ModalResponder generuj { u"generuj_form"_s, [this](vcl::modal::Window &w) {
                                          pokazane = static_cast<Tgeneruj_form *>(w.Form)->pliki;
                                          static_cast<Tgeneruj_form *>(w.Form)->ok->Click();
                                      } };
};

TEST_F(ExportWindow, ReportsFolderAnswersCarriedFromRunToRun)
{
    const QString raporty = Folder(u"raporty"_s);
    // With this setting the export picks its own path under the folder and shows no save dialog.
    // That path uses backslashes, so the tests pass it through rtl::NativePath before touching the
    // file.
    ZapiszZmienna(raporty, u"sciezka_raporty"_s, u"ALL"_s);
    Tcrystal_raport_form *okno = Okno();

    // A new file: written without a question, and listed for the user.
    okno->ExportTBClick(okno->ExportTB);
    ASSERT_EQ(pokazane.size(), 1);
    const QString cel = pokazane.first();
    EXPECT_TRUE(cel.startsWith(raporty + u'\\')) << cel.toStdString();
    EXPECT_TRUE(cel.endsWith(u"\\Zestawienie.pdf"_s)) << cel.toStdString();
    EXPECT_EQ(okno->plikiWynikowe, cel);
    EXPECT_TRUE(Czytaj(rtl::NativePath(cel)).startsWith("%PDF"));

    // Known old content tells the two outcomes apart: the file starts with "%PDF" again only if
    // the export really wrote over it.
    auto stary = [&] { Zapisz(rtl::NativePath(cel), "stary"); };
    auto nowy = [&] { return Czytaj(rtl::NativePath(cel)).startsWith("%PDF"); };
    int pytania = 0;
    // The responder captures this by reference, so changing it between runs changes the next
    // answer.
    int odpowiedz = mrYes;
    km::test::ModalResponder pytaj(u"pytaj_form"_s, [&](vcl::modal::Window &w) {
        ++pytania;
        auto *f = static_cast<Tpytaj_form *>(w.Form);
        EXPECT_EQ(f->FlatButton1->Visible(), okno->trybWyjscia != 0)
            << "Yes to all only in a batch";
        // Line breaks are taken out first, because one could fall inside the file name.
        EXPECT_TRUE(f->Label1->Caption().remove(u'\n').contains(u"Zestawienie.pdf"_s));
        w.Close(odpowiedz);
    });

    // The file exists: the question, answered Yes, overwrites it.
    stary();
    okno->ExportTBClick(okno->ExportTB);
    EXPECT_EQ(pytania, 1);
    EXPECT_TRUE(nowy());
    EXPECT_EQ(okno->odpowiedzNadpisania, mrYes);

    // A batch run is offered Yes to all; answered so, the answer serves the later runs.
    okno->trybWyjscia = 1;
    // Clears the Yes left by the previous run, so the batch starts without an answer.
    okno->odpowiedzNadpisania = 0;
    odpowiedz = mrYesToAll;
    stary();
    EXPECT_TRUE(EksportujWgFormatu(okno, 0));
    EXPECT_EQ(pytania, 2);
    EXPECT_EQ(okno->odpowiedzNadpisania, mrYesToAll);
    stary();
    EXPECT_TRUE(EksportujWgFormatu(okno, 0));
    EXPECT_EQ(pytania, 2) << "overwritten without asking";
    EXPECT_TRUE(nowy());
    EXPECT_EQ(okno->plikiWynikowe, cel);

    // Abort carried in: nothing more is exported, even where no file is in the way.
    okno->odpowiedzNadpisania = mrAbort;
    QFile::remove(rtl::NativePath(cel));
    // An abort counts as a stop, not a failure: the call returns true, but it writes no file and
    // hands back no name. The old file was removed beforehand, so there was nothing to ask about
    // either.
    EXPECT_TRUE(EksportujWgFormatu(okno, 0));
    EXPECT_FALSE(QFile::exists(rtl::NativePath(cel)));
    EXPECT_TRUE(okno->plikiWynikowe.isEmpty());
    EXPECT_EQ(pytania, 2);
}

TEST_F(ExportWindow, CallersNameRepositoryAndSaveDialog)
{
    Tcrystal_raport_form *okno = Okno(1);

    // The caller's name in the report process: made free, never asked about.
    const QString wyniki = Folder(u"wyniki"_s);
    Zapisz(wyniki + u"/r.pdf"_s, "x");
    Zapisz(wyniki + u"/r_1.pdf"_s, "x");
    // With these two flags set, the wanted name goes in through plikiWynikowe. Since r.pdf and
    // r_1.pdf are taken, the export writes r_2.pdf and hands that name back.
    okno->zachowajNazwe = true;
    okno->wProcesieRaportow = true;
    okno->plikiWynikowe = wyniki + u"/r.pdf"_s;
    EXPECT_TRUE(EksportujWgFormatu(okno, 0));
    EXPECT_EQ(okno->plikiWynikowe, wyniki + u"/r_2.pdf"_s);
    EXPECT_TRUE(Czytaj(wyniki + u"/r_2.pdf"_s).startsWith("%PDF"));

    // Without a reports folder the report process files into the document repository.
    okno->zachowajNazwe = false;
    const QString dokumenty = Folder(u"dokumenty"_s);
    ZapiszZmienna(dokumenty, u"sciezka_dokumenty"_s, u"ALL"_s);
    EXPECT_TRUE(EksportujWgFormatu(okno, 1));
    const QString pierwszy = okno->plikiWynikowe;
    EXPECT_TRUE(pierwszy.startsWith(dokumenty + u"\\Reports\\"_s)) << pierwszy.toStdString();
    EXPECT_TRUE(pierwszy.endsWith(u"\\ROZ_PROBA\\Zestawienie.xls"_s)) << pierwszy.toStdString();
    EXPECT_TRUE(EksportujWgFormatu(okno, 1));
    // The second run finds the first run's file and takes the next free name. Dropping the four
    // characters of ".xls" and adding "_1.xls" gives the name expected.
    EXPECT_EQ(okno->plikiWynikowe, pierwszy.chopped(4) + u"_1.xls"_s);

    // Interactive: the save dialog, and the question without Yes to all for a file that exists.
    okno->wProcesieRaportow = false;
    okno->trybWyjscia = 0;
    const QString stary = wyniki + u"/r.pdf"_s, inny = wyniki + u"/inny.pdf"_s;
    // The first choice exists already, and the No to the overwrite question brings the save dialog
    // back. The second choice is free. An empty list at the end shows that the dialog came up for
    // both.
    QStringList wybory { stary, inny };
    QString propozycja;
    km::test::ModalResponder zapisz(u"ExportSaveDialog"_s, [&](vcl::modal::Window &w) {
        // Only the first showing is recorded, since that is where the name proposed by the export
        // itself is checked.
        if (propozycja.isEmpty())
            propozycja = okno->ExportSaveDialog->FileName();
        w.SetFiles({ wybory.takeFirst() });
        w.Close(mrOk);
    });
    km::test::ModalResponder pytaj(u"pytaj_form"_s, [&](vcl::modal::Window &w) {
        EXPECT_FALSE(static_cast<Tpytaj_form *>(w.Form)->FlatButton1->Visible());
        w.Close(mrNo); // choose another name
    });
    okno->ExportTBClick(okno->ExportTB);
    EXPECT_EQ(propozycja, u"Zestawienie.pdf"_s);
    EXPECT_TRUE(wybory.isEmpty());
    // After the No, the existing file must still hold its old content.
    EXPECT_EQ(Czytaj(stary), "x");
    EXPECT_TRUE(Czytaj(inny).startsWith("%PDF"));
    EXPECT_TRUE(pokazane.isEmpty()) << "no reports folder: no generated-files window";
}

// A description that cleans to nothing names no hidden ".pdf": the report's own name stands in,
// in the save dialog, in the reports folder and in the document repository.
TEST_F(ExportWindow, ANameThatCleansToNothingTakesTheReportsName)
{
    Tcrystal_raport_form *okno = Okno();
    // Blanks and a colon: nothing here survives cleaning for use in a file name.
    okno->zapamietanyOpis = u" : "_s;

    QString propozycja;
    km::test::ModalResponder zapisz(u"ExportSaveDialog"_s, [&](vcl::modal::Window &w) {
        propozycja = okno->ExportSaveDialog->FileName();
        w.Close(mrCancel);
    });
    okno->ExportTBClick(okno->ExportTB);
    EXPECT_EQ(propozycja, u"ROZ_PROBA.pdf"_s);

    okno->odpowiedzNadpisania = 0; // the dialog's cancel would carry on
    ZapiszZmienna(Folder(u"raporty"_s), u"sciezka_raporty"_s, u"ALL"_s);
    okno->ExportTBClick(okno->ExportTB);
    ASSERT_EQ(pokazane.size(), 1);
    EXPECT_TRUE(pokazane.first().endsWith(u"\\ROZ_PROBA.pdf"_s)) << pokazane.first().toStdString();

    // Emptying the setting switches the reports folder off again, so that the run below goes to
    // the document repository.
    ZapiszZmienna(QString(), u"sciezka_raporty"_s, u"ALL"_s);
    ZapiszZmienna(Folder(u"dokumenty"_s), u"sciezka_dokumenty"_s, u"ALL"_s);
    okno->trybWyjscia = 1;
    okno->wProcesieRaportow = true;
    EXPECT_TRUE(EksportujWgFormatu(okno, 0));
    EXPECT_TRUE(okno->plikiWynikowe.endsWith(u"\\ROZ_PROBA\\ROZ_PROBA.pdf"_s))
        << okno->plikiWynikowe.toStdString();
}

// However the reports folder's setting ends, the file is named with one separator between the
// folder and each part under it.
TEST_F(ExportWindow, TheReportsFolderJoinsItsFilesWithOneSeparator)
{
    const QString raporty = Folder(u"raporty"_s);
    Tcrystal_raport_form *okno = Okno();
    ZapiszZmienna(raporty, u"sciezka_raporty"_s, u"ALL"_s);
    okno->ExportTBClick(okno->ExportTB);
    ASSERT_EQ(pokazane.size(), 1);
    // The path made from a setting without a trailing separator is the model that the other
    // spellings must reproduce exactly.
    const QString wzor = pokazane.first();
    ASSERT_TRUE(wzor.startsWith(raporty + u'\\')) << wzor.toStdString();

    for (const QString &koniec : { u"/"_s, u"\\"_s, u"//"_s }) {
        // All the spellings lead to the same file, so the previous one has to go, or the export
        // would stop at the overwrite question. The removal also proves that the last round wrote
        // the file there.
        ASSERT_TRUE(QFile::remove(rtl::NativePath(wzor)));
        pokazane.clear();
        ZapiszZmienna(raporty + koniec, u"sciezka_raporty"_s, u"ALL"_s);
        okno->ExportTBClick(okno->ExportTB);
        ASSERT_EQ(pokazane.size(), 1) << koniec.toStdString();
        EXPECT_EQ(pokazane.first(), wzor) << koniec.toStdString();
        EXPECT_EQ(okno->plikiWynikowe, wzor) << koniec.toStdString();
        // Checked on the native form, where a doubled separator shows up whichever kind of slash
        // it was made of.
        EXPECT_FALSE(rtl::NativePath(pokazane.first()).contains(u"//"_s))
            << pokazane.first().toStdString();
    }
}

TEST_F(ExportWindow, AFailedExportNamesNoFileAndSaysSo)
{
    Tcrystal_raport_form *okno = Okno(1);
    okno->zachowajNazwe = true;

    // A folder that is not there.
    okno->plikiWynikowe = host.FilePath(u"brak/r.pdf"_s);
    // On failure the wanted name is cleared as well, so a caller cannot take it for a file that
    // was written.
    EXPECT_FALSE(EksportujWgFormatu(okno, 0));
    EXPECT_TRUE(okno->plikiWynikowe.isEmpty());

    // The component cannot write the file: its message, and no name handed back.
    QStringList komunikaty;
    km::test::ModalResponder box(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDOK);
    });
    okno->plikiWynikowe = Folder(u"wyniki"_s) + u"/r.pdf"_s;
    // Makes the component's export fail with a chosen error although the folder exists, so the
    // message comes from the component's error and not from a bad path.
    TCrpe::InjectError(u"Export"_s, crpeCannotWriteFile);
    EXPECT_FALSE(EksportujWgFormatu(okno, 0));
    EXPECT_TRUE(okno->plikiWynikowe.isEmpty());
    EXPECT_EQ(
        komunikaty, QStringList { PobierzTekstZasobu(u"Resstrings_IDS_nie_mozna_nadpisac"_s) });
    EXPECT_FALSE(QFile::exists(host.FilePath(u"wyniki/r.pdf"_s)));

    // A reports folder that cannot be reached is named to the user.
    komunikaty.clear();
    okno->zachowajNazwe = false;
    // This folder is never created. The message has to contain its path, so the user can tell
    // which setting to look at.
    const QString brak = host.FilePath(u"nie_ma"_s);
    ZapiszZmienna(brak, u"sciezka_raporty"_s, u"ALL"_s);
    EXPECT_FALSE(EksportujWgFormatu(okno, 1));
    EXPECT_TRUE(okno->plikiWynikowe.isEmpty());
    ASSERT_EQ(komunikaty.size(), 1);
    EXPECT_TRUE(komunikaty[0].contains(brak)) << komunikaty[0].toStdString();
}

// Putting the list's layout back after an export can fail too, here because the database went
// while the files window showed: the caller gets the export's own error, and the program goes on.
TEST_F(ExportWindow, AFailureWhileTheListIsPutBackLeavesTheExportsOwnError)
{
    ZapiszZmienna(Folder(u"raporty"_s), u"sciezka_raporty"_s, u"ALL"_s);
    Tcrystal_raport_form *okno = Okno(0, u"SYS_R.rpt"_s);
    const QString baza = host.FilePath(u"baza"_s);
    km::test::ModalResponder pliki(u"generuj_form"_s, [&](vcl::modal::Window &) {
        // Sets up two failures in a row: the exception thrown here ends the export, and the
        // unreachable database then makes putting the layout back fail too. The caller must see
        // the first one.
        ado::faults::setUnreachable(baza, true);
        throw vcl::Exception(u"Okno plików zawiodło"_s);
    });
    QString blad;
    try {
        // Called directly, because the test needs the exception itself and not a true or false
        // result.
        okno->EksportujRaport(Folder(u"wyniki"_s) + u"/lista.pdf"_s, 0, false);
    } catch (const vcl::Exception &e) {
        blad = e.Message;
    }
    // The database is made reachable again before the check, so the rest of the test and its
    // teardown can use it.
    ado::faults::setUnreachable(baza, false);
    EXPECT_EQ(blad, u"Okno plików zawiodło"_s);
}

TEST_F(ExportWindow, PartsJoinIntoTheMainPdfOrStayBesideIt)
{
    Tcrystal_raport_form *okno = Okno(1, u"ROZ_RMKPP.rpt"_s, 3);
    Czesci(okno, 2, 0); // an empty RON part is not exported
    const QString wyniki = Folder(u"wyniki"_s);
    okno->zachowajNazwe = true;
    okno->plikiWynikowe = wyniki + u"/karta_ROZ_RMKPP.pdf"_s;
    EXPECT_TRUE(EksportujWgFormatu(okno, 0));
    EXPECT_EQ(okno->plikiWynikowe, wyniki + u"/karta_ROZ_RMKPP.pdf"_s);
    const QString tekst = Tekst(wyniki + u"/karta_ROZ_RMKPP.pdf"_s);
    // Three rows of the main report, then the two of the RWU part.
    EXPECT_TRUE(tekst.contains(u"Wiersz 3"_s)) << tekst.toStdString();
    // Each report prints "Wiersz 1" once, so two hits mean that the main report and its RWU part
    // are both in the joined file.
    EXPECT_EQ(tekst.count(u"Wiersz 1"_s), 2) << tekst.toStdString();
    // A part that was joined is removed. The RON file was never made, as that part had no pages.
    EXPECT_FALSE(QFile::exists(wyniki + u"/karta_ROZ_RMKPP_RWU.pdf"_s));
    EXPECT_FALSE(QFile::exists(wyniki + u"/karta_ROZ_RMKPP_RON.pdf"_s));

    // Without the joining tool the parts stay, are named, and the run hears of it.
    QStringList komunikaty;
    km::test::ModalResponder box(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDOK);
    });
    const QByteArray sciezka = qgetenv("PATH");
    // An empty folder as PATH means that no joining tool can be found.
    qputenv("PATH", QFile::encodeName(Folder(u"pusty"_s)));
    okno->plikiWynikowe = wyniki + u"/druga_ROZ_RMKPP.pdf"_s;
    // The result is kept in a variable so that PATH is back in place before the checks run.
    const bool wynik = EksportujWgFormatu(okno, 0);
    qputenv("PATH", sciezka);
    EXPECT_FALSE(wynik);
    // The main file and the part are both complete and both named, yet the run returns false
    // because the join did not happen.
    EXPECT_EQ(okno->plikiWynikowe,
        wyniki + u"/druga_ROZ_RMKPP.pdf@;$"_s + wyniki + u"/druga_ROZ_RMKPP_RWU.pdf"_s);
    EXPECT_TRUE(QFile::exists(wyniki + u"/druga_ROZ_RMKPP_RWU.pdf"_s));
    EXPECT_EQ(komunikaty.size(), 1);
}

TEST_F(ExportWindow, OptionsOfTheReportChooseTheOfferedFormats)
{
    Tcrystal_raport_form *okno = Okno();
    TInfo bezNiczego = TInfo::Pusty();
    // Only the once-per-report flag is set, so PDF is the one format left. With nothing to choose
    // from, both buttons become plain ones without a menu.
    bezNiczego.PHPFOncePerReport = true;
    UstawOpcjeEksportu(okno, bezNiczego);
    for (TMenuItem *m : { okno->XLSPopUmMenu, okno->CSVPopUmMenu, okno->HTMLPopUmMenu,
             okno->XMLPopUmMenu, okno->RTFPopUmMenu, okno->XLSMailPopUmMenu })
        EXPECT_FALSE(m->Visible()) << m->Name().toStdString();
    EXPECT_TRUE(okno->PDFMailPopUmMenu->Visible());
    EXPECT_EQ(okno->ExportTB->Style(), tbsButton);
    EXPECT_EQ(okno->ExportTB->DropdownMenu(), nullptr);
    EXPECT_EQ(okno->ExportMailTB->Style(), tbsButton);
    // The flag decides this value: 1 when it is set, as here, and 2 when it is not, as the second
    // window shows. That check reads a part report, so the parts get the option as well as the
    // main report.
    EXPECT_EQ(okno->CrystalRaport->ExportOptions()->ExcelPageHeaders(), 1);

    TInfo wszystko = TInfo::Pusty();
    // Like 1, -1 shows the Excel item. CSV stays at its empty value and must be hidden.
    wszystko.XLS = -1;
    wszystko.RTF = 1;
    wszystko.XML = true;
    // A fresh window starts with its own menus and buttons, so nothing hidden by the first set of
    // options can affect these checks.
    Tcrystal_raport_form *drugie = vcl::Create<Tcrystal_raport_form>(Application);
    UstawOpcjeEksportu(drugie, wszystko);
    EXPECT_TRUE(drugie->XLSPopUmMenu->Visible());
    EXPECT_FALSE(drugie->CSVPopUmMenu->Visible());
    EXPECT_TRUE(drugie->RTFMailPopUmMenu->Visible());
    EXPECT_EQ(drugie->ExportTB->Style(), tbsDropDown);
    // The mail button opens a menu of formats too, and shows its arrow beside the same face.
    EXPECT_EQ(drugie->ExportMailTB->Style(), tbsDropDown);
    EXPECT_EQ(drugie->ExportMailTB->Width(), drugie->ExportTB->Width());
    EXPECT_EQ(drugie->cr_ROZ_RON->ExportOptions()->ExcelPageHeaders(), 2);
    // The application owns this window and would keep it past the end of the test, so it is freed
    // by hand.
    vcl::Free(drugie);
}

} // namespace

namespace {

// One row with one amount, shown with two decimals and thousands separators, serves the CSV test.
// The three formulas, all "true" to begin with, serve the test of UstawFormulyXlsCsv.
QByteArray KwotyReport()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Kwoty" orientation="portrait" paper="A4">
  <formulas>
    <formula name="!xlscsv1" type="boolean">true</formula>
    <formula name="!xlscsv2" type="boolean">true</formula>
    <formula name="!xlscsv3" type="boolean">true</formula>
  </formulas>
  <data table="x">
    <sql>select 1234567.5 as kwota</sql>
  </data>
  <section name="D" height="250">
    <field number="0" name="{x.kwota}" type="number" decimals="2" thousands="1" left="0" top="0" width="3000" height="240"/>
  </section>
</report>
)";
}

TEST_F(ExportWindow, CsvNumbersGoOutWithoutThousandsSeparators)
{
    Tcrystal_raport_form *okno = open(writeReport(host, u"ROZ_KWOTY.rpt"_s, KwotyReport()), false);
    okno->trybWyjscia = 1;
    ASSERT_EQ(PrzygotujRaport(okno, 0), 0);
    okno->zachowajNazwe = true;
    okno->plikiWynikowe = Folder(u"wyniki"_s) + u"/k.csv"_s;
    EXPECT_TRUE(EksportujWgFormatu(okno, 2));
    // The search finds seven digits in a row only if no separator was written between them.
    EXPECT_TRUE(QString::fromUtf8(Czytaj(host.FilePath(u"wyniki/k.csv"_s))).contains(u"1234567"_s));
    // The preview shows them again.
    EXPECT_TRUE(okno->CrystalRaport->DatabaseFields()
                    ->Items(0)
                    ->Format()
                    ->Number()
                    ->UseThousandsSeparators());
}

TEST_F(ExportWindow, SpreadsheetFormulasOnlyForTheTicketReport)
{
    // The second name differs by one character, which shows that the rule goes by the exact report
    // and not by how its name begins.
    for (const QString &plik : { u"DC_RRTIK.rpt"_s, u"DC_RRTIK2.rpt"_s }) {
        SCOPED_TRACE(plik.toStdString());
        Tcrystal_raport_form *okno = open(writeReport(host, plik, KwotyReport()), false);
        auto tekst = [&](int i) {
            return okno->CrystalRaport->FormulaByName(u"!xlscsv%1"_s.arg(i))->FormulaText();
        };
        okno->UstawFormulyXlsCsv(true);
        const bool bilety = plik == u"DC_RRTIK.rpt"_s;
        // Formula 3 stands for the change: it must differ from "true" for the ticket report and
        // stay "true" for the other one.
        EXPECT_EQ(tekst(3) != u"true"_s, bilety);
        if (bilety) {
            EXPECT_EQ(tekst(3),
                u"not (Previous({Command_1.ktory_rap}) = 1 and {Command_1.ktory_rap} = 2)"_s);
        }
        // Switching off has to bring all three formulas back to their starting text, for both
        // reports.
        okno->UstawFormulyXlsCsv(false);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(tekst(i), u"true"_s);
        // Each round opens its own report, so the fixture's window is freed before the next one.
        vcl::Free(window.data());
    }
}

} // namespace

namespace {

TEST_F(ExportWindow, EachFormatWritesItsKindOfFile)
{
    Tcrystal_raport_form *okno = Okno(1);
    okno->zachowajNazwe = true;
    const QString wyniki = Folder(u"wyniki"_s);
    // Comparing the first bytes is enough to tell the kinds of file apart. The last row has its
    // own file name, so the PDF left by the first row cannot pass for its result.
    const struct
    {
        unsigned format;
        const char *plik;
        QByteArray poczatek;
    } przypadki[] = {
        { 0, "r.pdf", "%PDF" }, { 1, "r.xls", "\xD0\xCF\x11\xE0" }, { 2, "r.csv", "\xEF\xBB\xBF" },
        { 3, "r.html", "<" }, { 4, "r.xml", "<?xml" }, { 5, "r.rtf", "{\\rtf" },
        { 7, "r7.pdf", "%PDF" }, // a format outside the table is PDF
    };
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.plik);
        okno->plikiWynikowe = wyniki + u'/' + QString::fromLatin1(p.plik);
        EXPECT_TRUE(EksportujWgFormatu(okno, p.format));
        EXPECT_TRUE(Czytaj(okno->plikiWynikowe).startsWith(p.poczatek));
    }
    // Row 5 is the last of the report's five, so finding it shows that the data went out to the
    // end.
    EXPECT_TRUE(QString::fromUtf8(Czytaj(wyniki + u"/r.csv"_s)).contains(u"Wiersz 5"_s));
}

} // namespace

namespace {

// A press and release of the left button at a point of a control.
void Kliknij(TControl *kontrolka, int x, int y)
{
    // The point is relative to the control, and the events also need it in screen coordinates.
    // sendEvent delivers at once, so whatever the click opens has been answered by the time this
    // helper returns.
    const QPointF w(x, y);
    QWidget *widzet = kontrolka->Widget();
    QMouseEvent wcisniecie(QEvent::MouseButtonPress, w, widzet->mapToGlobal(w), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widzet, &wcisniecie);
    // By Qt's convention the state of the buttons in a release no longer includes the one let go,
    // hence NoButton where the press had LeftButton.
    QMouseEvent puszczenie(QEvent::MouseButtonRelease, w, widzet->mapToGlobal(w), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widzet, &puszczenie);
}

TEST_F(ExportWindow, EveryFormatTheOptionsOfferIsSavedFromTheExportButtonAndReadsBack)
{
    // The name is in capitals because entries are matched against the upper-cased report name.
    Zapisz(host.FilePath(u"dane/Raporty/ExportConfig.xml"_s),
        "<Raporty><TInfo><NazwaRaportu>ROZ_PROBA.RPT</NazwaRaportu><XLS>1</XLS><CSV>1</CSV>"
        "<RTF>1</RTF><HTML>1</HTML><XML>1</XML></TInfo></Raporty>");
    Tcrystal_raport_form *okno = Okno();
    UstawOpcjeEksportu(okno, PobierzOpcjeEksportu(u"ROZ_PROBA.rpt"_s));
    TToolButton *przycisk = okno->ExportTB;
    // The clicks near the right edge depend on this menu, so the test stops here if it is not
    // attached.
    ASSERT_EQ(przycisk->DropdownMenu(), okno->ExportPopupMenu);

    const QString wyniki = Folder(u"wyniki"_s);
    QString cel;
    km::test::ModalResponder zapisz(u"ExportSaveDialog"_s, [&](vcl::modal::Window &w) {
        w.SetFiles({ cel });
        w.Close(mrOk);
    });
    // The arrow's menu: the item the user picks, and what it offered.
    QString wybor;
    QStringList oferowane;
    km::test::ModalResponder menu(u"ExportPopupMenu"_s, [&](vcl::modal::Window &w) {
        oferowane.clear();
        QAction *wybrana = nullptr;
        // Hidden items remain in the menu's list of actions. They are skipped, so the list holds
        // only what the user would see.
        for (QAction *a : static_cast<QMenu *>(w.Widget)->actions()) {
            if (!a->isVisible())
                continue;
            oferowane << a->text();
            if (a->text() == wybor)
                wybrana = a;
        }
        // The menu is closed before the action is triggered, because the action starts an export
        // that opens its own save dialog.
        w.Close(0);
        if (wybrana)
            wybrana->trigger();
    });

    // The face saves PDF; each item of the arrow's menu its own format.
    const struct
    {
        const char *pozycja; // nullptr: the face
        const char *plik;
    } przypadki[] = {
        { nullptr, "r.pdf" },
        { "Excel (XLS)", "r.xls" },
        { "Excel (CSV)", "r.csv" },
        { "HTML", "r.html" },
        { "XML", "r.xml" },
        { "RTF", "r.rtf" },
    };
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.plik);
        cel = wyniki + u'/' + QString::fromLatin1(p.plik);
        wybor = QString::fromLatin1(p.pozycja ? p.pozycja : "");
        // Three pixels from the right edge hits the arrow, and five from the left hits the face.
        // For the face "wybor" is empty, as no menu item is to be picked.
        Kliknij(przycisk, p.pozycja ? przycisk->Width() - 3 : 5, przycisk->Height() / 2);
        // The menu is filled afresh at each click on the arrow, so the offered items and their
        // order are checked each time, whichever one is picked.
        if (p.pozycja) {
            EXPECT_EQ(oferowane,
                (QStringList {
                    u"Excel (XLS)"_s, u"Excel (CSV)"_s, u"HTML"_s, u"XML"_s, u"RTF"_s }));
        }
        // RTF is checked by its opening bytes only. The other formats are read back as text and
        // must contain the report's last row.
        if (QFileInfo(cel).suffix() == u"rtf"_s)
            EXPECT_TRUE(Czytaj(cel).startsWith("{\\rtf"));
        else
            EXPECT_TRUE(km::test::ReadBack(cel).contains(u"Wiersz 5"_s))
                << km::test::ReadBack(cel).toStdString();
    }
}

} // namespace

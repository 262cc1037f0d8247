// A report exported and mailed with no window: through the service itself, and through a run of
// the engine that renders into a file and mails it. No widget is made on the way.
#include "report/repengine/report_service.h"

#include "funkcje/translation.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/win/registry.h"
#include "report/repengine/export_report.h"
#include "report/repengine/prepared_report.h"
#include "report/repengine/report_run.h"
#include "report/repengine/report_utils.h"
#include "tests/report/repengine/preview_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinterInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using repengine::test::rowsReport;
using repengine::test::writeReport;

namespace {

// Mail goes to a hook that stores the message instead of sending it, and the hook also counts the
// widgets alive at that moment. The count has to be taken there, because a window made and
// destroyed again during the run would no longer show in a check made afterwards.
class ReportService : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        km::test::reportModalFailuresToGTest();
        QDir().mkpath(host.FilePath(u"tmp"_s));
        qputenv("TEMP", QFile::encodeName(host.FilePath(u"tmp"_s)));
        // The draw is fixed so that the temporary file's name can be foretold: with 2345 the
        // mailed export below is called Zestawienie_102345.pdf.
        rtl::hooks::setRandom([](int) { return 2345; });
        rtl::hooks::setSendMail([this](const rtl::hooks::MailMessage &m) {
            poczta.push_back(m);
            widgetyPrzyPoczcie = QApplication::allWidgets().size();
            return true;
        });
        // A widget left over from elsewhere would spoil the later counts, so a test does not start
        // with one.
        ASSERT_TRUE(QApplication::allWidgets().isEmpty());
    }
    void TearDown() override
    {
        // The mail hook captures this fixture, so it has to go before the fixture does.
        rtl::hooks::setSendMail({});
        rtl::hooks::setRandom({});
        HostFixture::TearDown();
    }

    static QByteArray Poczatek(const QString &plik)
    {
        // Export paths may be written with backslashes, hence NativePath. A file that cannot be
        // opened gives an empty array, so the signature checks fail rather than pass by accident.
        QFile f(rtl::NativePath(plik));
        return f.open(QIODevice::ReadOnly) ? f.read(8) : QByteArray();
    }

    std::vector<rtl::hooks::MailMessage> poczta;
    // Stays -1 until a mail goes out, which keeps "no mail was sent" apart from "sent with no
    // widgets".
    qsizetype widgetyPrzyPoczcie = -1;
};

TEST_F(ReportService, ExportsAndMailsAPreparedReportWithoutAWindow)
{
    repengine::PreparedReport raport;
    raport.zadanie.ReportName = writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(5));
    raport.CrystalRaport->SetReportName(raport.zadanie.ReportName);
    raport.trybWyjscia = 1;
    ASSERT_EQ(repengine::prepareUnseen(raport), 0);
    EXPECT_EQ(raport.stronyGlowne, 1);
    EXPECT_EQ(raport.reportCaption(), u"Raport wierszy"_s) << "the caption a window would show";
    raport.zapamietanyOpis = u"Zestawienie"_s;
    const auto uzytkownik = repengine::makeDialogUser();

    // Under the caller's name.
    const QString xls = host.FilePath(u"wynik.xls"_s);
    // With zachowajNazwe set, the export writes to the path already in plikiWynikowe. Without it,
    // as further down, that field is overwritten with a name built from zapamietanyOpis in the
    // temporary folder.
    raport.zachowajNazwe = true;
    raport.plikiWynikowe = xls;
    EXPECT_TRUE(repengine::exportInFormat(raport, 1, *uzytkownik));
    EXPECT_EQ(raport.plikiWynikowe, xls);
    // These four bytes open an OLE compound file, the container of the old binary Excel format, so
    // format 1 gave a real workbook and not just a file with that ending.
    EXPECT_TRUE(Poczatek(xls).startsWith("\xD0\xCF\x11\xE0"));

    // Exported into a temporary file and mailed.
    raport.zachowajNazwe = false;
    raport.trybWyjscia = 2;
    EXPECT_TRUE(repengine::exportInFormat(raport, 0, *uzytkownik));
    const QString pdf = repengine::productTempFolder() + u"\\Zestawienie_102345.pdf"_s;
    EXPECT_EQ(raport.plikiWynikowe, pdf);
    // One message after two exports also shows that the first, made with trybWyjscia 1, mailed
    // nothing.
    ASSERT_EQ(poczta.size(), 1u);
    EXPECT_EQ(poczta[0].subject, u"Zestawienie"_s);
    ASSERT_EQ(poczta[0].attachments.size(), 1);
    EXPECT_EQ(rtl::NativePath(poczta[0].attachments[0]), rtl::NativePath(pdf));
    EXPECT_TRUE(Poczatek(pdf).startsWith("%PDF"));

    EXPECT_EQ(widgetyPrzyPoczcie, 0);
    EXPECT_TRUE(QApplication::allWidgets().isEmpty());
}

TEST_F(ReportService, ARunThatRendersAndMailsMakesNoWindow)
{
    crystal_param zadanie;
    zadanie.ReportName = writeReport(host, u"DL_LISTA.rpt"_s, rowsReport(5));
    QString plik;
    int odpowiedz = 6;
    // The run hands the path of the file it made back through plik. The test chooses no name
    // itself and compares the mail's attachment with that path.
    const QString wynik = UruchomRaportDoPliku(
        0, Application, 0, zadanie, 0, false, &plik, &odpowiedz, false, nullptr, 1, 2, 1, false);
    EXPECT_EQ(wynik, QString());
    ASSERT_EQ(poczta.size(), 1u);
    EXPECT_EQ(widgetyPrzyPoczcie, 0) << "nothing shown while the mail goes";
    ASSERT_EQ(poczta[0].attachments.size(), 1);
    EXPECT_EQ(rtl::NativePath(poczta[0].attachments[0]), rtl::NativePath(plik));
    EXPECT_TRUE(Poczatek(plik).startsWith("\xD0\xCF\x11\xE0"));
    EXPECT_TRUE(QApplication::allWidgets().isEmpty());
    EXPECT_TRUE(QDir(host.FilePath(u"tmp/Discora"_s)).entryList({ u"*.rpt"_s }).isEmpty())
        << "the temporary copy of the definition goes with the run";
}

// Without a window the report still knows the user's default printer: the list's layout and
// orientation depend on whether there is one.
TEST_F(ReportService, APreparedReportReadsTheDefaultPrinterAsTheWindowDoes)
{
    // With an empty Device entry the answer depends on the system's own default printer, so the
    // expected value for that case is taken from the machine the test runs on.
    const bool systemPrinter = !QPrinterInfo::defaultPrinterName().isEmpty();
    const struct
    {
        const char *device;
        bool noPrinter;
    } cases[] = { { "Biuro,winspool,Ne01:", false }, { "", !systemPrinter } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey(KluczDrukarkiDomyslnej, true));
        registry.WriteString(u"Device"_s, QString::fromLatin1(c.device));
        // A new report for each entry, so that an answer obtained under the first cannot carry
        // over to the second.
        repengine::PreparedReport raport;
        EXPECT_EQ(raport.brakDrukarki(), c.noPrinter);
        if (*c.device) {
            EXPECT_EQ(raport.drukarkaDomyslna(), QString::fromLatin1(c.device));
        }
    }
}

// The print server answers slowly: a report exported without printing never asks for the
// default printer, and reads the entry as it is when first asked.
TEST_F(ReportService, AnExportThatDoesNotPrintNeverReadsTheDefaultPrinter)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(KluczDrukarkiDomyslnej, true));
    registry.WriteString(u"Device"_s, u"Biuro,winspool,Ne01:"_s);
    repengine::PreparedReport raport;
    raport.zadanie.ReportName = writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(5));
    raport.CrystalRaport->SetReportName(raport.zadanie.ReportName);
    raport.trybWyjscia = 1;
    ASSERT_EQ(repengine::prepareUnseen(raport), 0);
    raport.zachowajNazwe = true;
    raport.plikiWynikowe = host.FilePath(u"wynik.pdf"_s);
    const auto uzytkownik = repengine::makeDialogUser();
    EXPECT_TRUE(repengine::exportInFormat(raport, 0, *uzytkownik));
    EXPECT_TRUE(Poczatek(raport.plikiWynikowe).startsWith("%PDF"));

    // The entry is changed after the export: had preparing or exporting read and kept the printer,
    // the old Biuro value would come back here instead of Magazyn.
    registry.WriteString(u"Device"_s, u"Magazyn,winspool,Ne02:"_s);
    EXPECT_EQ(raport.drukarkaDomyslna(), u"Magazyn,winspool,Ne02:"_s);
    EXPECT_FALSE(raport.brakDrukarki());
}

} // namespace

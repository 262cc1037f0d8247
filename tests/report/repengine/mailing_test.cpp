/*
 * Checks how a report is mailed: which address receives it, which linked documents go along, what
 * the attachment dialog keeps, and what a click on the report window's mail menu finally sends.
 * The early tests call the look-up functions directly against seeded tables, while the later ones
 * open a window and run export, naming, attachment choice and sending in one go. Hooks replace the
 * random number and the mail transport, and modal responders play the user. The fixtures point
 * TEMP at a folder under the test's host folder before anything is exported or copied, because the
 * expected paths are built from it.
 */
#include "report/repengine/mailing.h"

#include "report/repengine/attachment_form.h"
#include "report/repengine/report_utils.h"

#include "report/repengine/export_report.h"
#include "report/repengine/preview_window.h"
#include "report/repengine/report_logon.h"

#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/menus.h"
#include "platform/vdx/vdxcontrols.h"
#include "platform/win/messages.h"
#include "tests/report/repengine/preview_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The order and invoice tables of the transport modules, as far as the look-ups read them.
void TabeleZlecenTransportowych(TADOConnection *baza)
{
    // The rows form two chains. Invoice 7 leads to payer 501 and invoice 8 to 504, whose address
    // is empty. Realisation 12 leads to carrier 503 through sp_realizacja, and through
    // sp_zlecenie_poz to order 30 and its principal 502.
    baza->Execute(u"alter table firma add column e_mail nvarchar(100);"
                  "insert into firma (id_f, nazwa, e_mail) values"
                  " (501, 'Płatnik', 'platnik@example.com'),"
                  " (502, 'Zleceniodawca', 'zleceniodawca@example.com'),"
                  " (503, 'Przewoźnik', 'przewoznik@example.com'),"
                  " (504, 'Bez adresu', '');"
                  "create table faktura (id_fv int, id_platnik int);"
                  "create table sp_zlecenie (id_zlec int, id_zlecdawca int);"
                  "create table sp_zlecenie_poz (id_zlec int, id_realiz int);"
                  "create table sp_realizacja (id_realiz int, id_zlecbiorca int);"
                  "create table sp_platnosc (id_ int, id_fv int, tabela int);"
                  "insert into faktura values (7, 501), (8, 504);"
                  "insert into sp_zlecenie values (30, 502);"
                  "insert into sp_zlecenie_poz values (30, 12);"
                  "insert into sp_realizacja values (12, 503);"_s);
}

// The temporary folder of each test its own.
void TempOfTheTest(const km::test::HostFolder &host)
{
    // The folder is created before TEMP names it. The variable belongs to the whole process, so
    // both base fixtures set it anew in SetUp.
    QDir().mkpath(host.FilePath(u"tmp"_s));
    qputenv("TEMP", QFile::encodeName(host.FilePath(u"tmp"_s)));
}

// Base for the tests that need a database but no report window. The order tables are left out of
// SetUp on purpose: one test depends on their absence, the others ask for them through
// TabeleZlecen.
class Mailing : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp comes first, since the temporary folder is made inside its host folder.
        HostFixture::SetUp();
        km::test::reportModalFailuresToGTest();
        TempOfTheTest(host);
    }

    void TabeleZlecen() { TabeleZlecenTransportowych(Baza()); }

    // The fallback address is read from the resources, so the expectations follow the resource
    // text instead of repeating it.
    QString Domyslny() { return PobierzTekstZasobu(u"Resstrings_IDS_adres"_s); }
};

TEST_F(Mailing, RecipientByDocument)
{
    TabeleZlecen();
    // Each row sets the flags and ids of one request. With realisation 12, zleceniodawca true
    // gives the address of 502 and false that of 503. The last four-field variations show that an
    // id without its flag, a flag without its id, and an id with no row all end at the default
    // address.
    struct
    {
        const char *opis;
        bool zlecenie, faktura, zleceniodawca;
        int realizacja, fakturaId;
        QString adres;
    } przypadki[] = {
        { "invoice payer", false, true, false, 0, 7, u"platnik@example.com"_s },
        { "payer without address", false, true, false, 0, 8, Domyslny() },
        { "order principal", true, false, true, 12, 0, u"zleceniodawca@example.com"_s },
        { "realisation carrier", true, false, false, 12, 0, u"przewoznik@example.com"_s },
        { "unknown realisation", true, false, false, 99, 0, Domyslny() },
        { "no ids", true, true, false, 0, 0, Domyslny() },
        { "no flags", false, false, false, 12, 7, Domyslny() },
    };
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.opis);
        // A fresh request per row keeps flags and ids of the previous row from leaking in.
        dsll r;
        r.czy_zlecenie = p.zlecenie;
        r.czy_faktura = p.faktura;
        r.czy_zleceniodawca = p.zleceniodawca;
        r.id_realizacji = p.realizacja;
        r.id_faktury = p.fakturaId;
        EXPECT_EQ(PobierzMailKlienta(r), p.adres);
    }
}

// Covers both branches, invoice and order, with ids that would give real addresses if TabeleZlecen
// had been called.
TEST_F(Mailing, FailedRecipientLookUpFallsBackToTheDefaultAddress)
{
    // Without the order tables the look-up fails; its failure value is no address.
    dsll r;
    r.czy_faktura = true;
    r.id_faktury = 7;
    EXPECT_EQ(PobierzMailKlienta(r), Domyslny());
    // Resetting the request clears the invoice flag, so the second look-up takes the order branch
    // alone.
    r = dsll();
    r.czy_zlecenie = true;
    r.id_realizacji = 12;
    EXPECT_EQ(PobierzMailKlienta(r), Domyslny());
}

// Adds a documents folder and the two table numbers that link a stored document to its owner: 17
// for sp_zlecenie and 18 for faktura.
class LinkedFiles : public Mailing
{
protected:
    void SetUp() override
    {
        // Must run before productTempFolder is asked below, because it sets TEMP.
        Mailing::SetUp();
        dokumenty = host.FilePath(u"dokumenty"_s);
        QDir().mkpath(dokumenty + u"/zlecenia"_s);
        // The setting ends in a backslash, and the stored paths, such as zlecenia\zl12.pdf, are
        // relative to it.
        ZapiszZmienna(dokumenty + u'\\', u"sciezka_dokumenty"_s, u"ALL"_s);
        Baza()->Execute(u"insert into definicja_tabela (tabela, tabela_slownie) values"
                        " (17, 'sp_zlecenie'), (18, 'faktura')"_s);
        temp = repengine::productTempFolder();
    }

    // Registers a document and, unless utworz is false, writes the file too. For table 17 the
    // tests pass the realisation's id, 12, not the order's 30. Only the documents folder itself
    // and its zlecenia subfolder exist, so a file has to lie in one of them.
    void Dokument(int tabela, int id, const QString &sciezka, bool utworz = true)
    {
        Baza()->Execute(
            u"insert into dokument_plik (tabela, id_, sciezka) values (%1, %2, '%3')"_s.arg(tabela)
                .arg(id)
                .arg(sciezka));
        if (utworz) {
            // Stored paths use backslashes while the file is opened with slashes. The replacement
            // works on a copy because QString::replace changes its object and sciezka is const.
            QFile f(dokumenty + u'/' + QString(sciezka).replace(u'\\', u'/'));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(sciezka.toUtf8());
        }
    }

    // An order request for realisation 12; the argument is the list of further realisation ids,
    // whose documents are looked up as well.
    dsll Zlecenie(const QString &idRealizacji)
    {
        dsll r;
        r.czy_zlecenie = true;
        r.id_realizacji = 12;
        r.tekst1 = idRealizacji;
        r.tekst2 = u"C:\\Kolmar\\dane\\Raporty\\SP_RZLEC.rpt"_s;
        return r;
    }

    QString dokumenty, temp;
};

TEST_F(LinkedFiles, OrderDocumentsAndTheListedRealisationsAreCopiedToTemp)
{
    // Copying depends on this setting; the next test shows the list unchanged without it.
    ZapiszZmienna(true, u"WysylajPowiazanePlikiSP"_s, u"SP"_s);
    Dokument(17, 12, u"zlecenia\\zl12.pdf"_s);
    Dokument(17, 15, u"zlecenia\\zl15.pdf"_s);
    Dokument(17, 16, u"zlecenia\\zl16.pdf"_s);
    Dokument(17, 12, u"zlecenia\\brak.pdf"_s, false); // gone from the folder: left out

    const struct
    {
        QString idRealizacji;
        QStringList pliki;
    } przypadki[] = {
        // Every id is followed by ","; text after the last one is not read.
        { u"15,16,"_s, { u"zl12.pdf"_s, u"zl15.pdf"_s, u"zl16.pdf"_s } },
        { u"15,16"_s, { u"zl12.pdf"_s, u"zl15.pdf"_s } },
        { QString(), { u"zl12.pdf"_s } },
    };
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.idRealizacji.toStdString());
        // The list starts with the report, as it does when mailing, and linked files must be
        // appended behind it.
        QStringList pliki { u"raport.pdf"_s };
        PobierzPowiazanePliki(Zlecenie(p.idRealizacji), pliki);
        QStringList oczekiwane { u"raport.pdf"_s };
        // The copy keeps only the file name: zlecenia\zl12.pdf becomes zl12.pdf directly in the
        // temp folder. Later cases run with the copies of the first still there, so an existing
        // copy must not keep a file off the list.
        for (const QString &n : p.pliki)
            oczekiwane << temp + u'\\' + n;
        EXPECT_EQ(pliki, oczekiwane);
    }
    // Being listed is not enough: the copy must exist. Only the first case lists zl16.pdf.
    EXPECT_TRUE(QFile::exists(temp + u"/zl16.pdf"_s));
}

// The same list is used for both calls. The first must add nothing, so the second starts again
// from the report alone.
TEST_F(LinkedFiles, NothingWithoutTheSettingOrOutsideTheDocumentsFolder)
{
    Dokument(17, 12, u"zlecenia\\zl12.pdf"_s);
    QStringList pliki { u"raport.pdf"_s };
    PobierzPowiazanePliki(Zlecenie(QString()), pliki);
    EXPECT_EQ(pliki, QStringList { u"raport.pdf"_s });

    // A stored path that leads out of the documents folder is not mailed.
    ZapiszZmienna(true, u"WysylajPowiazanePlikiSP"_s, u"SP"_s);
    QFile tajny(host.FilePath(u"tajny.txt"_s));
    ASSERT_TRUE(tajny.open(QIODevice::WriteOnly));
    tajny.close();
    Dokument(17, 12, u"..\\tajny.txt"_s, false);
    PobierzPowiazanePliki(Zlecenie(QString()), pliki);
    EXPECT_EQ(pliki, (QStringList { u"raport.pdf"_s, temp + u"\\zl12.pdf"_s }));
}

// Follows an invoice to the documents of what it pays for: invoice 7, payment row, order 30, its
// position, realisation 12, zl12.pdf.
TEST_F(LinkedFiles, InvoiceWithThePaidRealisations)
{
    // Creates sp_platnosc, so it has to precede the insert below.
    TabeleZlecen();
    ZapiszZmienna(true, u"WysylajPowiazanePlikiFK"_s, u"FK"_s);
    ZapiszZmienna(true, u"WysylajPowiazanePlikiSPPowZFK"_s, u"FK"_s);
    // The row reads: order 30 is paid by invoice 7, and 17 says that the id belongs to
    // sp_zlecenie.
    Baza()->Execute(u"insert into sp_platnosc values (30, 7, 17)"_s);
    Dokument(18, 7, u"fv7.pdf"_s);
    Dokument(17, 12, u"zlecenia\\zl12.pdf"_s);

    dsll r;
    r.czy_faktura = true;
    r.id_faktury = 7;
    r.tekst2 = u"FK_RFVS.rpt"_s;
    QStringList pliki { u"faktura.pdf"_s };
    PobierzPowiazanePliki(r, pliki);
    // The order counts: report, then the invoice's own document, then those of the realisations.
    EXPECT_EQ(
        pliki, (QStringList { u"faktura.pdf"_s, temp + u"\\fv7.pdf"_s, temp + u"\\zl12.pdf"_s }));
}

TEST_F(Mailing, RandomNumberStaysInRange)
{
    // The hook returns the highest value of the range 0 to n - 1, so 100000 gives 99999. For 0 it
    // would return -1, yet the result must be 0.
    rtl::hooks::setRandom([](int n) { return n - 1; });
    EXPECT_EQ(LosowaLiczba(100000), 99999);
    EXPECT_EQ(LosowaLiczba(0), 0);
    // The hook outlives the test, so it is cleared here. The checks above use EXPECT, which lets
    // this line run even when they fail.
    rtl::hooks::setRandom({});
}

TEST_F(Mailing, AttachmentChoiceKeepsTheReportAndDropsTheUnticked)
{
    QStringList pliki { u"/t/raport.xls"_s, u"/t/raport_RON.xls"_s, u"/t/raport_RWU.xls"_s };
    // The responder is registered before the call because WybierzZalaczniki blocks in the modal
    // window; the lambda acts as the user meanwhile.
    km::test::ModalResponder r(u"Tcrystal_attachment_form"_s, [](vcl::modal::Window &w) {
        auto *f = static_cast<Tcrystal_attachment_form *>(w.Form);
        EXPECT_EQ(f->lv_attachment->Items()->Strings(0), u"raport.xls"_s);
        EXPECT_FALSE(f->lv_attachment->ItemEnabled(0));
        // The user clears everything: the report itself stays ticked.
        f->Odznaczwszystkie1->Click();
        // Changes the list item directly, going past the disabled state of the row, and the report
        // must still count as ticked.
        f->lv_attachment->list()->item(0)->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(f->Zaznaczony(0));
        EXPECT_FALSE(f->Zaznaczony(1));
        f->Zaznaczwszystkie1->Click();
        // Row 1 is raport_RON.xls, the one missing from the result.
        f->lv_attachment->SetChecked(1, false);
        f->b_ok->Click();
    });
    EXPECT_TRUE(WybierzZalaczniki(pliki));
    // The dialog shows bare file names, but the list is edited in place and keeps full paths.
    EXPECT_EQ(pliki, (QStringList { u"/t/raport.xls"_s, u"/t/raport_RWU.xls"_s }));
}

TEST_F(Mailing, AttachmentChoiceCancelledOrNotNeeded)
{
    QStringList jeden { u"/t/raport.pdf"_s };
    EXPECT_TRUE(WybierzZalaczniki(jeden)); // no window: a responder-less modal would fail
    QStringList dwa { u"/t/a.pdf"_s, u"/t/b.pdf"_s };
    km::test::ModalResponder r(u"Tcrystal_attachment_form"_s, [](vcl::modal::Window &w) {
        auto *f = static_cast<Tcrystal_attachment_form *>(w.Form);
        // Pins the layout: the gap between the right edge of OK and the left edge of Cancel is 20.
        EXPECT_EQ(f->b_cancel->Left() - (f->b_ok->Left() + f->b_ok->Width()), 20);
        f->b_cancel->Click();
    });
    // Cancelling is reported as false and leaves the caller's list at its two entries.
    EXPECT_FALSE(WybierzZalaczniki(dwa));
    EXPECT_EQ(dwa.size(), 2);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Mailing from the report window

namespace {

using repengine::test::rowsReport;
using repengine::test::writeReport;

// Opens real preview windows and catches outgoing mail in poczta instead of sending it. The fixed
// random number makes the exported file names predictable.
class MailWindow : public repengine::test::PreviewFixture
{
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        km::test::reportModalFailuresToGTest();
        TempOfTheTest(host);
        // The names end in 100000 plus this number, 102345, which keeps the suffix at six digits
        // even for small values.
        rtl::hooks::setRandom([](int) { return 2345; });
        // The lambda holds this fixture's pointer and answers true, as a successful send would.
        rtl::hooks::setSendMail([this](const rtl::hooks::MailMessage &m) {
            poczta.push_back(m);
            return true;
        });
    }
    void TearDown() override
    {
        // Cleared before the fixture is destroyed, since GoogleTest makes a new object for each
        // test and the mail hook would point to the old one.
        rtl::hooks::setSendMail({});
        rtl::hooks::setRandom({});
        PreviewFixture::TearDown();
    }

    // Returns a window with a three-row report that is prepared and ready to export. EXPECT is
    // used because ASSERT cannot appear in a function that returns a value.
    Tcrystal_raport_form *Okno(const QString &plik = u"ROZ_PROBA.rpt"_s)
    {
        Tcrystal_raport_form *okno = open(writeReport(host, plik, rowsReport(3)), false);
        EXPECT_EQ(PrzygotujRaport(okno, 0), 0);
        okno->zapamietanyOpis = u"Zestawienie"_s;
        return okno;
    }

    // Builds the path in the backslash form held by plikiWynikowe; checks on disk pass it through
    // rtl::NativePath first.
    QString Temp(const QString &nazwa) { return repengine::productTempFolder() + u'\\' + nazwa; }

    std::vector<rtl::hooks::MailMessage> poczta;
};

TEST_F(MailWindow, APdfGoesOutUnderTheTitleAndSixDigits)
{
    // With a reports folder set, a preview's export lists its files; a mail does not.
    ZapiszZmienna(host.FilePath(u"raporty"_s), u"sciezka_raporty"_s, u"ALL"_s);
    Tcrystal_raport_form *okno = Okno();
    // The click exports and sends before it returns, so the results can be checked at once.
    okno->PDFMailPopUmMenu->Click();
    const QString plik = Temp(u"Zestawienie_102345.pdf"_s);
    EXPECT_EQ(okno->plikiWynikowe, plik);
    ASSERT_EQ(poczta.size(), 1u) << "one file: no attachment dialog";
    EXPECT_EQ(poczta[0].subject, u"Zestawienie"_s);
    ASSERT_EQ(poczta[0].attachments.size(), 1);
    EXPECT_EQ(rtl::NativePath(poczta[0].attachments[0]), rtl::NativePath(plik));
    EXPECT_TRUE(QFile::exists(rtl::NativePath(plik)));
}

// A description's line breaks stay out of the mailed file's name, and neither the name nor the
// mail's subject and text begin with what only surrounds the words.
TEST_F(MailWindow, TheMailedFileIsNamedFromTheWordsOfTheDescription)
{
    // In the first case the two characters of the line break become one underscore in the file
    // name, while the subject keeps them. The second loses its surrounding newline and tab in
    // both. The third has no description, so the caption supplies name and subject.
    const struct
    {
        const char16_t *opis, *podpis, *plik, *temat;
    } cases[] = {
        { u"Lista stawek\r\nkierowców", u" Wydruk listy", u"Lista_stawek_kierowców_102345.pdf",
            u"Lista stawek\r\nkierowców" },
        { u"\nСтавки водителей\t", u"Wydruk", u"Ставки_водителей_102345.pdf", u"Ставки водителей" },
        { u"", u" Wydruk listy", u"Wydruk_listy_102345.pdf", u"Wydruk listy" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.plik).toStdString());
        poczta.clear();
        Tcrystal_raport_form *okno = Okno();
        // Frees the window at the end of each pass, also when an ASSERT leaves the test early.
        const auto zamknij = qScopeGuard([okno] { vcl::Free(okno); });
        okno->zapamietanyOpis = QString::fromUtf16(c.opis);
        okno->SetCaption(QString::fromUtf16(c.podpis));
        okno->PDFMailPopUmMenu->Click();
        EXPECT_EQ(okno->plikiWynikowe, Temp(QString::fromUtf16(c.plik)));
        ASSERT_EQ(poczta.size(), 1u);
        EXPECT_EQ(poczta[0].subject, QString::fromUtf16(c.temat));
        // The mail text comes from the caption, not from the description, and is trimmed.
        EXPECT_EQ(poczta[0].body, QString::fromUtf16(c.podpis).trimmed());
        ASSERT_EQ(poczta[0].attachments.size(), 1);
        EXPECT_EQ(rtl::NativePath(poczta[0].attachments[0]), rtl::NativePath(okno->plikiWynikowe));
        EXPECT_TRUE(QFile::exists(rtl::NativePath(okno->plikiWynikowe)));
    }
}

TEST_F(MailWindow, WithoutATemporaryFolderTheMailedFileStaysOutOfTheProgramFolder)
{
    // Environment names are case-sensitive on some systems, so both spellings are removed.
    qunsetenv("TEMP");
    qunsetenv("temp");
    rtl::hooks::setRandom([](int) { return 98765; });
    Tcrystal_raport_form *okno = Okno();
    okno->PDFMailPopUmMenu->Click();
    ASSERT_EQ(poczta.size(), 1u);
    ASSERT_EQ(poczta[0].attachments.size(), 1);
    const QString plik = rtl::NativePath(poczta[0].attachments[0]);
    EXPECT_TRUE(plik.startsWith(QDir::tempPath() + u'/')) << plik.toStdString();
    // The host folder may itself lie under the system's temporary folder, so the check above would
    // not be enough alone.
    EXPECT_FALSE(plik.startsWith(host.Path())) << plik.toStdString();
    EXPECT_TRUE(QFile::exists(plik));
    // This file lies outside the test's own folder, so it is removed by hand.
    QFile::remove(plik);
}

TEST_F(MailWindow, AnOrderGoesToItsPrincipalOrCarrier)
{
    TabeleZlecenTransportowych(Baza());
    crystal_param zadanie;
    repengine::test::addParam(zadanie, u"@id_realiz"_s, u"12"_s);
    // The position matters: this is parameter 1, which the test changes by index further down.
    repengine::test::addParam(zadanie, u"@czy_potw"_s, u"1"_s);
    Tcrystal_raport_form *okno
        = open(writeReport(host, u"SP_RZLEC.rpt"_s, rowsReport(2)), false, zadanie);
    ASSERT_EQ(PrzygotujRaport(okno, 0), 0);
    okno->PDFMailPopUmMenu->Click();
    // The window stays open and only the parameter changes. With 1 the order's principal, 502, is
    // addressed; with 0 the carrier, 503. The value must therefore be read anew at each click.
    okno->zadanie.ParamsByName[1].value = u"0"_s;
    okno->PDFMailPopUmMenu->Click();
    ASSERT_EQ(poczta.size(), 2u);
    EXPECT_EQ(poczta[0].to, QStringList { u"zleceniodawca@example.com"_s });
    EXPECT_EQ(poczta[1].to, QStringList { u"przewoznik@example.com"_s });
}

// Two separate conditions stop the mail while the export still reports success.
TEST_F(MailWindow, TheReportProcessAndModeThreeOnlyExport)
{
    Tcrystal_raport_form *okno = Okno();
    okno->trybWyjscia = 3;
    EXPECT_TRUE(EksportujWgFormatu(okno, 1));
    EXPECT_EQ(okno->plikiWynikowe, Temp(u"Zestawienie_102345.xls"_s));
    // The mode goes back to 0 so that the second half depends on wProcesieRaportow alone.
    okno->trybWyjscia = 0;
    okno->wProcesieRaportow = true;
    EXPECT_TRUE(okno->WyslijRaport(0));
    EXPECT_TRUE(poczta.empty());
}

TEST_F(MailWindow, AFailedPartLeavesTheListWhateverItsPlace)
{
    Tcrystal_raport_form *okno = Okno(u"ROZ_RMKPP.rpt"_s);
    okno->czyRMKPP = true;
    // Okno prepares only the main report, so each part needs its own report file and database
    // logon.
    for (TCrpe *czesc : { okno->cr_ROZ_RWU, okno->cr_ROZ_RON }) {
        czesc->SetReportName(writeReport(host, czesc->Name() + u".rpt"_s, rowsReport(2)));
        ZalogujRaport(czesc, Baza());
    }
    okno->stronyRWU = okno->stronyRON = 1;
    // The RON part cannot be written: a folder stands where its file would go.
    const QString ron = Temp(u"Zestawienie_102345_RON.xls"_s);
    // A folder with the file's exact name makes writing fail for this part alone.
    QDir().mkpath(rtl::NativePath(ron));

    QStringList komunikaty, oferowane;
    // Both responders are in place before the click, because the error box and the attachment
    // dialog open while it runs.
    km::test::ModalResponder box(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDOK);
    });
    km::test::ModalResponder zalaczniki(u"Tcrystal_attachment_form"_s, [&](vcl::modal::Window &w) {
        auto *f = static_cast<Tcrystal_attachment_form *>(w.Form);
        // Records what the dialog offers, which shows that the failed part was dropped before the
        // user is asked.
        for (int i = 0; i < f->lv_attachment->Items()->Count(); ++i)
            oferowane << f->lv_attachment->Items()->Strings(i);
        f->b_ok->Click();
    });
    okno->XLSMailPopUmMenu->Click();
    // Main and RWU were written and go out; the failed RON part is not among them.
    EXPECT_EQ(
        oferowane, (QStringList { u"Zestawienie_102345.xls"_s, u"Zestawienie_102345_RWU.xls"_s }));
    ASSERT_EQ(poczta.size(), 1u);
    EXPECT_EQ(poczta[0].attachments.size(), 2);
    EXPECT_EQ(komunikaty.size(), 1) << "the part's own error";
}

TEST_F(MailWindow, AFailedExportSendsNothingAndSaysSo)
{
    Tcrystal_raport_form *okno = Okno();
    QStringList komunikaty;
    km::test::ModalResponder box(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDOK);
    });
    // Injected after Okno, so that the window is prepared normally and the failure strikes the
    // export started by the click.
    TCrpe::InjectError(u"Export"_s, crpeCannotWriteFile);
    okno->PDFMailPopUmMenu->Click();
    EXPECT_TRUE(poczta.empty());
    EXPECT_TRUE(okno->plikiWynikowe.isEmpty());
    // Two messages in this order: the specific one for a file that cannot be written, then the
    // general report error.
    EXPECT_EQ(komunikaty,
        (QStringList { PobierzTekstZasobu(u"Resstrings_IDS_nie_mozna_nadpisac"_s),
            PobierzTekstZasobu(u"Resstrings_IDS_rap_error"_s) }));
}

} // namespace

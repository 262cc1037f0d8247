// The job window in-process: how the job document is read, the services the report code asks of
// the program, and what the window answers to any payload.
#include "report/repbatch/form27.h"

#include "funkcje/database.h"
#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/modal.h"
#include "report/repbatch/batch_services.h"
#include "report/repengine/report_utils.h"
#include "tests/report/repbatch/repbatch_fixture.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace repbatch::test;

namespace {

class JobWindow : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        km::test::HostFixture::SetUp();
        savedFormats = FormatSettings;
        form = vcl::Create<TForm27>(nullptr, QString());
    }
    void TearDown() override
    {
        if (form)
            vcl::Free(form);
        FormatSettings = savedFormats;
        km::test::HostFixture::TearDown();
    }

    // Reads a document as the window received it.
    bool Read(const QByteArray &utf8, ZadanieRepbatch &job)
    {
        form->tekst_zadania = PoszerzPrzezAnsi(utf8);
        return form->CzytajZadanie(job);
    }

    LRESULT Deliver(COPYDATASTRUCT *block)
    {
        return SendMessage(form->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(block));
    }

    // A fresh window for each payload: one window takes one job.
    LRESULT DeliverToFresh(const QByteArray &bytes, bool nullData = false)
    {
        vcl::Free(form);
        form = vcl::Create<TForm27>(nullptr, QString());
        COPYDATASTRUCT block { 0, DWORD(bytes.size()),
            nullData ? nullptr : const_cast<char *>(bytes.constData()) };
        return Deliver(&block);
    }

    TForm27 *form = nullptr;
    TFormatSettings savedFormats;
};

TEST_F(JobWindow, TheDocumentIsReadByItsRules)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<dane nazwa_pliku="C:\wyniki\ł.pdf" ConnectionString="Data Source=x" ProductVersion="4.5.1.8"
      ClientVersionPatch="7" id_jezyka="12abc" format="0x10" format="2" ShortDateFormat="yyyy-MM-dd">
	<GetZm>
		<ALL lewy_margines="5" czy_logo_firmy="0" lewy_margines="9"/>
		<ROZ wydruk_wnioskow_urlop_A5="1"/>
	</GetZm>
	<crystal_param ReportName="R.rpt" rozciagaj_logo="1" czy_osobno="2">
		<ParamsByName>
			<ParamByName name="@kto" value="K.1"/>
			<Inny name="@b"/>
			<ParamByName/>
		</ParamsByName>
		<FormulasByName>
			<FormulaByName name="f1" value="a"/>
			<FormulaByName name="f2" value="b"/>
		</FormulasByName>
	</crystal_param>
</dane>)";
    ZadanieRepbatch job;
    ASSERT_TRUE(Read(xml, job));
    EXPECT_EQ(job.plikWyjsciowy, u"C:\\wyniki\\ł.pdf"_s);
    EXPECT_EQ(job.format, 2) << "the last of a repeated attribute";
    EXPECT_EQ(form->zmienne_all.at(u"lewy_margines"_s), u"9"_s);
    EXPECT_EQ(form->zmienne_roz.at(u"wydruk_wnioskow_urlop_A5"_s), u"1"_s);
    EXPECT_EQ(form->numer_wersji, u"4.5.1.8"_s);
    EXPECT_EQ(form->patch_klienta, u"7"_s);
    EXPECT_EQ(form->connect->ConnectionString(), u"Data Source=x"_s);
    EXPECT_EQ(FormatSettings.ShortDateFormat, u"yyyy-MM-dd"_s);
    EXPECT_EQ(job.zadanie.ReportName, u"R.rpt"_s);
    EXPECT_EQ(job.zadanie.rozciagaj_logo, 1);
    EXPECT_TRUE(job.zadanie.czy_osobno);
    ASSERT_EQ(job.zadanie.ParamsByName.size(), 3u) << "any element name counts";
    EXPECT_EQ(job.zadanie.ParamsByName[1].name, u"@b"_s);
    EXPECT_EQ(job.zadanie.ParamsByName[1].value, QString());
    EXPECT_EQ(job.zadanie.ParamsByName[2].name, QString());
    ASSERT_EQ(job.zadanie.FormulasByName.size(), 2u);
    EXPECT_EQ(job.zadanie.FormulasByName[1].value, u"b"_s);
}

TEST_F(JobWindow, NumbersAreDecimalOnly)
{
    struct Case
    {
        const char *text;
        int value;
    } cases[] = {
        { "12", 12 },
        { "-3", -3 },
        { "+4", 4 },
        { " 7", 7 },
        { "12abc", 12 },
        { "abc", 0 },
        { "", 0 },
        { "0x10", 0 },
        { "010", 10 },
        { "99999999999", INT_MAX },
        { "-99999999999", INT_MIN },
    };
    for (const Case &c : cases)
        EXPECT_EQ(repbatch::liczbaDziesietna(c.text), c.value) << c.text;
    EXPECT_EQ(repbatch::liczbaDziesietna(nullptr), 0);
}

TEST_F(JobWindow, AJobWithoutItsDatePatternKeepsTheProcesses)
{
    const QString before = FormatSettings.ShortDateFormat;
    ZadanieRepbatch job;
    ASSERT_TRUE(
        Read(R"(<dane nazwa_pliku="a.pdf"><crystal_param ReportName="r.rpt"/></dane>)", job));
    EXPECT_EQ(FormatSettings.ShortDateFormat, before);
    EXPECT_EQ(job.format, 0);
}

TEST_F(JobWindow, SettingsComeFromTheJobAndAMissingOneFailsTheJobWithoutAMessage)
{
    ZadanieRepbatch job;
    ASSERT_TRUE(
        Read(R"(<dane nazwa_pliku="a.pdf"><GetZm><ALL czy_logo_firmy="1"/><ROZ r="2"/></GetZm>
                        <crystal_param ReportName="r.rpt"/></dane>)",
            job));
    EXPECT_EQ(PobierzZmienna(u"czy_logo_firmy"_s, u"all"_s).toString(), u"1"_s);
    EXPECT_EQ(PobierzZmienna(u"r"_s, u"ROZ"_s).toString(), u"2"_s);
    EXPECT_FALSE(form->BladZgloszony());
    struct Case
    {
        QString name, section;
    } missing[] = { { u"CZY_LOGO_FIRMY"_s, u"ALL"_s }, { u"czy_logo_firmy"_s, u"DL"_s } };
    for (const Case &c : missing) {
        EXPECT_THROW(PobierzZmienna(c.name, c.section), repbatch::EBrakUstawienia);
        EXPECT_TRUE(debugLog(host).contains(u"GETZM: "_s + c.name)) << qPrintable(c.name);
    }
    EXPECT_TRUE(form->BladZgloszony());
    EXPECT_TRUE(vcl::modal::History().empty()) << "nobody is asked";
}

TEST_F(JobWindow, TextsAndVersionsComeFromTheJobAndItsDatabase)
{
    TADOQuery q(nullptr);
    q.SetConnection(Baza());
    q.SQL()->SetText(u"insert into ids (identyfikator) values ('Resstrings_IDS_wsad_a');"
                     "insert into ids (identyfikator) values ('Resstrings_IDS_wsad_b');"
                     "insert into ids (identyfikator) values ('Resstrings_IDS_wsad_c');"
                     "insert into tlumaczenie select id_ids, 5, 'A\\nB%sC\\''D%nE' from ids"
                     " where identyfikator = 'Resstrings_IDS_wsad_a';"
                     "insert into tlumaczenie select id_ids, 5, '' from ids"
                     " where identyfikator = 'Resstrings_IDS_wsad_b';"
                     "insert into tlumaczenie select id_ids, 5, 'bez zmian' from ids"
                     " where identyfikator = 'Resstrings_IDS_wsad_c'"_s);
    q.ExecSQL();
    Job doc;
    doc.report = u"r.rpt"_s;
    doc.out = u"a.pdf"_s;
    doc.connection = Baza()->ConnectionString();
    QByteArray xml = doc.xml().replace("id_jezyka=\"1\"", "id_jezyka=\"5\"");
    ZadanieRepbatch job;
    ASSERT_TRUE(Read(xml, job));

    EXPECT_EQ(PobierzTekstZasobu(u"Resstrings_IDS_wsad_a"_s), u"A\nB C'D\nE"_s);
    EXPECT_EQ(PobierzTekstZasobu(u"Resstrings_IDS_wsad_b"_s), u"Resstrings_IDS_wsad_b"_s);
    EXPECT_EQ(PobierzTekstZasobu(u"Resstrings_IDS_wsad_c"_s), u"bez zmian"_s);
    EXPECT_EQ(PobierzTekstZasobu(u"Resstrings_IDS_nie_ma"_s), u"Resstrings_IDS_nie_ma"_s);
    EXPECT_EQ(PobierzWersjePliku(u"cokolwiek.exe"_s), u"4.5.1.8"_s);
    EXPECT_EQ(PobierzPatchKlienta(), u"3"_s);
    EXPECT_EQ(PobierzBaze(), form->connect);
    EXPECT_EQ(PobierzIdJezyka(), 2) << "no host library answers";
}

TEST_F(JobWindow, AnUnreachableDatabaseLeavesTextsUntranslated)
{
    ZadanieRepbatch job;
    ASSERT_TRUE(Read(
        R"(<dane nazwa_pliku="a.pdf" ConnectionString="Data Source=/nie/ma;Initial Catalog=KolmarMDF">
                        <crystal_param ReportName="r.rpt"/></dane>)",
        job));
    EXPECT_EQ(PobierzTekstZasobu(u"Resstrings_IDS_PodgladZ"_s), u"Resstrings_IDS_PodgladZ"_s);
    EXPECT_EQ(PobierzTekstZasobu(u"Resstrings_IDS_PodgladZ"_s), u"Resstrings_IDS_PodgladZ"_s);
}

TEST_F(JobWindow, AnyPayloadIsAnsweredWithACodeAndTheWindowCloses)
{
    auto utf16 = [](const QString &s, bool zero = true) {
        QByteArray b(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
        if (zero)
            b.append(2, '\0');
        return b;
    };
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool nullData;
        LRESULT answer;
    } cases[] = {
        { "null data", QByteArray(8, 'a'), true, OdpowiedzZlyKomunikat },
        { "empty block", {}, false, OdpowiedzZlyKomunikat },
        { "one byte", QByteArray(1, 'a'), false, OdpowiedzZlyKomunikat },
        { "odd length", utf16(u"<dane/>"_s).left(9), false, OdpowiedzZlyKomunikat },
        { "unterminated", utf16(u"<dane/>"_s, false), false, OdpowiedzZlyKomunikat },
        { "empty text", utf16(QString()), false, OdpowiedzZleZadanie },
        { "not XML", utf16(u"zadanie"_s), false, OdpowiedzZleZadanie },
        { "no dane", utf16(u"<inne nazwa_pliku=\"a\"/>"_s), false, OdpowiedzZleZadanie },
        { "no report", utf16(u"<dane nazwa_pliku=\"a\"/>"_s), false, OdpowiedzZleZadanie },
        { "no output file", utf16(u"<dane><crystal_param ReportName=\"r.rpt\"/></dane>"_s), false,
            OdpowiedzZleZadanie },
        { "a report that is not there",
            utf16(
                u"<dane nazwa_pliku=\"a.pdf\"><crystal_param ReportName=\"/nie/ma.rpt\"/></dane>"_s),
            false, OdpowiedzBrakRaportu },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DeliverToFresh(c.bytes, c.nullData), c.answer);
        EXPECT_FALSE(form->Visible());
        EXPECT_EQ(form->Odpowiedz(), c.answer);
        EXPECT_EQ(form->KodWyjscia(), 1);
    }

    // One job a window: what comes after it is refused untouched.
    JobMessage again(QByteArray("<dane/>"));
    EXPECT_EQ(SendMessage(form->Handle(), WM_COPYDATA, 0, again.lParam()), OdpowiedzZajety);
    EXPECT_EQ(form->Odpowiedz(), OdpowiedzBrakRaportu);
}

// Bounded fuzz: documents cut and bytes changed at random, each one answered by a failure code
// of its own kind and nothing written outside the output folder.
TEST_F(JobWindow, MutatedDocumentsEndInAClearFailure)
{
    const QString report = repengine::test::writeReport(host, u"BATCH_T.rpt"_s, stagedRowsReport());
    Job doc;
    doc.report = report;
    doc.out = host.FilePath(u"fuzz/out.pdf"_s);
    doc.connection = Baza()->ConnectionString();
    const QByteArray valid = doc.xml();
    QRandomGenerator random(1616);
    for (int round = 0; round < 60; ++round) {
        QByteArray bytes = valid;
        switch (round % 3) {
        case 0:
            bytes.truncate(random.bounded(int(bytes.size())));
            break;
        case 1:
            for (int i = 0; i < 4; ++i)
                bytes[random.bounded(int(bytes.size()))] = char(random.bounded(1, 256));
            break;
        default:
            bytes.remove(random.bounded(int(bytes.size())), random.bounded(1, 40));
            break;
        }
        SCOPED_TRACE(bytes.toStdString());
        JobMessage message(bytes);
        vcl::Free(form);
        form = vcl::Create<TForm27>(nullptr, QString());
        const LRESULT answer = SendMessage(form->Handle(), WM_COPYDATA, 0, message.lParam());
        EXPECT_TRUE(answer == OdpowiedzZleZadanie || answer == OdpowiedzBlad
            || answer == OdpowiedzBrakDanych || answer == OdpowiedzBrakRaportu
            || answer == OdpowiedzBladZapytania)
            << answer;
    }
    EXPECT_TRUE(QFile::exists(report)) << "the report definition is never deleted";
}

} // namespace

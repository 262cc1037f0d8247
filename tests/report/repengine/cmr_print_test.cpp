// This test program carries the report process's internal name: run from the host folder it is
// the report process, whose workstation key holds text of the main window's hint.
#include "report/repengine/cmr_print.h"

#include "report/repengine/mailing.h"
#include "report/repengine/report_utils.h"

#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "host/core/libraries.h"
#include "platform/ado/adodb.h"
#include "platform/vcl/forms.h"
#include "platform/win/library.h"
#include "tests/ramka/stand_in_repengine.h"
#include "tests/support/host_fixture.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Tests what printing a CMR leaves behind: the row staged in the dummy table under the
// workstation's key, and the job handed to the report engine. SetUp makes this program pass for
// the report process and gives the main form a hint that goes into the key. A test that expects a
// job first calls RaportCmr, without which nothing is printed, and Silnik, which loads a recording
// engine; it then prints and reads the record through the pointer Silnik returned.
class CmrPrint : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // The program as the host folder holds it, so that it is known as the report process.
        ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), Application->ExeName()));
        glowne = vcl::Create<TForm>(Application);
        Application->SetMainForm(glowne);
        // The apostrophe ends up in the key and would cut short an SQL literal into which the key
        // was pasted unescaped, so the staging is tried with it in every test here.
        glowne->SetHint(u"kolejka_O'Brien"_s);
    }
    void TearDown() override
    {
        // The application lets go of the form before it is freed, so that it does not keep a
        // pointer to a dead main form.
        Application->SetMainForm(nullptr);
        vcl::Free(glowne);
        HostFixture::TearDown();
    }

    StandInEngineCall *Silnik()
    {
        // A stand-in in place of the host's engine records the job it is handed.
        QFile::remove(host.FilePath(u"repengine.so"_s));
        EXPECT_TRUE(
            QFile::copy(QStringLiteral(KM_STAND_IN_ENGINE_SO), host.FilePath(u"repengine.so"_s)));
        HMODULE silnik = host::LoadHostLibrary(u"repengine.dll"_s);
        EXPECT_NE(silnik, nullptr);
        auto ostatnie
            = reinterpret_cast<StandInLastCallFn>(GetProcAddress(silnik, "stand_in_last_call"));
        return ostatnie ? ostatnie() : nullptr;
    }

    void RaportCmr()
    {
        QFile f(host.FilePath(u"dane/Raporty/SP_RCMR.rpt"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // The staged rows: realisation and language per key.
    // The rows staged beside the demo database's own (kto 'DEMO', the shipped reports' rows).
    QStringList Wiersze()
    {
        TADOQuery q(nullptr);
        q.SetConnection(Baza());
        q.SQL()->SetText(
            u"select kto, int1, int2 from dummy where kto <> 'DEMO' order by id_dummy"_s);
        q.Open();
        QStringList w;
        // One text per row, in the order of insertion, such as "key|12|1" for realisation 12 in
        // language 1.
        for (; !q.Eof(); q.Next())
            w << q.FieldByName(u"kto"_s)->AsString() + u'|' + q.FieldByName(u"int1"_s)->AsString()
                    + u'|' + q.FieldByName(u"int2"_s)->AsString();
        return w;
    }

    TForm *glowne = nullptr;
};

TEST_F(CmrPrint, TheKeyHoldsTheHintAndOnlyTheLastRealisationStaysStaged)
{
    const QString klucz = KluczStanowiska();
    ASSERT_TRUE(klucz.startsWith(u"rc_"_s));
    ASSERT_TRUE(klucz.contains(u"O'Brien"_s));
    const QString jezyk = QString::number(PobierzIdJezyka());

    // Without the CMR report nothing is printed, but the row is staged under the key.
    QString plik = u"bez zmian"_s;
    DrukujCMR(12, plik, 0);
    EXPECT_EQ(plik, u"bez zmian"_s);
    EXPECT_EQ(Wiersze(), QStringList { klucz + u"|12|"_s + jezyk });

    // Same key, another realisation: the row for 12 has to be gone, not joined by a second one.
    DrukujCMR(15, plik, 0);
    EXPECT_EQ(Wiersze(), QStringList { klucz + u"|15|"_s + jezyk });
}

TEST_F(CmrPrint, TheEngineGetsTheCmrJobForTheMail)
{
    RaportCmr();
    // Stored as -1 but expected as @cmr_bez_tla=1 below, while the 2 stored next reaches its
    // parameter unchanged. The settings not written here are expected as 0.
    ZapiszZmienna(-1, u"cmr_bez_tla"_s, u"SP"_s);
    ZapiszZmienna(2, u"cmr_wydruk_nr_rej_pole18"_s, u"SP"_s);
    ZapiszZmienna(u"C:\\znaki\\cmr.png"_s, u"sciezka_znak_wodny_cmr"_s, u"SP"_s);
    StandInEngineCall *wywolanie = Silnik();
    ASSERT_NE(wywolanie, nullptr);

    QString plik;
    DrukujCMR(12, plik, 1);
    ASSERT_EQ(wywolanie->calls, 1);
    const crystal_param &z = wywolanie->job;
    EXPECT_TRUE(z.ReportName.endsWith(u"dane\\Raporty\\SP_RCMR.rpt"_s));
    EXPECT_EQ(z.IdRealizacji, u"12,"_s);
    QStringList parametry;
    for (const parm &p : z.ParamsByName)
        parametry << p.name + u'=' + p.value;
    // Lists are compared element by element, so the order of the parameters is checked too, and an
    // extra one fails the test.
    EXPECT_EQ(parametry,
        (QStringList {
            u"@kto="_s + KluczStanowiska(),
            u"@cmr_bez_tla=1"_s,
            u"@cmr_wydruk_nr_rej=0"_s,
            u"@IgnorujFirObWydrukiCMR=0"_s,
            u"@cmr_wydruk_nr_rej_ukryj_slowo=0"_s,
            u"@cmr_wydruk_nr_rej_pole18=2"_s,
            u"@cmr_znak_wodny=C:\\znaki\\cmr.png"_s,
            u"@nazwa_pliku=%1_%2_"_s.arg(
                PobierzTekstZasobu(u"Resstrings_IDS_SP_rdsz__drukuj_zlec_unit__GroupBox1"_s),
                PobierzTekstZasobu(u"Resstrings_IDS_CMR"_s)),
        }));
    EXPECT_EQ(wywolanie->outputMode, 3);
    EXPECT_EQ(wywolanie->format, 1);
    EXPECT_EQ(wywolanie->answer, 6);
    EXPECT_EQ(wywolanie->clearDummy, 1);
    EXPECT_TRUE(wywolanie->preview);
    EXPECT_FALSE(wywolanie->keepName);
    EXPECT_FALSE(wywolanie->progressDialog);
}

} // namespace

namespace {

TEST_F(CmrPrint, AnOrderMailedWithItsNoteInTheMailsFormat)
{
    RaportCmr();
    StandInEngineCall *wywolanie = Silnik();
    ASSERT_NE(wywolanie, nullptr);
    ZapiszZmienna(true, u"WysylajPowiazanePlikiSP"_s, u"SP"_s);
    ZapiszZmienna(true, u"WysylajPowiazanePlikiSPiCMR"_s, u"SP"_s);
    dsll zlecenie;
    zlecenie.czy_zlecenie = true;
    zlecenie.id_realizacji = 12;
    zlecenie.tekst2 = u"C:\\Kolmar\\dane\\Raporty\\SP_RZLEC.rpt"_s;
    const struct
    {
        // The extension of the file already in the mail decides the format of the note: "z.csv"
        // gives 2, while "z.html" and "z.pdf" both give 0.
        const char *plik;
        int format;
    } przypadki[] = { { "z.xls", 1 }, { "z.csv", 2 }, { "z.xml", 4 }, { "z.rtf", 5 },
        { "z.html", 0 }, { "z.pdf", 0 } };
    int wywolania = 0;
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.plik);
        // Built anew for each case, so that nothing an earlier pass added can decide the format.
        QStringList pliki { QString::fromLatin1(p.plik) };
        PobierzPowiazanePliki(zlecenie, pliki);
        ASSERT_EQ(wywolanie->calls, ++wywolania);
        EXPECT_EQ(wywolanie->format, p.format);
        EXPECT_EQ(wywolanie->job.IdRealizacji, u"12,"_s);
    }
}

} // namespace

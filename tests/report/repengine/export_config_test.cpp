/*
 * Checks how export options are looked up for one report in ExportConfig.xml under the test host's
 * folder. A test writes or removes that file, then asks PobierzOpcjeEksportu for one report or
 * WczytajExportConfig for the whole map, and compares the TInfo it gets. Nothing is kept between
 * lookups, so a test may replace the file midway and ask again. The edition lives in the session
 * singleton and outlasts a test, so the first fixture sets it back. The second fixture logs in
 * under another name, because the Excel options also depend on the user.
 */
#include "report/repengine/export_config.h"

#include "host/core/session.h"
#include "tests/support/host_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Truncation matters where a test writes a shorter file over a longer one: a leftover tail would
// make the XML malformed. A failed ASSERT_TRUE leaves this helper only, not the test that called
// it.
void writeConfig(const km::test::HostFolder &host, const QByteArray &xml)
{
    QFile file(host.FilePath(u"dane/Raporty/ExportConfig.xml"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml);
}

void removeConfig(const km::test::HostFolder &host)
{
    QFile::remove(host.FilePath(u"dane/Raporty/ExportConfig.xml"_s));
}

// The members are filled by position: { 0, 1, 0, true, true, false } means CSV, HTML and XML are
// offered, and XLS, RTF and the once-per-report flag are off.
struct Options
{
    int xls, csv, rtf;
    bool html, xml, once;
};

void expectOptions(const TInfo &info, const Options &o)
{
    EXPECT_EQ(info.XLS, o.xls);
    EXPECT_EQ(info.CSV, o.csv);
    EXPECT_EQ(info.RTF, o.rtf);
    EXPECT_EQ(info.HTML, o.html);
    EXPECT_EQ(info.XML, o.xml);
    EXPECT_EQ(info.PHPFOncePerReport, o.once);
}

class ExportConfig : public km::test::HostFixture
{
protected:
    void TearDown() override
    {
        // Without this, edition 2 would leak into later tests, where the default for RTF is 1
        // instead of 0.
        host::Session::Instance().SetEdition(0);
        km::test::HostFixture::TearDown();
    }
};

TEST_F(ExportConfig, WithoutTheFileEveryReportGetsTheDefaults)
{
    removeConfig(host);
    expectOptions(PobierzOpcjeEksportu(u"FK_RFVS.rpt"_s), { 0, 1, 0, true, true, false });
    EXPECT_TRUE(WczytajExportConfig().empty());

    host::Session::Instance().SetEdition(2);
    expectOptions(PobierzOpcjeEksportu(u"FK_RFVS.rpt"_s), { 0, 1, 1, true, true, false });
}

TEST_F(ExportConfig, AMalformedFileGivesTheDefaults)
{
    // The XLS element is not closed, so parsing fails only after the report's name and its 1 have
    // gone by. The expected XLS of 0 shows that nothing from the readable part is kept.
    writeConfig(host, "<Raporty><TInfo><NazwaRaportu>FK_RFVS.RPT</NazwaRaportu><XLS>1</Raporty>");
    EXPECT_TRUE(WczytajExportConfig().empty());
    expectOptions(PobierzOpcjeEksportu(u"FK_RFVS.rpt"_s), { 0, 1, 0, true, true, false });
}

TEST_F(ExportConfig, AListedReportShowsOnlyWhatItsElementSwitchesOn)
{
    writeConfig(host, R"(<?xml version="1.0" encoding="UTF-8"?>
<Raporty>
  <TInfo><NazwaRaportu>FK_RFVS.RPT</NazwaRaportu><XLS>1</XLS></TInfo>
  <TInfo><NazwaRaportu>fk_rnota.rpt</NazwaRaportu><XLS>1</XLS></TInfo>
  <TInfo><NazwaRaportu>SYS_R.RPT</NazwaRaportu><XLS>1</XLS><CSV>1</CSV></TInfo>
  <TInfo><NazwaRaportu>SYS_R.RPT</NazwaRaportu><XLS>-1</XLS><CSV>-1</CSV><RTF>7</RTF>
    <HTML>true</HTML><XML>1</XML><PHPFOncePerReport>yes</PHPFOncePerReport></TInfo>
  <TInfo><NazwaRaportu>DL_RRSPS.RPT</NazwaRaportu><XLS>abc</XLS><CSV>2</CSV>
    <HTML>false</HTML><XML>Tak</XML><PHPFOncePerReport>nie</PHPFOncePerReport></TInfo>
  <TInfo><NazwaRaportu>ROZ_RMKPP.RPT</NazwaRaportu><PHPFOncePerReport/></TInfo>
  <Inny><TInfo><NazwaRaportu>KD_KD.RPT</NazwaRaportu><XLS>1</XLS></TInfo></Inny>
</Raporty>)");

    // Numbers: -1 becomes 1, 2 and 7 stay, "abc" gives 0. Flags: "true", "1", "yes" and "Tak"
    // switch on, "false" and "nie" switch off. ROZ_RMKPP is listed with nothing switched on and so
    // gets all zeros, whereas a report that is not listed gets the defaults.
    const struct
    {
        const char16_t *report;
        Options expected;
    } cases[] = {
        { u"FK_RFVS.rpt", { 1, 0, 0, false, false, false } },
        { u"fk_rfvs.RPT", { 1, 0, 0, false, false, false } },
        // Names in the file compare exactly with the upper-cased name.
        { u"FK_RNOTA.rpt", { 0, 1, 0, true, true, false } },
        // The later of two elements wins; -1 shows the entry.
        { u"SYS_R.rpt", { 1, 1, 7, true, true, true } },
        { u"DL_RRSPS.rpt", { 0, 2, 0, false, true, false } },
        { u"ROZ_RMKPP.rpt", { 0, 0, 0, false, false, false } },
        // Only elements right under the root count.
        { u"KD_KD.rpt", { 0, 1, 0, true, true, false } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.report).toStdString());
        expectOptions(PobierzOpcjeEksportu(QString::fromUtf16(c.report)), c.expected);
    }
    // The map's keys are upper-cased names. A count of zero shows that the defaults expected for
    // KD_KD come from a missing entry, not from one that was parsed.
    EXPECT_EQ(WczytajExportConfig().count(u"KD_KD.RPT"_s), 0u);
}

TEST_F(ExportConfig, TheFileIsReadAgainOnEveryLookup)
{
    writeConfig(host, "<Raporty><TInfo><NazwaRaportu>FK_RFVS.RPT</NazwaRaportu>"
                      "<XLS>1</XLS></TInfo></Raporty>");
    EXPECT_EQ(PobierzOpcjeEksportu(u"FK_RFVS.rpt"_s).XLS, 1);
    writeConfig(host, "<Raporty><TInfo><NazwaRaportu>FK_RFVS.RPT</NazwaRaportu>"
                      "<CSV>1</CSV></TInfo></Raporty>");
    EXPECT_EQ(PobierzOpcjeEksportu(u"FK_RFVS.rpt"_s).XLS, 0);
    removeConfig(host);
    EXPECT_EQ(PobierzOpcjeEksportu(u"FK_RFVS.rpt"_s).CSV, 1);
}

class ExportConfigForeignUser : public km::test::HostFixture
{
protected:
    QString Login() const override { return u"jkowalski"_s; }
};

TEST_F(ExportConfigForeignUser, ExcelIsOfferedToPolishUsersOnly)
{
    // For this login XLS always ends as 0 in these rows, and CSV follows what the file said. XLS 1
    // turns CSV into 1, even from 2 (C). XLS -1 drops Excel without offering CSV for it (A stays
    // 0), and CSV -1 still becomes 1 (B).
    writeConfig(host, R"(<Raporty>
  <TInfo><NazwaRaportu>A.RPT</NazwaRaportu><XLS>-1</XLS><CSV>0</CSV></TInfo>
  <TInfo><NazwaRaportu>B.RPT</NazwaRaportu><XLS>-1</XLS><CSV>-1</CSV></TInfo>
  <TInfo><NazwaRaportu>C.RPT</NazwaRaportu><XLS>1</XLS><CSV>2</CSV></TInfo>
  <TInfo><NazwaRaportu>D.RPT</NazwaRaportu><XLS>0</XLS><CSV>0</CSV></TInfo>
</Raporty>)");
    EXPECT_EQ(PobierzOpcjeEksportu(u"A.rpt"_s).XLS, 0);
    EXPECT_EQ(PobierzOpcjeEksportu(u"A.rpt"_s).CSV, 0) << "CSV stays hidden";
    EXPECT_EQ(PobierzOpcjeEksportu(u"B.rpt"_s).XLS, 0);
    EXPECT_EQ(PobierzOpcjeEksportu(u"B.rpt"_s).CSV, 1);
    EXPECT_EQ(PobierzOpcjeEksportu(u"C.rpt"_s).CSV, 1) << "CSV in place of Excel";
    EXPECT_EQ(PobierzOpcjeEksportu(u"D.rpt"_s).CSV, 0);
}

} // namespace

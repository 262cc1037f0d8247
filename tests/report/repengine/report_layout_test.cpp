#include "report/repengine/report_layout.h"

#include "funkcje/host_settings.h"
#include "host/core/session.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "tests/report/repengine/report_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

field_info column(int n, int left, int width)
{
    field_info f;
    f.nazwa = u"pole"_s + QString::number(n);
    f.lewa = left;
    f.szerokosc = width;
    return f;
}

field_info summary()
{
    field_info f;
    f.nazwa = u"!podsumowanie"_s;
    f.tytul = u"Razem"_s;
    return f;
}

TEST(ListLayoutPlan, ColumnsWiderThanThePageAreShrunkToItEveryColumnKept)
{
    const std::deque<field_info> fitting { column(1, 0, 3000), column(2, 3100, 3000),
                                           column(3, 6200, 3000) };
    const std::deque<field_info> fittingWithSummary { column(1, 0, 3000), column(2, 3100, 3000),
                                                      column(3, 6200, 3000), summary() };
    const std::deque<field_info> wide { column(1, 0, 3000), column(2, 3100, 3000),
        column(3, 8000, 3000), column(4, 11100, 2000) };
    const std::deque<field_info> twiceAsWide { column(1, 0, 9000), column(2, 9100, 3000),
        column(3, 12200, 9000), summary() };
    const struct
    {
        const char *name;
        const std::deque<field_info> *columns;
        bool shift;
        std::vector<int> lefts;
        std::vector<int> widths;
        int picture; // right after the last column: it covers no column title
    } cases[] = {
        { "fitting", &fitting, false, { 0, 3100, 6200 }, { 3000, 3000, 3000 }, 9200 },
        { "fitting, shifted", &fitting, true, { 0, 3100, 6200 }, { 3000, 3000, 3000 }, 9200 },
        { "summary last", &fittingWithSummary, false, { 0, 3100, 6200, 0 }, { 3000, 3000, 3000, 0 },
            9200 },
        // 13100 twips into 10000: every edge scaled, the last column ending at the page's edge.
        { "wide", &wide, false, { 0, 2366, 6106, 8473 }, { 2290, 2290, 2290, 1527 }, 10000 },
        { "wide, shifted", &wide, true, { 0, 2366, 6106, 8473 }, { 2290, 2290, 2290, 1527 },
            10000 },
        { "twice as wide", &twiceAsWide, false, { 0, 4292, 5754, 0 }, { 4245, 1415, 4246, 0 },
            10000 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const repengine::ListLayout layout = repengine::planListLayout(*c.columns, 10000, c.shift);
        EXPECT_EQ(layout.lefts, c.lefts);
        EXPECT_EQ(layout.widths, c.widths);
        EXPECT_EQ(layout.pictureLeft, c.picture);
    }
}

TEST(ListLayoutPlan, AlignmentCodes)
{
    EXPECT_EQ(WyrownanieKolumny(0), 1);
    EXPECT_EQ(WyrownanieKolumny(1), 3);
    EXPECT_EQ(WyrownanieKolumny(2), 2);
    EXPECT_EQ(WyrownanieKolumny(7), 1);
}

TEST(GraphFitting, SectionsWhoseGraphsKeepTheirSize)
{
    EXPECT_EQ(repengine::graphsKeepingSize({ u"select * from x"_s, u"/*WYKRESY"_s,
                                             u"GH1 noresize"_s, u"Da noresize"_s, u"GF1"_s,
                                             u"*/"_s, u"RFa noresize"_s }),
              (QStringList { u"GH1"_s, u"Da"_s }));
    EXPECT_TRUE(repengine::graphsKeepingSize({ u"GH1 noresize"_s }).isEmpty());
}

using repengine::test::addParam;
using repengine::test::loadReport;
using repengine::test::writeReport;

class ReportLayout : public km::test::HostFixture
{
protected:
    void set(const QString &name, const Variant &value, const QString &module = u"ALL"_s)
    {
        host::Session::Instance().SetVariable(name, module, value);
    }
};

TEST_F(ReportLayout, MarginsOfOrdinaryAndSpecialReports)
{
    set(u"lewy_margines"_s, 10);
    set(u"gorny_margines"_s, 15);
    set(u"lewy_margines_FK"_s, 12);
    set(u"gorny_margines_FK"_s, 30);
    set(u"lewy_margines_ZLEC"_s, u"8"_s);
    set(u"gorny_margines_ZLEC"_s, 9.6);
    struct Margins
    {
        int top, left, right, bottom;
    };
    const struct
    {
        const char16_t *file;
        std::vector<std::pair<QString, QString>> params;
        Margins expected;
    } cases[] = {
        { u"ROZ_RZEST.rpt", {}, { 840, 560, 560, 300 } },
        { u"FK_RFVS.rpt", {}, { 1680, 672, 448, 300 } },
        { u"FK_RFVS.rpt", { { u"@fv_papier_firm"_s, u"1"_s }, { u"@fv_margin_gorny"_s, u"45"_s } },
          { 2520, 672, 448, 300 } },
        { u"FK_RFVS.rpt", { { u"@fv_papier_firm"_s, u"1"_s } }, { 0, 672, 448, 300 } },
        { u"FK_RFVS.rpt", { { u"@fv_papier_firm"_s, u"1"_s }, { u"@fv_papier_firm"_s, u"0"_s } },
          { 1680, 672, 448, 300 } },
        { u"SP_RZLEC.rpt", {}, { 560, 448, 672, 300 } },
        { u"DC_ZUVO_O_PO.rpt", {}, { 0, 0, 0, 300 } },
        { u"SYS_R.rpt", {}, { 567, 300, 300, 567 } },
        { u"KD_KD.rpt", {}, { 567, 567, 567, 567 } },
        { u"ROZ_RMKPP.rpt", {}, { 567, 395, 395, 567 } },
        { u"roz_rmkpp_kopia.rpt", {}, { 567, 395, 395, 567 } },
        { u"ROZ_RON_A4.rpt", {}, { 567, 395, 395, 567 } },
    };
    for (const auto &c : cases) {
        const QString file = QString::fromUtf16(c.file);
        SCOPED_TRACE(file.toStdString());
        QByteArray xml = repengine::test::plainReport(300);
        xml.replace(R"(top="567" bottom="567")", R"(top="300" bottom="300")");
        auto raport = loadReport(writeReport(host, file, xml));
        crystal_param job;
        job.ReportName = raport->ReportName();
        for (const auto &[name, value] : c.params)
            addParam(job, name, value);
        UstawUkladRaportu(raport.get(), job, true);
        EXPECT_EQ(raport->Margins()->Top(), c.expected.top);
        EXPECT_EQ(raport->Margins()->Left(), c.expected.left);
        EXPECT_EQ(raport->Margins()->Right(), c.expected.right);
        EXPECT_EQ(raport->Margins()->Bottom(), c.expected.bottom);
    }

    set(u"lewy_margines"_s, 25);
    auto raport = loadReport(writeReport(host, u"ROZ_RZEST.rpt"_s, repengine::test::plainReport()));
    crystal_param job;
    job.ReportName = raport->ReportName();
    UstawUkladRaportu(raport.get(), job, true);
    EXPECT_EQ(raport->Margins()->Right(), -280) << "goes to the component as it is";

    auto faktura = loadReport(writeReport(host, u"FK_RFVS.rpt"_s, repengine::test::plainReport()));
    crystal_param zly;
    zly.ReportName = faktura->ReportName();
    addParam(zly, u"@fv_papier_firm"_s, u"tak"_s);
    EXPECT_THROW(UstawUkladRaportu(faktura.get(), zly, true), vcl::EConvertError);
}

TEST_F(ReportLayout, LetterheadPaperHidesTheFooterPictures)
{
    const struct
    {
        const char *name;
        std::vector<std::pair<QString, QString>> params;
        bool footerSwitch;
        bool hidden;
    } cases[] = {
        { "no letterhead", {}, true, false },
        { "letterhead", { { u"@fv_papier_firm"_s, u"1"_s } }, true, true },
        { "letterhead, footer off", { { u"@fv_papier_firm"_s, u"0"_s } }, false, true },
        { "no letterhead, footer on", { { u"@fv_papier_firm"_s, u"0"_s } }, true, false },
        { "footer off alone", {}, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto raport
            = loadReport(writeReport(host, u"FK_RNOTA.rpt"_s, repengine::test::plainReport()));
        crystal_param job;
        job.ReportName = raport->ReportName();
        for (const auto &[name, value] : c.params)
            addParam(job, name, value);
        UstawUkladRaportu(raport.get(), job, c.footerSwitch);
        EXPECT_EQ(raport->OleObjects()->Items(1)->Height(), c.hidden ? 0 : 400);
        EXPECT_EQ(raport->SectionSize()->ByName(u"PF"_s)->Height(), c.hidden ? 0 : 800);
        EXPECT_EQ(raport->OleObjects()->Items(0)->Height(), 500) << "the header keeps its logo";
    }
}

TEST_F(ReportLayout, TheCompactFooterOfTheDailyReport)
{
    const QByteArray pfa = R"(  <section name="PFa" height="300">
    <formula name="opis" left="0" top="0" width="3000" height="200"/>
  </section>
)";
    for (const char16_t *value : { u"0", u"1" }) {
        auto raport = loadReport(
            writeReport(host, u"DC_RSD.rpt"_s, repengine::test::plainReport(567, pfa)));
        crystal_param job;
        job.ReportName = raport->ReportName();
        addParam(job, u"@pokaz_tlum"_s, QString::fromUtf16(value));
        addParam(job, u"@pokaz_tlum"_s, u"0"_s);
        UstawUkladRaportu(raport.get(), job, true);
        const bool compact = QString::fromUtf16(value) == u"0"_s;
        EXPECT_EQ(raport->SectionSize()->ByName(u"PFa"_s)->Height(), compact ? 540 : 300);
        raport->Formulas()->SetIndex(raport->Formulas()->IndexOf(u"opis"_s));
        EXPECT_EQ(raport->Formulas()->Item()->Height(), compact ? 540 : 200);
    }
}

TEST_F(ReportLayout, OversizedGraphsAreFittedToThePage)
{
    set(u"lewy_margines"_s, 10);
    set(u"gorny_margines"_s, 10);
    // a = 16726 - 10 * 56.7 - 567 (bottom) - (600 + 800) (page header and footer) = 14192
    const QByteArray graphs = R"(  <section name="Da" height="14191">
    <graph number="0" category="{x.n}" value="{x.n}" left="500" top="0" width="8000" height="14191"/>
  </section>
  <section name="Db" height="27818">
    <graph number="1" category="{x.n}" value="{x.n}" left="500" top="0" width="8000" height="27818"/>
  </section>
  <section name="Dc" height="20000">
    <graph number="2" category="{x.n}" value="{x.n}" left="500" top="0" width="8000" height="20000"/>
  </section>
  <section name="RF" height="20000">
    <graph number="3" category="{x.n}" value="{x.n}" left="500" top="0" width="8000" height="20000"/>
  </section>
)";
    QByteArray xml = repengine::test::plainReport(567, graphs);
    xml.replace("<sql>select 1 as n</sql>",
                "<sql>select 1 as n\n/*WYKRESY\nDc noresize\n*/</sql>");
    auto raport = loadReport(writeReport(host, u"ROZ_RWYK.rpt"_s, xml));
    raport->SQL()->Retrieve();
    crystal_param job;
    job.ReportName = raport->ReportName();
    UstawUkladRaportu(raport.get(), job, true);

    struct Graph
    {
        int left, width, height;
    };
    const Graph expected[] = {
        { 500, 8000, 14191 },             // one twip lower than the space: left alone
        { 500 + 2000, 4000, 14192 - 283 }, // twice as high as the space for it
        { 500, 8000, 20000 },             // named to keep its size
        { 500, 8000, 20000 },             // in the report footer
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        TCrpeGraphsItem *graph = raport->Graphs()->Items(i);
        EXPECT_EQ(graph->Left(), expected[i].left);
        EXPECT_EQ(graph->Width(), expected[i].width);
        EXPECT_EQ(graph->Height(), expected[i].height);
    }
    EXPECT_EQ(raport->SectionSize()->ByName(u"Db"_s)->Height(), 14192);
    EXPECT_EQ(raport->SectionSize()->ByName(u"Da"_s)->Height(), 14191);
    EXPECT_EQ(raport->Graphs()->Index(), -1);
}

TEST_F(ReportLayout, TheListReportFromTheColumnsOfTheList)
{
    set(u"lewy_margines"_s, 10);
    const QString path = host.FilePath(u"dane/Raporty/SYS_R.rpt"_s);
    ASSERT_TRUE(QFile::exists(path));
    crystal_param job;
    job.ReportName = path;
    job.Pola = { column(1, 0, 4000), column(2, 4100, 3000), column(3, 9000, 3000), summary() };
    job.Pola[0].tytul = u"Kraj"_s;
    job.Pola[1].tytul = u"Kwota\nbrutto"_s;
    job.Pola[1].wyrownanie = 1;
    job.Pola[1].podsumowanie = u"1 234,50"_s;
    job.Pola[2].wyrownanie = 2;

    for (bool shift : { false, true, false }) {
        SCOPED_TRACE(shift);
        auto raport = loadReport(path);
        raport->TextObjects()->Items(50)->SetLines({ u"Stopka listy"_s });
        UkladRaportuListy(raport.get(), job, shift);
        UkladRaportuListy(raport.get(), job, shift);
        // 10 mm: 567 twips each side, 10773 twips of page width for 12000 twips of columns.
        EXPECT_EQ(raport->Margins()->Left(), 567);
        EXPECT_EQ(raport->Margins()->Right(), 567);
        TCrpeDatabaseFields *fields = raport->DatabaseFields();
        EXPECT_EQ(fields->Items(0)->Left(), 0);
        EXPECT_EQ(fields->Items(1)->Left(), 3680);
        EXPECT_EQ(fields->Items(1)->Width(), 2694);
        EXPECT_EQ(fields->Items(1)->Format()->Alignment(), haRight);
        EXPECT_EQ(fields->Items(2)->Left() + fields->Items(2)->Width(), 10773);
        EXPECT_EQ(fields->Items(2)->Format()->Alignment(), haCenter);
        EXPECT_EQ(fields->Index(), -1);
        TCrpeTextObjects *texts = raport->TextObjects();
        EXPECT_EQ(texts->Items(1)->Lines(), (QStringList { u"Kwota"_s, u"brutto"_s }));
        EXPECT_EQ(texts->Items(1)->Left(), 3680);
        EXPECT_EQ(texts->Items(1)->Width(), 2694);
        EXPECT_EQ(texts->Items(26)->Lines(), QStringList { u"1 234,50"_s });
        EXPECT_EQ(texts->Items(27)->Left(), fields->Items(2)->Left());
        EXPECT_EQ(texts->Items(50)->Lines(), (QStringList { u"Razem"_s, u"Stopka listy"_s }))
            << "the summary goes in once, before what the report holds";
        TCrpeOleObjects *pictures = raport->OleObjects();
        EXPECT_EQ(pictures->Items(0)->Section(), u"PHb"_s);
        EXPECT_EQ(pictures->Items(0)->Left(), 10773)
            << "right of the last column, summary line or not";
    }

    // A landscape page is wider.
    job.Pola = { column(1, 0, 14000), column(2, 15000, 2000) };
    {
        auto raport = loadReport(path);
        raport->Printer()->SetOrientation(crpeLandscape);
        UkladRaportuListy(raport.get(), job, false);
        TCrpeDatabaseFieldsItem *last = raport->DatabaseFields()->Items(1);
        EXPECT_EQ(last->Left() + last->Width(), 16896 - 2 * 567);
        EXPECT_EQ(raport->OleObjects()->Items(0)->Left(), last->Left() + last->Width());
    }
}

TEST_F(ReportLayout, LogoAndFooterSwitchesAreReadNeverChanged)
{
    const QString logo = host.FilePath(u"dane/logo.png"_s);
    {
        QFile f(logo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct
    {
        const char *name;
        bool logoOn, logoFile, footerOn;
        StanLogoIStopki expected;
    } cases[] = {
        { "both there", true, true, true, { true, true, false, true } },
        { "logo missing", true, false, false, { true, false, true, false } },
        { "switched off", false, false, false, { false, false, false, false } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        set(u"czy_logo_firmy"_s, c.logoOn);
        set(u"sciezka_logo_firmy"_s, c.logoFile ? logo : host.FilePath(u"dane/brak.png"_s));
        set(u"czy_stopka_wyswietl"_s, c.footerOn);
        set(u"sciezka_stopka_firmy"_s, QString());
        const StanLogoIStopki stan = UstawLogoIStopke();
        EXPECT_EQ(stan.logo, c.expected.logo);
        EXPECT_EQ(stan.stopka, c.expected.stopka);
        EXPECT_EQ(stan.brakLogo, c.expected.brakLogo);
        EXPECT_EQ(stan.brakStopki, c.expected.brakStopki);
        EXPECT_EQ(PobierzZmienna(u"czy_logo_firmy"_s, u"ALL"_s).toBool(), c.logoOn);
        EXPECT_EQ(PobierzZmienna(u"czy_stopka_wyswietl"_s, u"ALL"_s).toBool(), c.footerOn);
    }
}

TEST_F(ReportLayout, FooterFormulaAndPartReports)
{
    auto raport = loadReport(
        writeReport(host, u"ROZ_RZEST.rpt"_s, repengine::test::plainReport()), Baza());
    auto rsd = loadReport(writeReport(host, u"DC_RSD.rpt"_s, repengine::test::plainReport()), Baza());
    crystal_param job;
    job.ReportName = raport->ReportName();
    UstawFormulyStopki(job, raport.get(), nullptr, nullptr);
    const QString formula = raport->FormulaByName(u"stopka"_s)->FormulaText();
    EXPECT_TRUE(formula.startsWith(u"{?@nazwa_programu}+'"_s)) << formula.toStdString();
    EXPECT_TRUE(formula.contains(u"DatePart('yyyy',CurrentDate)"_s));
    crystal_param rsdJob;
    rsdJob.ReportName = rsd->ReportName();
    addParam(rsdJob, u"@nazwa_programu"_s, u"Kolmar"_s);
    UstawFormulyStopki(rsdJob, rsd.get(), nullptr, nullptr);
    EXPECT_TRUE(rsd->FormulaByName(u"stopka"_s)->FormulaText().endsWith(u"Kelvo'"_s));
    EXPECT_FALSE(rsd->FormulaByName(u"stopka"_s)->FormulaText().contains(u"DatePart"_s));
    rsd->ParamByName(u"@nazwa_programu"_s)->SetCurrentValue(u"Kolmar"_s);
    EXPECT_GE(rsd->Pages()->Count(), 1) << "the footer formula runs";
    raport->ParamByName(u"@nazwa_programu"_s)->SetCurrentValue(u"Kolmar"_s);
    EXPECT_GE(raport->Pages()->Count(), 1) << "with the year expression too";

    QString first, second;
    PobierzWariantyRMKPP(first, second);
    EXPECT_EQ(first + u" "_s + second, u"ROZ_RWU_A4 ROZ_RON_A4"_s);
    set(u"wydruk_wnioskow_urlop_A5"_s, u"1"_s, u"ROZ"_s);
    PobierzWariantyRMKPP(first, second);
    EXPECT_EQ(first + u" "_s + second, u"ROZ_RWU ROZ_RON"_s);
}

} // namespace

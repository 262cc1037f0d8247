/*
 * Checks how a report gets its descriptive name and its translated texts. A pattern such as
 * "Raport [param:@data_od]" is expanded from a job's parameters, the clock and the database.
 * Marker comments, found in a side file or else in the report's SQL text, supply that pattern and
 * a list of translation keys, and the keys become lines of the report's !tlumaczenie formula. The
 * plain tests take the string and file helpers alone; the fixture's tests add translations to the
 * host database and run the whole pass over loaded reports.
 */
#include "report/repengine/report_texts.h"

#include "funkcje/translation.h"
#include "host/core/session.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/textfile.h"
#include "tests/report/repengine/report_fixture.h"
#include "tests/support/host_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Parameters are appended in the order given and a repeated name stays as a second entry. The
// tests rely on this, since a pattern may join the values of one name or take just the first.
crystal_param jobWith(std::initializer_list<std::pair<QString, QString>> params)
{
    crystal_param job;
    for (const auto &[name, value] : params) {
        job.ParamsByName.push_back({});
        job.ParamsByName.back().name = name;
        job.ParamsByName.back().value = value;
    }
    return job;
}

class ReportTexts : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        km::test::HostFixture::SetUp();
        // FormatSettings is global, so the format is kept for TearDown. A fixed one is needed
        // because [now] and [param:...] without a format of their own write dates with it.
        m_format = FormatSettings.ShortDateFormat;
        FormatSettings.ShortDateFormat = u"dd.MM.yyyy"_s;
        // The translation holds quotes and a line break on purpose, as both need special treatment
        // inside a formula's string literal. The raport_opis table serves the [co:...] patterns,
        // which run a query.
        Baza()->Execute(
            u"insert into ids (identyfikator) values ('Resstrings_IDS_raport_tytul');"
            "insert into tlumaczenie (id_ids, id_jezyka, tresc) select id_ids, 1,"
            " 'Zestawienie \"roczne\"' || char(10) || 'kierowców'"
            " from ids where identyfikator = 'Resstrings_IDS_raport_tytul';"
            "create table raport_opis (id int, pole text);"
            "insert into raport_opis values (7, 'Kowalski Jan'), (8, 'Nowak')"_s);
        // The texts are loaded again after the insert, so that the session can find the new
        // translation.
        host::Session::Instance().ReloadTexts();
    }
    void TearDown() override
    {
        FormatSettings.ShortDateFormat = m_format;
        km::test::HostFixture::TearDown();
    }

    QString m_format;
};

TEST_F(ReportTexts, DescriptiveNamesFromTheirPatterns)
{
    // The clock stands at 9 July 2024, which makes [now] give 09.07.2024 and [Now(yyyy)] give
    // 2024.
    rtl::VirtualTime time(EncodeDateTime(2024, 7, 9, 10, 0, 0, 0));
    // The two dates are written in different forms, both of which must be understood. @id_kierowcy
    // comes twice: [param:@id_kierowcy] joins the values to "17", while the query finds the row
    // with id 7.
    const crystal_param job = jobWith({
        { u"@data_od"_s, u"2024,03,05 00:00:00"_s },
        { u"@data_do"_s, u"2024-03-31"_s },
        { u"@godzina"_s, u"12:30"_s },
        { u"@id_kierowcy"_s, u"1"_s },
        { u"@id_kierowcy"_s, u"7"_s },
        { u"@kto"_s, u"STACJA.1"_s },
    });
    // Characters a file name cannot hold are dropped from a value, so 12:30 becomes 1230.
    // [data_od:] writes year-month-day where [param:@data_od] follows the short date format. A
    // missing parameter or a query without rows gives an empty piece and the rest of the name
    // stays, unlike the failures at the end of the table. The report's own name counts too: dc_rnt
    // becomes DC_RCT, and DL_RRSPS cuts "A||B||C" down to "A".
    const struct
    {
        const char16_t *report, *pattern, *expected;
    } cases[] = {
        { u"FK_RFVS.rpt", u"[nazwa:]", u"FK_RFVS" },
        { u"/h/dane/Raporty/dc_rnt.rpt", u"[nazwa:]", u"DC_RCT" },
        { u"FK_RFVS.rpt", u"Raport [param:@data_od]", u"Raport 05.03.2024" },
        { u"FK_RFVS.rpt", u"[param(yyyy-MM-dd):@data_do]", u"2024-03-31" },
        { u"FK_RFVS.rpt", u"[data_od:]_[data_do:x]", u"2024-03-05_2024-03-31" },
        { u"FK_RFVS.rpt", u"o [param:@godzina]", u"o 1230" },
        { u"FK_RFVS.rpt", u"[param:@id_kierowcy]", u"17" },
        { u"FK_RFVS.rpt", u"[param:@brak]x", u"x" },
        { u"FK_RFVS.rpt", u"[now]", u"09.07.2024" },
        { u"FK_RFVS.rpt", u"[Now(yyyy)]", u"2024" },
        { u"FK_RFVS.rpt", u"[nazwa:Resstrings_IDS_raport_tytul]",
          u"Zestawienie \"roczne\"\nkierowców" },
        { u"FK_RFVS.rpt", u"[nazwa:Zestawienie]", u"Zestawienie" },
        { u"FK_RFVS.rpt", u"[co:select pole from raport_opis where id = @id_kierowcy]",
          u"Kowalski Jan" },
        { u"FK_RFVS.rpt", u"[co:select pole from raport_opis where id = 99]-", u"-" },
        { u"FK_RFVS.rpt", u"A||B", u"A||B" },
        { u"DL_RRSPS.rpt", u"A||B||C", u"A" },
        // Anything the pattern cannot give empties the whole name.
        { u"FK_RFVS.rpt", u"[dzis]", u"" },
        { u"FK_RFVS.rpt", u"[inny:x]", u"" },
        { u"FK_RFVS.rpt", u"Raport [nazwa:", u"" },
        { u"FK_RFVS.rpt", u"[co:select nic from brak]", u"" },
        { u"FK_RFVS.rpt", u"", u"" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.pattern).toStdString());
        EXPECT_EQ(FormatujOpisRaportu(QString::fromUtf16(c.report),
                                      QString::fromUtf16(c.pattern), job, Baza()),
                  QString::fromUtf16(c.expected));
    }
    // Month, day and time parts of one digit are not accepted in the comma form: "2024,3,5 0:0:0"
    // empties the name, although "2024,03,05 00:00:00" above is read.
    const crystal_param badDate = jobWith({ { u"@data_od"_s, u"2024,3,5 0:0:0"_s } });
    EXPECT_EQ(FormatujOpisRaportu(u"X.rpt"_s, u"[param:@data_od]"_s, badDate, Baza()), QString());
}

TEST_F(ReportTexts, TheMonthChoiceSelectsOneOfTwoAlternatives)
{
    // Here 1 picks the text after the bars and 0 the text before them. Another number, such as 2,
    // leaves the pattern whole, and a value that is no number empties the name.
    const struct
    {
        const char16_t *value, *expected;
    } cases[] = {
        { u"1", u"B" },
        { u"0", u"A" },
        { u"2", u"A||B" },
        { u"tak", u"" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.value).toStdString());
        // The second entry would turn the result for "1" from "B" into "A" if it were the one
        // used.
        const crystal_param job = jobWith({ { u"@rdb_miesiac"_s, QString::fromUtf16(c.value) },
                                            { u"@rdb_miesiac"_s, u"0"_s } });
        EXPECT_EQ(FormatujOpisRaportu(u"FK_X.rpt"_s, u"A||B"_s, job, Baza()),
                  QString::fromUtf16(c.expected))
            << "the first parameter counts";
    }
}

TEST(ReportTextsPlain, FileNamesAreCleaned)
{
    // A run of unusable characters becomes one underscore: the colon and space in "Raport: 2024"
    // give "Raport_2024". Underscores that belong to the text are kept even at its ends, letters
    // of any script shown here pass unchanged, and a text of nothing but separators gives an empty
    // name, which a caller has to expect.
    const struct
    {
        const char16_t *tekst, *nazwa;
    } cases[] = {
        { u"Raport: 2024/03  a\\b\"c*d?e<f>g|h", u"Raport_2024_03_a_b_c_d_e_f_g_h" },
        { u"Zażółć gęślą", u"Zażółć_gęślą" },
        // Line breaks and other control characters of a description.
        { u"Lista stawek\r\nna 2024", u"Lista_stawek_na_2024" },
        { u"Lista\nstawek\tkierowców\x1b", u"Lista_stawek_kierowców" },
        { u"Lista\u2028stawek\u0085", u"Lista_stawek" },
        // What only surrounds the text starts and ends no name with "_".
        { u" Wydruk listy", u"Wydruk_listy" },
        { u"\n: Stawki /", u"Stawki" },
        { u"_Stawki_", u"_Stawki_" },
        { u"Ставки водителей", u"Ставки_водителей" },
        { u" \r\n", u"" },
    };
    for (const auto &c : cases) {
        const QString tekst = QString::fromUtf16(c.tekst);
        EXPECT_EQ(OczyscNazwePliku(tekst), QString::fromUtf16(c.nazwa)) << tekst.toStdString();
    }
}

TEST(ReportTextsPlain, TranslationLinesAreOneStringLiteralEach)
{
    // Quotes are doubled, and a line break closes the literal, adds chr(13) and opens a new one.
    // That is why three quotes stand before +chr(13): two for the quote in the text and one that
    // ends the literal.
    EXPECT_EQ(repengine::translationLine(u"tytul"_s, u"Zestawienie \"roczne\"\nkierowców"_s),
              u"Shared StringVar tytul := \"Zestawienie \"\"roczne\"\"\"+chr(13)+\"kierowców\";"_s);
    // An empty text still declares its variable, so a formula that uses the variable finds it.
    EXPECT_EQ(repengine::translationLine(u"Resstrings_IDS_x"_s, u""_s),
              u"Shared StringVar Resstrings_IDS_x := \"\";"_s);
}

TEST(ReportTextsPlain, KeysAndThePatternOfADescriptionText)
{
    // The list mixes what has to be told apart: SQL text, two patterns, a blank line inside the
    // key block, and the key "poza" after the block has closed.
    const QStringList first { u"select * from x"_s,
                              u"  /*FORMAT=\"Stary\"*/"_s,
                              u"/*TLUMACZENIE"_s,
                              u"Resstrings_IDS_a"_s,
                              u""_s,
                              u"Resstrings_IDS_b"_s,
                              u"*/"_s,
                              u"Resstrings_IDS_poza"_s,
                              u"   /*FORMAT=\"[nazwa:]_[data_od:]\"*/  "_s };
    EXPECT_EQ(repengine::namePattern(first), u"[nazwa:]_[data_od:]"_s) << "the last one wins";
    EXPECT_EQ(repengine::namePattern({ u"select 1"_s }), QString());

    QStringList keys;
    repengine::addTranslationKeys(first, keys);
    // Keys are compared without regard to case, so RESSTRINGS_IDS_A adds nothing to the "a"
    // already collected. A line that starts with the closing marker ends the block, and the key
    // written behind it on that line is ignored.
    repengine::addTranslationKeys({ u"/*TLUMACZENIE"_s, u"RESSTRINGS_IDS_A"_s,
                                    u"Resstrings_IDS_c"_s, u"*/ Resstrings_IDS_d"_s,
                                    u"Resstrings_IDS_e"_s },
                                  keys);
    // No block is opened in this list, so its key is not taken even though a closing marker
    // follows.
    repengine::addTranslationKeys({ u"Resstrings_IDS_f"_s, u"*/"_s }, keys);
    EXPECT_EQ(keys, (QStringList { u"Resstrings_IDS_a"_s, u"Resstrings_IDS_b"_s,
                                   u"Resstrings_IDS_c"_s }));
}

TEST(ReportTextsPlain, SideFilesAndTheirEncodings)
{
    // Tag 0 just swaps the ending for .xml; another tag adds its number, so 2 gives _tryb2.xml
    // beside the report.
    EXPECT_EQ(repengine::sideFilePath(u"/h/dane/Raporty/FK_RFVS.rpt"_s, 0),
              u"/h/dane/Raporty/FK_RFVS.xml"_s);
    EXPECT_EQ(repengine::sideFilePath(u"/h/dane/Raporty/FK_RFVS.rpt"_s, 2),
              u"/h/dane/Raporty/FK_RFVS_tryb2.xml"_s);

    QTemporaryDir dir;
    const QString text = u"/*TLUMACZENIE\nKierowca łódź\n*/"_s;
    // The text has Polish letters so that a wrongly recognised encoding would change it. The
    // reader is given the path alone and has to find the encoding out from the file.
    const struct
    {
        rtl::TextEncoding encoding;
    } cases[] = { { rtl::TextEncoding::Ansi }, { rtl::TextEncoding::Utf8 },
                  { rtl::TextEncoding::Utf16LE } };
    for (const auto &c : cases) {
        const QString path = dir.filePath(u"opis.xml"_s);
        ASSERT_TRUE(rtl::WriteTextFile(path, text, c.encoding));
        EXPECT_EQ(WczytajTekstPliku(path), text);
    }
    // A missing file reads as an empty text, not as an error.
    EXPECT_EQ(WczytajTekstPliku(dir.filePath(u"brak.xml"_s)), QString());
}

TEST(ReportTextsPlain, SideFilesAreReadForTheirMarkersAPieceAtATime)
{
    // Data rows around the markers, past the size of one read, so that lines and markers
    // straddle the pieces; a later pattern wins, a second block adds nothing.
    QString filler;
    for (int i = 0; filler.size() < 700'000; ++i)
        filler += u"<row><pole1>Łódź %1 */ a/b * c</pole1></row>\n"_s.arg(i);
    // The opening marker may have more words behind it on its line. Blank lines in the block are
    // skipped, and resstrings_ids_B repeats a key in another case, so two keys are expected.
    const QString body = filler + u"  /*FORMAT=\"Pierwszy [nazwa:]\"*/\n"_s + filler
        + u"/*TLUMACZENIE kluczy\nResstrings_IDS_żółw\n\n  \nResstrings_IDS_b\n"
          u"resstrings_ids_B\n*/\n/*FORMAT=\"Drugi [now]\"*/\n/*TLUMACZENIE\nResstrings_IDS_c\n*/"_s;

    QTemporaryDir dir;
    const QString path = dir.filePath(u"SYS_R.xml"_s);
    // The line ends matter as much as the encodings: "\r\n" can be cut in two between reads, a
    // lone "\r" must end a line too, and UTF-16 takes two bytes for each of these characters.
    const struct
    {
        rtl::TextEncoding encoding;
        QString lineEnd;
    } cases[] = { { rtl::TextEncoding::Utf8, u"\n"_s }, { rtl::TextEncoding::Ansi, u"\r\n"_s },
        { rtl::TextEncoding::Ansi, u"\r"_s }, { rtl::TextEncoding::Utf16LE, u"\r\n"_s } };
    for (const auto &c : cases) {
        const QString text = QString(body).replace(u"\n"_s, c.lineEnd);
        ASSERT_TRUE(rtl::WriteTextFile(path, text, c.encoding));
        QStringList lines;
        ASSERT_TRUE(repengine::sideFileMarkerLines(path, lines));
        // Thousands of data rows went in, so a handful of lines shows that they were dropped while
        // reading and not handed on to the caller.
        EXPECT_LT(lines.size(), 10);
        EXPECT_EQ(repengine::namePattern(lines), u"Drugi [now]"_s);
        QStringList keys;
        repengine::addTranslationKeys(lines, keys);
        EXPECT_EQ(keys, (QStringList { u"Resstrings_IDS_żółw"_s, u"Resstrings_IDS_b"_s }))
            << int(c.encoding) << c.lineEnd.size();
    }

    QStringList lines;
    EXPECT_FALSE(repengine::sideFileMarkerLines(dir.filePath(u"brak.xml"_s), lines));
    ASSERT_TRUE(rtl::WriteTextFile(path, QString(), rtl::TextEncoding::Utf8));
    EXPECT_FALSE(repengine::sideFileMarkerLines(path, lines)) << "an empty file gives no text";
    ASSERT_TRUE(rtl::WriteTextFile(path, u"select 1"_s, rtl::TextEncoding::Utf8));
    // True with an empty list is a result of its own: the file has text but no markers, whereas
    // false means there was no text to look at.
    EXPECT_TRUE(repengine::sideFileMarkerLines(path, lines)) << "a text without markers";
    EXPECT_TRUE(lines.isEmpty());
}

using repengine::test::describedReport;
using repengine::test::loadReport;
using repengine::test::writeReport;

TEST_F(ReportTexts, KeysOfEverySubReportBecomeTheTranslationFormula)
{
    auto raport = loadReport(writeReport(host, u"ROZ_ROPIS.rpt"_s, describedReport()), Baza());
    crystal_param job;
    job.ReportName = raport->ReportName();
    // An old value is put in to show that the pass overwrites it.
    QString pattern = u"stary"_s;
    EXPECT_EQ(PrzetlumaczRaport(raport.get(), pattern, job, false), 0u);
    EXPECT_EQ(pattern, u"Opis_[nazwa:]"_s) << "only the main report's pattern";
    // The pass goes through the sub-reports for their keys and has to come back to index 0, the
    // main report.
    EXPECT_EQ(raport->Subreports()->Index(), 0);
    // The lines follow the order in which the keys were found, with the sub-report's key last. A
    // key without a translation is given as its own text, so the page shows the key rather than a
    // gap.
    EXPECT_EQ(raport->FormulaByName(u"!tlumaczenie"_s)->Formula(),
              (QStringList {
                  u"Shared StringVar Resstrings_IDS_raport_tytul := \"Zestawienie \"\"roczne\"\"\"+chr(13)+\"kierowców\";"_s,
                  u"Shared StringVar Resstrings_IDS_bez_tlumaczenia := \"Resstrings_IDS_bez_tlumaczenia\";"_s,
                  u"Shared StringVar Resstrings_IDS_z_podraportu := \"Resstrings_IDS_z_podraportu\";"_s }));
    // The lines are valid formula text: the report runs and shows the translation.
    EXPECT_EQ(raport->Pages()->Count(), 1);
    EXPECT_TRUE(raport->Search(u"Zestawienie \"roczne\""_s));
    EXPECT_TRUE(raport->Search(u"kierowców"_s));
}

TEST_F(ReportTexts, ASideFileComesFirstAndServesEverySubReport)
{
    const QString path = writeReport(host, u"ROZ_ROPIS.rpt"_s, describedReport());
    ASSERT_TRUE(rtl::WriteTextFile(host.FilePath(u"dane/Raporty/ROZ_ROPIS_tryb2.xml"_s),
                                   u"/*FORMAT=\"Z pliku [nazwa:]\"*/\r\n/*TLUMACZENIE\r\n"
                                   u"Resstrings_IDS_z_pliku\r\n*/\r\n"_s,
                                   rtl::TextEncoding::Utf8));
    auto raport = loadReport(path, Baza());
    // The tag picks the side file: 2 matches the _tryb2 ending of the file written above.
    raport->SetTag(2);
    crystal_param job;
    job.ReportName = path;
    EXPECT_EQ(PobierzTekstOpisuRaportu(path, raport.get()).left(10), u"/*FORMAT=\""_s);
    QString pattern;
    PrzetlumaczRaport(raport.get(), pattern, job, true);
    EXPECT_EQ(pattern, u"Z pliku [nazwa:]"_s);
    // The keys in the report's own SQL texts, sub-report included, are left out once a side file
    // is there.
    EXPECT_EQ(raport->FormulaByName(u"!tlumaczenie"_s)->Formula(),
              QStringList { u"Shared StringVar Resstrings_IDS_z_pliku := \"Resstrings_IDS_z_pliku\";"_s });

    raport->SetTag(0);
    EXPECT_TRUE(PobierzTekstOpisuRaportu(path, raport.get()).startsWith(u"select 1 as n"_s))
        << "no side file without the tag: the SQL text";
}

TEST_F(ReportTexts, EachCopyOfAJobOwnsItsPreparedLines)
{
    const QString path = writeReport(host, u"ROZ_ROPIS.rpt"_s, describedReport());
    crystal_param job;
    job.ReportName = path;
    job.PrzygotowaneTlumaczenia
        = QStringList { u"Shared StringVar Resstrings_IDS_raport_tytul := \"Gotowe\";"_s };
    // Two runs of one job, each on its own copy of the caller's job.
    crystal_param first = job;
    crystal_param second = job;
    // Clearing the caller's job after copying shows that the copies do not share its lines.
    job.PrzygotowaneTlumaczenia.reset();

    for (crystal_param *pass : { &first, &second }) {
        auto raport = loadReport(path, Baza());
        QString pattern;
        PrzetlumaczRaport(raport.get(), pattern, *pass, false);
        EXPECT_FALSE(pass->PrzygotowaneTlumaczenia) << "used up by its preparation";
        EXPECT_EQ(raport->Pages()->Count(), 1);
        // "Gotowe" differs from the translation in the database, so finding it proves that the
        // prepared lines were used and the key was not looked up again.
        EXPECT_TRUE(raport->Search(u"Gotowe"_s));
    }
}

TEST_F(ReportTexts, AReportWithoutTheFormulaOrKeysGetsNothing)
{
    QByteArray xml = describedReport();
    // The element has to match the fixture's text byte for byte, otherwise nothing is removed and
    // the report keeps its formula.
    xml.replace("<formula name=\"!tlumaczenie\" type=\"string\">// wypełnia program</formula>",
                "");
    auto raport = loadReport(writeReport(host, u"ROZ_ROPIS.rpt"_s, xml));
    crystal_param job;
    job.ReportName = raport->ReportName();
    job.PrzygotowaneTlumaczenia = QStringList { u"x"_s };
    QString pattern;
    EXPECT_NO_THROW(PrzetlumaczRaport(raport.get(), pattern, job, false));
    EXPECT_TRUE(job.PrzygotowaneTlumaczenia) << "not used by a report without the formula";

    // The list report without the keys of its definition.
    const QString real = host.FilePath(u"dane/Raporty/SYS_R.rpt"_s);
    QFile plik(real);
    ASSERT_TRUE(plik.open(QIODevice::ReadOnly));
    QString definicja = QString::fromUtf8(plik.readAll());
    plik.close();
    // The dot must match line breaks because a formula can span several lines, and the lazy ".*?"
    // stops at the first closing tag, so the formulas that follow are not removed as well.
    definicja.remove(QRegularExpression(u"<formula name=\"!drukujka\".*?</formula>"_s,
        QRegularExpression::DotMatchesEverythingOption));
    auto lista = loadReport(writeReport(host, u"SYS_R.rpt"_s, definicja.toUtf8()));
    crystal_param listJob;
    listJob.ReportName = real;
    PrzetlumaczRaport(lista.get(), pattern, listJob, false);
    EXPECT_EQ(lista->FormulaByName(u"!tlumaczenie"_s)->FormulaText(), u"// wypełnia program"_s)
        << "no keys: the formula keeps its text";
}

// The list report's side file is the list's data, which names no texts: the keys of its page
// texts come from its definition, in the user's language.
TEST_F(ReportTexts, TheListReportTranslatesItsOwnTextsBesideItsData)
{
    const QString real = host.FilePath(u"dane/Raporty/SYS_R.rpt"_s);
    ASSERT_TRUE(rtl::WriteTextFile(host.FilePath(u"dane/Raporty/SYS_R.xml"_s),
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n<row><pole1>Łódź</pole1></row>"
        u"\r\n</xml>\r\n"_s,
        rtl::TextEncoding::Utf8));
    auto lista = loadReport(real);
    crystal_param job;
    job.ReportName = real;
    QString pattern;
    PrzetlumaczRaport(lista.get(), pattern, job, false);
    QStringList expected;
    // The expected lines are built with the same lookup the pass uses, so the test does not depend
    // on the wording. A lookup that finds nothing gives back the key, which would let untranslated
    // texts through; the last check rules that out.
    for (const QString &key : { u"Resstrings_IDS_Data_wydruku"_s, u"Resstrings_IDS_Wydrukowal"_s,
             u"Resstrings_IDS_Strona_z"_s })
        expected << repengine::translationLine(key, PobierzTekstZasobu(key));
    EXPECT_EQ(lista->FormulaByName(u"!tlumaczenie"_s)->FormulaText(), expected.join(u'\n'));
    EXPECT_NE(PobierzTekstZasobu(u"Resstrings_IDS_Wydrukowal"_s), u"Resstrings_IDS_Wydrukowal"_s)
        << "the host has the text";
}

} // namespace

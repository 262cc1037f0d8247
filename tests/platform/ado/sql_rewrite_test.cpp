/*
 * Checks how SQL Server statements are turned into the form SQLite takes, along with a few helpers
 * for dates, procedure names and connection strings. Statement checks are table rows: one
 * parameterised test body runs each row's input through rewriteSql, with a made-up answer for
 * identity tables, and wants the expected text exactly, blanks included. Two tables feed that body
 * under different prefixes. The other tests call their helper directly.
 */
#include "platform/ado/connection_string.h"
#include "platform/ado/sql_rewrite.h"

#include <gtest/gtest.h>

using namespace ado;

namespace {

// One statement with its expected form. The name becomes part of the gtest test name, so it may
// hold only letters, digits and underscores and must be unique within its table.
struct Case
{
    const char *name;
    const char *in;
    const char *out;
};

// Stands in for the database's knowledge of which tables number their own rows. Rows about other
// tables rely on the empty answer, which leaves an insert as it was written.
RewriteContext contextWithIdentity()
{
    RewriteContext ctx;
    ctx.identityInsertColumns = [](const QString &schema, const QString &table)
        -> std::optional<QStringList> {
        if (table.compare(QLatin1String("sesja"), Qt::CaseInsensitive) == 0 && schema.isEmpty())
            return QStringList{"nazwa_dll", "id_", "id_u"};
        return std::nullopt;
    };
    return ctx;
}

// A limit goes to the end of its own select: before the closing parenthesis, the semicolon or a
// trailing comment, since after "--" it would be lost in the comment. Converted dates become day
// numbers: 2024-03-05 is day 45354 and 14:07:09 is 50829 of 86400 seconds, which gives
// 45354.58829861111. KolmarMDF becomes main, while other databases keep their name and lose only
// the owner part.
const Case cases[] = {
    {"PlainTextPasses", "select a, b from t where x = 1", "select a, b from t where x = 1"},
    {"IsNullBecomesIfNull", "select isnull(a, 0) from t", "select ifnull(a, 0) from t"},
    {"IsNullWithBlankBeforeParen", "select ISNULL (a,0) from t", "select ifnull (a,0) from t"},
    {"IsNullOperatorUntouched", "select a from t where a isnull", "select a from t where a isnull"},
    {"NationalLiteral", "select * from t where k = N'Resstrings_IDS_Francja'",
     "select * from t where k = 'Resstrings_IDS_Francja'"},
    {"NationalLiteralAfterParen", "insert into w values(N'EUR',n'x')",
     "insert into w values('EUR','x')"},
    {"WordEndingInNIsNoPrefix", "select a from t where b IN('x')", "select a from t where b IN('x')"},
    {"ConvertDate", "select * from t where d >= convert(datetime,'2024-03-05 14:07:09',120) ",
     "select * from t where d >= 45354.58829861111 "},
    {"ConvertDateWithBlanks", "select convert( datetime , N'1900-01-02' , 120 )", "select 1"},
    {"ConvertOtherStyleUntouched", "select convert(datetime,'05.03.2024',104)",
     "select convert(datetime,'05.03.2024',104)"},
    {"TopBecomesLimit",
     "select top 1 id_sesji from sesja where id_u = 3 and nazwa_dll = 'x' and id_ = 0 ",
     "select id_sesji from sesja where id_u = 3 and nazwa_dll = 'x' and id_ = 0 limit 1 "},
    {"TopBeforeOrderBy", "select top 1 nr_pol from t where a like 'baza' order by nr_pol",
     "select nr_pol from t where a like 'baza' order by nr_pol limit 1"},
    {"TopInParenthesesAndSubquery",
     "select a from t where b = (select top (2) c from u order by c) and d = 1",
     "select a from t where b = (select c from u order by c limit 2) and d = 1"},
    {"TopWithDistinct", "select distinct top 5 a from t;", "select distinct a from t limit 5;"},
    {"TopBeforeTrailingComment", "select top 1 a from t -- first\n",
     "select a from t limit 1 -- first\n"},
    {"TopBeforeCommentAtEnd", "select top 1 a from t order by a -- first",
     "select a from t order by a limit 1 -- first"},
    {"TopInSubqueryBeforeComment", "select (select top 1 c from u /* any */\n) from t",
     "select (select c from u limit 1 /* any */\n) from t"},
    {"DboPrefixes", "select * from dbo.FStawki(1) s join [dbo].[panstwo] p on 1=1",
     "select * from FStawki(1) s join [panstwo] p on 1=1"},
    {"ConfigDatabaseName", "select id_jezyka from [KolmarKONFIG]..jezyk where 1=1",
     "select id_jezyka from [KolmarKONFIG].jezyk where 1=1"},
    {"MainDatabaseNameIsMain", "update [KolmarMDF]..ustawienia set wartosc = '4v5' where co ='ver'",
     "update main.ustawienia set wartosc = '4v5' where co ='ver'"},
    {"ThreePartName", "select * from KolmarKONFIG.dbo.jezyk, x.[dbo].y",
     "select * from KolmarKONFIG.jezyk, x.y"},
    {"UseMainAlone", "use [KolmarMDF]", ""},
    {"UseLeadingBatch", " use [KolmarMDF]\n select 1", " \n select 1"},
    {"UseAfterSemicolon", "select 1; use KolmarMDF; select 2", "select 1; ; select 2"},
    {"UseOtherDatabaseUntouched", "use [master]", "use [master]"},
    {"IdentityInsertGetsColumns", "insert into sesja values ('DLL', 5, 3)",
     "insert into sesja (\"nazwa_dll\", \"id_\", \"id_u\") values ('DLL', 5, 3)"},
    {"InsertWithColumnsUntouched", "insert into sesja (id_u) values (3)",
     "insert into sesja (id_u) values (3)"},
    {"InsertIntoUnmarkedTableUntouched", "insert into dummy values (1)",
     "insert into dummy values (1)"},
    {"SecondStatementInsert", "delete from sesja; insert into [sesja] values ('a',1,2)",
     "delete from sesja; insert into [sesja] (\"nazwa_dll\", \"id_\", \"id_u\") values ('a',1,2)"},
    // Literals, quoted names and comments are never touched.
    {"LiteralsUntouched",
     "select 'isnull(a) select top 1 dbo.x N''y'' use [KolmarMDF]' from t",
     "select 'isnull(a) select top 1 dbo.x N''y'' use [KolmarMDF]' from t"},
    {"QuotedNameUntouched", "select [isnull(] , \"top 1\" from t", "select [isnull(] , \"top 1\" from t"},
    {"CommentUntouched", "select a -- isnull( dbo.x\nfrom t /* top 1 */",
     "select a -- isnull( dbo.x\nfrom t /* top 1 */"},
    {"ConvertInsideLiteralUntouched", "select 'convert(datetime,''2024-01-01'',120)'",
     "select 'convert(datetime,''2024-01-01'',120)'"},
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes instead of its statement.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.in;
}

// Holds no state; it only carries the parameter type, so that both tables can be run through the
// same body.
class Rewrite : public testing::TestWithParam<Case>
{};

TEST_P(Rewrite, GivesSqliteForm)
{
    const Case &c = GetParam();
    // Compared as UTF-8 std::string, which gtest prints readably when the two differ.
    EXPECT_EQ(rewriteSql(QString::fromUtf8(c.in), contextWithIdentity()).toStdString(),
              std::string(c.out));
}

// The generator puts the row's name in place of a running index, so a single case can be picked
// with a test filter.
INSTANTIATE_TEST_SUITE_P(Forms, Rewrite, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The part of datepart and dateadd is a bare name to the server; SQLite's functions take a text.
const Case dateParts[] = {
    { "DatepartPartBecomesText", "select datepart(year,dt1), DATEPART( dw , d) from t",
        "select datepart('year',dt1), DATEPART( 'dw' , d) from t" },
    { "DateaddPartBecomesText", "select isnull(d, DATEADD(DAY,1, GETDATE()))",
        "select ifnull(d, DATEADD('DAY',1, GETDATE()))" },
    { "TextPartUntouched", "select datepart('year', d)", "select datepart('year', d)" },
    { "ColumnsNamedSoUntouched", "select datepart, dateadd from t",
        "select datepart, dateadd from t" },
    { "InsideLiteralUntouched", "select 'datepart(year, d)'", "select 'datepart(year, d)'" },
};

// The prefix keeps these tests apart from those of the first table, so a name may occur in both.
INSTANTIATE_TEST_SUITE_P(DateParts, Rewrite, testing::ValuesIn(dateParts),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

// Day 0 is 1900-01-01 and the time of day is the fraction, so noon gives 0.5, which a double holds
// exactly.
TEST(DayNumber, CountsFromTheServersEpoch)
{
    EXPECT_EQ(*dayNumberOfText("1900-01-01"), 0.0);
    EXPECT_EQ(*dayNumberOfText("1900-01-01 12:00:00"), 0.5);
    EXPECT_EQ(*dayNumberOfText("2024-03-05"), 45354.0);
    // A day or hour that does not exist gives no value; it does not roll over to 1 March or to the
    // next day.
    EXPECT_FALSE(dayNumberOfText("2024-02-30"));
    EXPECT_FALSE(dayNumberOfText("2024-03-05 25:00:00"));
    EXPECT_FALSE(dayNumberOfText("yesterday"));
}

// The name is cut at the semicolon, and a name without one comes back as it is.
TEST(ProcedureName, DropsTheGroupNumber)
{
    EXPECT_EQ(procedureBaseName("PZapUst;1"), "PZapUst");
    EXPECT_EQ(procedureBaseName("PCanDel"), "PCanDel");
}

TEST(ConnectionStringText, ReadsKeysWithoutCaseAndQuotedValues)
{
    // Covers blanks around a key and its value, a semicolon inside double quotes, a doubled quote
    // standing for one, and single quotes as the other way to quote.
    const ConnectionString cs("Provider=SQLOLEDB.1;Persist Security Info=False; data source = /srv/db ;"
                              "Initial Catalog=KolmarMDF;Password=\"a;b\"\"c\";User ID='sa'");
    EXPECT_EQ(cs.value("Data Source"), "/srv/db");
    EXPECT_EQ(cs.value("INITIAL CATALOG"), "KolmarMDF");
    EXPECT_EQ(cs.value("Password"), "a;b\"c");
    EXPECT_EQ(cs.value("User ID"), "sa");
    // A key that is absent reads as an empty text, not as an error.
    EXPECT_EQ(cs.value("Missing"), "");
}

// A catalog's file is the data source folder, the catalog's name and ".db". The same folder serves
// catalogs other than the one the text names.
TEST(ConnectionStringText, LocatesCatalogFilesInTheDataSourceFolder)
{
    auto loc = locate("Provider=SQLOLEDB.1;Data Source=/srv/db;Initial Catalog=KolmarKONFIG");
    EXPECT_EQ(loc.mainFile(), "/srv/db/KolmarKONFIG.db");
    EXPECT_EQ(loc.fileOf("KolmarMDF"), "/srv/db/KolmarMDF.db");
    // Neither text here has an Initial Catalog. The catalog is then KolmarMDF, with the second
    // argument given and without it.
    EXPECT_EQ(locate("Data Source=/srv/db", "KolmarMDF").catalog, "KolmarMDF");
    EXPECT_EQ(locate("Data Source=/srv/db").catalog, "KolmarMDF");
}

#include "report/repengine/report_logon.h"

#include "platform/ado/adodb.h"
#include "platform/crpe/crpe.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ReportLogon, TheFourValuesComeFromTheirOwnPairs)
{
    const struct
    {
        const char16_t *connection;
        const char16_t *database, *server, *user, *password;
    } cases[] = {
        { u"Provider=SQLOLEDB.1;Password=tajne;Persist Security Info=True;User ID=kolmar;"
          u"Initial Catalog=KolmarMDF;Data Source=SERWER\\SQL",
          u"KolmarMDF", u"SERWER\\SQL", u"kolmar", u"tajne" },
        { u"Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=KolmarMDF;"
          u"Data Source=.",
          u"KolmarMDF", u".", u"", u"" },
        // Keys as written only; values as they stand.
        { u"data source=x;Initial Catalog=\"Baza\";User ID = jan", u"\"Baza\"", u"", u"", u"" },
        { u"Password=a=b=c;Data Source=s1;Data Source=s2", u"", u"s2", u"", u"a=b=c" },
        { u"Password=\"ab;cd\";User ID=", u"", u"", u"", u"\"ab" },
        { u"bez_rownania;;=;Initial Catalog", u"", u"", u"", u"" },
        { u"", u"", u"", u"", u"" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.connection).toStdString());
        TADOConnection polaczenie(nullptr);
        polaczenie.SetConnectionString(QString::fromUtf16(c.connection));
        QString baza = u"stara"_s, serwer = u"stary"_s, uzytkownik, haslo;
        RozbierzConnectionString(&polaczenie, baza, serwer, uzytkownik, haslo);
        EXPECT_EQ(baza, QString::fromUtf16(c.database));
        EXPECT_EQ(serwer, QString::fromUtf16(c.server));
        EXPECT_EQ(uzytkownik, QString::fromUtf16(c.user));
        EXPECT_EQ(haslo, QString::fromUtf16(c.password));
    }
}

TEST(ReportLogon, TheComponentGetsTheValues)
{
    TADOConnection polaczenie(nullptr);
    polaczenie.SetConnectionString(
        u"Provider=SQLOLEDB.1;Initial Catalog=KolmarMDF;Data Source=/srv/baza;User ID=u;Password=p"_s);
    TCrpe raport(nullptr);
    ZalogujRaport(&raport, &polaczenie);
    EXPECT_EQ(raport.Connect()->DatabaseName(), u"KolmarMDF"_s);
    EXPECT_EQ(raport.Connect()->ServerName(), u"/srv/baza"_s);
    EXPECT_EQ(raport.Connect()->UserID(), u"u"_s);
    EXPECT_EQ(raport.Connect()->Password(), u"p"_s);
}

} // namespace

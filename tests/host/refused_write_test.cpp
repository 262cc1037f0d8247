// A database that turns read-only while a session runs: the user is told once, in the user's
// words and naming the file that refuses, and every refused write still fails.

#include "funkcje/database.h"
#include "host/core/session.h"
#include "platform/ado/adodb.h"
#include "platform/vcl/forms.h"
#include "platform/win/messages.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/read_only.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Case
{
    const char *login;
    const char *readOnly; // in the host folder
    const char *insert; // a row of the database that refuses
    const char *told; // the one message, %1 standing for the path of the file
    bool queryFirst = false; // the first refusal comes to a call that only logs its failures
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.readOnly << " for " << c.login;
}

class RefusedWrite : public km::test::HostFixture, public ::testing::WithParamInterface<Case>
{
protected:
    QString Login() const override { return QString::fromLatin1(GetParam().login); }
};

std::vector<vcl::modal::Record> MessageBoxes()
{
    std::vector<vcl::modal::Record> boxes;
    for (const auto &r : vcl::modal::History())
        if (r.ClassName == u"TMessageForm"_s)
            boxes.push_back(r);
    return boxes;
}

// An insert that escapes to the event loop's handler, as one from an event does.
void InsertEscaping(TADOConnection *connection, const QString &insert)
{
    try {
        connection->Execute(insert);
        ADD_FAILURE() << "the write was taken";
    } catch (...) {
        Application->HandleException(Application);
    }
}

TEST_P(RefusedWrite, IsToldOnceNamingTheFileAndEveryWriteFails)
{
    const Case &c = GetParam();
    const km::test::ReadOnly readOnly(host.FilePath(QString::fromLatin1(c.readOnly)));
    if (!readOnly.Held())
        GTEST_SKIP() << "cannot make " << c.readOnly << " read-only here";
    vcl::modal::ClearHistory();
    km::test::ModalResponder ok("TMessageForm", [](vcl::modal::Window &w) { w.Close(IDOK); });

    // Opened after the file turned read-only, as a connection the session opens later is.
    TADOConnection *later = host::Session::Instance().SecondConnection();
    const QString insert = QString::fromLatin1(c.insert);
    auto query = hostQuery(insert, later);
    if (c.queryFirst) {
        EXPECT_NE(WykonajZapytanie(query.get(), false), 1);
    }
    InsertEscaping(later, insert);
    EXPECT_NE(WykonajZapytanie(query.get(), false), 1);
    InsertEscaping(later, insert);

    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text,
        QString::fromUtf8(c.told).arg(
            QDir::toNativeSeparators(host.FilePath(QString::fromLatin1(c.readOnly)))));
    EXPECT_EQ(QueryValue(u"select count(*) from ustawienia where co = 'odmowa'"_s).toInt(), 0);
    EXPECT_EQ(
        QueryValue(u"select count(*) from KolmarKONFIG..zmienne where nazwa = 'odmowa'"_s).toInt(),
        0);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedWrite,
    ::testing::Values(
        Case { "admin", "baza/KolmarMDF.db",
            "insert into ustawienia (co, kod, wartosc) values ('odmowa', 'ALL', '1')",
            "Nie można zapisywać w bazie danych: plik %1 jest tylko do odczytu albo brak prawa "
            "do jego zapisu." },
        Case { "jkowalski", "baza/KolmarMDF.db-wal",
            "insert into ustawienia (co, kod, wartosc) values ('odmowa', 'ALL', '1')",
            "The database cannot be written: the file %1 is read-only or you may not write to "
            "it." },
        Case { "jkowalski", "baza/KolmarKONFIG.db",
            "insert into KolmarKONFIG..zmienne (modul, nazwa, wartosc) values ('ALL', 'odmowa', "
            "'1')",
            "The database cannot be written: the file %1 is read-only or you may not write to "
            "it." },
        Case { "admin", "baza/KolmarMDF.db",
            "insert into ustawienia (co, kod, wartosc) values ('odmowa', 'ALL', '1')",
            "Nie można zapisywać w bazie danych: plik %1 jest tylko do odczytu albo brak prawa "
            "do jego zapisu.",
            true }));

class RefusedSetting : public km::test::HostFixture
{
};

// The settings a closing window writes go through the system's procedure calls, which show
// what fails: the first refusal in the user's words, the later ones without a box.
TEST_F(RefusedSetting, IsToldOnceThroughTheProcedureCalls)
{
    const km::test::ReadOnly readOnly(host.FilePath(u"baza/KolmarMDF.db"_s));
    if (!readOnly.Held())
        GTEST_SKIP() << "cannot make the database read-only here";
    vcl::modal::ClearHistory();
    km::test::ModalResponder ok("TMessageForm", [](vcl::modal::Window &w) { w.Close(IDOK); });

    TADOStoredProc setting(nullptr);
    setting.SetName(u"PZapUst"_s);
    setting.SetConnection(host::Session::Instance().SecondConnection());
    setting.SetProcedureName(u"PZapUst;1"_s);
    setting.Parameters()->Refresh();
    setting.Parameters()->ParamByName(u"@co"_s)->SetValue(u"odmowa"_s);
    setting.Parameters()->ParamByName(u"@kod"_s)->SetValue(u"ALL"_s);
    setting.Parameters()->ParamByName(u"@wartosc"_s)->SetValue(u"1"_s);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WykonajProcedure(&setting, false), -2) << i;

    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text,
        u"Nie można zapisywać w bazie danych: plik %1 jest tylko do odczytu albo brak prawa do "
        "jego zapisu."_s.arg(QDir::toNativeSeparators(host.FilePath(u"baza/KolmarMDF.db"_s))));
    EXPECT_EQ(QueryValue(u"select count(*) from ustawienia where co = 'odmowa'"_s).toInt(), 0);
}

} // namespace

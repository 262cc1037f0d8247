// A database that turns read-only while a session runs: the user is shown it once, in the
// user's words and naming the file that refuses, wherever it is met first; every refused write
// still fails and leaves its connection-log line.

#include "framework/szablon_edycja_unit.h"
#include "funkcje/database.h"
#include "host/core/session.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/textfile.h"
#include "platform/vcl/forms.h"
#include "platform/vdx/vdxedits.h"
#include "platform/win/messages.h"
#include "report/repqueue/queue_rows.h"
#include "tests/framework/test_item.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/read_only.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <thread>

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

// An edit window of the tests' own items, saving on a connection opened after the database
// turned read-only.
class OknoZapisu : public Tszablon_edycja_form
{
public:
    OknoZapisu(TComponent *owner, TADOConnection *polaczenie)
        : Tszablon_edycja_form(
            owner, u"testmod.dll"_s, u"Resstrings_IDS_Nowy"_s, u"Resstrings_IDS_Edycja"_s)
        , nazwa(new TVDXEdit(this))
        , m_polaczenie(polaczenie)
    {
        nazwa->SetName(u"nazwa"_s);
        nazwa->SetParent(GroupBox1);
        nazwa->OnChange = [this](TObject *s) { EditChange(s); };
        spZapisz->SetProcedureName(u"PZapTestItemOkno;1"_s);
    }

    TVDXEdit *const nazwa;

protected:
    bool Przed_Zapisem() override
    {
        spZapisz->SetConnection(m_polaczenie);
        if (spZapisz->Parameters()->Count() == 0)
            spZapisz->Parameters()->Refresh();
        spZapisz->Parameters()->ParamByName(u"@nazwa"_s)->SetValue(nazwa->Text());
        return true;
    }

private:
    TADOConnection *const m_polaczenie;
};

// Who meets the first refused write, where no window can show it.
enum class Watek { WierszeKolejki, WlasneZapytanie };

void PrintTo(Watek w, std::ostream *os)
{
    *os << (w == Watek::WierszeKolejki ? "the queue's writer of job rows"
                                       : "a thread of its own through the system's query call");
}

class RefusedOnAThread : public km::test::HostFixture, public ::testing::WithParamInterface<Watek>
{
protected:
    // The connection log's lines that hold these words.
    static int LogLines(const QString &words)
    {
        QFile log(rtl::HostPath(u"Logs\\ConnErr.log"_s));
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return int(rtl::FromCP1250(log.readAll()).count(words));
    }
};

// The user learns of it at the next save in a window, once; nothing before it spends the
// telling, and every refusal is in the connection log.
TEST_P(RefusedOnAThread, IsShownAtTheNextSaveInAWindowOnce)
{
    km::test::PrepareTestItems(Baza());
    const QString kto = u"KOMPUTER\\.\\1"_s;
    const int id = [&] {
        Baza()->Execute(u"insert into run_crystal (xml, kto) values ('<x/>', '%1')"_s.arg(kto));
        return QueryValue(u"select max(id_rc) from run_crystal"_s).toInt();
    }();
    auto lista = hostQuery(u"select id, nazwa from test_item order by id"_s);
    lista->Open();
    const QString file = host.FilePath(u"baza/KolmarMDF.db"_s);
    const km::test::ReadOnly readOnly(file);
    if (!readOnly.Held())
        GTEST_SKIP() << "cannot make the database read-only here";
    const QString words = u"Nie można zapisywać w bazie danych: plik %1 jest tylko do odczytu albo "
                          "brak prawa do jego zapisu."_s.arg(QDir::toNativeSeparators(file));
    vcl::modal::ClearHistory();
    km::test::ModalResponder ok("TMessageForm", [](vcl::modal::Window &w) { w.Close(IDOK); });
    const QString polaczenie = Baza()->ConnectionString();

    std::unique_ptr<repqueue::UsuwanieWierszy> wiersze;
    if (GetParam() == Watek::WierszeKolejki) {
        wiersze = std::make_unique<repqueue::UsuwanieWierszy>(
            polaczenie, kto, repqueue::KluczZajecia(kto));
        wiersze->Usun({ id });
        // It tries again meanwhile: the line is its first refusal's.
        km::test::WaitUntil([&] { return LogLines(words) == 1; }, std::chrono::seconds(10),
            "the queue's refused delete in the connection log");
    } else {
        std::thread([&] {
            TADOConnection baza(nullptr);
            baza.SetLoginPrompt(false);
            baza.SetConnectionString(polaczenie);
            baza.Open();
            auto usun = hostQuery(u"delete from run_crystal where id_rc = %1"_s.arg(id), &baza);
            EXPECT_EQ(WykonajZapytanie(usun.get(), false), wobInnyBlad);
        }).join();
        EXPECT_EQ(LogLines(words), 1);
    }
    EXPECT_TRUE(vcl::modal::History().empty());

    TADOConnection *later = host::Session::Instance().SecondConnection();
    std::unique_ptr<TForm, void (*)(TForm *)> kontener(
        vcl::Create<TForm>(Application), [](TForm *f) { vcl::Free(f); });
    auto *okno = vcl::Create<OknoZapisu>(kontener.get(), later);
    okno->SetParent(kontener.get());
    kontener->Show();
    okno->Pokaz(lista.get(), Tszablon_edycja_form::trNowy, true);
    okno->nazwa->SetText(u"Czwarty"_s);
    okno->zapiszClick(okno->zapisz);
    EXPECT_EQ(okno->Get_id(), 0);

    // Told now: a setting written as a window closes fails without a second box.
    TADOStoredProc setting(nullptr);
    setting.SetName(u"PZapUst"_s);
    setting.SetConnection(later);
    setting.SetProcedureName(u"PZapUst;1"_s);
    setting.Parameters()->Refresh();
    setting.Parameters()->ParamByName(u"@co"_s)->SetValue(u"odmowa"_s);
    setting.Parameters()->ParamByName(u"@kod"_s)->SetValue(u"ALL"_s);
    setting.Parameters()->ParamByName(u"@wartosc"_s)->SetValue(u"1"_s);
    EXPECT_EQ(WykonajProcedure(&setting, false), wobInnyBlad);
    if (wiersze)
        wiersze->Zakoncz(std::chrono::milliseconds(0));

    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, words);
    EXPECT_EQ(LogLines(words), 3); // the thread's, the save's and the setting's
    EXPECT_EQ(
        QueryValue(u"select count(*) from run_crystal where id_rc = %1"_s.arg(id)).toInt(), 1);
    EXPECT_EQ(QueryValue(u"select count(*) from test_item"_s).toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, RefusedOnAThread, ::testing::Values(Watek::WierszeKolejki, Watek::WlasneZapytanie));

} // namespace

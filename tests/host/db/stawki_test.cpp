// The rate tables' views and save procedures on a fresh demo database.
#include "host/db/hostdb.h"
#include "host/db/stawki.h"
#include "platform/ado/adodb.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

namespace {

using Params = std::vector<std::pair<QString, Variant>>;

// Each test runs the rate procedures and views against a demo database built in its own temporary
// folder, so the expected ids and counts are those of the seeded data plus what the test itself
// has done so far. SetUp prepares the files and opens the connection that everything else shares.
// Zapisz runs a procedure and hands back its result code and id, and Liczba then counts rows to
// confirm what was really stored. Steps within a test build on each other, so moving one changes
// the ids and codes expected after it.
class StawkiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hostdb::RegisterRateProcedures();
        hostdb::PrepareDatabases(dir.path());
        db.SetConnectionString(hostdb::ConnectionString(dir.path()));
        // With the prompt on, opening could stop at a login dialog that nobody answers in a test
        // run.
        db.SetLoginPrompt(false);
        db.Open();
    }

    // Calls a procedure with these values; its @RETURN_VALUE, and the id it gave back in *id.
    int Zapisz(const QString &name, const Params &values, int *id = nullptr)
    {
        TADOStoredProc proc;
        proc.SetConnection(&db);
        proc.SetProcedureName(name + ";1");
        // Refresh fills the parameter list from the procedure's declaration; without it the
        // lookups by name below would have nothing to find.
        proc.Parameters()->Refresh();
        // Values go in by list order, so a name listed twice ends with its last value. The refusal
        // cases rely on this to override one field of a valid set.
        for (const auto &[param, value] : values)
            proc.Parameters()->ParamByName(param)->SetValue(value);
        proc.ExecProc();
        // Item 0 is the return value, so item 1 is the first declared parameter, where the save
        // procedures put the record's id.
        if (id)
            *id = proc.Parameters()->Items(1)->Value().toInt();
        return proc.Parameters()->ParamByName("@RETURN_VALUE")->Value().toInt();
    }

    // Reads the first column of the first row, which suits count(*) because that gives one row
    // even when nothing matches.
    int Liczba(const QString &sql)
    {
        TADOQuery q;
        q.SetConnection(&db);
        q.SQL()->SetText(sql);
        q.Open();
        return q.Fields()->Fields(0)->AsInteger();
    }

    // Declared before the connection so that it is destroyed after it: the database closes first,
    // then its folder is removed.
    QTemporaryDir dir;
    TADOConnection db;
};

TEST_F(StawkiTest, ViewsGiveEveryCountryAndToolValueInEveryLanguage)
{
    // Expected sizes follow the number of languages: with three, the ten countries make 30 rows.
    const int jezykow = Liczba("select count(*) from jezyk");
    EXPECT_EQ(Liczba("select count(*) from VListaPanstw"), 10 * jezykow);
    TADOQuery q;
    q.SetConnection(&db);
    // Matching on language as well keeps this to one row per language; the ordering lets the
    // checks below step through them by position.
    q.SQL()->SetText("select p.nazwa, p.min_wyn, t.wartosc from VListaPanstw p"
                     " join VTools t on t.id_jezyka = p.id_jezyka"
                     " and t.typ = 'rodz_st_wyn_min' and t.kod = 13"
                     " where p.kod = 'IT' order by p.id_jezyka");
    q.Open();
    ASSERT_EQ(q.RecordCount(), jezykow);
    EXPECT_EQ(q.FieldByName("nazwa")->AsString(), "Włochy");
    EXPECT_EQ(q.FieldByName("wartosc")->AsString(), "Poziom 3");
    EXPECT_TRUE(q.FieldByName("min_wyn")->AsBoolean());
    q.Next();
    EXPECT_EQ(q.FieldByName("nazwa")->AsString(), "Italy");
    q.Next(); // no German texts: the English ones
    EXPECT_EQ(q.FieldByName("nazwa")->AsString(), "Italy");
    EXPECT_EQ(q.FieldByName("wartosc")->AsString(), "Level 3");

    // What the company of the demo sees: the system rates and its own, current and expired.
    EXPECT_EQ(Liczba("select count(*) from dbo.FStawkiMinimalne where id_f is null or id_f = 1"), 13);
    EXPECT_EQ(Liczba("select count(*) from FStawkiMinimalne where data_do is not null"), 5);
    EXPECT_EQ(Liczba("select count(*) from RozStawkaMinimalnaWartosc w"
                     " join RozStawkaMinimalna s on s.id_sm = w.id_sm where s.id_p = 3"),
              12);
}

TEST_F(StawkiTest, RatesAreSavedUpdatedAndDeletedWithTheirCodes)
{
    const TDateTime od = EncodeDate(2025, 1, 1);
    // There is no @id_sm here, so saving this set adds a rate. Later cases copy it and append what
    // differs.
    const Params stawka = { { "@id_p", 10 }, { "@id_f", 1 }, { "@data_od", od }, { "@kwota", 12.5 },
                            { "@waluta", "EUR" }, { "@tools_kod", 2 } };
    int id = 0;
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna", stawka, &id), 1);
    EXPECT_EQ(id, 14);
    int idWiersza = 0;
    EXPECT_EQ(Zapisz("PZapStawkaMinimalnaWartosc",
                     { { "@id_sm", id }, { "@typ", 1 }, { "@kwota", 12.5 }, { "@waluta", "EUR" } },
                     &idWiersza),
              1);
    EXPECT_EQ(Liczba("select count(*) from RozStawkaMinimalnaWartosc where id_sm = 14"), 1);

    // The same values with an @id_sm update that rate instead of adding one.
    Params zmiana = stawka;
    zmiana.push_back({ "@id_sm", id });
    zmiana.push_back({ "@data_do", EncodeDate(2025, 6, 30) });
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna", zmiana), 1);
    EXPECT_EQ(Liczba("select count(*) from RozStawkaMinimalna where id_sm = 14 and data_do is not null"),
              1);

    // Deleting takes the rows along; a gone record is deleted meanwhile, unless forced in.
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna", { { "@id_sm", id }, { "@do_usuniecia", true } }), 1);
    EXPECT_EQ(Liczba("select count(*) from RozStawkaMinimalnaWartosc where id_sm = 14"), 0);
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna", { { "@id_sm", id }, { "@do_usuniecia", true } }), 1);
    // Rate 14 is gone, so an update of it answers 101 and adds nothing; its value row went with it
    // and answers the same.
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna", zmiana), 101);
    EXPECT_EQ(Zapisz("PZapStawkaMinimalnaWartosc",
                     { { "@id_smw", idWiersza }, { "@id_sm", 1 }, { "@typ", 1 }, { "@kwota", 1 } }),
              101);
    zmiana.push_back({ "@wymus", true });
    int noweId = 0;
    // Forcing stores the record under a new id, 15, rather than bringing 14 back.
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna", zmiana, &noweId), 1);
    EXPECT_EQ(noweId, 15);

    // Refusals change nothing.
    const int stawek = Liczba("select count(*) from RozStawkaMinimalna");
    // Code 3 refuses a deletion. Code 4 refuses the values: no start date, an end one day before
    // the start, country 99, rate 999.
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna", { { "@id_sm", 2 }, { "@do_usuniecia", true } }), 3);
    Params bezDaty = stawka;
    bezDaty.push_back({ "@data_od", Null() });
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna", bezDaty), 4);
    Params koniecPrzedPoczatkiem = stawka;
    koniecPrzedPoczatkiem.push_back({ "@data_do", EncodeDate(2024, 12, 31) });
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna", koniecPrzedPoczatkiem), 4);
    Params bezKraju = stawka;
    bezKraju.push_back({ "@id_p", 99 });
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna", bezKraju), 4);
    EXPECT_EQ(Zapisz("PZapStawkaMinimalnaWartosc", { { "@id_sm", 999 }, { "@kwota", 1 } }), 4);
    EXPECT_EQ(Liczba("select count(*) from RozStawkaMinimalna"), stawek);
}

TEST_F(StawkiTest, NoNewRatesWhileDataAreSynchronisedButChangesGoIn)
{
    // While this setting is 1, a save without an id answers 102, yet an update of the existing
    // rate 5 still goes through.
    db.Execute("insert into ustawienia (co, kod, wartosc) values ('synchronizacja_w_toku', 'ALL', '1')");
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna", { { "@id_p", 10 }, { "@data_od", EncodeDate(2025, 1, 1) } }),
              102);
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna",
                     { { "@id_sm", 5 }, { "@id_p", 10 }, { "@id_f", 1 },
                       { "@data_od", EncodeDate(2024, 5, 1) }, { "@kwota", 12.2 } }),
              1);
    // The row stays and only its value changes, so it is the value that blocks new rates, not the
    // presence of the setting.
    db.Execute("update ustawienia set wartosc = '0' where co = 'synchronizacja_w_toku'");
    EXPECT_EQ(Zapisz("PZapStawkaMinimalna", { { "@id_p", 10 }, { "@data_od", EncodeDate(2025, 1, 1) } }),
              1);
}

} // namespace

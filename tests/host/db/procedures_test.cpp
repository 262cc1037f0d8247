// The database's stored procedures on a fresh demo database, called as the system calls them.
#include "host/db/hostdb.h"
#include "host/db/procedures.h"
#include "platform/ado/adodb.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

namespace {

using Params = std::vector<std::pair<QString, Variant>>;

// Gives each test its own directory with newly prepared databases and an open connection, because
// the framework builds a new fixture object per test. Tests prepare a procedure with Proc, run it
// with Exec, then check its output parameters, the rows it opens, or the tables themselves through
// Scalar. A prepared procedure keeps its parameter values between runs, so many tests change one
// or two values and run it again. The databases must be prepared before the connection opens, as
// both use the same directory.
class ProceduresTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hostdb::RegisterProcedures();
        hostdb::PrepareDatabases(dir.path());
        db.SetConnectionString(hostdb::ConnectionString(dir.path()));
        db.SetLoginPrompt(false);
        db.Open();
    }

    // A procedure with its declared parameters and these values, as the system prepares one.
    std::unique_ptr<TADOStoredProc> Proc(const QString &name, const Params &values = {})
    {
        auto proc = std::make_unique<TADOStoredProc>();
        proc->SetConnection(&db);
        proc->SetProcedureName(name + ";1");
        // Refresh fetches the declared parameters, so the connection and the procedure name have
        // to be set first. Parameters not listed in values keep what Refresh gave them.
        proc->Parameters()->Refresh();
        for (const auto &[param, value] : values)
            proc->Parameters()->ParamByName(param)->SetValue(value);
        return proc;
    }

    // Runs a procedure; its @RETURN_VALUE.
    int Exec(TADOStoredProc &proc)
    {
        // The return value is itself a parameter, filled in by the run. Output parameters can
        // likewise be read from the same object afterwards.
        proc.ExecProc();
        return proc.Parameters()->ParamByName("@RETURN_VALUE")->Value().toInt();
    }

    // First column of the first row, or Null when the query yields no row. A count without
    // grouping yields one row even for an empty table, so it gives 0, not Null.
    Variant Scalar(const QString &sql)
    {
        TADOQuery q;
        q.SetConnection(&db);
        // The statements contain ':' as plain text, so scanning for named parameters is switched
        // off, and this is done before the text is set.
        q.SetParamCheck(false);
        q.SQL()->SetText(sql);
        q.Open();
        return q.IsEmpty() ? Null() : q.Fields()->Fields(0)->Value();
    }

    // Declared before db so that it is destroyed after it: the directory outlasts the connection
    // to the files inside.
    QTemporaryDir dir;
    TADOConnection db;
};

// ---- list layouts ----

TEST_F(ProceduresTest, LayoutRowsAreReplacedByKeyAndReadBackInColumnOrder)
{
    // One object serves all the writes below; form, user and module are set here once and carried
    // from run to run.
    auto zap = Proc("zap_ust",
        { { "@form", "lista_stawka_minimalna_form" }, { "@id_u", 1 },
            { "@kod_dll", "ROZ_MINRATES_MOD" } });
    auto column = [&](const char *field, int order, int width) {
        for (const auto &[name, value] :
            Params { { "@typ", "TColumn" }, { "@menu", "ramka1" }, { "@nazwa", field },
                { "@kolejnosc", order }, { "@napis", QString("Resstrings_IDS_") + field },
                { "@czy_widoczny", true }, { "@wyrownanie", 1 }, { "@szer", width } })
            zap->Parameters()->ParamByName(name)->SetValue(value);
        EXPECT_EQ(Exec(*zap), 0);
    };
    // Written out of order on purpose: kwota goes in at 2, nazwa at 1, then kwota moves to 3 with
    // width 90. Reading must give nazwa, then kwota, two rows from three writes.
    column("kwota", 2, 80);
    column("nazwa", 1, 100);
    column("kwota", 3, 90); // the same column again: replaces its row
    // A sort row: the parameters left from the columns that a sort row does not take stay out.
    for (const auto &[name, value] :
        Params { { "@typ", "TFilterCollector" }, { "@nazwa", "filtr_sortowania" },
            { "@kolejnosc", 1 }, { "@filtr", "kwota" }, { "@napis", "kwota DESC" } })
        zap->Parameters()->ParamByName(name)->SetValue(value);
    // At this point @szer still holds 90 and @czy_widoczny still holds true from the last column;
    // both must read back as null for this row.
    EXPECT_EQ(Exec(*zap), 0);
    // The date range: menu is not its key, so one row serves every list of the window.
    const TDateTime from = EncodeDate(2024, 3, 1), to = EncodeDate(2024, 3, 31);
    for (const auto &[name, value] : Params { { "@typ", "TDateTimePicker" }, { "@nazwa", "okres" },
             { "@kolejnosc", 0 }, { "@napis", Null() }, { "@filtr", Null() },
             { "@czy_widoczny", Null() }, { "@data_od", from }, { "@data_do", to } })
        zap->Parameters()->ParamByName(name)->SetValue(value);
    EXPECT_EQ(Exec(*zap), 0);
    // Only the menu differs from the previous run, so this replaces the date range row instead of
    // adding a second.
    zap->Parameters()->ParamByName("@menu")->SetValue("ramka2");
    EXPECT_EQ(Exec(*zap), 0);
    // Another user's row is not read back.
    zap->Parameters()->ParamByName("@id_u")->SetValue(2);
    EXPECT_EQ(Exec(*zap), 0);

    auto pob = Proc("pob_ust2",
        { { "@form", "lista_stawka_minimalna_form" }, { "@kod_dll", "ROZ_MINRATES_MOD" },
            { "@id_u", 1 } });
    pob->Open();
    // Seven writes leave four rows for user 1: two columns, one sort row and one date range.
    ASSERT_EQ(pob->RecordCount(), 4);
    pob->SetFilter("typ = 'TColumn'");
    // Filtering stays on from here, so each later SetFilter narrows the open rows at once and the
    // fields are read from the first match.
    pob->SetFiltered(true);
    ASSERT_EQ(pob->RecordCount(), 2);
    EXPECT_EQ(pob->FieldByName("nazwa")->AsString(), "nazwa");
    pob->Next();
    EXPECT_EQ(pob->FieldByName("nazwa")->AsString(), "kwota");
    // 90 comes from the second write of kwota; 80 would mean that the first row had survived.
    EXPECT_EQ(pob->FieldByName("szerokosc")->AsInteger(), 90);
    EXPECT_TRUE(pob->FieldByName("czy_widoczny")->AsBoolean());
    EXPECT_TRUE(pob->FieldByName("filtr")->IsNull());

    pob->SetFilter("typ = 'TFilterCollector'");
    EXPECT_EQ(pob->FieldByName("menu")->AsString(), "ramka1");
    EXPECT_EQ(pob->FieldByName("napis")->AsString(), "kwota DESC");
    EXPECT_TRUE(pob->FieldByName("szerokosc")->IsNull());
    EXPECT_TRUE(pob->FieldByName("czy_widoczny")->IsNull());

    pob->SetFilter("typ = 'TDateTimePicker' and nazwa = 'okres'");
    ASSERT_EQ(pob->RecordCount(), 1);
    EXPECT_EQ(pob->FieldByName("data_od")->AsDateTime(), from);
    EXPECT_EQ(pob->FieldByName("data_do")->AsDateTime(), to);
    // The row was written with ramka1 and then ramka2, yet neither is stored, since the range
    // belongs to the whole window.
    EXPECT_TRUE(pob->FieldByName("menu")->IsNull());
    // SQLite has no date storage class of its own, so the field type is checked apart from the
    // value.
    EXPECT_EQ(pob->FieldByName("data_od")->DataType(), ftDateTime);
}

TEST_F(ProceduresTest, SettingsAreWrittenOncePerKey)
{
    auto zap = Proc("PZapUst",
        { { "@co", "sprawdz_date" }, { "@kod", "ALL" }, { "@id_u", 2 }, { "@wartosc", "1" } });
    EXPECT_EQ(Exec(*zap), 0);
    zap->Parameters()->ParamByName("@wartosc")->SetValue("0");
    EXPECT_EQ(Exec(*zap), 0);
    // Row count and value in one string: "1:0" means a single row holding the second value. An
    // added row would give "2:1".
    EXPECT_EQ(
        Scalar("select count(*) || ':' || max(wartosc) from ustawienia where co = 'sprawdz_date'")
            .toString(),
        "1:0");
    // A null key raises an error; it is not reported through the return value.
    zap->Parameters()->ParamByName("@co")->SetValue(Null());
    EXPECT_THROW(zap->ExecProc(), EOleException);
}

// A replacement whose new row cannot be written keeps the old one.
TEST_F(ProceduresTest, FailedReplacementKeepsTheStoredRow)
{
    auto pzapust = Proc("PZapUst",
        { { "@co", "sprawdz_date" }, { "@kod", "ALL" }, { "@id_u", 2 }, { "@wartosc", "1" } });
    EXPECT_EQ(Exec(*pzapust), 0);
    auto zapust = Proc("zap_ust",
        { { "@form", "f" }, { "@id_u", 1 }, { "@kod_dll", "M" }, { "@typ", "TColumn" },
            { "@menu", "ramka1" }, { "@nazwa", "kwota" }, { "@szer", 80 } });
    EXPECT_EQ(Exec(*zapust), 0);

    // A temporary trigger lives only on this connection. raise(abort) undoes just the failing
    // insert, not earlier statements of the transaction, so an old row deleted beforehand comes
    // back only if the procedure undoes its own work.
    db.Execute("create temp trigger pelno1 before insert on ustawienia"
               " begin select raise(abort, 'disk full'); end");
    db.Execute("create temp trigger pelno2 before insert on ust_form"
               " begin select raise(abort, 'disk full'); end");
    pzapust->Parameters()->ParamByName("@wartosc")->SetValue("0");
    EXPECT_THROW(pzapust->ExecProc(), EOleException);
    zapust->Parameters()->ParamByName("@szer")->SetValue(120);
    EXPECT_THROW(zapust->ExecProc(), EOleException);
    // Also inside the caller's transaction, which goes on.
    db.BeginTrans();
    EXPECT_THROW(pzapust->ExecProc(), EOleException);
    // The procedure may undo only its own changes. Rolling back everything would end the caller's
    // transaction, and leaving a half-done replacement would let the commit below make the loss
    // permanent.
    EXPECT_TRUE(db.InTransaction());
    db.CommitTrans();

    // group_concat shows both faults at once: a lost row gives an empty result, and a duplicate
    // gives two values joined by a comma.
    EXPECT_EQ(Scalar("select group_concat(wartosc) from ustawienia where co = 'sprawdz_date'")
                  .toString(),
        "1");
    EXPECT_EQ(Scalar("select group_concat(szerokosc) from ust_form where formularz = 'f'")
                  .toString(),
        "80");
}

// ---- translations ----

TEST_F(ProceduresTest, WindowTranslationsComeWithTheirPositions)
{
    auto jezyk = Proc("PZapJezyk",
        { { "@jezyk", "english" }, { "@kod_jezyka", "en" }, { "@charset", 0 },
            { "@czy_aktywny", 1 }, { "@system_id", 1033 }, { "@czy_domyslny", 1 } });
    EXPECT_EQ(Exec(*jezyk), 0);
    EXPECT_EQ(jezyk->Parameters()->ParamByName("@id_jezyka")->Value().toInt(), 2)
        << "an existing code keeps its id";

    // The ids chain the calls together: the text returns @id_ids, the element takes it and returns
    // @id_elem, and the position is stored under that element and the language.
    auto tekst = Proc("PZapTlumaczenie",
        { { "@tresc", "Rates" }, { "@identyfikator", "Resstrings_IDS_Stawki_btn" },
            { "@id_jezyka", 2 } });
    EXPECT_EQ(Exec(*tekst), 0);
    const int idIds = tekst->Parameters()->ParamByName("@id_ids")->Value().toInt();
    EXPECT_GT(idIds, 0);
    auto element = Proc("PZapElement",
        { { "@nazwa_dll", "minrates.dll" }, { "@formularz", "lista_stawka_minimalna_form" },
            { "@komponent", "bStawki" }, { "@wlasciwosc", "Caption" }, { "@id_ids", idIds } });
    EXPECT_EQ(Exec(*element), 0);
    const int idElem = element->Parameters()->ParamByName("@id_elem")->Value().toInt();
    EXPECT_EQ(Exec(*element), 0);
    EXPECT_EQ(element->Parameters()->ParamByName("@id_elem")->Value().toInt(), idElem)
        << "found again, not added";
    // Only left and width are given. The positions left out must read back as null, which differs
    // from a stored 0.
    EXPECT_EQ(
        Exec(*Proc("PZapPozycja",
            { { "@id_elem", idElem }, { "@id_jezyka", 2 }, { "@left_", 12 }, { "@width_", 80 } })),
        0);

    // The element was saved under minrates.dll, so the upper-case name shows that letter case is
    // ignored.
    auto pob = Proc("PPobTlumacz", { { "@id_jezyka", 2 }, { "@nazwa_dll", "MINRATES.DLL" } });
    pob->Open();
    // Two rows: the button added above, and the window's own title from the demo data, whose
    // component is named after the form.
    ASSERT_EQ(pob->RecordCount(), 2);
    ASSERT_TRUE(pob->Locate("komponent", "bStawki", 0));
    EXPECT_EQ(pob->FieldByName("formularz")->AsString(), "lista_stawka_minimalna_form");
    EXPECT_EQ(pob->FieldByName("wlasciwosc")->AsString(), "Caption");
    EXPECT_EQ(pob->FieldByName("tresc")->AsString(), "Rates");
    EXPECT_EQ(pob->FieldByName("left_")->AsInteger(), 12);
    EXPECT_EQ(pob->FieldByName("width_")->AsInteger(), 80);
    EXPECT_TRUE(pob->FieldByName("top_")->IsNull());
    EXPECT_TRUE(pob->FieldByName("visible_")->IsNull());
    ASSERT_TRUE(pob->Locate("komponent", "lista_stawka_minimalna_form", 0));
    EXPECT_EQ(pob->FieldByName("tresc")->AsString(), "Minimum wage rates");

    auto inny = Proc("PPobTlumacz", { { "@id_jezyka", 2 }, { "@nazwa_dll", "impdefs.dll" } });
    inny->Open();
    EXPECT_EQ(inny->RecordCount(), 0);
}

TEST_F(ProceduresTest, AllTextsOfALanguage)
{
    auto all = Proc("PPobTlumaczAll", { { "@id_jezyka", 2 }, { "@czy_testy", 0 } });
    all->Open();
    ASSERT_TRUE(all->Locate("identyfikator", "Resstrings_IDS_Brak_danych", 0));
    EXPECT_EQ(all->FieldByName("tresc")->AsString(), "No data.");
    // A language without texts gives an empty result, with no fallback to another language, unlike
    // the relation names in PCanDel.
    auto german = Proc("PPobTlumaczAll", { { "@id_jezyka", 3 }, { "@czy_testy", 0 } });
    german->Open();
    EXPECT_EQ(german->RecordCount(), 0);
}

// ---- deletion ----

class DeletionTest : public ProceduresTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the inserts need the open connection.
        ProceduresTest::SetUp();
        // Company 2 has nothing related; company 1 has an inspection (blocks unless forced);
        // company 3 has a leasing contract (always blocks).
        db.Execute("insert into firma (id_f, nazwa, skrot) values (2, 'Bez powiązań', 'BP'), (3, "
                   "'Z leasingiem', 'ZL')");
        db.Execute("insert into flota_leasing (id_f, numer_umowy) values (3, 'L/1')");
    }

    // Returns the text in @odp. A null is turned into "<null>", as it would otherwise become an
    // empty string and pass for the "nothing related" answer.
    QString Check(int id, int forced, int language)
    {
        auto check = Proc("PCanDel",
            { { "@id", id }, { "@tabela", "firma" }, { "@id_jezyka", language },
                { "@czy_wymuszenie", forced } });
        // The run returns 0 even when relations block the deletion; the verdict is only in the
        // text.
        EXPECT_EQ(Exec(*check), 0);
        const Variant odp = check->Parameters()->ParamByName("@odp")->Value();
        return odp.IsNull() ? "<null>" : odp.toString();
    }
};

// Blocking relations stand before the '^' and warnings after it, each with its count. Forcing
// moves the inspection of company 1 from the front to the back, while the leasing of company 3
// stays in front. With no relations the text is empty, without even the '^'.
TEST_F(DeletionTest, CheckAnswersBlockingAndWarningRelations)
{
    struct Case
    {
        int id, forced, language;
        QString answer;
    } cases[] = {
        { 2, 0, 2, "" },
        { 1, 0, 2, "inspections of the company (1)^" },
        { 1, 1, 2, "^inspections of the company (1)" },
        { 1, 0, 3, "kontrole firmy (1)^" }, // no German text: the Polish one
        { 3, 1, 1, "umowy leasingu (1)^" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Check(c.id, c.forced, c.language), c.answer)
            << "firma " << c.id << " forced " << c.forced;
}

TEST_F(DeletionTest, DeleteTakesTheRelationsThatMayGoAlong)
{
    auto usun = Proc("PUsunW",
        { { "@tabela", "firma" }, { "@nazwa_id", "id_f" }, { "@id_u", 1 },
            { "@czy_wymuszenie", 0 } });
    // The order matters, as all cases run against the same data: company 1 is first refused with
    // 103 and then deleted by force, and company 2 gives 0 once and 101 the second time.
    struct Case
    {
        int id, forced, result;
    } cases[] = {
        { 99, 1, 101 }, // no such record
        { 3, 1, 103 }, // the leasing always blocks
        { 1, 0, 103 }, // the inspection blocks unless forced
        { 1, 1, 0 }, { 2, 0, 0 }, { 2, 0, 101 }, // deleted already
    };
    for (const Case &c : cases) {
        usun->Parameters()->ParamByName("@id")->SetValue(c.id);
        usun->Parameters()->ParamByName("@czy_wymuszenie")->SetValue(c.forced);
        EXPECT_EQ(Exec(*usun), c.result) << "firma " << c.id;
    }
    // Companies 1 and 2 are gone. Company 3 remains together with its leasing row, so the refusal
    // changed neither.
    EXPECT_EQ(Scalar("select group_concat(id_f) from firma").toString(), "3");
    EXPECT_EQ(Scalar("select count(*) from kontrola").toInt(), 0) << "went with its company";
    EXPECT_EQ(Scalar("select count(*) from flota_leasing").toInt(), 1);
}

// Table and column names cannot be bound as values in SQL, so they must match existing ones
// exactly. The errors carry the SQL Server numbers: 208 for an unknown object, 207 for an unknown
// column.
TEST_F(DeletionTest, DeleteNamesOnlyExistingTablesAndColumns)
{
    struct Case
    {
        const char *table, *key;
        int native;
    } cases[] = {
        { "nie_ma", "id", 208 },
        { "firma; drop table ustawienia", "id_f", 208 },
        { "firma", "id_f = id_f or 1", 207 },
    };
    for (const Case &c : cases) {
        auto usun
            = Proc("PUsunW", { { "@tabela", c.table }, { "@nazwa_id", c.key }, { "@id", 1 } });
        EXPECT_THROW(usun->ExecProc(), EOleException) << c.table;
        // The exception type is the same for both failures, so the native number tells them apart.
        EXPECT_EQ(db.Errors()->Item(0).NativeError, c.native) << c.table;
    }
    // The demo company plus the two added in SetUp: no case deleted a row.
    EXPECT_EQ(Scalar("select count(*) from firma").toInt(), 3);
    EXPECT_GT(Scalar("select count(*) from ustawienia").toInt(), 0);
}

// ---- linked files ----

TEST_F(ProceduresTest, LinkedFilesAreSavedForExistingRecords)
{
    // The table is given as a number in text form, and 10 stands for the companies. @id_ is the
    // linked record, while @id is the link itself and comes back as output.
    auto zap = Proc("PZapDokPlik",
        { { "@sciezka", "PTW\\umowa.pdf" }, { "@tabela", "10" }, { "@id_", 1 }, { "@id_u", 1 } });
    EXPECT_EQ(Exec(*zap), 0);
    const int id = zap->Parameters()->ParamByName("@id")->Value().toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(
        Scalar(
            QString("select sciezka from VListaDokPlik where id = %1 and tabela = 10 and id_ = 1")
                .arg(id))
            .toString(),
        "PTW\\umowa.pdf");

    // Changing the link it gave back.
    zap->Parameters()->ParamByName("@sciezka")->SetValue("PTW\\aneks.pdf");
    // @id still holds the value returned by the first run, which makes this a change of that link
    // and not a new one.
    EXPECT_EQ(Exec(*zap), 0);
    // The query reads the whole table, so a second link would show up as another path after a
    // comma.
    EXPECT_EQ(
        Scalar("select group_concat(sciezka) from dokument_plik").toString(), "PTW\\aneks.pdf");

    struct Case
    {
        const char *table;
        int record;
        int result;
    } cases[] = {
        { "10", 999, 101 }, // a company that no longer exists
        { "8", 999, 0 }, // a table without a stored definition: linked as asked
    };
    for (const Case &c : cases) {
        // A new object for each case, so no @id from an earlier run turns the insert into a
        // change.
        auto link = Proc("PZapDokPlik",
            { { "@sciezka", "x.pdf" }, { "@tabela", c.table }, { "@id_", c.record } });
        EXPECT_EQ(Exec(*link), c.result) << c.table;
    }
    auto bad
        = Proc("PZapDokPlik", { { "@sciezka", "x.pdf" }, { "@tabela", "firma" }, { "@id_", 1 } });
    // A table name in place of the number raises an error instead of returning a code.
    EXPECT_THROW(bad->ExecProc(), EOleException);
}

TEST_F(ProceduresTest, TableExistenceInEitherDatabase)
{
    for (const auto &[name, exists] : std::vector<std::pair<QString, int>> {
             { "ust_form", 1 }, { "USTAWIENIA", 1 }, { "zmienne", 1 }, { "aktu_stan", 0 } }) {
        auto jest = Proc("PJestTabela", { { "@tabela", name } });
        // A missing table is no failure: the run returns 0 for every name and the answer is in
        // @jest. USTAWIENIA is found although the table is used in lower case elsewhere.
        EXPECT_EQ(Exec(*jest), 0);
        EXPECT_EQ(jest->Parameters()->ParamByName("@jest")->Value().toInt(), exists)
            << name.toStdString();
    }
}

TEST_F(ProceduresTest, PositionalInsertSkipsTheIdentityColumn)
{
    // Three values for a table that also has id_sesji: as in SQL Server, an insert without a
    // column list leaves the identity out. SQLite on its own expects a value for each column. The
    // first row receives id 1.
    db.Execute("insert into sesja values ('minrates.dll', 7, 1)");
    EXPECT_EQ(Scalar("select nazwa_dll || ':' || id_ || ':' || id_u from sesja where id_sesji = 1")
                  .toString(),
        "minrates.dll:7:1");
}

} // namespace

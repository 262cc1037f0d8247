// Minimum wage rates on the demo database: what a company's list holds, the rows a kind
// carries, the single amount, the currency, round trips through the save procedures and the
// commit of an edited copy.
#include "ostoja_fixture.h"

#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/rozstawkaminimalnawartosc.h"
#include "platform/ostoja/syspanstwo.h"
#include "platform/ostoja/systools.h"

namespace {

using Wiersze = std::vector<std::tuple<int, int, Currency>>; // typ, wartosc, kwota

// Gives a rate's rows in list order as plain tuples, so a test can compare the whole list at once.
// Rate 7 gives (2, 0, 13.1), (2, 3, 13.55), (2, 6, 14) and (2, 10, 14.5). Marked rows are left out
// unless asked for; passing true shows whether a row is really gone or just marked.
Wiersze WierszeStawki(const TRozStawkaMinimalna &s, bool zUsunietymi = false)
{
    Wiersze w;
    for (TRozObiekt *o : *s.Get_RozListaStawkaMinimalnaWartosc()) {
        auto *r = static_cast<TRozStawkaMinimalnaWartosc *>(o);
        if (zUsunietymi || !r->Get_do_usuniecia())
            w.emplace_back(r->Get_typ(), r->Get_wartosc(), r->Get_kwota());
    }
    return w;
}

class StawkaTest : public OstojaFixture
{
protected:
    // Without a company the demo one is used. Another TSysFirma reads the rate through its own
    // context and engine, so its objects are separate from those of the fixture.
    std::unique_ptr<TRozStawkaMinimalna> Wczytana(int id, TSysFirma *f = nullptr)
    {
        return std::make_unique<TRozStawkaMinimalna>((f ? f : firma.get())->Get_Kontekst(), id,
                                                     true);
    }
    // The code is looked up within the group of rate kinds, and the result belongs to the
    // context's list, not to the caller.
    TSysToolsWartosc *Rodzaj(int kod)
    {
        return kontekst()->Get_SysListaTools()->Get_SysToolsWartosc("rodz_st_wyn_min", kod);
    }
    TSysListaPanstwo *Kraje() { return kontekst()->Get_SysListaPanstwo(); }
};

TEST_F(StawkaTest, ACompanysListHoldsItsOwnAndTheSystemRates)
{
    Exec("insert into firma (id_f, nazwa) values (2, 'Inna')");
    // A rate of company 2, which must stay out of the list of company 1: the size remains 13.
    Exec("insert into RozStawkaMinimalna (id_p, id_f, data_od, kwota, waluta, tools_kod)"
         " values (10, 2, 45000, 20, 'EUR', 2)");
    auto *lista = kontekst()->Get_RozListaStawkaMinimalna();
    lista->PobierzListe(true, false);
    ASSERT_EQ(lista->Size(), 13);
    int systemowych = 0;
    for (TRozObiekt *o : *lista) {
        auto *s = static_cast<TRozStawkaMinimalna *>(o);
        EXPECT_NE(s->Get_id_f(), 2);
        // Adds 1 for each system rate. Seven of the 13 are system rates, so six belong to the
        // company.
        systemowych += s->Get_stawka_sys();
        EXPECT_FALSE(s->Get_zmiana());
        EXPECT_EQ(s->Get_RozListaObiekt(), lista);
    }
    EXPECT_EQ(systemowych, 7);

    TSysFirma inna(2, nullptr, true, false);
    auto *jejLista = inna.Get_Kontekst()->Get_RozListaStawkaMinimalna();
    jejLista->PobierzListe(true, false);
    // The seven system rates and the one inserted above for company 2.
    EXPECT_EQ(jejLista->Size(), 8);
}

TEST_F(StawkaTest, ALoadedRateGivesItsValuesAndReadsItsRowsWhenAsked)
{
    auto s = Wczytana(7);
    EXPECT_EQ(s->Get_SysPanstwo(), Kraje()->Austria());
    EXPECT_EQ(s->Get_data_od(), EncodeDate(2024, 1, 1));
    // A zero date stands for a rate with no end.
    EXPECT_EQ(s->Get_data_do().Val, 0);
    EXPECT_EQ(s->Get_kwota(), Currency(13.1));
    EXPECT_EQ(s->Get_waluta(), "EUR");
    EXPECT_EQ(s->Get_rodzaj(), Rodzaj(15));
    EXPECT_TRUE(s->Get_stawka_sys());

    auto *cnt = firma->Get_DBEngine()->Get_cnt();
    // Turned on after the rate was read, so the log counts only what reading its rows costs.
    cnt->SetStatementLogging(true);
    const auto *wiersze = s->Get_RozListaStawkaMinimalnaWartosc();
    // The rows are read by one statement at the first request, not together with the rate.
    EXPECT_EQ(cnt->StatementLog().size(), 1);
    EXPECT_EQ(WierszeStawki(*s), (Wiersze { { 2, 0, Currency(13.1) }, { 2, 3, Currency(13.55) },
                                            { 2, 6, Currency(14) }, { 2, 10, Currency(14.5) } }));
    auto *w = wiersze->Get(1);
    EXPECT_EQ(w->Get_opis(), "Staż od 3 lat");
    EXPECT_EQ(w->Get_waluta(), "EUR");
    EXPECT_EQ(w->Get_RozStawkaMinimalna(), s.get());
    EXPECT_EQ(w->Get_id_sm(), 7);
    // Each row works in a context owned by its rate, which is how it finds the rate it belongs to.
    EXPECT_EQ(w->Get_RozKontekst()->Get_Wlasciciel(), s.get());
    EXPECT_EQ(s->Get_RozListaStawkaMinimalnaWartosc(), wiersze);
    // The second request returned the same list without asking the database again.
    EXPECT_EQ(cnt->StatementLog().size(), 1);
}

// The values the rate list shows for a rate, by property id.
TEST_F(StawkaTest, PropertiesGiveTheListsColumnsInTheCompanysLanguage)
{
    struct Przypadek
    {
        int property;
        Variant polski, angielski;
    };
    const Przypadek przypadki[] = {
        { RozStawkaMinimalna::panstwo, QString("Francja"), QString("France") },
        { RozStawkaMinimalna::data_od, EncodeDate(2023, 1, 1), EncodeDate(2023, 1, 1) },
        { RozStawkaMinimalna::data_do, EncodeDate(2024, 4, 30), EncodeDate(2024, 4, 30) },
        { RozStawkaMinimalna::kwota, Currency(11.5), Currency(11.5) },
        { RozStawkaMinimalna::waluta, QString("EUR"), QString("EUR") },
        { RozStawkaMinimalna::rodzaj, QString("Kierowca, grupa 4 (współczynnik 120M)"),
          QString("Driver, group 4 (coefficient 120M)") },
        { RozStawkaMinimalna::firma, 1, 1 },
        { RozStawkaMinimalna::stawka_sys, 0, 0 },
        { RozObiekt::id, 4, 4 },
    };
    TSysFirma angielska(1, nullptr, false, false);
    // The same company and the same rate in language 2: only the texts of the country and the kind
    // differ, while dates, amounts and ids are the same in both.
    angielska.Set_lang_id(2);
    auto pl = Wczytana(4), en = Wczytana(4, &angielska);
    for (const auto &p : przypadki) {
        EXPECT_EQ(pl->Get_Wlasciwosc(p.property), p.polski) << p.property;
        EXPECT_EQ(en->Get_Wlasciwosc(p.property), p.angielski) << p.property;
    }
    EXPECT_EQ(en->Get_RozListaStawkaMinimalnaWartosc()->Get(0)->Get_opis(), "Hourly rate");

    auto systemowa = Wczytana(2);
    // A system rate has no company and this one has no end, so both columns are Null and not 0 or
    // an empty date.
    EXPECT_TRUE(systemowa->Get_Wlasciwosc(RozStawkaMinimalna::firma).IsNull());
    EXPECT_TRUE(systemowa->Get_Wlasciwosc(RozStawkaMinimalna::data_do).IsNull());
    EXPECT_TRUE(
        systemowa->Get_Wlasciwosc(RozStawkaMinimalna::rodzaj).toString() == "Stawka minimalna");
    EXPECT_EQ(systemowa->Get_Wlasciwosc(RozStawkaMinimalna::stawka_sys), Variant(1));

    EXPECT_EQ(TRozStawkaMinimalna::Get_NazwaProperta(RozStawkaMinimalna::data_od), "Obowiązuje od");
    EXPECT_EQ(TRozStawkaMinimalnaWartosc::Get_NazwaProperta(RozStawkaMinimalnaWartosc::kwota), "Kwota");
    // An unknown property id gives an empty name, not an error.
    EXPECT_EQ(TRozStawkaMinimalna::Get_NazwaProperta(99), "");
}

TEST_F(StawkaTest, AKindSetsTheRowsItCarriesKeepingAmountsThatStay)
{
    auto nowa = std::make_unique<TRozStawkaMinimalna>(kontekst(), 0, true);
    EXPECT_EQ(nowa->Get_id_f(), 1);
    // Creating a record is not a change. It becomes one when a value is set.
    EXPECT_FALSE(nowa->Get_zmiana());
    nowa->Set_kwota(Currency(12));
    // Without a kind the rate has one row of type 1, and the rate's amount is that row's amount.
    EXPECT_EQ(WierszeStawki(*nowa), (Wiersze { { 1, 0, Currency(12) } }));

    // A scale: one row per step; the new single row goes, never stored.
    nowa->Set_rodzaj(Rodzaj(15));
    EXPECT_EQ(WierszeStawki(*nowa, true),
              (Wiersze { { 2, 0, Currency() }, { 2, 3, Currency() }, { 2, 6, Currency() },
                         { 2, 10, Currency() } }));
    nowa->Set_rodzaj(Rodzaj(2));
    // The 12 is back although the scale had left no single row in the list, not even a marked one.
    EXPECT_EQ(WierszeStawki(*nowa, true), (Wiersze { { 1, 0, Currency(12) } }));

    // Stored rows that go are marked, and come back with their amounts.
    auto stara = Wczytana(7);
    stara->Set_rodzaj(Rodzaj(13));
    // The single row that replaces the scale starts with the amount of its first step, 13.1.
    EXPECT_EQ(WierszeStawki(*stara), (Wiersze { { 1, 0, Currency(13.1) } }));
    EXPECT_EQ(stara->Get_RozListaStawkaMinimalnaWartosc()->IleDoUsuniecia(), 4);
    // Marked rows do not count here: four are still in the list, but only the new one is in force.
    EXPECT_EQ(stara->IleWierszy(), 1);
    EXPECT_TRUE(stara->Get_zmiana());
    stara->Set_rodzaj(Rodzaj(16));
    // Kind 16 has the same steps as 15, so the marked rows are used again with their ids and
    // amounts. Marked rows are included here to show that the single row has left the list.
    EXPECT_EQ(WierszeStawki(*stara, true),
              (Wiersze { { 2, 0, Currency(13.1) }, { 2, 3, Currency(13.55) }, { 2, 6, Currency(14) },
                         { 2, 10, Currency(14.5) } }));

    // Saved as a single amount: the marked rows leave the database and the list.
    stara->Set_rodzaj(Rodzaj(13));
    stara->Set_kwota(Currency(10.5));
    ASSERT_TRUE(stara->Zapisz()) << stara->Get_blad_zapisu().toStdString();
    // After the save the marked rows are gone from memory too; otherwise the list would hold
    // objects for rows that no longer exist.
    EXPECT_EQ(WierszeStawki(*stara, true), (Wiersze { { 1, 0, Currency(10.5) } }));
    EXPECT_EQ(Scalar("select count(*) from RozStawkaMinimalnaWartosc where id_sm = 7").toInt(), 1);
    EXPECT_EQ(Scalar("select kwota from RozStawkaMinimalna where id_sm = 7 and tools_kod = 13")
                  .toCurrency(),
              Currency(10.5));
}

TEST_F(StawkaTest, TheCountryGivesTheCurrencyOfTheRateAndItsRows)
{
    auto s = Wczytana(7);
    s->Set_SysPanstwo(Kraje()->Get_SysPanstwoKod("PL"));
    EXPECT_EQ(s->Get_waluta(), "PLN");
    // The currency is held by the rows as well, so a change of country has to reach them.
    for (TRozObiekt *o : *s->Get_RozListaStawkaMinimalnaWartosc())
        EXPECT_EQ(static_cast<TRozStawkaMinimalnaWartosc *>(o)->Get_waluta(), "PLN");
    // Clearing the country clears the currency; the old one is not kept.
    s->Set_SysPanstwo(nullptr);
    EXPECT_EQ(s->Get_SysPanstwo(), nullptr);
    EXPECT_EQ(s->Get_waluta(), "");
}

TEST_F(StawkaTest, TheSingleAmountIsTheFirstRowsAndARowChangeChangesTheRate)
{
    auto s = Wczytana(7);
    // With several rows there is no telling which one a single amount is for, so the call leaves
    // them alone and the rate still shows 13.1 from the first.
    s->Set_kwota(Currency(99)); // four rows: they keep their amounts
    EXPECT_EQ(s->Get_kwota(), Currency(13.1));
    // Clears the flag so that the check below sees only what the row's change did.
    s->ZerujZmiane();
    s->Get_RozListaStawkaMinimalnaWartosc()->Get(0)->Set_kwota(Currency(13.2));
    EXPECT_TRUE(s->Get_zmiana());
    EXPECT_EQ(s->Get_kwota(), Currency(13.2));
    ASSERT_TRUE(s->Zapisz());
    EXPECT_FALSE(s->Get_zmiana());
    // The rate's own column follows its first row when saved, even though the row is what was
    // edited.
    EXPECT_EQ(Scalar("select kwota from RozStawkaMinimalna where id_sm = 7").toCurrency(),
              Currency(13.2));
}

TEST_F(StawkaTest, ANewRateWithAScaleRoundTripsThroughTheDatabase)
{
    auto s = std::make_unique<TRozStawkaMinimalna>(kontekst(), 0, true);
    s->Set_SysPanstwo(Kraje()->Austria());
    // The kind comes before the amounts because it creates the four rows that the loop below fills
    // in.
    s->Set_rodzaj(Rodzaj(24));
    s->Set_data_od(EncodeDate(2025, 3, 1));
    s->Set_data_do(EncodeDate(2025, 12, 31));
    // The last amount uses all four decimals of Currency, so rounding on the way to the table or
    // back would show.
    const Currency kwoty[] = { Currency(15), Currency(15.5), Currency(16.25), Currency(17.0001) };
    for (int i = 0; i < 4; ++i)
        s->Get_RozListaStawkaMinimalnaWartosc()->Get(i)->Set_kwota(kwoty[i]);
    QString tekst;
    ASSERT_TRUE(s->Sprawdz(tekst).empty()) << tekst.toStdString();
    ASSERT_TRUE(s->Zapisz()) << s->Get_blad_zapisu().toStdString();
    // Each row takes its own id in the save, higher than those of the demo rows.
    for (TRozObiekt *w : *s->Get_RozListaStawkaMinimalnaWartosc())
        EXPECT_GT(w->Get_id(), 22);

    // A second object for the same company, with its own context, so the values below come from
    // the database and not from objects already in memory.
    TSysFirma inna(1, nullptr, true, false);
    auto z = Wczytana(s->Get_id(), &inna);
    EXPECT_EQ(z->Get_SysPanstwo()->Get_kod(), "AT");
    EXPECT_EQ(z->Get_tools_kod(), 24);
    EXPECT_EQ(z->Get_data_od(), EncodeDate(2025, 3, 1));
    EXPECT_EQ(z->Get_data_do(), EncodeDate(2025, 12, 31));
    EXPECT_EQ(z->Get_waluta(), "EUR");
    EXPECT_EQ(z->Get_id_f(), 1);
    EXPECT_EQ(WierszeStawki(*z), (Wiersze { { 2, 0, kwoty[0] }, { 2, 3, kwoty[1] },
                                            { 2, 6, kwoty[2] }, { 2, 10, kwoty[3] } }));

    // An update of one row writes that row only.
    auto *cnt = inna.Get_DBEngine()->Get_cnt();
    cnt->SetStatementLogging(true);
    // Row 2 is the step from 6 years, which is why the stored amount is looked up by wartosc = 6.
    z->Get_RozListaStawkaMinimalnaWartosc()->Get(2)->Set_kwota(Currency(16.5));
    ASSERT_TRUE(z->Zapisz());
    // One call for four rows: unchanged rows are skipped when their rate is saved.
    EXPECT_EQ(cnt->StatementLog().filter("exec PZapStawkaMinimalnaWartosc").size(), 1);
    EXPECT_EQ(Scalar(QString("select kwota from RozStawkaMinimalnaWartosc where id_sm = %1"
                             " and wartosc = 6")
                         .arg(z->Get_id()))
                  .toCurrency(),
              Currency(16.5));
}

// The way an editor commits: it edits a copy, the listed object takes the copy's values and
// saves, and the copy takes back what the save set.
TEST_F(StawkaTest, CommittingAnEditedCopyGivesBothTheStoredIds)
{
    auto *lista = kontekst()->Get_RozListaStawkaMinimalna();
    auto *zrodlo = new TRozStawkaMinimalna(kontekst(), 0, true);
    // Lets the new rate know its list before joining it, as an editor needs while the record may
    // still be dropped.
    zrodlo->Set_nowy_poza_lista(true);
    std::unique_ptr<TRozStawkaMinimalna> edycja(static_cast<TRozStawkaMinimalna *>(zrodlo->Clone()));
    edycja->Set_SysPanstwo(Kraje()->Wlochy());
    edycja->Set_rodzaj(Rodzaj(14));
    edycja->Set_data_od(EncodeDate(2026, 1, 1));
    edycja->Set_kwota(Currency(11.11));
    // The editing went to the copy alone, so giving it up here would leave the source untouched.
    EXPECT_FALSE(zrodlo->Get_zmiana());

    // From here the list owns the object, so the test must not delete it. Before this call nothing
    // but the raw pointer held it.
    lista->PushBack(zrodlo, false, false, true);
    zrodlo->Kopiuj(*edycja);
    ASSERT_TRUE(zrodlo->Zapisz());
    // Brings the ids set by the save back to the copy. Without this step it would keep id 0 and
    // saving it again would insert a second record.
    edycja->Kopiuj(*zrodlo);
    edycja->ZerujZmiane();

    EXPECT_GT(zrodlo->Get_id(), 0);
    EXPECT_EQ(edycja->Get_id(), zrodlo->Get_id());
    auto *w = zrodlo->Get_RozListaStawkaMinimalnaWartosc()->Get(0);
    auto *wEdycji = edycja->Get_RozListaStawkaMinimalnaWartosc()->Get(0);
    EXPECT_GT(w->Get_id(), 0);
    // The row's id has to come back as well as the rate's, for the same reason.
    EXPECT_EQ(wEdycji->Get_id(), w->Get_id());
    EXPECT_EQ(wEdycji->Get_guid(), w->Get_guid());
    EXPECT_FALSE(edycja->Get_zmiana());
    EXPECT_EQ(Scalar(QString("select kwota from RozStawkaMinimalnaWartosc where id_smw = %1")
                         .arg(w->Get_id()))
                  .toCurrency(),
              Currency(11.11));
}

TEST_F(StawkaTest, KindsAreAllowedByCountry)
{
    struct Przypadek
    {
        const char *kraj; // "" for none
        int kod;
        bool dozwolony;
    };
    // The cases sit at the edges of what each country takes: France accepts 10 but not 11, Austria
    // 15 and 30 but not 14, Italy 12 and 14 but not 15. Germany takes 1 and not even 0, and with
    // no country 1 passes while 2 does not.
    const Przypadek przypadki[] = {
        { "FR", 0, true },  { "FR", 1, true },   { "FR", 10, true },  { "FR", 11, false },
        { "FR", 12, false }, { "AT", 0, true },  { "AT", 1, false },  { "AT", 15, true },
        { "AT", 30, true },  { "AT", 14, false }, { "IT", 0, true },  { "IT", 12, true },
        { "IT", 14, true },  { "IT", 15, false }, { "DE", 1, true },  { "DE", 0, false },
        { "", 1, true },     { "", 2, false },
    };
    for (const auto &p : przypadki) {
        // An empty code stands for no country and is passed on as a null pointer.
        const TSysPanstwo *kraj = *p.kraj ? Kraje()->Get_SysPanstwoKod(p.kraj) : nullptr;
        EXPECT_EQ(TRozStawkaMinimalna::CzyRodzajDozwolony(kraj, p.kod), p.dozwolony)
            << p.kraj << " " << p.kod;
    }

    // The rate's validation says so on the kind.
    auto s = Wczytana(13); // Germany, kind 1
    // The setter accepts a kind the country does not have; it is validation that reports it,
    // against the kind's property.
    s->Set_rodzaj(Rodzaj(3));
    QString tekst;
    EXPECT_EQ(s->Sprawdz(tekst), (std::deque<int> { RozStawkaMinimalna::rodzaj }));
    EXPECT_EQ(tekst, "Ten rodzaj stawki nie dotyczy państwa Niemcy.");
}

TEST_F(StawkaTest, RowAmountsMustBeAboveZeroAndWithinTheFieldsRange)
{
    auto s = Wczytana(7);
    auto *w = s->Get_RozListaStawkaMinimalnaWartosc()->Get(3);
    // The limits and their nearest neighbours: 0.0001 is the smallest step of Currency and passes
    // while 0 does not; 99999.9 passes and one step more does not.
    for (const auto &[kwota, bledna] :
         { std::pair { Currency(0), true }, { Currency(-1), true }, { Currency(0.0001), false },
           { Currency(99999.9), false }, { Currency(99999.9001), true } }) {
        w->Set_kwota(kwota);
        // A fresh text for each amount, because messages are added to what is already there.
        QString tekst;
        EXPECT_EQ(w->Sprawdz(tekst).empty(), !bledna) << kwota.ToDouble();
        // The rate repeats the check for its rows and reports a bad one under its own amount, so
        // saving through the rate cannot miss it.
        EXPECT_EQ(s->Sprawdz(tekst), bledna ? std::deque<int> { RozStawkaMinimalna::kwota }
                                            : std::deque<int> {})
            << kwota.ToDouble();
    }
}

} // namespace

TEST_F(StawkaTest, TheKindFollowsTheCountry)
{
    // France to Italy: France's kind 3 goes, and the rate has no kind until one is chosen.
    auto s = Wczytana(5);
    // Kind 3 is not one of Italy's, so the change of country drops it, and -1 means that no kind
    // is set.
    s->Set_SysPanstwo(Kraje()->Wlochy());
    EXPECT_EQ(s->Get_tools_kod(), -1);
    QString tekst;
    // Having no kind is not an error for an Italian rate.
    EXPECT_TRUE(s->Sprawdz(tekst).empty()) << tekst.toStdString();
    // A kind both countries know stays.
    s->Set_rodzaj(Rodzaj(0));
    // Kind 0 is allowed in Italy and in France, so this change of country leaves it in place.
    s->Set_SysPanstwo(Kraje()->Francja());
    EXPECT_EQ(s->Get_tools_kod(), 0);

    // A new German rate is a minimum rate, and is saved as one.
    auto n = std::make_unique<TRozStawkaMinimalna>(kontekst(), 0, true);
    n->Set_SysPanstwo(Kraje()->Get_SysPanstwoKod("DE"));
    // For Germany the country itself sets the kind, to 1, so nothing has to be chosen before
    // saving.
    EXPECT_EQ(n->Get_tools_kod(), int(RozStawkaMinimalna::rdMinimalna));
    n->Set_data_od(EncodeDate(2026, 1, 1));
    n->Set_kwota(Currency(13.5));
    ASSERT_TRUE(n->Zapisz()) << n->Get_blad_zapisu().toStdString();
    EXPECT_EQ(Scalar(QString("select tools_kod from RozStawkaMinimalna where id_sm = %1")
                         .arg(n->Get_id()))
                  .toInt(),
              1);

    // A stored German rate without a kind gets it when it is saved again.
    Exec("update RozStawkaMinimalna set tools_kod = null where id_sm = 13");
    auto d = Wczytana(13);
    // A null in the table is read as -1. Loading does not fill the kind in, so the record is not
    // changed just by being read.
    ASSERT_EQ(d->Get_tools_kod(), -1);
    // Some change is needed, since saving an unchanged record writes nothing and the kind would
    // stay null.
    d->Set_kwota(Currency(12.5));
    ASSERT_TRUE(d->Zapisz()) << d->Get_blad_zapisu().toStdString();
    // The amount was all that was set, so the 1 in the table was supplied on the way to saving.
    EXPECT_EQ(Scalar("select tools_kod from RozStawkaMinimalna where id_sm = 13").toInt(), 1);
}

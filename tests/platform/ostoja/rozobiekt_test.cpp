// Business objects: viewers, copies, deletion marks, validation results and the save
// convention of the save procedures (@RETURN_VALUE 1 is the only success), on demo rates.
#include "ostoja_fixture.h"

#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/rozstawkaminimalnawartosc.h"
#include "platform/ostoja/syspanstwo.h"
#include "platform/ostoja/systools.h"

namespace {

// Rates made by these helpers belong to the test through their unique_ptr and are not put in a
// list. Ile counts through the fixture's connection, not the engine's, so it tells what was
// committed from what the object merely holds in memory.
class ObiektTest : public OstojaFixture
{
protected:
    std::unique_ptr<TRozStawkaMinimalna> Wczytana(int id)
    {
        // Id 0 would make a new record; another id reads that record from the database.
        return std::make_unique<TRozStawkaMinimalna>(kontekst(), id, true);
    }

    // A complete new French rate of the company.
    std::unique_ptr<TRozStawkaMinimalna> NowaFrancuska()
    {
        // The kind is left unset, so the rate has one row, and the amount set below goes to that
        // row too. The currency comes with the country.
        auto s = std::make_unique<TRozStawkaMinimalna>(kontekst(), 0, true);
        s->Set_SysPanstwo(kontekst()->Get_SysListaPanstwo()->Francja());
        s->Set_data_od(EncodeDate(2030, 1, 1));
        s->Set_kwota(Currency(14.5));
        return s;
    }

    // The text is placed straight after "from", so it may carry a condition as well, such as
    // "RozStawkaMinimalna where id_sm = 8".
    int Ile(const QString &tabela)
    {
        return Scalar("select count(*) from " + tabela).toInt();
    }
};

TEST_F(ObiektTest, ViewersHearEveryRealChangeOnceAndMayLeaveWhileTold)
{
    auto s = Wczytana(5);
    ViewerLicznik a, b;
    s->DodajView(&a);
    s->DodajView(&b);
    // Adding a viewer that is already there changes nothing, so the count stays at two and a hears
    // of a change once.
    s->DodajView(&a);
    EXPECT_EQ(s->IleView(), 2);

    s->Set_data_do(EncodeDate(2030, 12, 31));
    EXPECT_EQ(a.zmiany, 1);
    EXPECT_EQ(b.zmiany, 1);
    // Setting the value it already has is not a change, so nobody is told.
    s->Set_data_do(EncodeDate(2030, 12, 31));
    EXPECT_EQ(a.zmiany, 1);
    EXPECT_TRUE(s->Get_zmiana());

    // A viewer that leaves (with the other one) while it is told.
    struct Odchodzacy : ViewerLicznik
    {
        TRozObiekt *obiekt = nullptr;
        void Zmiana() override
        {
            ViewerLicznik::Zmiana();
            // A null viewer removes all of them, in the middle of the round of notices that is
            // calling this one. The object must get through that round although its list has just
            // been emptied.
            obiekt->UsunView(nullptr);
        }
    } c;
    c.obiekt = s.get();
    s->UsunView(&b);
    s->DodajView(&c);
    s->Set_kwota(Currency(1));
    // One notice of a from the date change, then one for a and one for c from this amount: 3. The
    // sum is checked because it does not depend on who is told first.
    EXPECT_EQ(a.zmiany + c.zmiany, 3);
    EXPECT_EQ(s->IleView(), 0);
    // With no viewers left the change still goes through, and the sum stays at 3.
    s->Set_kwota(Currency(2));
    EXPECT_EQ(a.zmiany + c.zmiany, 3);
}

TEST_F(ObiektTest, CloneIsTheSameRecordWithRowsOfItsOwnAndNoViewers)
{
    auto s = Wczytana(7); // Austrian system rate, four rows
    ViewerLicznik v;
    s->DodajView(&v);
    // Changes the source before it is copied, so that the test can see the change flag and the
    // unsaved date pass to the copy.
    s->Set_data_do(EncodeDate(2031, 1, 31));
    std::unique_ptr<TRozStawkaMinimalna> kopia(static_cast<TRozStawkaMinimalna *>(s->Clone()));

    EXPECT_EQ(kopia->Get_id(), 7);
    // Same id and same GUID: the copy stands for the same record, unlike one made by
    // KopiaJakoNowy.
    EXPECT_EQ(kopia->Get_guid(), s->Get_guid());
    EXPECT_EQ(kopia->Get_RozKontekst(), s->Get_RozKontekst());
    EXPECT_EQ(kopia->Get_data_do(), s->Get_data_do());
    EXPECT_TRUE(kopia->Get_zmiana());
    EXPECT_EQ(kopia->IleView(), 0);
    EXPECT_FALSE(kopia->CzyNaLiscie());

    auto *wiersze = s->Get_RozListaStawkaMinimalnaWartosc();
    auto *wierszeKopii = kopia->Get_RozListaStawkaMinimalnaWartosc();
    ASSERT_EQ(wierszeKopii->Size(), 4);
    EXPECT_NE(wierszeKopii, wiersze);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(wierszeKopii->Get(i), wiersze->Get(i));
        EXPECT_EQ(wierszeKopii->Get(i)->Get_guid(), wiersze->Get(i)->Get_guid());
        // The copied rows must point to the copy as their rate. If they pointed to the source,
        // editing them would mark the wrong object as changed.
        EXPECT_EQ(wierszeKopii->Get(i)->Get_RozStawkaMinimalna(), kopia.get());
    }

    // Editing the copy leaves the source alone.
    wierszeKopii->Get(2)->Set_kwota(Currency(20));
    // Row 2 of this rate is stored with 14, and it keeps that while its twin in the copy holds 20.
    EXPECT_EQ(wiersze->Get(2)->Get_kwota(), Currency(14));
    // The one notice is from the date set before the copy was made. Neither copying nor editing
    // the copy's row reached the source's viewer.
    EXPECT_EQ(v.zmiany, 1);
}

TEST_F(ObiektTest, CopyTakesOverRecordValuesAndStateKeepingItsRowObjects)
{
    auto zrodlo = Wczytana(7);
    auto cel = Wczytana(7);
    // The edited object is a copy of cel, so its rows carry the same GUIDs as the rows of cel.
    // That lets the assignment below put values into existing row objects instead of replacing
    // them.
    std::unique_ptr<TRozStawkaMinimalna> edycja(static_cast<TRozStawkaMinimalna *>(cel->Clone()));
    TRozObiekt *wierszCelu = cel->Get_RozListaStawkaMinimalnaWartosc()->Get(1);
    edycja->Get_RozListaStawkaMinimalnaWartosc()->Get(1)->Set_kwota(Currency(21));
    edycja->Set_data_od(EncodeDate(2024, 2, 1));

    ViewerLicznik v;
    cel->DodajView(&v);
    *cel = *edycja;
    // A date and a row amount both differ, yet the whole assignment is told as one change.
    EXPECT_EQ(v.zmiany, 1);
    EXPECT_TRUE(cel->Get_zmiana());
    EXPECT_EQ(cel->Get_data_od(), EncodeDate(2024, 2, 1));
    // The row object has to survive, since other code may hold a pointer to it; only its amount
    // changes, to 21.
    EXPECT_EQ(cel->Get_RozListaStawkaMinimalnaWartosc()->Get(1), wierszCelu);
    EXPECT_EQ(cel->Get_RozListaStawkaMinimalnaWartosc()->Get(1)->Get_kwota(), Currency(21));

    // Another record's values bring its identity along.
    *cel = *Wczytana(8);
    EXPECT_EQ(cel->Get_id(), 8);
    EXPECT_EQ(cel->Get_id_f(), 1);
    // The change state is taken over like the values: cel was changed, the freshly read rate 8 is
    // not, so the flag falls.
    EXPECT_FALSE(cel->Get_zmiana());

    TSysPanstwo *panstwo = kontekst()->Get_SysListaPanstwo()->Francja();
    // Copying between objects of different classes is refused with an exception, so a caller
    // cannot mix up records of different tables.
    EXPECT_THROW(cel->Kopiuj(*panstwo), vcl::EInvalidOperation);
}

TEST_F(ObiektTest, ACopyAsNewIsAnUnstoredChangedRecordOfTheCompany)
{
    auto systemowa = Wczytana(7);
    std::unique_ptr<TRozStawkaMinimalna> nowa(
        static_cast<TRozStawkaMinimalna *>(systemowa->KopiaJakoNowy()));
    EXPECT_EQ(nowa->Get_id(), 0);
    EXPECT_NE(nowa->Get_guid(), systemowa->Get_guid());
    EXPECT_TRUE(nowa->Get_zmiana());
    // The source is a system rate, but the new record belongs to the company that makes it.
    EXPECT_EQ(nowa->Get_id_f(), 1);
    auto *wiersze = nowa->Get_RozListaStawkaMinimalnaWartosc();
    ASSERT_EQ(wiersze->Size(), 4);
    for (TRozObiekt *w : *wiersze) {
        EXPECT_EQ(w->Get_id(), 0);
        // Looks up each new row's GUID among the source's rows and must find none. With a shared
        // GUID the new row would pass for the old one.
        EXPECT_EQ((*systemowa->Get_RozListaStawkaMinimalnaWartosc())[w->Get_guid()], nullptr);
    }

    ASSERT_TRUE(nowa->Zapisz()) << nowa->Get_blad_zapisu().toStdString();
    EXPECT_GT(nowa->Get_id(), 13);
    // Four rows under each rate show that the save inserted new rows and did not move those of
    // rate 7.
    EXPECT_EQ(Ile("RozStawkaMinimalnaWartosc where id_sm = 7"), 4);
    EXPECT_EQ(Ile(QString("RozStawkaMinimalnaWartosc where id_sm = %1").arg(nowa->Get_id())), 4);
}

TEST_F(ObiektTest, DeletionMarkIsRefusedForASystemRateUnlessForced)
{
    auto systemowa = Wczytana(2);
    QString powod;
    EXPECT_FALSE(systemowa->Set_do_usuniecia(powod, false));
    // The refusal explains itself through the first argument and leaves the object unmarked.
    EXPECT_EQ(powod, "Stawki systemowej nie można usunąć.");
    EXPECT_FALSE(systemowa->Get_do_usuniecia());

    auto firmowa = Wczytana(5);
    ViewerLicznik v;
    firmowa->DodajView(&v);
    powod.clear();
    EXPECT_TRUE(firmowa->Set_do_usuniecia(powod, false));
    EXPECT_TRUE(powod.isEmpty());
    EXPECT_TRUE(firmowa->Get_do_usuniecia());
    // Marking also switches validation off, so a record with errors can still be deleted.
    EXPECT_TRUE(firmowa->Get_bez_walidacji());
    EXPECT_EQ(v.zmiany, 1);

    // Force skips the object's own check only; the database still has its say when the mark is
    // saved.
    EXPECT_TRUE(systemowa->Set_do_usuniecia("", true));
    EXPECT_TRUE(systemowa->Get_do_usuniecia());
}

TEST_F(ObiektTest, ValidationListsErrorsFirstAndOneWarningWithTheirTexts)
{
    auto s = std::make_unique<TRozStawkaMinimalna>(kontekst(), 0, true);
    // The caller's text is kept and messages are added after it on a new line. The later steps
    // clear it first so they can compare the whole text.
    QString tekst = "Przed";
    std::deque<int> ids = s->Sprawdz(tekst);
    EXPECT_EQ(ids, (std::deque<int> { RozStawkaMinimalna::panstwo, RozStawkaMinimalna::data_od,
                                      RozStawkaMinimalna::kwota }));
    EXPECT_TRUE(tekst.startsWith("Przed\nWybierz państwo.\n")) << tekst.toStdString();

    // Overlapping the company's current French rate of the same kind: a warning only.
    s->Set_SysPanstwo(kontekst()->Get_SysListaPanstwo()->Francja());
    s->Set_rodzaj(kontekst()->Get_SysListaTools()->Get_SysToolsWartosc("rodz_st_wyn_min", 3));
    s->Set_data_od(EncodeDate(2025, 1, 1));
    s->Set_kwota(Currency(12));
    tekst.clear();
    ids = s->Sprawdz(tekst);
    // The warning has the id -1, which belongs to no property, so a caller can tell it from errors
    // on fields.
    EXPECT_EQ(ids, (std::deque<int> { -1 }));
    EXPECT_EQ(tekst, "W tym okresie obowiązuje już stawka tego rodzaju dla państwa Francja.");

    // With an error as well, only the errors are explained.
    s->Set_data_do(EncodeDate(2024, 12, 1));
    // The end, 1 December 2024, now lies before the start, 1 January 2025. The warning's -1 stays
    // in the result behind the error, but its text is left out.
    tekst.clear();
    ids = s->Sprawdz(tekst);
    EXPECT_EQ(ids, (std::deque<int> { RozStawkaMinimalna::data_do, -1 }));
    EXPECT_EQ(tekst, "Stawka nie może kończyć się przed datą początku.");

    // A record marked for deletion is not validated, so both the error and the warning disappear.
    s->Set_do_usuniecia("", true);
    tekst.clear();
    EXPECT_TRUE(s->Sprawdz(tekst).empty());
    EXPECT_TRUE(tekst.isEmpty());
}

TEST_F(ObiektTest, ASuccessfulSaveStoresTheRecordTakesItsIdAndTellsTheViewers)
{
    auto s = NowaFrancuska();
    ViewerLicznik v;
    s->DodajView(&v);
    ASSERT_TRUE(s->Zapisz()) << s->Get_blad_zapisu().toStdString();
    EXPECT_EQ(s->Get_kod_zapisu(), 1);
    // The demo rates end at 13, so the first one inserted gets 14.
    EXPECT_EQ(s->Get_id(), 14);
    EXPECT_FALSE(s->Get_zmiana());
    // The new id and the cleared change flag reach the viewer in a single notice.
    EXPECT_EQ(v.zmiany, 1);
    EXPECT_EQ(Scalar("select kwota from RozStawkaMinimalna where id_sm = 14 and id_f = 1"
                     " and waluta = 'EUR' and id_p = 10")
                  .toCurrency(),
              Currency(14.5));
    // The single amount is stored twice, in the rate and in its one row, and the two must agree.
    EXPECT_EQ(Scalar("select kwota from RozStawkaMinimalnaWartosc where id_sm = 14").toCurrency(),
              Currency(14.5));

    // Saving an unchanged record writes nothing.
    auto *cnt = firma->Get_DBEngine()->Get_cnt();
    // Logging is turned on after the first save, so the log holds only what the second one runs.
    cnt->SetStatementLogging(true);
    EXPECT_TRUE(s->Zapisz());
    EXPECT_TRUE(cnt->StatementLog().isEmpty());
}

// What a procedure answers, or a failure of the call itself, keeps the object as it was in
// memory and nothing of the save in the database.
struct Niepowodzenie
{
    const char *nazwa;
    // Runs after the rate is built and the tables are counted, just before the save under test. It
    // can set up the database through the test or save the rate itself.
    std::function<void(ObiektTest &, TRozStawkaMinimalna &)> przygotuj;
    // Either the number the save procedure returned, such as 4 or 101, or the native error code
    // when the call itself failed, such as 1205.
    int kod;
    const char *tekst;
};

class NiepowodzenieZapisu : public ObiektTest, public testing::WithParamInterface<Niepowodzenie>
{};

TEST_P(NiepowodzenieZapisu, IsNotReportedAsSuccessAndKeepsTheChangesInMemory)
{
    auto s = NowaFrancuska();
    // Counted before the preparation, so a case that saves and then deletes the rate has to come
    // back to the same numbers.
    const int stawek = Ile("RozStawkaMinimalna"), wierszy = Ile("RozStawkaMinimalnaWartosc");
    GetParam().przygotuj(*this, *s);
    // Read after the preparation: it is 0 for a rate not stored yet, but a real id in the case
    // that saves it first. The failed save must not change either.
    const int id = s->Get_id();
    auto *wiersz = s->Get_RozListaStawkaMinimalnaWartosc()->Get(0);
    const int idWiersza = wiersz->Get_id();

    EXPECT_FALSE(s->Zapisz());
    EXPECT_EQ(s->Get_kod_zapisu(), GetParam().kod);
    EXPECT_EQ(s->Get_blad_zapisu(), QString::fromUtf8(GetParam().tekst));
    EXPECT_EQ(s->Get_id(), id);
    EXPECT_EQ(wiersz->Get_id(), idWiersza);
    EXPECT_TRUE(s->Get_zmiana());
    EXPECT_EQ(s->Get_kwota(), Currency(14.5));
    // Cleared before the counts below, so a fault still waiting for this database cannot fail the
    // checks themselves.
    ado::faults::clearAll();
    EXPECT_EQ(Ile("RozStawkaMinimalna"), stawek);
    EXPECT_EQ(Ile("RozStawkaMinimalnaWartosc"), wierszy);
    EXPECT_EQ(Ile("RozStawkaMinimalna where kwota = 14.5"), 0);
    // The failed save must end the transaction it began, or the next one would run inside it.
    EXPECT_FALSE(firma->Get_DBEngine()->Get_cnt()->InTransaction());
}

// Another program held the database past the wait (native 1205).
const char *const BazaZajeta = "Zmian nie zapisano: baza danych jest zajęta przez inny program. "
                               "Spróbuj ponownie za chwilę.";

INSTANTIATE_TEST_SUITE_P(Kody, NiepowodzenieZapisu,
    testing::Values(
        Niepowodzenie { "Synchronizacja",
            [](ObiektTest &t, TRozStawkaMinimalna &) {
                // This setting makes the procedure refuse new records, so the insert comes back
                // with 102.
                t.Exec("insert into ustawienia (co, kod, wartosc) values"
                       " ('synchronizacja_w_toku', 'ALL', '1')");
            },
            102, "Nie można wprowadzać nowych rekordów do czasu synchronizacji danych" },
        Niepowodzenie { "UsunietaWmiedzyczasie",
            [](ObiektTest &t, TRozStawkaMinimalna &s) {
                // The rate is stored first, so the save under test is an update. Setting 14.5
                // again changes nothing; the end date is what makes the rate changed. The row is
                // then deleted through the other connection, so the update finds no record.
                ASSERT_TRUE(s.Zapisz());
                s.Set_kwota(Currency(14.5));
                s.Set_data_do(EncodeDate(2030, 6, 30));
                t.Exec(QString("delete from RozStawkaMinimalna where id_sm = %1").arg(s.Get_id()));
            },
            101, "Rekord został usunięty przez innego użytkownika." },
        Niepowodzenie { "WierszBezStawki",
            [](ObiektTest &t, TRozStawkaMinimalna &) {
                // The rate is gone when its row comes to be saved.
                t.Exec("create trigger bez_stawki after insert on RozStawkaMinimalna"
                       " begin delete from RozStawkaMinimalna"
                       " where id_sm = new.id_sm; end");
            },
            4, "Zapis nie powiódł się (kod 4)." },
        Niepowodzenie { "WierszOdrzucony",
            [](ObiektTest &t, TRozStawkaMinimalna &) {
                // The rate goes in, its row fails: the rate goes back out.
                t.Exec("create trigger bez_wierszy before insert on"
                       " RozStawkaMinimalnaWartosc begin"
                       " select raise(abort, 'odmowa'); end");
            },
            1811, "odmowa" }, // SQLite's code of a trigger's abort
        Niepowodzenie { "Zakleszczenie",
            [](ObiektTest &t, TRozStawkaMinimalna &) {
                // The driver's own text, "deadlock", does not reach the user: code 1205 is
                // replaced by the message about a busy database, while the trigger's "odmowa"
                // above is passed on as it is.
                ado::faults::failNext(t.plikBazy(), 1, 1205, "40001", "deadlock");
            },
            1205, BazaZajeta }),
    [](const testing::TestParamInfo<Niepowodzenie> &i) { return std::string(i.param.nazwa); });

TEST_F(ObiektTest, ASaveInsideTheCallersTransactionUsesASavepoint)
{
    auto *cnt = firma->Get_DBEngine()->Get_cnt();
    cnt->BeginTrans();
    // Work of the caller that the refused save below must not undo. Rolling back the whole
    // transaction would lose it.
    cnt->Execute("update RozStawkaMinimalna set kwota = 1 where id_sm = 1");
    auto s = NowaFrancuska();
    s->Set_data_do(EncodeDate(2029, 1, 1)); // ends before it starts: refused (4)
    EXPECT_FALSE(s->Zapisz());
    EXPECT_EQ(s->Get_kod_zapisu(), 4);
    EXPECT_TRUE(cnt->InTransaction());
    // An empty date means no end, which removes the reason for the refusal, and the same object
    // can be saved again.
    s->Set_data_do(TDateTime());
    EXPECT_TRUE(s->Zapisz());
    cnt->CommitTrans();
    // The count uses another connection, so it comes after the commit. The 1 shows that the
    // caller's update outlived the refused save.
    EXPECT_EQ(Ile("RozStawkaMinimalna where kwota = 1 and id_sm = 1"), 1);
    EXPECT_EQ(Ile(QString("RozStawkaMinimalna where id_sm = %1").arg(s->Get_id())), 1);
}

TEST_F(ObiektTest, DeletingSavesTheMarkAndAForcedSaveStoresTheRecordAgain)
{
    auto s = Wczytana(8); // the company's Austrian rate with four rows
    // Taken before the deletion, so it still carries id 8 and knows nothing of the record being
    // gone.
    std::unique_ptr<TRozStawkaMinimalna> kopia(static_cast<TRozStawkaMinimalna *>(s->Clone()));
    ASSERT_TRUE(s->Set_do_usuniecia("", false));
    ASSERT_TRUE(s->Zapisz());
    EXPECT_EQ(Ile("RozStawkaMinimalna where id_sm = 8"), 0);
    EXPECT_EQ(Ile("RozStawkaMinimalnaWartosc where id_sm = 8"), 0);
    EXPECT_TRUE(s->Zapisz()); // nothing left to do

    // Without force the gone record is not stored again; with it, under a new id with its rows.
    kopia->Set_kwota(kopia->Get_kwota());
    // The amount set above is the one it had, so this date is what makes the copy changed. Without
    // it the save would write nothing and report success.
    kopia->Set_data_do(EncodeDate(2030, 1, 1));
    EXPECT_FALSE(kopia->Zapisz());
    EXPECT_EQ(kopia->Get_kod_zapisu(), 101);
    kopia->WymusZapis(true);
    ASSERT_TRUE(kopia->Zapisz()) << kopia->Get_blad_zapisu().toStdString();
    // Force holds for one save; a successful save clears it.
    EXPECT_FALSE(kopia->Get_wymus_zapis());
    EXPECT_EQ(kopia->Get_id(), 14);
    EXPECT_EQ(Ile("RozStawkaMinimalnaWartosc where id_sm = 14"), 4);
    EXPECT_EQ(Scalar("select sum(kwota) from RozStawkaMinimalnaWartosc where id_sm = 14").toCurrency(),
              Currency(56.55));

    // A system rate's deletion is refused by the database too.
    auto systemowa = Wczytana(2);
    // Force gets the mark past the object's check, so the refusal with code 3 comes from the save
    // procedure.
    systemowa->Set_do_usuniecia("", true);
    EXPECT_FALSE(systemowa->Zapisz());
    EXPECT_EQ(systemowa->Get_kod_zapisu(), 3);
    EXPECT_EQ(Ile("RozStawkaMinimalna where id_sm = 2"), 1);
}

TEST_F(ObiektTest, RefreshDropsChangesInMemory)
{
    auto s = Wczytana(7);
    auto *wiersze = s->Get_RozListaStawkaMinimalnaWartosc();
    // Kept to show later that refreshing puts the stored values into the same row object.
    TRozObiekt *wiersz = wiersze->Get(0);
    wiersze->Get(0)->Set_kwota(Currency(50));
    s->Set_rodzaj(nullptr); // one row instead of the scale: the stored rows are marked
    s->Set_do_usuniecia("", true);
    ASSERT_TRUE(s->Odswiez(true));
    EXPECT_FALSE(s->Get_zmiana());
    EXPECT_FALSE(s->Get_do_usuniecia());
    EXPECT_EQ(s->Get_tools_kod(), 15);
    // The single row made for the missing kind is gone, and the four stored rows are back without
    // their marks.
    ASSERT_EQ(wiersze->Size(), 4);
    EXPECT_EQ(wiersze->Get(0), wiersz);
    EXPECT_EQ(wiersze->Get(0)->Get_kwota(), Currency(13.1));
    EXPECT_EQ(wiersze->IleDoUsuniecia(), 0);

    Exec("delete from RozStawkaMinimalna where id_sm = 7");
    s->Set_kwota(Currency(1));
    // With the record gone there is nothing to read; the refresh reports failure and the object
    // keeps its changes.
    EXPECT_FALSE(s->Odswiez(true));
    EXPECT_TRUE(s->Get_zmiana());
}

} // namespace

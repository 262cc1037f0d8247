// Two hosts hold the same record; the first saves a change. The second one's save of a record
// read before that change is refused and writes nothing, so no record goes back to old values
// and no rate disagrees with its own rows; read again, it saves. Every kind of record that is
// written back whole from what was read goes through the same table.
#include "ostoja_fixture.h"

#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/rozstawkaminimalnawartosc.h"
#include "platform/ostoja/sysdefinicjaimportu.h"
#include "platform/ostoja/syskierowca.h"

#include <functional>

namespace {

class ZapisNadZmiana : public OstojaFixture
{
};

TRozStawkaMinimalnaWartosc *OstatniWiersz(TRozObiekt *o)
{
    auto *wiersze = static_cast<TRozStawkaMinimalna *>(o)->Get_RozListaStawkaMinimalnaWartosc();
    return wiersze->Get(wiersze->Size() - 1);
}

TEST_F(ZapisNadZmiana, ASaveOverARecordSomeoneChangedSinceItWasReadIsRefusedAndTold)
{
    // The second host: a company object of its own, on a connection of its own.
    TSysFirma drugaFirma(1, nullptr, true, false);
    std::vector<std::unique_ptr<TRozObiekt>> trzymane;
    const auto stawka = [&](int id) {
        return [&trzymane, id](TSysFirma &f) -> TRozObiekt * {
            auto *s = new TRozStawkaMinimalna(f.Get_Kontekst(), id, true);
            trzymane.emplace_back(s);
            s->IleWierszy(); // the edit window shows the amount or the rows
            return s;
        };
    };
    const auto definicja = [](TSysFirma &f) -> TRozObiekt * {
        return (*f.Get_Kontekst()->Get_SysListaDefinicjaImportu())(RozObiekt::id, Variant(4));
    };
    const auto wartoscKierowcy = [](TSysFirma &f) -> TRozObiekt * {
        TSysKierowca *k
            = f.Get_SysListaKierowca()->Get_SysKierowca(2, { zroLista, zroBaza }, false);
        return k->Get_SysListaDefinicjaImportuWartosc()->Get(0);
    };
    const struct
    {
        const char *droga;
        std::function<TRozObiekt *(TSysFirma &)> wczytaj;
        std::function<void(TRozObiekt *)> zmianaPierwszego, zmianaDrugiego;
        QString zapytanie; // what is stored, as one row of text
        QString poPierwszym;
    } drogi[] = {
        { "rate's amount against its end", stawka(5),
            [](TRozObiekt *o) { static_cast<TRozStawkaMinimalna *>(o)->Set_kwota(Currency(12.7)); },
            [](TRozObiekt *o) {
                static_cast<TRozStawkaMinimalna *>(o)->Set_data_do(EncodeDate(2030, 12, 31));
            },
            "select s.kwota || '|' || w.kwota || '|' || ifnull(s.data_do, '-') from "
            "RozStawkaMinimalna s join RozStawkaMinimalnaWartosc w on w.id_sm = s.id_sm "
            "where s.id_sm = 5",
            "12.7|12.7|-" },
        { "a row of a rate against the rate's end", stawka(8),
            [](TRozObiekt *o) { OstatniWiersz(o)->Set_kwota(Currency(20)); },
            [](TRozObiekt *o) {
                static_cast<TRozStawkaMinimalna *>(o)->Set_data_do(EncodeDate(2030, 12, 31));
            },
            "select group_concat(w.kwota, '|') || '|' || ifnull(s.data_do, '-') from "
            "RozStawkaMinimalna s join RozStawkaMinimalnaWartosc w on w.id_sm = s.id_sm "
            "where s.id_sm = 8",
            "13.4|13.9|14.35|20|-" },
        { "import definition's name", definicja,
            [](TRozObiekt *o) { static_cast<TSysDefinicjaImportu *>(o)->Set_nazwa("Kod kadrowy"); },
            [](TRozObiekt *o) { static_cast<TSysDefinicjaImportu *>(o)->Set_nazwa("Kod płacowy"); },
            "select nazwa from definicja_import where id_di = 4", "Kod kadrowy" },
        { "driver's value", wartoscKierowcy,
            [](TRozObiekt *o) {
                static_cast<TSysDefinicjaImportuWartosc *>(o)->Set_wartosc("7034 0000 0000 0001");
            },
            [](TRozObiekt *o) {
                static_cast<TSysDefinicjaImportuWartosc *>(o)->Set_wartosc("7034 0000 0000 0002");
            },
            "select wartosc from definicja_import_wartosc where id_k = 2 and id_di = 1",
            "7034 0000 0000 0001" },
    };
    for (const auto &d : drogi) {
        SCOPED_TRACE(d.droga);
        TRozObiekt *pierwszy = d.wczytaj(*firma);
        TRozObiekt *drugi = d.wczytaj(drugaFirma);
        ASSERT_TRUE(pierwszy && drugi);
        d.zmianaPierwszego(pierwszy);
        ASSERT_TRUE(pierwszy->Zapisz()) << pierwszy->Get_blad_zapisu().toStdString();
        ASSERT_EQ(Scalar(d.zapytanie).toString(), d.poPierwszym);

        d.zmianaDrugiego(drugi);
        EXPECT_FALSE(drugi->Zapisz());
        EXPECT_EQ(drugi->Get_kod_zapisu(), wzZmieniony);
        EXPECT_TRUE(drugi->Get_blad_zapisu().startsWith(
            "Rekord został zmieniony przez innego użytkownika."))
            << drugi->Get_blad_zapisu().toStdString();
        EXPECT_EQ(Scalar(d.zapytanie).toString(), d.poPierwszym) << "nothing of it written";
        EXPECT_TRUE(drugi->Get_zmiana()) << "the change stays in memory";

        // The first host saves again over what it stored itself.
        d.zmianaDrugiego(pierwszy);
        EXPECT_TRUE(pierwszy->Zapisz()) << pierwszy->Get_blad_zapisu().toStdString();
        // Read again, the second host saves.
        ASSERT_TRUE(drugi->Odswiez(true));
        d.zmianaPierwszego(drugi);
        EXPECT_TRUE(drugi->Zapisz()) << drugi->Get_blad_zapisu().toStdString();
        EXPECT_EQ(
            Scalar(d.zapytanie).toString().section('|', 0, 0), d.poPierwszym.section('|', 0, 0));
    }
}

TEST_F(ZapisNadZmiana, RecordsReadThroughTheirListsSaveAgainAndAgain)
{
    TRozListaStawkaMinimalna *stawki = kontekst()->Get_RozListaStawkaMinimalna();
    stawki->PobierzListe(true, false);
    auto *stawka = static_cast<TRozStawkaMinimalna *>((*stawki)(RozObiekt::id, Variant(8)));
    ASSERT_NE(stawka, nullptr);
    auto *definicja = static_cast<TSysDefinicjaImportu *>(
        (*kontekst()->Get_SysListaDefinicjaImportu())(RozObiekt::id, Variant(2)));
    ASSERT_NE(definicja, nullptr);
    for (int i = 1; i <= 2; ++i) {
        stawka->Set_data_do(EncodeDate(2030, i, 28));
        stawka->Get_RozListaStawkaMinimalnaWartosc()->Get(1)->Set_kwota(Currency(15 + i));
        EXPECT_TRUE(stawka->Zapisz()) << stawka->Get_blad_zapisu().toStdString();
        definicja->Set_nazwa(QStringLiteral("Karta paliwowa %1").arg(i));
        EXPECT_TRUE(definicja->Zapisz()) << definicja->Get_blad_zapisu().toStdString();
    }
}

TEST_F(ZapisNadZmiana, AForcedSaveWritesOverAndARecordGoneIsStillToldAsDeleted)
{
    TSysFirma drugaFirma(1, nullptr, true, false);
    TRozStawkaMinimalna pierwsza(firma->Get_Kontekst(), 5, true);
    TRozStawkaMinimalna druga(drugaFirma.Get_Kontekst(), 5, true);
    pierwsza.Set_kwota(Currency(12.7));
    ASSERT_TRUE(pierwsza.Zapisz());
    druga.Set_kwota(Currency(12.9));
    druga.WymusZapis(true);
    EXPECT_TRUE(druga.Zapisz());
    EXPECT_EQ(Scalar("select kwota || '|' || (select kwota from RozStawkaMinimalnaWartosc where "
                     "id_sm = 5) from RozStawkaMinimalna where id_sm = 5")
                  .toString(),
        "12.9|12.9");

    Exec("delete from RozStawkaMinimalnaWartosc where id_sm = 5");
    Exec("delete from RozStawkaMinimalna where id_sm = 5");
    pierwsza.Set_data_do(EncodeDate(2030, 12, 31));
    EXPECT_FALSE(pierwsza.Zapisz());
    EXPECT_EQ(pierwsza.Get_kod_zapisu(), wzUsuniety);
}

} // namespace

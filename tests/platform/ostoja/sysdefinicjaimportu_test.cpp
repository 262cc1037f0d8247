// Import definitions and drivers on the demo database: finding a company's driver, a driver's
// values with their definitions, a value saved together with its new definition, and a
// definition deleted with every driver's value.
#include "ostoja_fixture.h"

#include "platform/ostoja/sysdefinicjaimportu.h"
#include "platform/ostoja/syskierowca.h"

namespace {

class DefinicjeTest : public OstojaFixture
{
protected:
    TSysKierowca *Kierowca(int id, SZnajdzRozObiekt gdzie = { zroLista, zroBaza })
    {
        return firma->Get_SysListaKierowca()->Get_SysKierowca(id, gdzie, false);
    }
    int Ile(const QString &sql) { return Scalar(sql).toInt(); }
};

TEST_F(DefinicjeTest, AcompanyFindsOnlyItsOwnDrivers)
{
    Exec("insert into firma (id_f, nazwa) values (2, 'Inna')");
    Exec("insert into kierowca (id_k, id_f, nazwisko, imie) values (20, 2, 'Obcy', 'Jan')");
    EXPECT_EQ(Kierowca(1, { zroLista }), nullptr) << "not read yet";
    TSysKierowca *nowak = Kierowca(1);
    ASSERT_NE(nowak, nullptr);
    EXPECT_EQ(nowak->Opis(), "Nowak Piotr");
    EXPECT_EQ(Kierowca(1, { zroLista }), nowak);
    EXPECT_EQ(Kierowca(20), nullptr);
    EXPECT_EQ(Kierowca(999), nullptr);
    EXPECT_EQ(Kierowca(0), nullptr);
}

TEST_F(DefinicjeTest, ADriversValuesNameTheirDefinitions)
{
    TSysListaDefinicjaImportuWartosc *wartosci = Kierowca(2)->Get_SysListaDefinicjaImportuWartosc();
    QStringList opisy;
    for (TRozObiekt *o : *wartosci) {
        auto *w = static_cast<TSysDefinicjaImportuWartosc *>(o);
        opisy << w->Opis();
        EXPECT_EQ(w->Get_id_k(), 2);
        EXPECT_EQ(w->Get_SysDefinicjaImportu()->Get_RozListaObiekt(),
                  kontekst()->Get_SysListaDefinicjaImportu());
    }
    EXPECT_EQ(opisy, (QStringList { "Karta paliwowa DKV: 7034 5612 0098 5678",
                                    "Karta paliwowa Shell: 7002 8811 4410 0021",
                                    "Numer karty kierowcy: PL0000098765432" }));
}

TEST_F(DefinicjeTest, AValueIsSavedTogetherWithItsNewDefinitionOrNotAtAll)
{
    TSysKierowca *kierowca = Kierowca(4);
    TRozKontekst *k = kierowca->Get_SysListaDefinicjaImportuWartosc()->Get_RozKontekst();
    TSysListaDefinicjaImportu *definicje = kontekst()->Get_SysListaDefinicjaImportu();

    auto *nowa = new TSysDefinicjaImportu(kontekst(), 0, true);
    nowa->Set_nazwa("Karta paliwowa Orlen");
    definicje->PushBack(nowa, false, false, false);
    auto *wartosc = new TSysDefinicjaImportuWartosc(k, 0, false);
    wartosc->Set_wartosc("7077 0001");
    wartosc->Set_SysDefinicjaImportu(nowa);
    kierowca->Get_SysListaDefinicjaImportuWartosc()->PushBack(wartosc, false, false, false);
    ASSERT_TRUE(wartosc->Zapisz()) << wartosc->Get_blad_zapisu().toStdString();
    EXPECT_GT(nowa->Get_id(), 0);
    EXPECT_FALSE(nowa->Get_zmiana());
    EXPECT_EQ(wartosc->Get_id_di(), nowa->Get_id());
    EXPECT_EQ(Ile(QString("select count(*) from definicja_import_wartosc where id_k = 4 and id_di = %1")
                      .arg(nowa->Get_id())),
              1);

    // A value whose record someone deleted meanwhile takes its new definition down with it.
    auto *druga = new TSysDefinicjaImportu(kontekst(), 0, true);
    druga->Set_nazwa("Karta paliwowa BP");
    definicje->PushBack(druga, false, false, false);
    wartosc->Set_SysDefinicjaImportu(druga);
    Exec(QString("delete from definicja_import_wartosc where id_diw = %1").arg(wartosc->Get_id()));
    EXPECT_FALSE(wartosc->Zapisz());
    EXPECT_EQ(wartosc->Get_kod_zapisu(), wzUsuniety);
    EXPECT_EQ(druga->Get_id(), 0);
    EXPECT_EQ(Ile("select count(*) from definicja_import where nazwa = 'Karta paliwowa BP'"), 0);
}

TEST_F(DefinicjeTest, ADeletedDefinitionTakesEveryDriversValue)
{
    TSysDefinicjaImportu definicja(kontekst(), 3, true);
    EXPECT_EQ(definicja.Get_nazwa(), "Numer karty kierowcy");
    ASSERT_EQ(Ile("select count(*) from definicja_import_wartosc where id_di = 3"), 3);
    definicja.Set_do_usuniecia(QString(), false);
    ASSERT_TRUE(definicja.Zapisz());
    EXPECT_EQ(Ile("select count(*) from definicja_import_wartosc where id_di = 3"), 0);
    EXPECT_EQ(Ile("select count(*) from definicja_import where id_di = 3"), 0);
    EXPECT_EQ(Ile("select count(*) from definicja_import_wartosc"), 5);

    // Saving a value of it afterwards stores nothing.
    TSysDefinicjaImportuWartosc wartosc(Kierowca(1)->Get_SysListaDefinicjaImportuWartosc()->Get_RozKontekst(),
                                        0, false);
    wartosc.Set_wartosc("X");
    wartosc.Set_SysDefinicjaImportu(nullptr);
    EXPECT_FALSE(wartosc.Zapisz());
    EXPECT_EQ(wartosc.Get_kod_zapisu(), 4);
}

} // namespace

// The dictionaries of a company: countries and tool values in the company's language, read once.
#include "ostoja_fixture.h"

#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/rozstawkaminimalnawartosc.h"
#include "platform/ostoja/syspanstwo.h"
#include "platform/ostoja/systools.h"

namespace {

using SlownikTest = OstojaFixture;

TEST_F(SlownikTest, CountriesHaveTheirNameCurrencyAndMinimumWageFlagInTheCompanysLanguage)
{
    struct Przypadek
    {
        int jezyk;
        const char *francja, *wlochy, *polska;
    };
    // German has no names of its own: English ones stand in.
    for (const Przypadek &p : { Przypadek { 1, "Francja", "Włochy", "Polska" },
                                Przypadek { 2, "France", "Italy", "Poland" },
                                Przypadek { 3, "France", "Italy", "Poland" } }) {
        TSysFirma f(1, nullptr, false, false);
        f.Set_lang_id(p.jezyk);
        TSysListaPanstwo *kraje = f.Get_Kontekst()->Get_SysListaPanstwo();
        ASSERT_EQ(kraje->Size(), 10);
        EXPECT_EQ(kraje->Francja()->Get_nazwa(), p.francja);
        EXPECT_EQ(kraje->Wlochy()->Get_nazwa(), p.wlochy);
        EXPECT_EQ(kraje->Get_SysPanstwoKod("pl")->Get_nazwa(), p.polska);
        EXPECT_EQ(kraje->Austria()->Get_kod(), "AT");
    }

    TSysListaPanstwo *kraje = kontekst()->Get_SysListaPanstwo();
    EXPECT_EQ(kraje->Get(0)->Get_nazwa(), "Austria"); // in the order of their names
    TSysPanstwo *polska = kraje->Get_SysPanstwoKod("PL");
    EXPECT_FALSE(polska->Get_min_wyn());
    EXPECT_EQ(polska->Get_waluta(), "PLN");
    EXPECT_TRUE(kraje->Francja()->Get_min_wyn());
    EXPECT_EQ(kraje->Get_SysPanstwo(kraje->Wlochy()->Get_id()), kraje->Wlochy());
    EXPECT_EQ(kraje->Get_SysPanstwo(999), nullptr);
}

TEST_F(SlownikTest, DictionariesAreReadOnceAndSharedByTheCompanysContexts)
{
    auto *cnt = firma->Get_DBEngine()->Get_cnt();
    cnt->SetStatementLogging(true);
    TSysListaPanstwo *kraje = kontekst()->Get_SysListaPanstwo();
    auto typ = QStringLiteral("rodz_st_wyn_min");
    auto rodzaje = kontekst()->Get_SysListaTools()->Get_SysTools(typ, { zroLista, zroBaza });
    EXPECT_EQ(cnt->StatementLog().size(), 2);

    TRozStawkaMinimalna stawka(kontekst(), 7, true);
    TRozKontekst *wierszy = stawka.Get_RozListaStawkaMinimalnaWartosc()->Get_RozKontekst();
    EXPECT_EQ(wierszy->Get_Rodzic(), kontekst());
    EXPECT_EQ(wierszy->Get_Korzen(), kontekst());
    EXPECT_EQ(wierszy->Get_SysFirma(), firma.get());
    EXPECT_EQ(wierszy->Get_SysListaPanstwo(), kraje);
    EXPECT_EQ(wierszy->Get_SysListaTools()->Get_SysTools(typ, { zroLista }), rodzaje);
    EXPECT_EQ(cnt->StatementLog().size(), 4); // the rate and its rows
}

TEST_F(SlownikTest, ToolValuesOfATypeComeInCodeOrderWithTheirTextsAndScales)
{
    TSysListaTools *tools = kontekst()->Get_SysListaTools();
    const QString typ = QString::fromLatin1(RozStawkaMinimalna::TypRodzaju);
    EXPECT_TRUE(tools->Get_SysTools(typ, { zroLista }).empty());
    auto rodzaje = tools->Get_SysTools(typ, { zroLista, zroBaza });
    ASSERT_EQ(rodzaje.size(), 31u);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(rodzaje[size_t(i)]->Get_kod(), i);
    EXPECT_EQ(rodzaje[1]->Get_identyfikator_str(), "Stawka minimalna");
    EXPECT_TRUE(rodzaje[12]->Get_skala().isEmpty());
    EXPECT_EQ(rodzaje[15]->Get_skala(), (QList<int> { 0, 3, 6, 10 }));
    EXPECT_EQ(tools->Get_SysToolsWartosc(typ, 30), rodzaje[30]);
    EXPECT_EQ(tools->Get_SysToolsWartosc(typ, 31), nullptr);
    EXPECT_TRUE(tools->Get_SysTools("nie_ma_takiego", { zroLista, zroBaza }).empty());

    TSysFirma angielska(1, nullptr, false, false);
    angielska.Set_lang_id(2);
    EXPECT_EQ(angielska.Get_Kontekst()->Get_SysListaTools()->Get_SysToolsWartosc(typ, 23)
                  ->Get_identyfikator_str(),
              "Passenger transport, category 1");
}

TEST_F(SlownikTest, TheCompanyReadsItsNameAndTakesTheSessionsUserAndLanguage)
{
    EXPECT_EQ(firma->Get_nazwa(), "Przedsiębiorstwo Transportowe Wielkopolska Sp. z o.o.");
    EXPECT_EQ(firma->Get_skrot(), "PTW");
    EXPECT_EQ(firma->Get_id_u(), 1);
    EXPECT_EQ(firma->Get_lang_id(), 1);
    TDBEngine::UstawSesje(2, 2);
    EXPECT_EQ(firma->Get_id_u(), 2);
    EXPECT_EQ(firma->Get_lang_id(), 2);
    firma->Set_lang_id(1);
    EXPECT_EQ(firma->Get_lang_id(), 1);
    EXPECT_EQ(kontekst()->Get_SysFirma(), firma.get());
    EXPECT_EQ(kontekst()->Get_Wlasciciel(), firma.get());
    EXPECT_EQ(firma->Get_RozKontekst(), kontekst());

    // Objects made with the company share its connection.
    TSysFirma zPolaczeniem(1, &db, true, false);
    EXPECT_EQ(zPolaczeniem.Get_DBEngine()->Get_cnt(), &db);
    EXPECT_EQ(zPolaczeniem.Get_nazwa(), firma->Get_nazwa());
}

} // namespace

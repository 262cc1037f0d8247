// The rates module's value lists: the order the edit windows walk the properties in, and which
// kinds of rates the kind list offers for a rate of each country, from the demo dictionary.
#include "modules/minrates/enum_types.h"

#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/ostoja/syspanstwo.h"
#include "platform/ostoja/systools.h"
#include "tests/support/host_fixture.h"

#include <gtest/gtest.h>

namespace {

// Holds company 1, through whose context the tests reach the countries and the dictionary of
// kinds.
class EnumTypes : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        TDBEngine::UstawSesje(1, 1);
        firma = std::make_unique<TSysFirma>(1, Baza(), true, false);
    }
    void TearDown() override
    {
        // Released before the base fixture's teardown, because the company was built on that
        // fixture's connection.
        firma.reset();
        HostFixture::TearDown();
    }

    std::unique_ptr<TSysFirma> firma;
};

TEST_F(EnumTypes, TheCountryComesBeforeTheKind)
{
    // The lists are compared whole as numbers, so a property that is missing, added or out of
    // order fails the test.
    const std::deque<RozStawkaMinimalna::Propert> stawka = Enum_types::PropertyStawki();
    EXPECT_EQ(
        std::vector<int>(stawka.begin(), stawka.end()), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7 }));
    const std::deque<RozStawkaMinimalnaWartosc::Propert> wiersz = Enum_types::PropertyWartosci();
    EXPECT_EQ(std::vector<int>(wiersz.begin(), wiersz.end()), (std::vector<int> { 1, 2, 3, 4 }));
}

// Builds the filter for each country, runs it over the full list of kinds and compares the codes
// that pass, in list order.
TEST_F(EnumTypes, EachCountryIsOfferedItsOwnKinds)
{
    TRozKontekst *kontekst = firma->Get_Kontekst();
    TSysListaPanstwo *panstwa = kontekst->Get_SysListaPanstwo();
    const std::vector<TSysToolsWartosc *> rodzaje = kontekst->Get_SysListaTools()->Get_SysTools(
        QString::fromLatin1(RozStawkaMinimalna::TypRodzaju), { zroLista, zroBaza });
    // Stops the test on any other count, since the expected lists below are written for these
    // codes.
    ASSERT_EQ(rodzaje.size(), 31u); // codes 0 to 30

    std::vector<int> francja { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    std::vector<int> austria { 0 };
    // Austria ends up with 17 codes: 0 and then 15 to 30.
    for (int kod = 15; kod <= 30; ++kod)
        austria.push_back(kod);
    // Code 0 is shared by France, Austria and Italy, code 1 is all that the last three cases get,
    // and code 11 is expected for none.
    const struct
    {
        const char *kraj; // ISO code, "" for a rate without a country
        std::vector<int> kody;
    } przypadki[] = {
        { "FR", francja },
        { "AT", austria },
        { "IT", { 0, 12, 13, 14 } },
        { "DE", { 1 } },
        { "PL", { 1 } },
        { "", { 1 } },
    };
    for (const auto &p : przypadki) {
        // An empty code starts with the terminating zero, so it gives a null country instead of a
        // lookup; the filter must accept that null.
        const TSysPanstwo *panstwo
            = *p.kraj ? panstwa->Get_SysPanstwoKod(QString::fromLatin1(p.kraj)) : nullptr;
        const Enum_types::TestRodzaju test = Enum_types::FiltrRodzaju(panstwo, panstwa);
        std::vector<int> oferowane;
        for (const TSysToolsWartosc *w : rodzaje)
            if (test(w))
                oferowane.push_back(w->Get_kod());
        EXPECT_EQ(oferowane, p.kody) << p.kraj;
    }
}

} // namespace

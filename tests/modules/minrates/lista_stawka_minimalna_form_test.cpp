// The rate list window hands its frame the caller's choice not to save: a list shown for a
// caller that saves its objects itself never writes to the database on its own.
#include "modules/minrates/lista_stawka_minimalna_form.h"
#include "modules/minrates/lista_stawka_minimalna_frame.h"

#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

namespace {

class OknoListy : public km::test::HostFixture
{
};

TEST_F(OknoListy, TheFrameSavesOnlyWhenTheCallerDoesNotKeepTheSavingToItself)
{
    km::test::reportModalFailuresToGTest();
    const struct
    {
        int zapisWywolujacego, zapisRamki;
    } przypadki[] = { { 2, 1 }, { 1, 1 }, { 0, 0 } };
    for (const auto &p : przypadki) {
        KontekstVCL kontekst(Application);
        kontekst.fl = 1;
        kontekst.ZapisDoBazy = p.zapisWywolujacego;
        kontekst.SzybkieDodawanie = 1;
        auto *okno = vcl::Create<Tlista_stawka_minimalna_form>(&kontekst, true);
        const KontekstVCL &ramki = okno->RamkaStawek()->Kontekst();
        EXPECT_EQ(ramki.ZapisDoBazy, p.zapisRamki) << p.zapisWywolujacego;
        EXPECT_EQ(ramki.Wlasciciel, okno);
        EXPECT_EQ(ramki.SzybkieDodawanie, 0);
        EXPECT_EQ(ramki.PokazCofnij, 0);
        EXPECT_EQ(ramki.fl, 1);
        vcl::Free(okno);
    }
}

} // namespace

// In-grid quick edit over the business-object list of the tests' own objects: the editor laid
// over the focused cell, Enter saving and Esc dropping the change, a validation error moving the
// editor to the faulty property's column (or keeping it where it is when no column shows that
// property), and the editor following the grid's scrolling.
#include "framework/szybka_edycja.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vdx/vdxdbgrid.h"
#include "tests/framework/lista_test_item.h"
#include "tests/framework/message_answers.h"

#include <gtest/gtest.h>

namespace {

using km::test::MessageAnswers;

class SzybkaEdycja : public km::test::ListaTestItemFixture
{
protected:
    void SetUp() override
    {
        ListaTestItemFixture::SetUp();
        OtworzRamke(true, 1, [](KontekstVCL &k) { k.ZapisDoBazy = 1; });
        ramka->ListaGrid->SetMultiSelect(true);
        edytor = std::make_unique<Tszybka_edycja>(ramka);
    }
    void TearDown() override
    {
        edytor.reset();
        ListaTestItemFixture::TearDown();
    }

    // Starts on the row of this id, in the column of this field.
    bool Zacznij(int id, const char *pole)
    {
        Zaznacz({id});
        ramka->ListaGrid->SetFocusedColumn(Kolumna(pole));
        return edytor->Rozpocznij();
    }
    TColumnIndex Kolumna(const char *pole)
    {
        return ramka->ListaGrid->Columns()->ColumnByFieldName(QLatin1String(pole))->Index();
    }
    TPanel *Panel(int id) { return ramka->Get_base()->MapaKomponentow[id].Panel(); }
    void Klawisz(uint16_t klawisz)
    {
        edytor->VCLKeyDown(edytor->PierwszaKontrolka(), klawisz, {});
    }

    std::unique_ptr<Tszybka_edycja> edytor;
};

TEST_F(SzybkaEdycja, EnterSavesTheCellAndEscDropsIt)
{
    TVDXVirtualDBGrid *siatka = ramka->ListaGrid;
    ASSERT_TRUE(Zacznij(2, "kwota"));
    EXPECT_TRUE(edytor->CzyAktywna());
    EXPECT_EQ(edytor->PropertyId(), TestItem::kwota);
    EXPECT_FALSE(siatka->MultiSelect());
    EXPECT_FALSE(forma->KeyPreview());
    TControl *pole = edytor->PierwszaKontrolka();
    EXPECT_EQ(pole->Text(), QStringLiteral("20"));
    const TRect komorka = siatka->GetDisplayRect(edytor->Wezel(), Kolumna("kwota"), false);
    TPanel *panel = Panel(TestItem::kwota);
    EXPECT_EQ(panel->Left(), komorka.Left + siatka->Left());
    EXPECT_EQ(panel->Top(), komorka.Top + siatka->Top() + siatka->Header()->Height());
    EXPECT_EQ(panel->Width(), komorka.Width());

    pole->SetText(QStringLiteral("25"));
    Klawisz(13);
    EXPECT_FALSE(edytor->CzyAktywna());
    EXPECT_FALSE(panel->Visible());
    EXPECT_EQ(Element(2)->Get_kwota(), 25);
    EXPECT_EQ(Zapisane(2, "kwota").toInt(), 25);
    EXPECT_TRUE(siatka->MultiSelect()) << "put back as it was";
    EXPECT_TRUE(forma->KeyPreview());
    EXPECT_EQ(ramka->Get_base()->Get_RozObiekt(), nullptr);

    ASSERT_TRUE(Zacznij(2, "kwota"));
    edytor->PierwszaKontrolka()->SetText(QStringLiteral("99"));
    Klawisz(27);
    EXPECT_FALSE(edytor->CzyAktywna());
    EXPECT_EQ(Element(2)->Get_kwota(), 25);
    EXPECT_EQ(Zapisane(2, "kwota").toInt(), 25);
}

TEST_F(SzybkaEdycja, AnErrorMovesTheEditorToItsPropertysColumnOrKeepsItWhereItIs)
{
    struct Przypadek
    {
        const char *opis;
        bool kolumnaNazwy;
    } przypadki[] = {{"the faulty property has a column", true},
                     {"no column shows the faulty property", false}};
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.opis);
        MessageAnswers komunikaty;
        TVDXVirtualDBGrid *siatka = ramka->ListaGrid;
        if (!p.kolumnaNazwy)
            siatka->Columns()->Items(Kolumna("nazwa"))->SetFieldName(QStringLiteral("opis"));
        const TColumnIndex glowna = siatka->Header()->MainColumn();
        // The list's object lost its name: a commit of any cell fails on nazwa.
        Element(1)->Set_nazwa(QString());
        ASSERT_TRUE(Zacznij(1, "kwota"));
        edytor->PierwszaKontrolka()->SetText(QStringLiteral("11"));
        Klawisz(13);

        EXPECT_EQ(komunikaty.Texts.size(), 1);
        EXPECT_TRUE(edytor->CzyAktywna()) << "the edit stays open";
        EXPECT_EQ(edytor->PropertyId(), TestItem::nazwa);
        const TColumnIndex kolumna = p.kolumnaNazwy ? Kolumna("nazwa") : Kolumna("kwota");
        EXPECT_EQ(siatka->FocusedColumn(), kolumna);
        EXPECT_EQ(siatka->Header()->MainColumn(), p.kolumnaNazwy ? Kolumna("nazwa") : glowna);
        const TRect komorka = siatka->GetDisplayRect(edytor->Wezel(), kolumna, false);
        EXPECT_EQ(Panel(TestItem::nazwa)->Left(), komorka.Left + siatka->Left());
        EXPECT_EQ(Zapisane(1, "kwota").toInt(), 10);

        Klawisz(27);
        EXPECT_FALSE(edytor->CzyAktywna());
        Element(1)->Set_nazwa(QStringLiteral("Pierwszy"));
        siatka->Header()->SetMainColumn(glowna);
    }
}

TEST_F(SzybkaEdycja, AnErrorAfterTheListReloadedPutsTheEditorOverItsRowsNewPlace)
{
    TVDXVirtualDBGrid *siatka = ramka->ListaGrid;
    MessageAnswers komunikaty;
    // The list's object lost its name: a commit of any cell fails on nazwa.
    Element(1)->Set_nazwa(QString());
    ASSERT_TRUE(Zacznij(1, "kwota"));
    // The list comes back in the reverse order while the edit is open.
    lista->Sortuj(
        [](const TRozObiekt *a, const TRozObiekt *b) { return a->Get_id() > b->Get_id(); });
    ramka->Odswiez();
    ramka->PoczekajNaOdswiezenie();
    ASSERT_NE(Wiersze().front(), 1);

    Klawisz(13);
    ASSERT_TRUE(edytor->CzyAktywna());
    PVirtualNode wezel = edytor->Wezel();
    ASSERT_TRUE(wezel);
    EXPECT_EQ(siatka->GetNodeData(wezel)->id, 1);
    const TRect komorka = siatka->GetDisplayRect(wezel, Kolumna("nazwa"), false);
    EXPECT_EQ(
        Panel(TestItem::nazwa)->Top(), komorka.Top + siatka->Top() + siatka->Header()->Height());
    Klawisz(27);
    Element(1)->Set_nazwa(QStringLiteral("Pierwszy"));
}

TEST_F(SzybkaEdycja, TheEditorFollowsTheGridsScrolling)
{
    ASSERT_TRUE(Zacznij(3, "nazwa"));
    TPanel *panel = Panel(TestItem::nazwa);
    const int lewa = panel->Left(), gora = panel->Top();
    edytor->Przesun(-7, 18);
    EXPECT_EQ(panel->Left(), lewa - 7);
    EXPECT_EQ(panel->Top(), gora + 18);
    Klawisz(27);
}

TEST_F(SzybkaEdycja, ARowWithoutAGuidIsEditedThroughAnObjectMadeForItsId)
{
    edytor.reset();
    ZamknijRamke();
    OtworzRamke(false, 1, [](KontekstVCL &k) { k.ZapisDoBazy = 1; });
    edytor = std::make_unique<Tszybka_edycja>(ramka);

    ASSERT_TRUE(Zacznij(2, "kwota"));
    EXPECT_EQ(edytor->PierwszaKontrolka()->Text(), QStringLiteral("20"));
    edytor->PierwszaKontrolka()->SetText(QStringLiteral("21"));
    Klawisz(13);
    EXPECT_FALSE(edytor->CzyAktywna());
    EXPECT_EQ(Zapisane(2, "kwota").toInt(), 21);
    EXPECT_EQ(Element(2)->Get_kwota(), 20) << "the company's list is not the one edited";

    const int zywe = TTestItem::Zywe();
    ASSERT_TRUE(Zacznij(3, "kwota"));
    Klawisz(27);
    EXPECT_EQ(TTestItem::Zywe(), zywe) << "the object made for the row went with the release";

    // An editor freed in the middle of an edit, as when its list closes, lets it go too.
    ASSERT_TRUE(Zacznij(3, "kwota"));
    edytor.reset();
    EXPECT_EQ(TTestItem::Zywe(), zywe) << "the object made for the row went with the editor";
}

} // namespace

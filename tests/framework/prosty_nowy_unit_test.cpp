// The quick-add strip over the business-object list of the tests' own objects: editors under
// the visible columns, a required hidden column shown for the strip, the header given back on
// every way out, and an apply that validates, saves and selects the new row.
#include "framework/prosty_nowy_unit.h"
#include "framework/szablon_edycja_base.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/extctrls.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/vdx/vdxedits.h"
#include "tests/framework/lista_test_item.h"
#include "tests/framework/message_answers.h"
#include "tests/support/modal.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using km::test::MessageAnswers;
using km::test::ModalResponder;

// The module's binder where nazwa is a required entry.
class WymaganaNazwa : public TTestItemBinder
{
public:
    using TTestItemBinder::TTestItemBinder;
    // The group is built by the base binder first and only then marked as required. The cast
    // relies on the first control for nazwa being a TVDXEdit.
    TListaComponent NEW_VCL(int propertyId, TWinControl *rodzic) override
    {
        TListaComponent grupa = TTestItemBinder::NEW_VCL(propertyId, rodzic);
        if (propertyId == TestItem::nazwa)
            static_cast<TVDXEdit *>(grupa.Pierwsza())->SetWymagany(1);
        return grupa;
    }
};

// Hosts a strip over a shown list in business-list mode. The binder starts with no object; the
// strip gives it a new one, and the tests check what becomes of that object on cancel and on
// apply.
class ProstyNowy : public km::test::ListaTestItemFixture
{
protected:
    void SetUp() override
    {
        ListaTestItemFixture::SetUp();
        OtworzRamke(true);
        forma->Show();
        // k is a local copy, so switching saving on here affects the binder built from it and not
        // the frame's own context.
        KontekstVCL k = ramka->KontekstRamki();
        k.ZapisDoBazy = 1;
        baza.reset(vcl::Create<WymaganaNazwa>(nullptr, &k));
    }
    void TearDown() override
    {
        // The binder was built from the frame's context, so it goes before the frame is closed.
        baza.reset();
        ZamknijRamke();
        ListaTestItemFixture::TearDown();
    }

    // Shows a strip; the responder sees it open and ends it.
    int Pokaz(std::function<void(Tprosty_nowy_form &, int krok)> wOknie)
    {
        // Each call makes a new strip and frees it after the modal loop, so wOknie may use the
        // reference only while it runs. When a call leaves the strip open, the responder calls
        // again with the next step number, which lets a test act in stages.
        auto *pas = new Tprosty_nowy_form(ramka, baza.get());
        ModalResponder r(QStringLiteral("prosty_nowy_form"), [&](vcl::modal::Window &okno) {
            wOknie(*pas, okno.Step);
        });
        const int wynik = pas->ShowModal();
        vcl::Free(pas);
        return wynik;
    }
    TColumn *Kolumna(const char *pole)
    {
        return ramka->ListaGrid->Columns()->ColumnByFieldName(QLatin1String(pole));
    }
    TListaComponent &Grupa(int id) { return baza->MapaKomponentow[id]; }

    std::unique_ptr<WymaganaNazwa> baza;
};

TEST_F(ProstyNowy, EditorsSitUnderTheVisibleColumnsAndTheGridComesBackOnEscape)
{
    // With both columns hidden, the required mark on nazwa is the only reason left for the strip
    // to show one of them and not the other.
    Kolumna("nazwa")->SetVisible(false);
    Kolumna("kwota")->SetVisible(false);
    ramka->ListaGrid->RefreshColumns();
    TVTHeader *naglowek = ramka->ListaGrid->Header();
    // Height and object count are read before the strip opens, as the baseline for the checks
    // during and after it.
    const int wysokosc = naglowek->Height();
    const int zywe = TTestItem::Zywe();

    const int wynik = Pokaz([&](Tprosty_nowy_form &pas, int) {
        EXPECT_TRUE(Kolumna("nazwa")->Visible()) << "required: shown for the strip";
        EXPECT_FALSE(Kolumna("kwota")->Visible()) << "optional: stays hidden";
        EXPECT_EQ(pas.PokazaneKolumny(), std::vector<TColumn *>{Kolumna("nazwa")});
        EXPECT_EQ(naglowek->Height(), wysokosc + 24);
        EXPECT_EQ(pas.Height(), 24);
        // The point at the old lower edge of the header, in screen coordinates. The header grows
        // by 24 and the strip fills just that part: a header 20 high becomes 44, with the strip
        // from 20 to 44.
        const TPoint gora = ramka->ListaGrid->ClientToScreen(TPoint(0, wysokosc));
        EXPECT_EQ(pas.Top(), gora.Y);

        for (int id : {int(TestItem::nazwa), int(TestItem::aktywny)}) {
            SCOPED_TRACE(id);
            TPanel *panel = Grupa(id).Panel();
            ASSERT_NE(panel, nullptr);
            const int k = id == TestItem::nazwa ? Kolumna("nazwa")->Index()
                                                : Kolumna("aktywny")->Index();
            TVirtualTreeColumn *c = naglowek->Columns()->Items(k);
            EXPECT_TRUE(panel->Visible());
            // The panel starts one pixel early and is one pixel wider, so its right edge matches
            // the column's: a column at 100 with width 80 gives a panel at 99 with width 81, both
            // ending at 180.
            EXPECT_EQ(panel->Left(), c->Left() - 1);
            EXPECT_EQ(panel->Width(), c->Width() + 1);
            EXPECT_EQ(panel->Height(), 24);
        }
        // The optional field still gets a panel, but it stays hidden along with its column.
        EXPECT_FALSE(Grupa(TestItem::kwota).Panel()->Visible());
        EXPECT_EQ(pas.PierwszyEdytor(), Grupa(TestItem::nazwa).Pierwsza());
        // The strip reaches 48 pixels past the right edge of the aktywny column: if that column
        // ends at 300, the strip is 348 wide.
        EXPECT_EQ(pas.Width(), naglowek->Columns()->Items(Kolumna("aktywny")->Index())->Left()
                                       + naglowek->Columns()->Items(Kolumna("aktywny")->Index())->Width()
                                       + 48);
        uint16_t esc = 27;
        pas.FormKeyDown(&pas, esc, {});
    });

    EXPECT_EQ(wynik, mrCancel);
    // The column that was shown only for the strip is hidden again, and the header is back to its
    // measured height.
    EXPECT_FALSE(Kolumna("nazwa")->Visible());
    EXPECT_EQ(naglowek->Height(), wysokosc);
    EXPECT_EQ(baza->Get_RozObiekt(), nullptr);
    EXPECT_EQ(TTestItem::Zywe(), zywe) << "the untouched new object went with the release";
    // After a cancel no row is queued for selection at the next refresh.
    EXPECT_TRUE(ramka->ZaznaczPoOdswiezeniu.empty());
}

TEST_F(ProstyNowy, ApplyWaitsForAValidObjectThenSavesAndSelectsTheNewRow)
{
    // Has to exist before the strip opens, because the failed apply raises a message box inside
    // the strip's own modal loop. With no answers given, it replies IDOK.
    MessageAnswers komunikaty;
    const int wysokosc = ramka->ListaGrid->Header()->Height();
    // Step 0 applies with an empty nazwa and returns with the strip still open, so the responder
    // is called again. Step 1 then finds exactly one message, fills in both fields and applies
    // once more.
    const int wynik = Pokaz([&](Tprosty_nowy_form &pas, int krok) {
        if (krok == 0) {
            pas.zastosujSB->Click(); // nazwa is empty: an error, the strip stays
            return;
        }
        EXPECT_EQ(komunikaty.Texts.size(), 1);
        EXPECT_EQ(ramka->ListaGrid->Header()->Height(), wysokosc + 24) << "still open";
        Grupa(TestItem::nazwa).Pierwsza()->SetText(QStringLiteral("Czwarty"));
        Grupa(TestItem::kwota).Pierwsza()->SetText(QStringLiteral("40"));
        pas.zastosujSB->Click();
    });

    EXPECT_EQ(wynik, mrOk);
    EXPECT_EQ(ramka->ListaGrid->Header()->Height(), wysokosc);
    // The list is refreshed after the apply returns, so the rows may be read only after this wait.
    ramka->PoczekajNaOdswiezenie();
    const std::vector<int> wiersze = Wiersze();
    ASSERT_EQ(wiersze.size(), 4u);
    // The new id isn't known beforehand; it is taken from the last of the four rows, and the saved
    // values then confirm that this is the right one.
    const int nowy = wiersze.back();
    EXPECT_EQ(Zapisane(nowy, "nazwa").toString(), QStringLiteral("Czwarty"));
    EXPECT_EQ(Zapisane(nowy, "kwota").toInt(), 40);
    // The selection is compared by id, which shows that the refresh selected the added row and not
    // merely some row.
    PVirtualNode zaznaczony = ramka->ListaGrid->GetFirstSelected();
    ASSERT_NE(zaznaczony, nullptr);
    EXPECT_EQ(ramka->ListaGrid->GetNodeData(zaznaczony)->id, nowy);
}

TEST_F(ProstyNowy, EnterAppliesAsTheApplyButtonDoes)
{
    const int wynik = Pokaz([&](Tprosty_nowy_form &pas, int) {
        // Only the required field is filled in: kwota is left as it was and doesn't hold up the
        // apply.
        Grupa(TestItem::nazwa).Pierwsza()->SetText(QStringLiteral("Piąty"));
        uint16_t enter = 13;
        pas.FormKeyDown(&pas, enter, {});
    });
    EXPECT_EQ(wynik, mrOk);
    ramka->PoczekajNaOdswiezenie();
    const std::vector<int> wiersze = Wiersze();
    ASSERT_EQ(wiersze.size(), 4u);
    EXPECT_EQ(Zapisane(wiersze.back(), "nazwa").toString(), QStringLiteral("Piąty"));
}

TEST_F(ProstyNowy, ScreenshotOfTheStripOverTheList)
{
    Pokaz([&](Tprosty_nowy_form &pas, int) {
        Grupa(TestItem::nazwa).Pierwsza()->SetText(QStringLiteral("Nowa pozycja"));
        Grupa(TestItem::kwota).Pierwsza()->SetText(QStringLiteral("15"));
        // Lets pending messages run, so the typed texts are painted before the windows are
        // grabbed.
        Application->ProcessMessages();
        // The strip is a window of its own: it is painted where it stands over the list.
        QImage obraz = forma->Widget()->grab().toImage();
        // Turns the strip's screen position into one inside the form's picture: with the form's
        // client area at 100, 100 and the strip at 110, 150, it is drawn at 10, 50.
        const TPoint poczatek = forma->ClientToScreen(TPoint(0, 0));
        {
            // The inner block ends the painter before the image is saved.
            QPainter p(&obraz);
            p.drawImage(pas.Left() - poczatek.X, pas.Top() - poczatek.Y,
                        pas.Widget()->grab().toImage());
        }
        // Saving doesn't create missing folders, so the directory is made first.
        QDir().mkpath(QStringLiteral(KM_SCREENSHOT_DIR));
        EXPECT_TRUE(obraz.save(QStringLiteral(KM_SCREENSHOT_DIR "/pasek_szybkiego_dodawania.png")));
        // Ends the strip by its cancel button, so the sample entry isn't applied.
        pas.anulujSB->Click();
    });
}

} // namespace

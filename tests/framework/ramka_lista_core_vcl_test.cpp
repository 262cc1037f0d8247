// The business-object list frame over the tests' own business object on the demo database:
// a business list shown in the grid, rows found by GUID and id, the module's objects in dataset
// mode, binding and rebinding of lists, change notices, the date range, the import button.
#include "framework/szablon_edycja_base.h"
#include "funkcje/host_settings.h"
#include "platform/ado/adodb.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdbgrid.h"
#include "tests/framework/lista_test_item.h"
#include "tests/support/modal.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using km::test::ModalResponder;
using km::test::RamkaTestItem;

// Checks how the frame ties together a list, its dataset, the grid and the binder, using the
// shared fixture without additions. OtworzRamke(true) binds the fixture's own list, whose objects
// fill the dataset through an extra guid column; OtworzRamke(false) leaves the frame on its query
// and takes row objects from the module. Much of the checking is about ownership and notices: Zywe
// counts live objects, and IleView tells how many viewers are attached to one. Change notices are
// worked off later, so a test waits with PoczekajNaOdswiezenie before it looks at the grid,
// whereas a direct Odswiez needs no waiting.
class RamkaObiektowaTest : public km::test::ListaTestItemFixture
{
};

TEST_F(RamkaObiektowaTest, ABusinessListShowsInTheGridAndItsRowsAreFoundByGuidAndId)
{
    OtworzRamke(true);
    // The order matters as well as the names: the frame is configured before its binder is made.
    // With a list supplied there is no third step that asks the module for one.
    EXPECT_EQ(ramka->kroki, QStringList({"Konfiguruj", "UtworzBazeEdycji"}));
    EXPECT_TRUE(ramka->TrybObiektowy);
    EXPECT_EQ(ramka->Get_RozListaObiekt(), lista);
    EXPECT_FALSE(ramka->CzyListaWlasna());
    EXPECT_EQ(ramka->Get_SysFirma(), firma.get()) << "the company of the list's context";
    EXPECT_EQ(Wiersze(), std::vector<int>({1, 2, 3}));
    EXPECT_NE(ramka->Lista->FindField("guid"), nullptr);

    PVirtualNode drugi = ramka->ListaGrid->GetNext(ramka->ListaGrid->GetFirst());
    EXPECT_EQ(ramka->ListaGrid->Get_NodeCaption(drugi, 0), "Drugi");
    EXPECT_EQ(ramka->ListaGrid->GetNodeData(drugi)->guid, Element(2)->Get_guid())
            << "the grid takes the row's key from the guid column";
    // A row can be found by either key. With id 0 the GUID decides, with an empty GUID the id
    // does, and with neither the result is null rather than some first row.
    EXPECT_EQ(ramka->ObiektWiersza(0, Element(2)->Get_guid()), Element(2));
    EXPECT_EQ(ramka->ObiektWiersza(3, TGUID()), Element(3));
    EXPECT_EQ(ramka->ObiektWiersza(0, TGUID()), nullptr);

    TDBGridColumns *kolumny = ramka->ListaGrid->Columns();
    EXPECT_EQ(kolumny->Items(0)->Title()->Caption(), "Nazwa");
    EXPECT_EQ(kolumny->Items(2)->Title()->Caption(), "Aktywny");

    // The frame is the viewer of everything made with its context.
    EXPECT_EQ(ramka->KontekstRamki().Viewer, ramka->Widok());
    EXPECT_EQ(ramka->Get_base()->Viewer, ramka->Widok());
    // One viewer means that binding the list attached the frame to its objects exactly once.
    EXPECT_EQ(Element(1)->IleView(), 1);
    // The caller owns the new object, which belongs to no list yet although the frame already
    // watches it.
    std::unique_ptr<TRozObiekt> nowy(ramka->NowyObiekt());
    ASSERT_NE(nowy, nullptr);
    EXPECT_EQ(nowy->Get_RozKontekst(), firma->Get_Kontekst());
    EXPECT_TRUE(nowy->Get_nowy_poza_lista());
    EXPECT_EQ(nowy->IleView(), 1);
}

TEST_F(RamkaObiektowaTest, ListDatasetsGainTheirGuidFieldOnce)
{
    // A dataset with persistent fields gets a persistent guid field; one without gets only the
    // field definition; one that has either keeps what it has.
    OtworzRamke(true);
    EXPECT_EQ(ramka->FindComponent("Listaguid"), nullptr);
    EXPECT_GE(ramka->Lista->FieldDefs()->IndexOf("guid"), 0);
    // A second fill is where a duplicate guid definition would appear.
    ramka->odswiezClick(nullptr);
    int definicje = 0;
    for (int i = 0; i < ramka->Lista->FieldDefs()->Count(); ++i)
        definicje += ramka->Lista->FieldDefs()->Items(i).Name == "guid";
    EXPECT_EQ(definicje, 1);
    ZamknijRamke();

    OtworzRamke(true);
    // Fields and definitions can only be changed while the dataset is closed.
    ramka->Lista->Close();
    ramka->Lista->FieldDefs()->Clear();
    for (const char *nazwa : {"id", "nazwa", "kwota", "aktywny"}) {
        // The name needs a text field, and the other three columns fit integer fields. All are
        // owned by the frame and go with it.
        TField *pole = QLatin1String(nazwa) == QLatin1String("nazwa")
                ? static_cast<TField *>(new TWideStringField(ramka))
                : static_cast<TField *>(new TIntegerField(ramka));
        pole->SetFieldName(QLatin1String(nazwa));
        pole->SetDataSet(ramka->Lista);
    }
    ramka->WypelnijDataset();
    // The component's name is the dataset's name followed by the field's, "Lista" and "guid".
    auto *guid = qobject_cast<TGuidField *>(ramka->FindComponent("Listaguid"));
    ASSERT_NE(guid, nullptr);
    EXPECT_EQ(ramka->Lista->FindField("guid"), guid);
    EXPECT_EQ(ramka->Lista->RecordCount(), 3);
}

TEST_F(RamkaObiektowaTest, DatasetModeTakesRowObjectsFromTheModuleAndFillsTheCompanyParameters)
{
    OtworzRamke(false);
    EXPECT_EQ(ramka->kroki, QStringList({"Konfiguruj", "UtworzBazeEdycji", "NowaListaObiektow"}));
    EXPECT_FALSE(ramka->TrybObiektowy);
    EXPECT_EQ(ramka->Get_RozListaObiekt(), nullptr);
    EXPECT_FALSE(ramka->CzyListaWlasna());
    // There is no bound list to refresh in this mode, hence 0.
    EXPECT_EQ(ramka->OdswiezListe(), 0);
    EXPECT_EQ(Wiersze(), std::vector<int>({1, 2, 3}));

    auto *obiekt = static_cast<TTestItem *>(ramka->ObiektWiersza(2, TGUID()));
    ASSERT_NE(obiekt, nullptr);
    EXPECT_NE(obiekt, Element(2)) << "the module's own object, not the caller's";
    EXPECT_EQ(obiekt->Get_nazwa(), "Drugi");

    TSysFirma *firmaRamki = ramka->Get_SysFirma();
    ASSERT_NE(firmaRamki, nullptr);
    // Without a list's context the company comes from the stored setting for the active one.
    EXPECT_EQ(firmaRamki->Get_id(),
              PobierzZmienna(QStringLiteral("aktywna_firma"), QStringLiteral("ALL")).toInt());
    ramka->Lista->Close();
    // The parameters stand in the condition itself, so a value left unset would also cost the rows
    // and fail the row check at the end.
    ramka->Lista->SetCommandText("select id, nazwa, kwota, aktywny from test_item "
                                 "where :id_f > 0 and :id_u = :id_u and :id_jezyka > 0 order by id");
    // The refresh opens the query again and fills the parameters on the way.
    ramka->odswiezClick(nullptr);
    TParameters *p = ramka->Lista->Parameters();
    EXPECT_EQ(p->ParamByName("id_f")->Value().toInt(), firmaRamki->Get_id());
    EXPECT_EQ(p->ParamByName("id_u")->Value().toInt(), firmaRamki->Get_id_u());
    EXPECT_EQ(p->ParamByName("id_jezyka")->Value().toInt(), firmaRamki->Get_lang_id());
    EXPECT_EQ(Wiersze(), std::vector<int>({1, 2, 3}));
}

TEST_F(RamkaObiektowaTest, RebindingLeavesTheOldListAndTheFrameOwnsOnlyTheListItMade)
{
    OtworzRamke(true);
    ASSERT_EQ(Element(1)->IleView(), 1);
    // Taken while only the context's list is loaded, so later differences are the objects of the
    // frame's own list.
    const int zywe = TTestItem::Zywe();

    // An edit window hands the frame a context without a list: the frame makes its own.
    ramka->dajNowaListe = true;
    // Goes in through the view interface, the way an edit window hands over its data.
    ramka->WidokListy()->UstawDane(0, ramka->Get_base(), sZakresDat());
    TRozListaObiekt *wlasna = ramka->Get_RozListaObiekt();
    ASSERT_NE(wlasna, nullptr);
    EXPECT_NE(wlasna, lista);
    EXPECT_TRUE(ramka->CzyListaWlasna());
    // The new list loads its own three objects; the old list's objects stay alive next to them.
    EXPECT_EQ(TTestItem::Zywe(), zywe + 3);
    for (int id : {1, 2, 3})
        EXPECT_EQ(Element(id)->IleView(), 0) << "no notice of the old list reaches the frame";
    EXPECT_EQ(Wiersze(), std::vector<int>({1, 2, 3}));

    // Back on the context's list: the frame's own list goes, the context's is not its own.
    EXPECT_TRUE(ramka->Set_RozListaObiekt(lista));
    EXPECT_FALSE(ramka->CzyListaWlasna());
    // The count falls back by 3, so the frame's list was destroyed together with its objects when
    // it was replaced.
    EXPECT_EQ(TTestItem::Zywe(), zywe);
    EXPECT_EQ(Element(2)->IleView(), 1);
    // Binding the same list again must change nothing; letting go of it first would detach the
    // viewer.
    EXPECT_FALSE(ramka->Set_RozListaObiekt(lista)) << "the same list";

    ZamknijRamke();
    EXPECT_EQ(TTestItem::Zywe(), zywe) << "the context's list outlives the frame";
    EXPECT_EQ(lista->Size(), 3);
    EXPECT_EQ(Element(2)->IleView(), 0);
}

TEST_F(RamkaObiektowaTest, ChangeNoticesRefreshTheListAndItSelectsThePendingRows)
{
    OtworzRamke(true);
    Element(3)->Set_nazwa("Zmieniony");
    // Setting the name only sends a notice, and the refresh follows later.
    ramka->PoczekajNaOdswiezenie();
    EXPECT_EQ(ramka->odswiezenia, 1);
    PVirtualNode trzeci = ramka->ListaGrid->GetLast();
    EXPECT_EQ(ramka->ListaGrid->Get_NodeCaption(trzeci, 0), "Zmieniony");

    // Rows to select are named by id and GUID, and they are picked up by the next refresh.
    ramka->ZaznaczPoOdswiezeniu = {{2, Element(2)->Get_guid()}, {3, Element(3)->Get_guid()}};
    ramka->Odswiez();
    // The request is used up once; left in place, it would override the user's later selection at
    // each refresh.
    EXPECT_TRUE(ramka->ZaznaczPoOdswiezeniu.empty());
    auto zaznaczone = ramka->ListaGrid->Get_Selected();
    ASSERT_EQ(zaznaczone.size(), 2u);
    EXPECT_EQ(zaznaczone[0].id, 2);
    EXPECT_EQ(zaznaczone[1].id, 3);
    ramka->Odswiez();
    EXPECT_EQ(ramka->ListaGrid->Get_Selected().size(), 2u) << "a refresh keeps the selection";

    // The same key again is no change, but the list is refreshed all the same.
    const int przed = ramka->odswiezenia;
    // False says that the key did not change, which does not mean that nothing happens: the
    // counter below still goes up by one.
    EXPECT_FALSE(ramka->Set_Kontekst(ramka->Get_Kontekst()));
    ramka->PoczekajNaOdswiezenie();
    EXPECT_EQ(ramka->odswiezenia, przed + 1);
    EXPECT_FALSE(ramka->Set_base(ramka->Get_base()));
}

TEST_F(RamkaObiektowaTest, TheDateRangeShowsAboveTheListUnlessItIsEmpty)
{
    OtworzRamke(true);
    struct Przypadek
    {
        TDateTime od, do_;
        bool widoczny;
    };
    // The range shows only with both ends set and in the right order. A zero date counts as not
    // set, and March 31 to March 1 counts as empty.
    const Przypadek przypadki[] = {
            {TDateTime(0), TDateTime(0), false},
            {EncodeDate(2024, 3, 1), TDateTime(0), false},
            {EncodeDate(2024, 3, 31), EncodeDate(2024, 3, 1), false},
            {EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), true},
    };
    for (const Przypadek &p : przypadki) {
        sZakresDat z;
        z.od = p.od;
        z.do_ = p.do_;
        ramka->UstawZakresDat(z);
        EXPECT_EQ(ramka->pZakresDat->Visible(), p.widoczny) << p.od.Val << " " << p.do_.Val;
        if (p.widoczny) {
            EXPECT_EQ(ramka->lZakresDat->Caption(),
                      "Zakres dat: " + ZakresDatTekst(z, FormatSettings.ShortDateFormat));
        }
    }
}

TEST_F(RamkaObiektowaTest, TheLayoutIsStoredUnderTheViewersWindow)
{
    // Without a viewer: the frame's own name and the caption of the form it is on.
    OtworzRamke(true);
    EXPECT_EQ(ramka->NazwaFormy, "lista_test_item_frame");
    EXPECT_EQ(ramka->TytulListy, "Pozycje testowe");
    ZamknijRamke();

    // An edit window that embeds the list names it.
    struct Okno : IClassViewer
    {
        TForm *forma = nullptr;
        void Zmiana() override {}
        void Odswiez() override {}
        HWND Get_Handle() override { return forma->Handle(); }
        bool CzyAktywny() override { return true; }
    } okno;
    // The form is released through vcl::Free, so the pointer carries its own deleter.
    std::unique_ptr<TForm, void (*)(TForm *)> edycja(vcl::Create<TForm>(nullptr),
                                                     [](TForm *f) { vcl::Free(f); });
    edycja->SetName("edycja_pozycji_form");
    edycja->SetCaption("Edycja pozycji");
    okno.forma = edycja.get();
    OtworzRamke(true, 1, [&](KontekstVCL &k) { k.Viewer = &okno; });
    EXPECT_EQ(ramka->NazwaFormy, "edycja_pozycji_form");
    EXPECT_EQ(ramka->TytulListy, "Edycja pozycji");
    // A viewer given in the context is kept; the frame does not put its own view in its place.
    EXPECT_EQ(ramka->Get_base()->Viewer, &okno);
}

TEST_F(RamkaObiektowaTest, RowsWithAModuleHintShowItInTheColouredHint)
{
    OtworzRamke(true);
    // The hints are keyed by row id, so this one belongs to the second row.
    ramka->podpowiedzi[2] = "Stawka wygasła";
    PVirtualNode pierwszy = ramka->ListaGrid->GetFirst();
    PVirtualNode drugi = ramka->ListaGrid->GetNext(pierwszy);
    TVTHintKind rodzaj = vhkText;
    ramka->ListaGridGetHintKind(ramka->ListaGrid, drugi, 1, rodzaj);
    EXPECT_EQ(rodzaj, vhkOwnerDraw);
    TRect r;
    // Asking for the size also prepares the text, which is why it is read after this call.
    ramka->ListaGridGetHintSize(ramka->ListaGrid, drugi, 1, r);
    EXPECT_EQ(ramka->TekstHintu, "Stawka wygasła");

    // Set back by hand, as the call above left the owner-drawn kind in the variable and the next
    // check would prove nothing.
    rodzaj = vhkText;
    ramka->ListaGridGetHintKind(ramka->ListaGrid, pierwszy, 1, rodzaj);
    EXPECT_EQ(rodzaj, vhkText) << "a row without a hint keeps the grid's own";
    EXPECT_TRUE(ramka->PodpowiedzWiersza(1, sIdGuid()).isEmpty()) << "no key, no hint";
}

TEST_F(RamkaObiektowaTest, TabStaysInTheGrid)
{
    OtworzRamke(true);
    // The grid has to ask for the Tab key with the 0x0002 bit; otherwise dialog navigation would
    // move the focus to the next control.
    EXPECT_TRUE(ramka->ListaGrid->Perform(0x0087 /* WM_GETDLGCODE */, 0, 0) & 0x0002);
}

TEST_F(RamkaObiektowaTest, TheImportButtonAsksForAnXmlFileAndHandsItToTheModule)
{
    OtworzRamke(true);
    // Settings unlike those of the import, so that both their replacement during it and their
    // return afterwards can be seen.
    ramka->OD->SetDefaultExt("csv");
    ramka->OD->SetFilter("Plik CSV (*.csv)|*.csv");
    QTemporaryDir katalog;
    // Only the path is used; the test never creates the file.
    const QString plik = katalog.filePath("import.xml");
    QString filtr, wybrany;
    // Stays -1 for as long as the module's import has not been called.
    int idFirmy = -1;
    // The filter and file name are read inside the import, before the dialog gets its old settings
    // back.
    ramka->przyImporcie = [&](TSysFirma *f) {
        idFirmy = f->Get_id();
        filtr = ramka->OD->Filter();
        wybrany = ramka->OD->FileName();
    };

    {
        // Each responder lives in its own block, so the cancelling one is gone before the choosing
        // one takes the same name.
        ModalResponder anuluj("TOpenDialog", [](vcl::modal::Window &w) { w.Close(mrCancel); });
        ramka->tbImportZPliku->Click();
    }
    EXPECT_EQ(idFirmy, -1);
    // The old filter has to return after a cancelled dialog too, not just after an import.
    EXPECT_EQ(ramka->OD->Filter(), "Plik CSV (*.csv)|*.csv");

    {
        ModalResponder wybierz("TOpenDialog", [&](vcl::modal::Window &w) {
            w.SetFiles({plik});
            w.Close(mrOk);
        });
        ramka->tbImportZPliku->Click();
    }
    EXPECT_EQ(idFirmy, PobierzZmienna(QStringLiteral("aktywna_firma"), QStringLiteral("ALL")).toInt());
    EXPECT_EQ(filtr, "Plik importu (*.xml)|*.xml");
    EXPECT_EQ(wybrany, plik);
    EXPECT_EQ(ramka->OD->Filter(), "Plik CSV (*.csv)|*.csv");
    EXPECT_EQ(ramka->OD->DefaultExt(), "csv");
}

} // namespace

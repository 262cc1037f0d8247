// The host's drivers window with the module embedded: the chosen driver's definitions inside
// it, another driver's in their place, unsaved changes marked on the window, and the question
// about them when the window closes.
#include "tests/modules/impdefs/impdefs_fixture.h"

#include "host/startkm/kierowca_form.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdbgrid.h"

namespace {

class OknoKierowcow : public km::test::ImpdefsFixture
{
protected:
    host::TKierowcaForm *Otworz()
    {
        auto *okno = qobject_cast<host::TKierowcaForm *>(glowne->OpenDrivers());
        EXPECT_NE(okno, nullptr);
        return okno;
    }
    void Wybierz(host::TKierowcaForm *okno, const QString &kierowca)
    {
        TComboBox *cb = okno->KierowcaCB;
        cb->SetItemIndex(cb->Items()->IndexOf(kierowca));
        ASSERT_GE(cb->ItemIndex(), 0) << kierowca.toStdString();
        cb->OnSelect(cb);
    }
    QStringList WierszeListy(host::TKierowcaForm *okno)
    {
        TForm *lista = okno->ListaDefinicji();
        if (!lista)
            return { QStringLiteral("(brak listy)") };
        auto *zbior = Komponent<TVDXADODataSet>(
            Komponent<TFrame>(lista, "lista_definicja_importu_wartosc_frame"), "Lista");
        Poczekaj([&] { return zbior->Active(); });
        return Wiersze(zbior, { "nazwa", "wartosc" });
    }
};

TEST_F(OknoKierowcow, ShowsTheChosenDriversDefinitionsInsideIt)
{
    host::TKierowcaForm *okno = Otworz();
    ASSERT_NE(okno, nullptr);
    EXPECT_EQ(okno->FormStyle(), fsMDIChild);
    EXPECT_EQ(okno->Caption(), "Kierowcy");
    QStringList kierowcy;
    for (int i = 0; i < okno->KierowcaCB->Items()->Count(); ++i)
        kierowcy << okno->KierowcaCB->Items()->Strings(i);
    EXPECT_EQ(kierowcy, (QStringList { "Kamińska Anna", "Nowak Piotr", "Wiśniewski Tomasz",
                                       "Wójcik Krzysztof" }));
    EXPECT_EQ(okno->ListaDefinicji(), nullptr);

    Wybierz(okno, "Wójcik Krzysztof");
    ASSERT_NE(okno->ListaDefinicji(), nullptr);
    EXPECT_EQ(okno->ListaDefinicji()->Parent(), okno->DefinicjeP);
    EXPECT_EQ(WierszeListy(okno), QStringList { "Kod w systemie kadrowym|KAD-0342" });

    Wybierz(okno, "Kamińska Anna");
    EXPECT_EQ(WierszeListy(okno), QStringList { "Numer karty kierowcy|PL0000055501234" });
    EXPECT_EQ(okno->IdKierowcy(), 4);
}

TEST_F(OknoKierowcow, UnsavedChangesAreMarkedAndAskedAboutOnClosing)
{
    host::TKierowcaForm *okno = Otworz();
    ASSERT_NE(okno, nullptr);
    Wybierz(okno, "Nowak Piotr");
    EXPECT_FALSE(okno->ZapiszBTN->Enabled());
    // The embedded list tells its viewer, the window, of unsaved changes.
    static_cast<IClassViewer *>(okno)->Zmiana();
    EXPECT_TRUE(okno->ZapiszBTN->Enabled());
    EXPECT_EQ(okno->Caption(), "Kierowcy *");
    // "Okna" names the window as its title does.
    auto *okna = qobject_cast<TMenuItem *>(glowne->FindComponent(QStringLiteral("mOkna")));
    ASSERT_NE(okna, nullptr);
    EXPECT_EQ(okna->Items(okna->Count() - 1)->Caption(), "Kierowcy *");

    QStringList pytania;
    int odpowiedz = IDCANCEL;
    km::test::ModalResponder pytanie("TMessageForm", [&](vcl::modal::Window &w) {
        pytania << w.Text;
        w.Close(odpowiedz);
    });
    // Another driver or closing waits for an answer; Cancel keeps everything.
    Wybierz(okno, "Kamińska Anna");
    EXPECT_EQ(okno->IdKierowcy(), 1);
    EXPECT_EQ(okno->KierowcaCB->Text(), "Nowak Piotr");
    ASSERT_EQ(pytania.size(), 1);
    EXPECT_EQ(pytania[0], "Zapisać zmiany definicji importu kierowcy?");

    // Yes saves (nothing is changed in the objects here, so the save succeeds) and closes.
    odpowiedz = IDYES;
    QPointer<TForm> straz(okno);
    okno->Close();
    Application->ProcessMessages();
    EXPECT_EQ(pytania.size(), 2);
    EXPECT_TRUE(straz.isNull());
}

using km::test::Znajdz;

TEST_F(OknoKierowcow, ASaveRefusedForWhatAnotherHostDeletedLeavesNothingMarkedUnsaved)
{
    host::TKierowcaForm *okno = Otworz();
    ASSERT_NE(okno, nullptr);
    Wybierz(okno, "Nowak Piotr");
    WierszeListy(okno);
    // The driver's card number changed in the grid, as a user changes it.
    const int idWartosci = Wartosc("select id_diw from definicja_import_wartosc"
                                   " where id_k = 1 and id_di = 3")
                               .toInt();
    TFrame *ramka
        = Komponent<TFrame>(okno->ListaDefinicji(), "lista_definicja_importu_wartosc_frame");
    auto *siatka = Komponent<TVDXVirtualDBGrid>(ramka, "ListaGrid");
    for (PVirtualNode w = siatka->GetFirst(); w; w = siatka->GetNext(w))
        if (siatka->GetNodeData(w)->id == idWartosci) {
            siatka->ClearSelection();
            siatka->AddToSelection(w);
            siatka->SetFocusedNode(w);
        }
    Komponent<TToolButton>(ramka, "edycja")->Click();
    auto *pole = qobject_cast<TEdit *>(Znajdz(ramka, QStringLiteral("wartoscE")));
    ASSERT_NE(pole, nullptr);
    pole->SetText(QStringLiteral("PL0000000000001"));
    uint16_t enter = 13;
    pole->OnKeyDown(pole, enter, {});
    Poczekaj([&] { return okno->CzyZmiany(); });
    ASSERT_EQ(okno->Caption(), "Kierowcy *");

    // Another host deletes that definition; the save is refused and says so.
    Wykonaj(QStringLiteral("delete from definicja_import_wartosc where id_di = 3"));
    Wykonaj(QStringLiteral("delete from definicja_import where id_di = 3"));
    QStringList komunikaty;
    km::test::ModalResponder odpowiedz("TMessageForm", [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDYES);
    });
    EXPECT_FALSE(okno->Zapisz());
    ASSERT_EQ(komunikaty.size(), 1);
    EXPECT_TRUE(komunikaty[0].contains("usunięty przez innego użytkownika"))
        << komunikaty[0].toStdString();

    // Nothing is left to save: no mark, no button, and closing asks nothing.
    // The list is read again without the deleted definition.
    auto *zbior = Komponent<TVDXADODataSet>(ramka, "Lista");
    Poczekaj([&] { return zbior->Active() && zbior->RecordCount() == 2; });
    EXPECT_FALSE(okno->CzyZmiany());
    EXPECT_EQ(okno->Caption(), "Kierowcy");
    EXPECT_FALSE(okno->ZapiszBTN->Enabled());
    QPointer<TForm> straz(okno);
    okno->Close();
    Application->ProcessMessages();
    EXPECT_EQ(komunikaty.size(), 1);
    EXPECT_TRUE(straz.isNull());
}

} // namespace

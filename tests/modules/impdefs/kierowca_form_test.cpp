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

TEST_F(OknoKierowcow, ASaveRefusedForWhatAnotherHostChangedOrDeletedLeavesNothingMarkedUnsaved)
{
    const int idWartosci = Wartosc("select id_diw from definicja_import_wartosc"
                                   " where id_k = 1 and id_di = 3")
                               .toInt();
    // What another host does meanwhile, what the refusal says, and what the list shows then.
    const struct
    {
        const char *meanwhile;
        QStringList sql;
        const char *told;
        int rows;
        const char *stored; // the value the list shows afterwards, if still listed
    } cases[] = {
        { "changed",
            { QStringLiteral("update definicja_import_wartosc set wartosc = 'PL0000000000999'"
                             " where id_diw = %1")
                    .arg(idWartosci) },
            "zmieniony przez innego użytkownika", 3, "PL0000000000999" },
        { "deleted",
            { QStringLiteral("delete from definicja_import_wartosc where id_di = 3"),
                QStringLiteral("delete from definicja_import where id_di = 3") },
            "usunięty przez innego użytkownika", 2, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.meanwhile);
        host::TKierowcaForm *okno = Otworz();
        ASSERT_NE(okno, nullptr);
        Wybierz(okno, "Nowak Piotr");
        WierszeListy(okno);
        // The driver's card number changed in the grid, as a user changes it.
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

        // Another host changes or deletes that value; the save is refused and says so.
        for (const QString &sql : c.sql)
            Wykonaj(sql);
        QStringList komunikaty;
        km::test::ModalResponder odpowiedz("TMessageForm", [&](vcl::modal::Window &w) {
            komunikaty << w.Text;
            w.Close(IDYES);
        });
        EXPECT_FALSE(okno->Zapisz());
        ASSERT_EQ(komunikaty.size(), 1);
        EXPECT_TRUE(komunikaty[0].contains(QString::fromUtf8(c.told)))
            << komunikaty[0].toStdString();
        EXPECT_EQ(Wartosc(QStringLiteral("select count(*) from definicja_import_wartosc"
                                         " where wartosc = 'PL0000000000001'"))
                      .toInt(),
            0)
            << "nothing of it written";

        // Nothing is left to save: no mark, no button, and closing asks nothing. The list
        // shows what is stored now.
        auto *zbior = Komponent<TVDXADODataSet>(ramka, "Lista");
        const auto pokazane = [&] {
            return zbior->Active() && zbior->RecordCount() == c.rows
                && (!c.stored
                    || Wiersze(zbior, { "wartosc" }).contains(QString::fromUtf8(c.stored)));
        };
        Poczekaj(pokazane);
        EXPECT_TRUE(pokazane()) << WierszeListy(okno).join('\n').toStdString();
        EXPECT_FALSE(okno->CzyZmiany());
        EXPECT_EQ(okno->Caption(), "Kierowcy");
        EXPECT_FALSE(okno->ZapiszBTN->Enabled());
        QPointer<TForm> straz(okno);
        okno->Close();
        Application->ProcessMessages();
        EXPECT_EQ(komunikaty.size(), 1);
        EXPECT_TRUE(straz.isNull());
    }
}

} // namespace

// Bulk actions on the selected rows of a business-object list: the menu of the binder's
// groups, a property changed in every row through the dialog, the error and warning matrix
// with what reaches the database and what stays in memory, direct and custom actions.
#include "framework/szablon_edycja_base.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxdbgrid.h"
#include "tests/framework/lista_test_item.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

namespace {

using km::test::ModalResponder;
using km::test::OknaKomunikatow;

// Runs actions over several selected rows and compares the database, the objects in memory and the
// undo stack. A test selects rows, prepares the answer with Dialog and clicks the menu item that
// Pozycja finds by its number. The frame then puts the value into each row's object, validates,
// may ask about warnings, saves, and keeps the old values as one snapshot. The global Multiakcje
// settings tell the binder which actions to offer, so those that shape the menu are set before
// OtworzRamke. Kwoty reads the same rows from either side, which shows whether memory still
// matches what is stored.
class MultiakcjeTest : public km::test::ListaTestItemFixture
{
protected:
    // The dialog answers with these values of the listed properties.
    void Dialog(std::map<int, QString> wartosci, int wynik = mrOk)
    {
        m_dialog.reset(); // its key goes with it
        // The values are captured by copy, because the handler runs later, when the menu click
        // opens the dialog.
        m_dialog = std::make_unique<ModalResponder>(
            QStringLiteral("multiakcje_core_VCL"), [this, wartosci, wynik](vcl::modal::Window &w) {
                ++dialogi;
                for (const auto &[id, tekst] : wartosci) {
                    // The binder's map holds the dialog's controls only while the dialog is open,
                    // so they are looked up here and not earlier.
                    TControl *k = ramka->Get_base()->MapaKomponentow[id].Pierwsza();
                    if (auto *c = qobject_cast<TCheckBox *>(k))
                        c->SetChecked(tekst == QLatin1String("1"));
                    else
                        k->SetText(tekst);
                }
                w.Close(wynik);
            });
    }
    // The item's name ends in the number of the property or action; the result is null when the
    // menu has no such item.
    TMenuItem *Pozycja(int id) const
    {
        return qobject_cast<TMenuItem *>(
                ramka->dostosuj_popup->FindComponent("multiakcje_core_MI" + QString::number(id)));
    }
    // Keeps the order of the given ids, so the result compares directly with a literal list.
    std::vector<int> Kwoty(std::initializer_list<int> ids, bool zBazy) const
    {
        std::vector<int> wynik;
        for (int id : ids)
            wynik.push_back(zBazy ? Zapisane(id, "kwota").toInt() : Element(id)->Get_kwota());
        return wynik;
    }
    // Counts snapshots and not copies: one action over two rows adds 1.
    int Migawek() const { return ramka->Get_base()->StosZmienionych.Ilosc(); }

    int dialogi = 0;
    std::unique_ptr<ModalResponder> m_dialog;
};

TEST_F(MultiakcjeTest, TheMenuOffersTheBindersThreeGroups)
{
    struct Przypadek
    {
        std::deque<int> zmiana, grupa2, wlasne;
        QStringList pozycje;
    };
    // Items keep the order of their group. The separator stands only between property changes and
    // actions: the third case has it, while 101 and 201 in the second case follow each other
    // without one.
    const Przypadek przypadki[] = {
            {{TestItem::kwota, TestItem::nazwa}, {}, {}, {"Kwota", "Nazwa"}},
            {{}, {101}, {201}, {"Aktywuj", "Dodaj 5"}},
            {{TestItem::kwota}, {101}, {}, {"Kwota", "-", "Aktywuj"}},
            {{}, {}, {}, {}},
    };
    for (const Przypadek &p : przypadki) {
        SCOPED_TRACE(p.pozycje.join(QLatin1Char(',')).toStdString());
        km::test::Multiakcje.zmiana = p.zmiana;
        km::test::Multiakcje.grupa2 = p.grupa2;
        km::test::Multiakcje.wlasne = p.wlasne;
        OtworzRamke(true);
        TMenuItem *menu = ramka->MultiakcjeMenu();
        if (p.pozycje.isEmpty()) {
            EXPECT_EQ(menu, nullptr);
            EXPECT_EQ(ramka->dostosuj_popup->FindComponent("multiakcje_core_MI"), nullptr);
        } else {
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->Name(), "multiakcje_core_MI");
            EXPECT_EQ(menu->Caption(), "Zmień dane dla zaznaczonych rekordów");
            // The submenu is appended as the last item of the frame's pop-up menu.
            EXPECT_EQ(ramka->dostosuj_popup->Items()->Items(ramka->dostosuj_popup->Items()->Count() - 1),
                      menu);
            QStringList napisy;
            for (int i = 0; i < menu->Count(); ++i)
                napisy << menu->Items(i)->Caption();
            EXPECT_EQ(napisy, p.pozycje);
            EXPECT_TRUE(menu->Enabled()) << "follows the edit button";
        }
        ZamknijRamke();
    }

    // The menu is built once: a later binder does not change it.
    km::test::Multiakcje = km::test::UstawieniaMultiakcji();
    OtworzRamke(true);
    TMenuItem *menu = ramka->MultiakcjeMenu();
    const int pozycji = menu->Count();
    KontekstVCL k = ramka->KontekstRamki();
    // True means that the binder was really replaced, so the unchanged menu below is not due to a
    // refused change.
    EXPECT_TRUE(ramka->Set_base(vcl::Create<km::test::TBinderMultiakcji>(nullptr, &k)));
    EXPECT_EQ(ramka->MultiakcjeMenu(), menu);
    EXPECT_EQ(menu->Count(), pozycji);
}

TEST_F(MultiakcjeTest, AValueEnteredOnceGoesIntoEverySelectedRowAndIsOneUndoSnapshot)
{
    OtworzRamke(true);
    Zaznacz({1, 2});
    Dialog({{TestItem::kwota, "55"}});
    Pozycja(TestItem::kwota)->Click();
    EXPECT_EQ(dialogi, 1);
    // Row 3 was not selected and keeps its 30.
    EXPECT_EQ(Kwoty({1, 2, 3}, true), std::vector<int>({55, 55, 30}));
    EXPECT_EQ(Kwoty({1, 2, 3}, false), std::vector<int>({55, 55, 30}));
    EXPECT_FALSE(Element(1)->Get_zmiana());
    EXPECT_EQ(ramka->ListaGrid->Get_NodeCaption(ramka->ListaGrid->GetFirst(), 1), "55");

    // The frame goes on using this binder for ordinary edits, so its mode, its saving flag and its
    // object have to be back in their resting state.
    Tszablon_edycja_base *b = ramka->Get_base();
    EXPECT_EQ(b->TrybWyswietlania, TrybEdycji);
    EXPECT_TRUE(b->ZapisDoBazy);
    EXPECT_TRUE(b->MapaKomponentow.empty()) << "the dialog's controls are gone";
    EXPECT_EQ(b->Get_RozObiekt(), nullptr);
    EXPECT_FALSE(ramka->multiakcjePB->Visible());
    ASSERT_EQ(Migawek(), 1);
    // Takes the snapshot off the stack, so the count at the end of the test starts again from 0.
    // The copies hold the values before the change, 10 and 20, in row order.
    std::vector<TRozObiekt *> kopie = b->StosZmienionych.Zdejmij();
    ASSERT_EQ(kopie.size(), 2u);
    EXPECT_EQ(static_cast<TTestItem *>(kopie[0])->Get_kwota(), 10);
    EXPECT_EQ(static_cast<TTestItem *>(kopie[1])->Get_kwota(), 20);
    // The copies taken from the stack are the test's to delete.
    for (TRozObiekt *k : kopie)
        delete k;

    // Properties edited together: both values reach every row.
    km::test::Multiakcje.powiazane[TestItem::kwota] = {TestItem::kwota, TestItem::aktywny};
    Zaznacz({2, 3});
    Dialog({{TestItem::kwota, "7"}, {TestItem::aktywny, "0"}});
    Pozycja(TestItem::kwota)->Click();
    EXPECT_EQ(Kwoty({2, 3}, true), std::vector<int>({7, 7}));
    EXPECT_FALSE(Zapisane(3, "aktywny").toBool());

    // Cancel releases the first row's object and changes nothing.
    Dialog({{TestItem::kwota, "99"}}, mrCancel);
    Pozycja(TestItem::kwota)->Click();
    EXPECT_EQ(Kwoty({2, 3}, true), std::vector<int>({7, 7}));
    EXPECT_EQ(Kwoty({2, 3}, false), std::vector<int>({7, 7}));
    EXPECT_EQ(b->Get_RozObiekt(), nullptr);
    // The one snapshot belongs to the linked change above; the cancelled dialog added none.
    EXPECT_EQ(Migawek(), 1);
}

TEST_F(MultiakcjeTest, ErrorsAndWarningsDecideWhatIsSavedAndMemoryStaysAsStored)
{
    // Row 3 has no name: an error. A kwota above 100 is a warning.
    Baza()->Execute(QStringLiteral("update test_item set nazwa = ' ' where id = 3"));
    // The name was changed behind the list's back, so the list is loaded again to let the objects
    // see it.
    lista->PobierzListe(true, false);
    struct Przypadek
    {
        const char *opis;
        std::vector<int> wiersze;
        QString kwota;
        int bladZapisu;
        std::deque<int> odpowiedzi;
        QString tytul;
        std::vector<int> zapisane; // rows 1, 2, 3 afterwards, in the database and in memory
        int kopii;                 // in the undo snapshot; 0 for none
    };
    const QString bledy = QStringLiteral("Zmiany nie zostaną wprowadzone ponieważ zostały wykryte błędy:");
    // A value of 150 is above 100 and brings the question; 50 does not. One faulty row stops the
    // whole batch, even the two good ones. A refused save stops only its own row: row 1 stays at
    // 10, row 2 gets 50 and leaves the only copy.
    const Przypadek przypadki[] = {
            {"warnings, yes", {1, 2}, "150", 0, {mrYes}, "Ostrzeżenie", {150, 150, 30}, 2},
            {"warnings, no", {1, 2}, "150", 0, {mrNo}, "Ostrzeżenie", {10, 20, 30}, 0},
            {"an error after two good rows", {1, 2, 3}, "50", 0, {}, bledy, {10, 20, 30}, 0},
            {"a save refused", {1, 2}, "50", 7, {},
             PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ZapisZmianBlad2")), {10, 50, 30}, 1},
    };
    for (const Przypadek &p : przypadki) {
        SCOPED_TRACE(p.opis);
        OtworzRamke(true);
        Zaznacz(p.wiersze);
        // The error hits just the next save, which is row 1's.
        if (p.bladZapisu)
            km::test::FailNextTestItemSave(p.bladZapisu);
        // Collects the message windows and answers them in order; an empty list is for messages
        // that only inform.
        OknaKomunikatow okna(p.odpowiedzi);
        Dialog({{TestItem::kwota, p.kwota}});
        Pozycja(TestItem::kwota)->Click();
        ASSERT_EQ(okna.Okna.size(), 1);
        EXPECT_EQ(okna.Okna[0].value(0), p.tytul);
        if (p.tytul == bledy) {
            EXPECT_TRUE(okna.Okna[0].value(1).contains("Nazwa jest wymagana."))
                    << okna.Okna[0].value(1).toStdString();
        }
        EXPECT_EQ(Kwoty({1, 2, 3}, true), p.zapisane);
        // After a refusal the objects must go back to the stored values, or a later save would
        // write the rejected ones.
        EXPECT_EQ(Kwoty({1, 2, 3}, false), p.zapisane) << "memory as stored";
        for (int id : {1, 2, 3})
            EXPECT_FALSE(Element(id)->Get_zmiana()) << id;
        EXPECT_EQ(ramka->Get_base()->StosZmienionych.IloscOstatnich(), p.kopii);
        ZamknijRamke();
        // Brings back 10, 20 and 30 for the next case; the blank name of row 3 stays, as the third
        // case depends on it.
        Baza()->Execute(QStringLiteral("update test_item set kwota = id * 10"));
        lista->PobierzListe(true, false);
    }
}

TEST_F(MultiakcjeTest, TheBindersOwnActionsRunOnEveryRow)
{
    OtworzRamke(true);
    Zaznacz({1, 2});
    Pozycja(101)->Click();
    EXPECT_TRUE(Zapisane(2, "aktywny").toBool());
    // Row 1 was active already, so it leaves no copy to undo.
    ASSERT_EQ(ramka->Get_base()->StosZmienionych.IloscOstatnich(), 1) << "only row 2 changed";

    // An action over all rows together saves them and leaves no snapshot.
    Zaznacz({1, 3});
    Pozycja(201)->Click();
    // The action adds 5 to the rows selected: 10 becomes 15 and 30 becomes 35, while row 2 keeps
    // 20.
    EXPECT_EQ(Kwoty({1, 2, 3}, true), std::vector<int>({15, 20, 35}));
    EXPECT_EQ(Migawek(), 1);

    // Refused by the binder: nothing is saved.
    km::test::Multiakcje.wynikWlasnej = false;
    Pozycja(201)->Click();
    // Had the refused run been saved, the values would be 20 and 40.
    EXPECT_EQ(Kwoty({1, 3}, true), std::vector<int>({15, 35}));
}

TEST_F(MultiakcjeTest, InDatasetModeTheModulesObjectsAreSavedAndDropped)
{
    OtworzRamke(false);
    Zaznacz({1, 2});
    int maksimum = 0;
    // 120 is above the warning limit of 100, so one question has to be answered with yes.
    OknaKomunikatow okna({mrYes});
    // The bar's range is read while the question is on the screen, in the middle of the action.
    okna.przyOknie = [&] { maksimum = ramka->multiakcjePB->Max(); };
    Dialog({{TestItem::kwota, "120"}});
    Pozycja(TestItem::kwota)->Click();
    // Two rows, each counted for the change and for the save, make 4.
    EXPECT_EQ(maksimum, 4) << "once over the rows, once over the save";
    EXPECT_EQ(Kwoty({1, 2}, true), std::vector<int>({120, 120}));
    EXPECT_EQ(ramka->ListaGrid->Get_NodeCaption(ramka->ListaGrid->GetFirst(), 1), "120");
    EXPECT_EQ(Kwoty({1, 2}, false), std::vector<int>({10, 20})) << "the caller's list is not the module's";
}

} // namespace

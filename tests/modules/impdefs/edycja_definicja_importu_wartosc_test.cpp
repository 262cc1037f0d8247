// The binder of a driver's value and its edit window on the demo data: which columns it edits,
// the definition a typed name brings with it, renaming a definition for every driver, the edit
// window, and an in-grid edit saved at once after another host deleted the definition.
#include "tests/modules/impdefs/okno_kierowcy_fixture.h"

#include "modules/impdefs/edycja_definicja_importu_wartosc_base.h"
#include "modules/impdefs/edycja_definicja_importu_wartosc_form.h"

#include "framework/prosty_nowy_unit.h"
#include "framework/szybka_edycja.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/ostoja/syskierowca.h"
#include "platform/vcl/comctrls.h"
#include "platform/vdx/vdxedits.h"

#include <QFontMetrics>
#include <QWidget>

namespace {

namespace W = SysDefinicjaImportuWartosc;

using Wartosci = km::test::OknoKierowcy;

using km::test::Znajdz;

// When no TEdit of that name is found, ASSERT_NE leaves just this helper: the failure is recorded,
// nothing is typed and the calling test runs on.
void Wpisz(TWinControl *w, const char *nazwa, const QString &tekst)
{
    auto *e = qobject_cast<TEdit *>(Znajdz(w, QString::fromLatin1(nazwa)));
    ASSERT_NE(e, nullptr) << nazwa;
    e->SetText(tekst);
}

TEST(BinderWartosci, MapsExactlyTheTwoColumnNames)
{
    KontekstVCL kontekst(nullptr);
    Tedycja_definicja_importu_wartosc_base baza(nullptr, &kontekst);
    // Names are matched exactly, case included: "Wartosc" and "NAZWA" give 0, as do the empty name
    // and id_di, a real column that the binder does not edit.
    const std::pair<const char *, int> przypadki[] = {
        { "wartosc", W::wartosc }, { "nazwa", W::definicja }, { "Wartosc", 0 },
        { "NAZWA", 0 },            { "id_di", 0 },            { "", 0 },
    };
    for (const auto &[pole, id] : przypadki)
        EXPECT_EQ(baza.PropertyZPola(QString::fromLatin1(pole)), id) << pole;
}

TEST_F(Wartosci, ANewRowWithANewNameBringsOneDefinitionAndIsStoredTrimmed)
{
    Otworz(4, nullptr, true);
    TSysListaDefinicjaImportu *definicje = okno->Firma()->Get_SysListaDefinicjaImportu();
    const int przed = definicje->Size();
    // Set up before the click on nowy, since the modal strip is filled and applied while that
    // click is still running. The outer blanks typed here are expected to be gone from the stored
    // texts, the one inside "7077 1234" to stay.
    km::test::ModalResponder pasek("prosty_nowy_form", [](vcl::modal::Window &w) {
        auto *pas = static_cast<Tprosty_nowy_form *>(w.Form);
        Wpisz(pas, "SysDefinicjaImportuE", QStringLiteral("  Karta paliwowa Orlen "));
        Wpisz(pas, "wartoscE", QStringLiteral(" 7077 1234 "));
        pas->zastosujSB->Click();
    });
    ramka->nowy->Click();
    ASSERT_EQ(definicje->Size(), przed + 1);
    auto *nowa = definicje->Get(definicje->Size() - 1);
    EXPECT_EQ(nowa->Get_nazwa(), "Karta paliwowa Orlen");
    // An id above 0 means the definition already has its database row, with no ZapiszZmiany called
    // here; one not yet stored has id 0, as in the next test.
    EXPECT_GT(nowa->Get_id(), 0);
    EXPECT_EQ(Wartosc("select count(*) from definicja_import where nazwa = 'Karta paliwowa Orlen'"
                      " and id_f = 1").toInt(), 1);
    EXPECT_EQ(WartosciWBazie(4), (QStringList { "Karta paliwowa Orlen|7077 1234",
                                                "Numer karty kierowcy|PL0000055501234" }));
    // The grid's list can lag behind the database, so its rows are compared once both records are
    // in; read at once, it could still show the driver's one old row.
    Poczekaj([&] { return lista->RecordCount() == 2; });
    EXPECT_EQ(Wiersze(), (QStringList { "Karta paliwowa Orlen|7077 1234",
                                        "Numer karty kierowcy|PL0000055501234" }));
}

TEST_F(Wartosci, ACommittedValueOfADeletedDefinitionGetsANewOne)
{
    Otworz(1);
    TSysDefinicjaImportuWartosc *dkv = WartoscDefinicji("Karta paliwowa DKV");
    TSysDefinicjaImportu *stara = dkv->Get_SysDefinicjaImportu();
    stara->Set_do_usuniecia(QString(), true);
    // The list's binder edits a copy and commits it into the row's object.
    KontekstVCL kontekst(nullptr);
    // With ZapisDoBazy at 0 the commit stops at the objects, so the new definition still has id 0
    // after Zatwierdz.
    kontekst.ZapisDoBazy = 0;
    auto *baza = vcl::Create<Tedycja_definicja_importu_wartosc_base>(dkv, &kontekst);
    ASSERT_TRUE(baza->Zatwierdz());
    // Read again from dkv, because the commit swaps the reference: the value now points to a fresh
    // object that carries over the deleted one's name.
    TSysDefinicjaImportu *nowa = dkv->Get_SysDefinicjaImportu();
    ASSERT_NE(nowa, nullptr);
    EXPECT_NE(nowa, stara);
    EXPECT_EQ(nowa->Get_id(), 0);
    EXPECT_EQ(nowa->Get_nazwa(), "Karta paliwowa DKV");
    baza->ZwolnijRozObiekt();
    delete baza;

    okno->ZapiszZmiany();
    // The old definition is looked up by id because its name survives: driver 1 still has "Karta
    // paliwowa DKV", now through a row with another id.
    EXPECT_EQ(Wartosc("select count(*) from definicja_import where id_di = 1").toInt(), 0);
    EXPECT_EQ(WartosciWBazie(1), (QStringList { "Karta paliwowa DKV|7034 5612 0098 1234",
                                                "Kod w systemie kadrowym|KAD-0117",
                                                "Numer karty kierowcy|PL0000012345678" }));
    // The other driver's value went with the old definition.
    EXPECT_EQ(WartosciWBazie(2), (QStringList { "Karta paliwowa Shell|7002 8811 4410 0021",
                                                "Numer karty kierowcy|PL0000098765432" }));
}

TEST_F(Wartosci, ANameTypedInTheEditWindowRenamesTheDefinitionForEveryDriver)
{
    Otworz(1);
    TSysDefinicjaImportuWartosc *numer = WartoscDefinicji("Numer karty kierowcy");
    KontekstVCL kontekst = ramka->KontekstRamki();
    kontekst.Wlasciciel = Application;
    auto *edycja = vcl::Create<Tedycja_definicja_importu_wartosc_form>(numer, &kontekst);
    edycja->Show();
    Application->ProcessMessages();
    EXPECT_EQ(edycja->SysDefinicjaImportuE->Text(), "Numer karty kierowcy");
    EXPECT_EQ(edycja->wartoscE->Text(), "PL0000012345678");
    // Both texts stop at 50 characters. The width check below uses the same 50: with an average
    // character of 6 pixels, each edit has to be at least 300 wide.
    EXPECT_EQ(edycja->SysDefinicjaImportuE->MaxLength(), 50);
    EXPECT_EQ(edycja->SysDefinicjaImportuE->Wymagany(), 1);
    EXPECT_EQ(edycja->wartoscE->MaxLength(), 50);
    // Fifty characters of a name fit in its field.
    for (TVDXEdit *pole : { edycja->SysDefinicjaImportuE, edycja->wartoscE })
        EXPECT_GE(pole->Width(), QFontMetrics(pole->Widget()->font()).averageCharWidth() * 50);
    // Each edit is named by a label on its left.
    for (const auto &[pole, nazwa] :
         { std::pair { edycja->SysDefinicjaImportuE, W::definicja }, { edycja->wartoscE, W::wartosc } }) {
        // Left is relative to the parent, so label and edit can be compared because they share
        // one. A label at 8 and 100 wide ends at 108, and the edit may start there or further
        // right.
        TVDXBoundLabel *etykieta = pole->BoundLabel();
        EXPECT_EQ(etykieta->Caption(), TSysDefinicjaImportuWartosc::Get_NazwaProperta(nazwa));
        EXPECT_FALSE(etykieta->Caption().isEmpty());
        EXPECT_TRUE(etykieta->Showing());
        EXPECT_EQ(etykieta->Parent(), pole->Parent());
        EXPECT_GE(etykieta->Left(), 0);
        EXPECT_LE(etykieta->Left() + etykieta->Width(), pole->Left());
        // ... and shows its whole text.
        EXPECT_GE(etykieta->Width(),
            QFontMetrics(etykieta->Widget()->font()).horizontalAdvance(etykieta->Caption()))
            << etykieta->Caption().toStdString();
    }
    edycja->SysDefinicjaImportuE->SetText(QStringLiteral(" Karta kierowcy (tachograf) "));
    ASSERT_TRUE(edycja->Get_base()->Zatwierdz());
    vcl::Free(edycja);

    okno->ZapiszZmiany();
    // The name was typed for driver 1 and is checked on driver 2, whose number stays as it was:
    // the name lives in the shared definition. The renamed row also moves from last to first, as
    // "Karta k" sorts before "Karta p".
    EXPECT_EQ(WartosciWBazie(2), (QStringList { "Karta kierowcy (tachograf)|PL0000098765432",
                                                "Karta paliwowa DKV|7034 5612 0098 5678",
                                                "Karta paliwowa Shell|7002 8811 4410 0021" }));
}

TEST_F(Wartosci, AValueEditedInTheGridAfterAnotherHostDeletedItIsNotStored)
{
    Otworz(1, nullptr, true);
    {
        // The list is already open, so it still holds the row when definition 3, "Numer karty
        // kierowcy", is deleted through this second TSysFirma, which plays the other host. It is
        // declared before definicja, which works in its context and so is destroyed first.
        TSysFirma inna(1, nullptr, true, false);
        TSysDefinicjaImportu definicja(inna.Get_Kontekst(), 3, true);
        definicja.Set_do_usuniecia(QString(), false);
        ASSERT_TRUE(definicja.Zapisz());
    }
    QStringList komunikaty;
    // The message comes up inside Zakoncz, so its answer is set up first: the text is kept for the
    // check and the box is closed with OK.
    km::test::ModalResponder odpowiedz("TMessageForm", [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDOK);
    });
    Zaznacz({ "Numer karty kierowcy" });
    ramka->edycja->Click();
    Tszybka_edycja *edytor = ramka->SzybkaEdycja();
    ASSERT_TRUE(edytor && edytor->CzyAktywna());
    auto *pole = qobject_cast<TEdit *>(edytor->PierwszaKontrolka());
    ASSERT_NE(pole, nullptr);
    pole->SetText(QStringLiteral("PL0000000000001"));
    edytor->Zakoncz(true);
    ASSERT_FALSE(komunikaty.isEmpty());
    EXPECT_TRUE(komunikaty.join('\n').contains("usunięty przez innego użytkownika"))
        << komunikaty.join('\n').toStdString();
    EXPECT_EQ(Wartosc("select count(*) from definicja_import_wartosc where id_di = 3").toInt(), 0);
    // The count by id would miss a value saved under a replacement definition, such as the commit
    // makes in ACommittedValueOfADeletedDefinitionGetsANewOne; this one finds the typed number
    // under whichever definition it landed.
    EXPECT_EQ(Wartosc("select count(*) from definicja_import_wartosc"
                      " where wartosc = 'PL0000000000001'").toInt(), 0);
}

} // namespace

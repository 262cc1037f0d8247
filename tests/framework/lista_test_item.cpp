/*
 * Supplies a small list frame, its edit window and a multi-action binder over TTestItem objects,
 * with the fixture that opens them. SetUp prepares the table and a firm whose context holds the
 * item list; OtworzRamke then builds a form, passes the settings in a KontekstVCL and waits for
 * the first refresh. The frame has an SQL query for its rows and can also fill its dataset from an
 * object list. Its overrides record steps, windows and refreshes for tests to compare, and the
 * global Multiakcje scripts the binder's answers.
 */
#include "tests/framework/lista_test_item.h"

#include "platform/ado/adodb.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vdx/vdxedits.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdbgrid.h"
#include "tests/support/modal.h"

namespace km::test {

namespace {

void DodajKolumne(TDBGridColumns *kolumny, const char *pole, int szerokosc)
{
    TColumn *k = kolumny->Add();
    k->SetFieldName(QString::fromLatin1(pole));
    k->SetWidth(szerokosc);
}

} // namespace

// Shared by the binders of a test, which read it at the moment of the call. SetUp puts back the
// defaults so that one test's script doesn't reach the next.
UstawieniaMultiakcji Multiakcje;

// A property without an entry gives an empty deque, not an error.
std::deque<int> TBinderMultiakcji::MultiakcjePowiazane(int propertyId)
{
    const auto it = Multiakcje.powiazane.find(propertyId);
    return it == Multiakcje.powiazane.end() ? std::deque<int>() : it->second;
}

// Works on the binder's own object, while WykonajMultiakcjeWlasna below gets a list of objects.
// Numbers other than 101 do nothing.
void TBinderMultiakcji::WykonajMultiakcje(int akcja)
{
    if (akcja == 101)
        static_cast<TTestItem *>(Get_RozObiekt())->Set_aktywny(true);
}

// Action 201 adds 5 to each object, so amounts 10 and 20 become 15 and 25. The result comes from
// the script and not from the work done, so a test can have the amounts changed and still get
// false.
bool TBinderMultiakcji::WykonajMultiakcjeWlasna(int akcja, std::deque<TRozObiekt *> *obiekty)
{
    if (akcja == 201)
        for (TRozObiekt *o : *obiekty)
            static_cast<TTestItem *>(o)->Set_kwota(static_cast<TTestItem *>(o)->Get_kwota() + 5);
    return Multiakcje.wynikWlasnej;
}

// The copy is of this same class, so it refuses deletion just as the source does. It keeps the id
// but belongs to the context given.
TRozObiekt *TPozycjaChroniona::KopiaW(TRozKontekst *kontekst) const
{
    auto *kopia = new TPozycjaChroniona(kontekst, Get_id(), false);
    kopia->Kopiuj(*this);
    return kopia;
}

// The refusal comes with its reason, which the caller receives through the reference.
bool TPozycjaChroniona::CzyMoznaUsunac(QString &powod) const
{
    powod = QStringLiteral("Pozycji chronionej nie można usunąć.");
    return false;
}

OknoPozycji::OknoPozycji(KontekstVCL *kontekst, TRozObiekt *obiekt)
    : Tszablon_edycja_core_VCL(kontekst, QStringLiteral("testmod.dll"), obiekt)
{
    SetName(QStringLiteral("edycja_pozycji_form"));
    nazwa = new TVDXEdit(this);
    nazwa->SetParent(GroupBox1);
    nazwa->SetBounds(90, 22, 240, 21);
    kwota = new TVDXEdit(this);
    kwota->SetParent(GroupBox1);
    kwota->SetBounds(90, 52, 100, 21);
}

// The cast holds because this window is opened only for TTestItem objects.
TTestItem *OknoPozycji::Obiekt() const
{
    return static_cast<TTestItem *>(Get_base()->Get_RozObiekt());
}

Tszablon_edycja_base *OknoPozycji::NowaBaza(TRozObiekt *obiekt, KontekstVCL *kontekst)
{
    return vcl::Create<TTestItemBinder>(obiekt, kontekst);
}

// Ties each property to its control. The two loops below run over the same ids, so a new field has
// to be added in all three places.
void OknoPozycji::ZarejestrujVCL()
{
    m_baza->MapaKomponentow[TestItem::nazwa] = TListaComponent({ nazwa });
    m_baza->MapaKomponentow[TestItem::kwota] = TListaComponent({ kwota });
}

void OknoPozycji::InicjalizujWszystkieVCL()
{
    for (int id : {TestItem::nazwa, TestItem::kwota})
        m_baza->InicjalizujVCL(id);
}

// The fields are refreshed from the object first, and the base class then does its own part.
void OknoPozycji::OdswiezWidok()
{
    for (int id : {TestItem::nazwa, TestItem::kwota})
        m_baza->OdswiezVCL(id);
    Tszablon_edycja_core_VCL::OdswiezWidok();
}

RamkaTestItem::RamkaTestItem(KontekstVCL *ctx) : Tramka_lista_core_VCL(ctx)
{
    SetName(QStringLiteral("lista_test_item_frame"));
    dodatkowy = new TToolButton(this);
    dodatkowy->SetName(QStringLiteral("dodatkowy"));
    dodatkowy->SetParent(ToolBarDodatkowy);
    // Only counts the clicks, so a test can tell whether the extra button reached its handler.
    dodatkowy->OnClick = [this](TObject *) { ++klikniecia; };
    SortujDomyslnie = false; // rows in the list's order
    // The column names must match the dataset fields set up in Konfiguruj and filled in
    // OnFillDataset.
    TDBGridColumns *kolumny = ListaGrid->Columns();
    DodajKolumne(kolumny, "nazwa", 200);
    DodajKolumne(kolumny, "kwota", 80);
    DodajKolumne(kolumny, "aktywny", 60);
}

// The steps are noted in kroki as they run, so a test can check the order in which the base class
// calls the overrides.
void RamkaTestItem::Konfiguruj()
{
    kroki << QStringLiteral("Konfiguruj");
    Lista->SetCommandText(QStringLiteral("select id, nazwa, kwota, aktywny from test_item order by id"));
    Lista->FieldDefs()->Add(QStringLiteral("id"), ftInteger);
    Lista->FieldDefs()->Add(QStringLiteral("nazwa"), ftWideString, 100);
    Lista->FieldDefs()->Add(QStringLiteral("kwota"), ftInteger);
    Lista->FieldDefs()->Add(QStringLiteral("aktywny"), ftBoolean);
}

// With dajNowaListe off the frame gets null, which lets a test play a list that offers no objects.
// Otherwise a new list is loaded in the firm's context.
TRozListaObiekt *RamkaTestItem::NowaListaObiektow()
{
    kroki << QStringLiteral("NowaListaObiektow");
    if (!dajNowaListe)
        return nullptr;
    auto *nowa = new TTestItemList(Get_SysFirma()->Get_Kontekst());
    nowa->PobierzListe(true, false);
    return nowa;
}

TRozListaObiekt *RamkaTestItem::ListaObiektowKontekstu()
{
    auto *kontekst = reinterpret_cast<TRozKontekst *>(Get_Kontekst());
    return kontekst ? kontekst->Lista<TTestItemList>() : nullptr;
}

// An object missing from the context's list is created and added to it, so that a later request
// for the same id can find that object instead of making a second one. Without a firm there is no
// list to search and the answer is null.
TRozObiekt *RamkaTestItem::Obiekt(int id)
{
    TSysFirma *f = Get_SysFirma();
    if (!f)
        return nullptr;
    auto *l = f->Get_Kontekst()->Lista<TTestItemList>();
    TRozObiekt *o = (*l)(TGUID(), id);
    if (!o) {
        o = new TTestItem(f->Get_Kontekst(), id, true);
        l->PushBack(o, false, false, false);
    }
    return o;
}

// The binder starts without an object.
Tszablon_edycja_base *RamkaTestItem::UtworzBazeEdycji(KontekstVCL *kontekst)
{
    kroki << QStringLiteral("UtworzBazeEdycji");
    return vcl::Create<TBinderMultiakcji>(nullptr, kontekst);
}

// Notes the object and the owner before the window is made, so a test can see what was opened and
// for whom.
Tszablon_edycja_form *RamkaTestItem::UtworzOknoEdycjiObiektu(TRozObiekt *obiekt,
                                                             KontekstVCL *kontekst)
{
    okna.emplace_back(obiekt, kontekst->Wlasciciel);
    return vcl::Create<OknoPozycji>(kontekst, obiekt);
}

// 101 and 201 are the actions the binder carries out; other numbers are looked up as properties on
// a throwaway item.
QString RamkaTestItem::NazwaWlasciwosci(int propertyId)
{
    if (propertyId == 101)
        return QStringLiteral("Aktywuj");
    if (propertyId == 201)
        return QStringLiteral("Dodaj 5");
    return TTestItem(nullptr, 0, false).NazwaProperta(propertyId);
}

// Each object becomes one record: Append starts it, the fields are set, and Post stores it before
// the next begins.
void RamkaTestItem::OnFillDataset()
{
    for (TRozObiekt *o : *Get_RozListaObiekt()) {
        auto *t = static_cast<TTestItem *>(o);
        Lista->Append();
        Lista->FieldByName(QStringLiteral("id"))->SetAsInteger(t->Get_id());
        Lista->FieldByName(QStringLiteral("guid"))->SetValue(Variant(t->Get_guid()));
        Lista->FieldByName(QStringLiteral("nazwa"))->SetAsString(t->Get_nazwa());
        Lista->FieldByName(QStringLiteral("kwota"))->SetAsInteger(t->Get_kwota());
        Lista->FieldByName(QStringLiteral("aktywny"))->SetAsBoolean(t->Get_aktywny());
        Lista->Post();
    }
}

// The column is ignored: the hint depends on the row's id alone, and an id without an entry gives
// an empty text.
QString RamkaTestItem::TekstPodpowiedzi(int, const sIdGuid &klucz)
{
    const auto it = podpowiedzi.find(klucz.id);
    return it == podpowiedzi.end() ? QString() : it->second;
}

void RamkaTestItem::ImportZPliku(TSysFirma *firma)
{
    if (przyImporcie)
        przyImporcie(firma);
}

// Counts the call before the base class does the refresh.
int RamkaTestItem::Odswiez()
{
    ++odswiezenia;
    return Tramka_lista_core_VCL::Odswiez();
}

// ---------------------------------------------------------------------------------------------

void ListaTestItemFixture::SetUp()
{
    HostFixture::SetUp();
    reportModalFailuresToGTest();
    czas = std::make_unique<rtl::VirtualTime>(EncodeDateTime(2024, 3, 31, 10, 0, 0, 0));
    PrepareTestItems(Baza());
    // Done before a frame exists, so no binder sees an earlier test's script.
    Multiakcje = UstawieniaMultiakcji();
    firma = std::make_unique<TSysFirma>(1, Baza(), true, false);
    // The list belongs to the firm's context; the fixture only borrows it, so the pointer is good
    // no longer than the firm.
    lista = firma->Get_Kontekst()->Lista<TTestItemList>();
    lista->PobierzListe(true, false);

    glowne = vcl::Create<TForm>(Application);
    glowne->SetName(QStringLiteral("glowne_form"));
    glowne->SetFormStyle(fsMDIForm);
    glowne->SetBounds(0, 0, 1100, 800);
    Application->SetMainForm(glowne);
    // Answers messages sent to the main window with 0 and does nothing more.
    glowne->WindowProc = [](TMessage &m) { m.Result = 0; };
}

void ListaTestItemFixture::TearDown()
{
    // Goes from user to used: the frame first, then the main window, then the firm, and last the
    // base fixture with the database the firm was built on.
    ZamknijRamke();
    vcl::Free(glowne);
    Application->SetMainForm(nullptr);
    Application->ProcessMessages();
    firma.reset();
    czas.reset();
    vcl::modal::ClearResponders();
    HostFixture::TearDown();
}

RamkaTestItem *ListaTestItemFixture::OtworzRamke(bool obiektowy, int fl,
                                                 const std::function<void(KontekstVCL &)> &ustaw)
{
    forma = vcl::Create<TForm>(Application);
    forma->SetName(QStringLiteral("lista_test_item_form"));
    forma->SetCaption(QStringLiteral("Pozycje testowe"));
    forma->SetBounds(0, 0, 900, 500);
    KontekstVCL k(forma.data());
    k.Rodzic = forma;
    k.fl = fl;
    if (obiektowy) {
        k.RozKontekst = firma->Get_Kontekst();
        k.ObiektWywolujacego = 1;
    }
    // Runs after the defaults are set and before the frame is created, so a test can override any
    // of them.
    if (ustaw)
        ustaw(k);
    ramka = vcl::Create<RamkaTestItem>(&k);
    forma->Show();
    ramka->PoczekajNaOdswiezenie();
    // The opening refresh is dropped from the count, so a test counts from 0 only those it causes.
    ramka->odswiezenia = 0;
    return ramka;
}

// Can be called with nothing open, as TearDown does when a test has closed the frame itself. The
// frame goes with its form, so its pointer is only cleared.
void ListaTestItemFixture::ZamknijRamke()
{
    if (forma)
        vcl::Free(forma);
    ramka = nullptr;
}

// Returns the ids in the order the grid shows them, so it checks sorting and filtering as well as
// content. It needs an open frame.
std::vector<int> ListaTestItemFixture::Wiersze()
{
    std::vector<int> ids;
    for (PVirtualNode w = ramka->ListaGrid->GetFirst(); w; w = ramka->ListaGrid->GetNext(w))
        ids.push_back(ramka->ListaGrid->GetNodeData(w)->id);
    return ids;
}

void ListaTestItemFixture::Zaznacz(const std::vector<int> &ids)
{
    std::vector<TVDXIdGuid> klucze;
    for (int id : ids)
        klucze.push_back(TVDXIdGuid{id, TGUID()});
    ramka->ListaGrid->Set_Selected(klucze);
}

TTestItem *ListaTestItemFixture::Element(int id) const
{
    return static_cast<TTestItem *>((*lista)(TGUID(), id));
}

// Reads the table, where Element reads the object in memory; comparing the two shows whether a
// change was saved.
Variant ListaTestItemFixture::Zapisane(int id, const char *kolumna) const
{
    return StoredTestItem(Baza(), id, QLatin1String(kolumna));
}

} // namespace km::test

#include "framework/szablon_edycja_core_VCL_unit.h"

#include "framework/ilistview.h"
#include "framework/odswiezthread.h"
#include "framework/szablon_edycja_base.h"
#include "funkcje/host_modules.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/win/messages.h"
#include "ramka/ramka_lista_vt.h"

#include <algorithm>

namespace {

constexpr uint16_t VK_F5 = 0x74;

QString Tekst(const char *klucz)
{
    return PobierzTekstZasobu(QLatin1String(klucz));
}

// The first direct child of a control that is a list frame.
Tramka_lista_vtree *RamkaWsrodDzieci(const TWinControl *rodzic)
{
    if (!rodzic)
        return nullptr;
    for (int i = 0; i < rodzic->ControlCount(); ++i)
        if (auto *ramka = qobject_cast<Tramka_lista_vtree *>(rodzic->Controls(i)))
            return ramka;
    return nullptr;
}

} // namespace

Tszablon_edycja_core_VCL::Tszablon_edycja_core_VCL(KontekstVCL *kontekst,
                                                   const QString &nazwaModulu,
                                                   TRozObiekt *obiekt)
    : Tszablon_edycja_form(kontekst ? kontekst->Wlasciciel : nullptr, nazwaModulu,
                           QStringLiteral("Resstrings_IDS_Nowy"),
                           QStringLiteral("Resstrings_IDS_Edycja")),
      widok_(this),
      obiektPoczatkowy_(obiekt)
{
    if (kontekst)
        kontekst_ = *kontekst;
    kontekst_.Viewer = &widok_;

    OdswiezTB = new TToolButton(this);
    OdswiezTB->SetName(QStringLiteral("OdswiezTB"));
    OdswiezTB->SetParent(NewToolBarFrontAdditional);
    OdswiezTB->SetImageIndex(10);
    OdswiezTB->SetLeft(40);
    OdswiezTB->OnClick = [this](TObject *s) { OdswiezTBClick(s); };
    zapisz_zamknij->SetHint(QString());
    zapisz->SetHint(QString());
    zapisz_nast->SetHint(QString());
    OnKeyDown = [this](TObject *s, uint16_t &k, TShiftState sh) { FormKeyDown(s, k, sh); };
}

Tszablon_edycja_core_VCL::~Tszablon_edycja_core_VCL()
{
    niszczone_ = true;
    StopOdswiezThread(&watek_);
    if (baza_) {
        baza_->ZwolnijRozObiekt();
        delete baza_;
        baza_ = nullptr;
    }
}

void Tszablon_edycja_core_VCL::PoKonstrukcji()
{
    Tszablon_edycja_form::PoKonstrukcji();
    Set_base(NowaBaza(obiektPoczatkowy_, &kontekst_));
    obiektPoczatkowy_ = nullptr;
    if (baza_ && baza_->Get_RozObiekt())
        baza_->Get_RozObiekt()->DodajView(&widok_);
    ZarejestrujVCL();

    zapisz_zamknij->SetCaption(Tekst("Resstrings_IDS_firma__szablon_edycja_unit__zapisz_zamknij"));
    zapisz_zamknij->SetHint(
            Tekst("Resstrings_IDS_zarz_uz__szablon_edycja_unit__zapisz_zamknij_Hint"));
    zapisz->SetCaption(Tekst("Resstrings_IDS_Quintor__ChildWin__zap1"));
    zapisz->SetHint(Tekst("Resstrings_IDS_zarz_uz__szablon_edycja_unit__zapisz_Hint"));
    zapisz_nast->SetCaption(Tekst("Resstrings_IDS_Quintor__dodaj_unit__nastepny"));
    zapisz_nast->SetHint(Tekst("Resstrings_IDS_zarz_uz__szablon_edycja_unit__zapisz_nast_Hint"));
    OdswiezTB->SetHint(Tekst("Resstrings_IDS_cofnij_wszystkie_zmiany"));
    // Committed to the caller only, not saved: the buttons say so.
    if (baza_ && !baza_->ZapisDoBazy) {
        zapisz_zamknij->SetCaption(QStringLiteral("Zatwierdź i zamknij"));
        zapisz->SetCaption(Tekst("Resstrings_IDS_Faktura_zatwierdz"));
        zapisz_nast->SetCaption(QStringLiteral("Zatwierdź i następny"));
    }
}

bool Tszablon_edycja_core_VCL::Set_base(Tszablon_edycja_base *baza)
{
    if (baza == baza_)
        return false;
    if (baza_) {
        try {
            delete baza_;
        } catch (vcl::Exception &e) {
            PokazWyjatek(QStringLiteral(
                                 "Wystąpił błąd w funkcji (Tszablon_edycja_core_VCL::Set_base):\n"),
                         &e);
            return false;
        } catch (...) {
            PokazWyjatek(QStringLiteral(
                                 "Wystąpił błąd w funkcji (Tszablon_edycja_core_VCL::Set_base)"),
                         nullptr);
            return false;
        }
    }
    baza_ = baza;
    return true;
}

// ---- embedded lists ----

void Tszablon_edycja_core_VCL::DodajListView(IListView *lista)
{
    if (lista && std::find(listy_.begin(), listy_.end(), lista) == listy_.end())
        listy_.push_back(lista);
}

bool Tszablon_edycja_core_VCL::MoznaZamknacListy()
{
    bool wynik = true;
    for (IListView *lista : listy_)
        wynik = lista->MoznaZamknac() && wynik;
    return wynik;
}

void Tszablon_edycja_core_VCL::UstawListy()
{
    TRozObiekt *obiekt = baza_ ? baza_->Get_RozObiekt() : nullptr;
    const intptr_t klucz = obiekt ? intptr_t(obiekt->Get_RozKontekst()) : 0;
    for (IListView *lista : listy_)
        lista->Set_Kontekst(klucz);
    InicjalizujWszystkieVCL();
}

// ---- the template's steps ----

bool Tszablon_edycja_core_VCL::Wypelnij_Pola()
{
    try {
        id_ = baza_ && baza_->Get_RozObiekt() ? baza_->Get_RozObiekt()->Get_id() : 0;
        return true;
    } catch (const vcl::Exception &) {
        return false;
    }
}

bool Tszablon_edycja_core_VCL::Wyczysc_Pola()
{
    try {
        UstawListy();
        return true;
    } catch (const vcl::Exception &) {
        return false;
    }
}

void Tszablon_edycja_core_VCL::Wypelnij_Listy()
{
    try {
        InicjalizujWszystkieListyVCL();
        OdswiezWidok();
    } catch (const vcl::Exception &) {
        // The window shows what it could fill.
    }
}

bool Tszablon_edycja_core_VCL::Sprawdz_Pola()
{
    return baza_ && baza_->Sprawdz(Handle(), QString()).empty();
}

bool Tszablon_edycja_core_VCL::ZapiszZmiany(int t)
{
    if (!baza_)
        return false;
    const bool wynik = baza_->Zatwierdz();
    if (baza_->RozObiektZrodlowy)
        id_ = baza_->RozObiektZrodlowy->Get_id();
    if (!wynik)
        return false;
    if (t == 0) {
        tryb_ = trEdycja;
        SetCaption(TytulEdycja);
    }
    if (KodOdswiezeniaFirm != 0)
        OdswiezListeFirm(KodOdswiezeniaFirm);
    Ustaw_Nawigacje();
    Wylacz_Zapis();
    return true;
}

void Tszablon_edycja_core_VCL::Przygotuj()
{
    Tszablon_edycja_form::Przygotuj();
    if (baza_ && baza_->Get_RozObiekt() && baza_->Get_RozObiekt()->Get_zmiana())
        EditChange(this);
}

void Tszablon_edycja_core_VCL::Przywroc()
{
    if (!baza_ || baza_->EdycjaNaObiekcie)
        return;
    baza_->Set_RozObiekt(baza_->RozObiektZrodlowy);
    UstawListy();
    if (TRozObiekt *obiekt = baza_->Get_RozObiekt())
        obiekt->DodajView(&widok_);
    InicjalizujWszystkieListyVCL();
    OdswiezWidok();
}

void Tszablon_edycja_core_VCL::Zapisz_Nastepny()
{
    zapiszClickFunk();
    if (zapisz->Enabled() || !baza_)
        return;
    TRozObiekt *poprzedni = baza_->RozObiektZrodlowy;
    if (baza_->Get_RozObiekt())
        baza_->Get_RozObiekt()->UsunView(&widok_);
    if (poprzedni)
        poprzedni->UsunView(&widok_);
    TRozListaObiekt *lista = poprzedni ? poprzedni->Get_RozListaObiekt() : nullptr;
    TSysFirma *firma = poprzedni ? poprzedni->Get_SysFirma() : nullptr;
    baza_->Set_RozObiekt(baza_->NowyRozObiekt(lista, firma));
    UstawListy();
    if (TRozObiekt *obiekt = baza_->Get_RozObiekt())
        obiekt->DodajView(&widok_);
    InicjalizujWszystkieListyVCL();
    OdswiezWidok();
    // Without a list to join, the saved object has no other owner.
    if (poprzedni && poprzedni->Get_nowy_poza_lista())
        delete poprzedni;
    id_ = 0;
    SetCaption(TytulNowy);
    Ustaw_Tytul();
}

void Tszablon_edycja_core_VCL::FormCreateFunk()
{
    Tszablon_edycja_form::FormCreateFunk();
    if (!baza_)
        return;
    baza_->NoFocused.PrzywrocZdarzenia();
    baza_->NoFocused.Pomin(OdswiezTB);
    PoUstawieniuOdswiezTB();
    baza_->NoFocused.PodmienZdarzenia(NewToolBarFrontAdditional,
                                      [this](TObject *s) { KlikniecieNaPasku(s); }, true);
    PoUstawieniuPaska();
}

void Tszablon_edycja_core_VCL::KlikniecieNaPasku(TObject *Sender)
{
    if (!MoznaZamknacListy() || !baza_)
        return;
    const auto zdarzenie = baza_->NoFocused.ZnajdzZdarzenie(qobject_cast<TComponent *>(Sender));
    if (zdarzenie.flaga && !PytajODane(MB_OKCANCEL | MB_ICONQUESTION))
        return;
    if (zdarzenie.zdarzenie)
        zdarzenie.zdarzenie(Sender);
}

void Tszablon_edycja_core_VCL::Pytaj_O_Zapis(bool *canClose)
{
    // A change made just before (Esc right after typing) still waits for its debounced refresh,
    // and the save buttons would say there is nothing to save: refresh them now.
    if (watek_ && !watek_->Finished())
        OdswiezWidok();
    Tszablon_edycja_form::Pytaj_O_Zapis(canClose);
}

bool Tszablon_edycja_core_VCL::PytajODane(unsigned przyciski)
{
    // A pending refresh first, so the save buttons tell the object's state.
    if (watek_ && watek_->Started() && !watek_->Finished())
        watek_->WaitFor();
    if (!zapisz->Enabled())
        return true;
    const int odpowiedz = Komunikat(
            Handle(), PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dane_nie_zapisane")),
            przyciski);
    switch (odpowiedz) {
    case IDOK:
    case IDYES:
        zapiszClickFunk();
        return !zapisz->Enabled();
    case IDCANCEL:
        OdswiezWidok();
        return false;
    case IDNO:
        Wylacz_Zapis();
        Przywroc();
        return true;
    default:
        return true;
    }
}

void Tszablon_edycja_core_VCL::Pokaz_Na_Liscie()
{
    TRozObiekt *obiekt = baza_ ? baza_->Get_RozObiekt() : nullptr;
    if (!RamkaListy || !obiekt)
        return;
    RamkaListy->ListaGrid->Set_Selected({TVDXIdGuid{obiekt->Get_id(), obiekt->Get_guid()}});
}

void Tszablon_edycja_core_VCL::Ustaw_Tytul()
{
    auto *kontener = reinterpret_cast<TWinControl *>(Tag());
    Tramka_lista_vtree *ramka = RamkaWsrodDzieci(kontener);
    if (!RodzicJestZakladka() && ramka) {
        auto *zbior = qobject_cast<TCustomADODataSet *>(lista_);
        TField *pole = lista_ ? lista_->FindField(QStringLiteral("id")) : nullptr;
        if (id_ > 0 && zbior && pole && pole->AsInteger() == id_) {
            opisRekordu_ = ramka->ZwrocOpis(zbior);
            idOpisu_ = id_;
            SetCaption(opisRekordu_);
        } else if (id_ > 0 && id_ == idOpisu_) {
            // The list moved on (a save reopens it): the record keeps the title that named it.
            SetCaption(opisRekordu_);
        } else if (id_ < 1)
            SetCaption(TytulNowy);
        else if (!TytulEdycja.isEmpty())
            SetCaption(TytulEdycja);
        if (RodzicJestForma())
            Parent()->SetCaption(Caption());
    }
    WyslijTytul();
}

// ---- the binder's object in the window ----

void Tszablon_edycja_core_VCL::Ustaw_OdswiezTB()
{
    TRozObiekt *obiekt = baza_ ? baza_->Get_RozObiekt() : nullptr;
    OdswiezTB->SetVisible(obiekt && obiekt->Get_id() > 0 && baza_->ZapisDoBazy);
}

void Tszablon_edycja_core_VCL::OdswiezWidok()
{
    TRozObiekt *obiekt = baza_ ? baza_->Get_RozObiekt() : nullptr;
    if (obiekt && obiekt->Get_zmiana())
        Wlacz_Zapis();
    else
        Wylacz_Zapis();
    Ustaw_OdswiezTB();
}

void Tszablon_edycja_core_VCL::Zmiana()
{
    RestartOdswiezThread(&watek_, &widok_);
}

void Tszablon_edycja_core_VCL::Odswiez()
{
    OdswiezWidok();
}

HWND Tszablon_edycja_core_VCL::Get_Handle()
{
    return Handle();
}

void Tszablon_edycja_core_VCL::OdswiezTBClick(TObject *)
{
    if (!MoznaZamknacListy() || !baza_)
        return;
    baza_->CzyBledneVCL(true);
    if (zapisz->Enabled()
        && Komunikat(Handle(),
                     Tekst("Resstrings_IDS_Wszystkie_niezapisane_zmiany_zostana_utracone"),
                     MB_OKCANCEL | MB_ICONQUESTION)
                != IDOK)
        return;
    if (!baza_->Get_RozObiekt() || !baza_->RozObiektZrodlowy)
        return;
    baza_->RozObiektZrodlowy->Odswiez(true);
    Przywroc();
    if (baza_->EdycjaNaObiekcie)
        baza_->RozObiektZrodlowy = baza_->Get_RozObiekt();
    else if (baza_->Get_RozObiekt())
        baza_->RozObiektZrodlowy->Kopiuj(*baza_->Get_RozObiekt());
}

void Tszablon_edycja_core_VCL::FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift)
{
    Tszablon_edycja_form::FormKeyDown(Sender, Key, Shift);
    if (Key == VK_F5 && OdswiezTB->Enabled() && OdswiezTB->Visible())
        OdswiezTB->Click();
}

// The business-object list layer: construction and destruction, binding of list, binder,
// company and context, the business-list refill, the list query's parameters, column titles,
// row hint markers, the change-notice path and the guard of the tool buttons.
#include "framework/ramka_lista_core_vcl.h"

#include "framework/odswiezthread.h"
#include "funkcje/pustak_child_unit.h"
#include "framework/szablon_edycja_base.h"
#include "framework/szablon_edycja_unit.h"
#include "framework/szybka_edycja.h"

#include "funkcje/database.h"
#include "funkcje/drawing.h"
#include "funkcje/host_modules.h"
#include "funkcje/host_settings.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/thread.h"
#include "platform/vcl/typinfo.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/win/messages.h"

namespace {

constexpr unsigned WM_GETDLGCODE = 0x0087;
constexpr intptr_t DLGC_WANTTAB = 0x0002;

QString BladFunkcji(const char *nazwa)
{
    return QStringLiteral("Wystąpił błąd w funkcji (Tramka_lista_core_VCL::%1)")
            .arg(QLatin1String(nazwa));
}

// The frame's way of showing a failure of one of its steps, as every window step of the system
// shows it.
template<class F>
bool Chronione(const char *nazwa, F &&krok)
{
    try {
        krok();
        return true;
    } catch (vcl::Exception &e) {
        PokazWyjatek(BladFunkcji(nazwa) + QStringLiteral(":\n"), &e);
    } catch (...) {
        PokazWyjatek(BladFunkcji(nazwa), nullptr);
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction

Tramka_lista_core_VCL::Tramka_lista_core_VCL(KontekstVCL *ctx)
    : Tramka_lista_vtree(ctx ? ctx->Wlasciciel : nullptr), widok_(this), widokListy_(this)
{
    zakres_.Wyczysc();
    if (ctx)
        kontekst_ = *ctx;
    szybkieDodawanie_ = kontekst_.SzybkieDodawanie == 1;
    // Everything made with this context (binder, edit windows) tells the frame of its changes
    // unless the caller named another viewer.
    if (!kontekst_.Viewer)
        kontekst_.Viewer = &widok_;
    budujKontrolkiObiektowe();
}

void Tramka_lista_core_VCL::budujKontrolkiObiektowe()
{
    pZakresDat = new TPanel(this);
    pZakresDat->SetName(QStringLiteral("pZakresDat"));
    pZakresDat->SetParent(this);
    pZakresDat->SetAlign(alTop);
    pZakresDat->SetAlignWithMargins(true);
    pZakresDat->Margins()->SetBounds(0, 8, 0, 8);
    pZakresDat->SetBevelOuter(bvNone);
    pZakresDat->SetCaption(QString());
    pZakresDat->SetHeight(21);
    pZakresDat->SetVisible(false);
    lZakresDat = new TLabel(this);
    lZakresDat->SetName(QStringLiteral("lZakresDat"));
    lZakresDat->SetParent(pZakresDat);
    lZakresDat->SetAlign(alTop);
    lZakresDat->SetAlignment(taCenter);
    lZakresDat->SetCaption(QStringLiteral("lZakresDat"));
    lZakresDat->Font()->SetName(QStringLiteral("Segoe UI"));
    lZakresDat->Font()->SetHeight(-16);

    multiakcjePB = new TProgressBar(this);
    multiakcjePB->SetName(QStringLiteral("multiakcjePB"));
    multiakcjePB->SetParent(this);
    multiakcjePB->SetAlign(alBottom);
    multiakcjePB->SetHeight(17);
    multiakcjePB->SetVisible(false);

    // The frame's handlers take the place of the dataset frame's.
    Lista->BeforeOpen = [this](TDataSet *d) { ListaBeforeOpen(d); };
    ListaGrid->OnDrawTextNode = [this](TBaseVirtualTree *s, TCanvas *c, PVirtualNode n,
                                       TColumnIndex k, const QString &t, const TRect &r,
                                       bool &d) { ListaGridDrawTextNode(s, c, n, k, t, r, d); };
    ListaGrid->OnBeforeColumnWidthTracking = [this](TVTHeader *h, TColumnIndex k, TShiftState s) {
        ListaGridBeforeColumnWidthTracking(h, k, s);
    };
    ListaGrid->OnGetHintKind = [this](TBaseVirtualTree *s, PVirtualNode n, TColumnIndex k,
                                      TVTHintKind &r) { ListaGridGetHintKind(s, n, k, r); };
    ListaGrid->OnGetHintSize = [this](TBaseVirtualTree *s, PVirtualNode n, TColumnIndex k,
                                      TRect &r) { ListaGridGetHintSize(s, n, k, r); };
    tbImportZPliku->OnClick = [this](TObject *s) { tbImportZPlikuClick(s); };
    nowy->OnClick = [this](TObject *s) { nowyClick(s); };
    ListaGrid->OnKeyUp = [this](TObject *s, uint16_t &k, TShiftState sh) { ListaGridKeyUp(s, k, sh); };
    ListaGrid->OnScroll = [this](TBaseVirtualTree *s, int dx, int dy) { ListaGridScroll(s, dx, dy); };
    dostosuj_popup->OnPopup = [this](TObject *s) { dostosuj_popupPopup(s); };

    poprzedniaProceduraSiatki_ = ListaGrid->WindowProc;
    ListaGrid->WindowProc = [this](TMessage &m) { ListaGridWindowProc(m); };
}

void Tramka_lista_core_VCL::AfterConstruction()
{
    Tramka_lista_vtree::AfterConstruction();
    Konfiguruj();
    Tszablon_edycja_base *baza = UtworzBazeEdycji(&kontekst_);
    UstawDane(reinterpret_cast<intptr_t>(kontekst_.RozKontekst), baza, kontekst_.Zakres);
    Set_Parent(kontekst_.Rodzic);
    Set_Align(alClient);

    // The caption and owner name the layout is stored under: those of the viewer's window.
    QString tytul, wlasciciel;
    if (kontekst_.Viewer) {
        HWND uchwyt = kontekst_.Viewer->Get_Handle();
        auto *kontrolka = uchwyt ? static_cast<TWinControl *>(win::WindowObject(uchwyt)) : nullptr;
        if (kontrolka) {
            wlasciciel = kontrolka->Name();
            // Frames publish no caption of their own.
            if (!qobject_cast<TFrame *>(kontrolka) && IsPublishedProp(kontrolka, QStringLiteral("Caption")))
                tytul = GetPropValue(kontrolka, QStringLiteral("Caption")).toString();
            else if (auto *forma = qobject_cast<TForm *>(kontekst_.Wlasciciel))
                tytul = forma->Caption();
        }
    }

    ProceduraUsuwania = &Tramka_lista_core_VCL::UsunZaznaczoneWatek;

    const bool obiektowy = kontekst_.ObiektWywolujacego == 1;
    UstawRamke(NazwaDll, obiektowy, kontekst_.fl, tytul, wlasciciel, obiektowy);
    UstawPozycjeCofnij();
}

void Tramka_lista_core_VCL::BeforeDestruction()
{
    sprzatnij();
    Tramka_lista_vtree::BeforeDestruction();
}

Tramka_lista_core_VCL::~Tramka_lista_core_VCL()
{
    sprzatnij();
}

void Tramka_lista_core_VCL::sprzatnij()
{
    if (sprzatniete_)
        return;
    sprzatniete_ = true;
    // The edit windows this list opened in host windows edit its objects and call back into it:
    // they go first (closing the list asked them already).
    for (TForm *okno : OknaEdycji())
        vcl::Free(okno);
    // A refresh the thread has queued may still run here, with the list and binder in place.
    StopOdswiezThread(&watekOdswiezania_);
    // A quick edit still open releases its object while the list it was made for is there.
    edytor_.reset();
    zwolnijListe();
    zwolnijFirme();
    if (baza_)
        baza_->UsunVCL();
    delete baza_;
    baza_ = nullptr;
    for (TRozObiekt *k : nieprzywrocone_)
        delete k;
    nieprzywrocone_.clear();
    ZaznaczPoOdswiezeniu.clear();
}

std::vector<TForm *> Tramka_lista_core_VCL::OknaEdycji() const
{
    std::vector<TForm *> okna;
    if (!Application)
        return okna;
    for (int i = 0; i < Application->ComponentCount(); ++i) {
        auto *okno = qobject_cast<TForm *>(Application->Components(i));
        auto *edycja = qobject_cast<Tszablon_edycja_form *>(ZnajdzForme(okno));
        if (edycja && edycja->RamkaListy == this)
            okna.push_back(okno);
    }
    return okna;
}

bool Tramka_lista_core_VCL::MoznaZamknacOknaEdycji()
{
    for (TForm *okno : OknaEdycji()) {
        if (!okno->CloseQuery()) {
            okno->Show();
            return false;
        }
    }
    return true;
}

void Tramka_lista_core_VCL::zwolnijListe()
{
    if (!lista_)
        return;
    // Its owner destroyed it (an edited copy replaced or released): nothing left to leave.
    if (listaZyje_.expired()) {
        lista_ = nullptr;
        listaWlasna_ = false;
        return;
    }
    WyrejestrujWidokObiektow();
    lista_->UsunView(&widok_);
    if (listaWlasna_)
        delete lista_;
    lista_ = nullptr;
    listaWlasna_ = false;
}

void Tramka_lista_core_VCL::zwolnijFirme()
{
    if (firma_ && firmaWlasna_) {
        UsunSysFirme(firma_);
        delete firma_;
    }
    firma_ = nullptr;
    firmaWlasna_ = false;
}

// ---------------------------------------------------------------------------------------------
// Binding

bool Tramka_lista_core_VCL::Set_Kontekst(intptr_t kontekst)
{
    bool zmiana = false;
    Chronione("Set_Kontekst", [&] {
        if (kontekst != kontekstKlucz_) {
            kontekstKlucz_ = kontekst;
            zmiana = true;
        }
        OdswiezListe();
    });
    return zmiana;
}

bool Tramka_lista_core_VCL::Set_base(Tszablon_edycja_base *baza)
{
    if (baza == baza_)
        return false;
    return Chronione("Set_base", [&] {
        delete baza_;
        baza_ = baza;
        UtworzMenuMultiakcji();
    });
}

bool Tramka_lista_core_VCL::Set_SysFirma(TSysFirma *firma)
{
    if (firma == firma_)
        return false;
    firma_ = firma;
    return true;
}

TSysFirma *Tramka_lista_core_VCL::Get_SysFirma()
{
    if (firma_)
        return firma_;
    Chronione("Get_SysFirma", [&] {
        const int id = PobierzZmienna(QStringLiteral("aktywna_firma"), QStringLiteral("ALL")).toInt();
        auto firma = std::make_unique<TSysFirma>(id, nullptr, true, false);
        DodajSysFirme(firma.get());
        firma_ = firma.release();
        firmaWlasna_ = true;
    });
    return firma_;
}

bool Tramka_lista_core_VCL::Set_RozListaObiekt(TRozListaObiekt *lista)
{
    bool zmiana = false;
    Chronione("Set_RozListaObiekt", [&] {
        // A list destroyed by its owner is forgotten first: a new one may take its address.
        if (lista_ && listaZyje_.expired())
            zwolnijListe();
        if (lista != lista_) {
            // The frame stops watching what it no longer shows; a list it made goes with it.
            zwolnijListe();
            lista_ = lista;
            listaZyje_ = lista ? lista->Lifetime() : std::weak_ptr<const void>();
            zmiana = true;
            if (lista) {
                TRozKontekst *kontekst = lista->Get_RozKontekst();
                TSysFirma *firma = kontekst ? kontekst->Get_SysFirma() : nullptr;
                if (firmaWlasna_ && firma != firma_)
                    zwolnijFirme();
                Set_SysFirma(firma);
            }
        }
        if (lista_) {
            lista_->DodajView(&widok_);
            ZarejestrujWidokObiektow();
        }
    });
    return zmiana;
}

void Tramka_lista_core_VCL::UstawDane(intptr_t kontekst, Tszablon_edycja_base *baza,
                                      sZakresDat zakres)
{
    Set_Kontekst(kontekst);
    if (kontekstKlucz_ != 0) {
        Set_RozListaObiekt(ListaObiektowKontekstu());
    } else {
        TRozListaObiekt *nowa = NowaListaObiektow();
        Set_RozListaObiekt(nowa);
        if (nowa && lista_ == nowa)
            listaWlasna_ = true;
    }
    Set_base(baza);
    UstawZakresDat(zakres);
    if (baza_)
        baza_->NoFocused.PrzywrocZdarzenia();
    PoUstawieniuBazy();
    ZabezpieczPrzyciski();
    PoUstawieniuDanych();
}

int Tramka_lista_core_VCL::OdswiezListe()
{
    if (kontekstKlucz_ == 0)
        return 0;
    Set_RozListaObiekt(ListaObiektowKontekstu());
    return lista_ ? lista_->OdswiezView(nullptr) : 0;
}

void Tramka_lista_core_VCL::UstawZakresDat(const sZakresDat &zakres)
{
    zakres_ = zakres;
    if (zakres.CzyPusty()) {
        pZakresDat->SetVisible(false);
        return;
    }
    pZakresDat->SetVisible(true);
    lZakresDat->SetCaption(QStringLiteral("Zakres dat: ")
                           + ZakresDatTekst(zakres, FormatSettings.ShortDateFormat));
}

void Tramka_lista_core_VCL::ZarejestrujWidokObiektow()
{
    if (!lista_)
        return;
    for (TRozObiekt *o : *lista_)
        o->DodajView(&widok_);
}

void Tramka_lista_core_VCL::WyrejestrujWidokObiektow()
{
    if (!lista_)
        return;
    for (TRozObiekt *o : *lista_)
        o->UsunView(&widok_);
}

// ---------------------------------------------------------------------------------------------
// Objects of rows

TRozObiekt *Tramka_lista_core_VCL::NowyObiekt()
{
    if (!baza_)
        return nullptr;
    TRozObiekt *obiekt = baza_->NowyRozObiekt(lista_, Get_SysFirma());
    if (obiekt)
        obiekt->DodajView(&widok_);
    return obiekt;
}

TRozObiekt *Tramka_lista_core_VCL::ObiektWiersza(int id, const TGUID &guid)
{
    if (TrybObiektowy && lista_)
        return (*lista_)(guid, id);
    return Obiekt(id);
}

// ---------------------------------------------------------------------------------------------
// Opening the list

void Tramka_lista_core_VCL::OtworzListe()
{
    if (!TrybObiektowy) {
        Tramka_lista_vtree::OtworzListe();
        return;
    }
    for (TComboFiltr *f : Filtry->Filters()) {
        if (!f)
            continue;
        f->ZapamietajZaznaczenie();
        f->Pokaz(false);
        f->UstawStan(f->Aktywny() ? 3 : 1);
    }
    WypelnijDataset();
    ListaGrid->RefreshRows();
}

void Tramka_lista_core_VCL::WypelnijDataset()
{
    if (!lista_)
        return;
    Lista->Close();
    const QString guid = QStringLiteral("guid");
    if (!Lista->FindField(guid) && Lista->FieldDefs()->IndexOf(guid) < 0) {
        if (!Lista->DefaultFields()) {
            auto *pole = new TGuidField(this);
            pole->SetName(QStringLiteral("Listaguid"));
            pole->SetFieldName(guid);
            pole->SetDataSet(Lista);
        }
        Lista->FieldDefs()->Add(guid, ftGuid, 0, false);
    }

    // Made empty without the list's open handlers; the after-open one runs once the rows are in.
    const TDataSet::TDataSetNotifyEvent przedOtwarciem = Lista->BeforeOpen;
    const TDataSet::TDataSetNotifyEvent poOtwarciu = Lista->AfterOpen;
    Lista->BeforeOpen = nullptr;
    Lista->AfterOpen = nullptr;
    try {
        Lista->CreateDataSet();
    } catch (...) {
        Lista->BeforeOpen = przedOtwarciem;
        Lista->AfterOpen = poOtwarciu;
        throw;
    }
    Lista->BeforeOpen = przedOtwarciem;
    Lista->AfterOpen = poOtwarciu;

    Lista->DisableControls();
    struct Wlacz
    {
        TDataSet *d;
        ~Wlacz() { d->EnableControls(); }
    } wlacz{Lista};
    Lista->Open();
    OnFillDataset();
    if (Lista->AfterOpen)
        Lista->AfterOpen(Lista);
}

void Tramka_lista_core_VCL::ListaBeforeOpen(TDataSet *DataSet)
{
    try {
        TParameters *parametry = Lista->Parameters();
        const auto ustaw = [&](const char *nazwa, const std::function<Variant(TSysFirma *)> &wartosc) {
            const QString n = QString::fromLatin1(nazwa);
            if (!CzyJestParametr(parametry, n))
                return;
            TSysFirma *firma = Get_SysFirma();
            if (!firma)
                throw vcl::Exception(BladFunkcji("Get_SysFirma"));
            parametry->ParamByName(n)->SetValue(wartosc(firma));
        };
        ustaw("id_jezyka", [](TSysFirma *f) { return Variant(f->Get_lang_id()); });
        ustaw("id_u", [](TSysFirma *f) { return Variant(f->Get_id_u()); });
        ustaw("id_f", [](TSysFirma *f) { return Variant(f->Get_id()); });
    } catch (...) {
        Komunikat(HWND(Handle()), PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Blad_ust_param")),
                  0);
    }
    Tramka_lista_vtree::ListaBeforeOpen(DataSet);
}

// ---------------------------------------------------------------------------------------------
// Captions, buttons, menu

bool Tramka_lista_core_VCL::UstawNaglowkiKolumn()
{
    TDBGridColumns *kolumny = ListaGrid->Columns();
    for (int i = 0; i < kolumny->Count(); ++i)
        kolumny->Items(i)->Title()->SetCaption(TytulKolumny(kolumny->Items(i)));
    return true;
}

QString Tramka_lista_core_VCL::TytulKolumny(TColumn *kolumna)
{
    return NazwaWlasciwosci(baza_ ? baza_->PropertyZPola(kolumna->FieldName()) : 0);
}

void Tramka_lista_core_VCL::UstawPrzyciski()
{
    Tramka_lista_vtree::UstawPrzyciski();
    if (multiakcjeMI_)
        multiakcjeMI_->SetEnabled(edycja->Enabled());
    UstawPrzyciskiDodatkowe();
}

void Tramka_lista_core_VCL::UstawOpisyMenu()
{
    Tramka_lista_vtree::UstawOpisyMenu();
    PoUstawieniuOpisowMenu();
}

void Tramka_lista_core_VCL::UstawRamke(const QString &nazwaDll, bool osadzony, int uprawnienia,
                                       const QString &tytul, const QString &nazwaWlasciciela,
                                       bool obiektowy)
{
    Inicjalizuj(nazwaDll, osadzony, uprawnienia, tytul, nazwaWlasciciela, obiektowy);
}

// ---------------------------------------------------------------------------------------------
// Change notices

void Tramka_lista_core_VCL::Zmiana()
{
    // Objects saved on a worker tell their viewers there; the debounce lives on the UI thread.
    if (!TThread::IsMainThread()) {
        TThread::Synchronize(nullptr, [this] { Zmiana(); });
        return;
    }
    if (sprzatniete_)
        return;
    RestartOdswiezThread(&watekOdswiezania_, &widok_);
}

int Tramka_lista_core_VCL::Odswiez()
{
    odswiezClick(odswiez);
    // Refreshes that change notices ask for while an undo runs leave its rows for its own.
    if (!ZaznaczPoOdswiezeniu.empty() && !cofanie_) {
        ListaGrid->Set_Selected(ZaznaczPoOdswiezeniu);
        ZaznaczPoOdswiezeniu.clear();
    }
    return 1;
}

void Tramka_lista_core_VCL::PoczekajNaOdswiezenie()
{
    if (watekOdswiezania_ && watekOdswiezania_->Started())
        watekOdswiezania_->WaitFor();
}

// ---------------------------------------------------------------------------------------------
// Button guard

void Tramka_lista_core_VCL::ZabezpieczPrzyciski()
{
    if (baza_) {
        const TNotifyEvent straz = [this](TObject *s) { ChronionyClick(s); };
        baza_->NoFocused.PodmienZdarzenia(pPanelGlowny, straz, true);
        baza_->NoFocused.PodmienZdarzenia(pPanelFiltry, straz, true);
    }
    PoZabezpieczeniuPrzyciskow();
}

void Tramka_lista_core_VCL::ChronionyClick(TObject *Sender)
{
    if (!MoznaZamknac() || !baza_)
        return;
    const sNoFocused::sParams zapisane =
            baza_->NoFocused.ZnajdzZdarzenie(qobject_cast<TComponent *>(Sender));
    if (zapisane.zdarzenie)
        zapisane.zdarzenie(Sender);
}

// ---------------------------------------------------------------------------------------------
// The grid

void Tramka_lista_core_VCL::ListaGridWindowProc(TMessage &Message)
{
    if (poprzedniaProceduraSiatki_)
        poprzedniaProceduraSiatki_(Message);
    // Tab stays in the grid: it moves the focused column there.
    if (Message.Msg == WM_GETDLGCODE)
        Message.Result |= DLGC_WANTTAB;
}

void Tramka_lista_core_VCL::ListaGridDrawTextNode(TBaseVirtualTree *Sender, TCanvas *TargetCanvas,
                                                  PVirtualNode Node, TColumnIndex Column,
                                                  const QString &Text, const TRect &CellRect,
                                                  bool &DefaultDraw)
{
    if (szybkaEdycja_ && lista_ && Column == ListaGrid->FocusedColumn()
        && Node == ListaGrid->GetFirstSelected()) {
        // The focused cell of the focused row looks like an edit field.
        const TColor tlo = KoloryListy.zaznaczone;
        const TColor czcionka = KoloryListy.czcionkaZaznaczona;
        KoloryListy.zaznaczone = TColor(0xFFFFFF);
        KoloryListy.czcionkaZaznaczona = KoloryListy.czcionka;
        Tramka_lista_vtree::ListaGridDrawTextNode(Sender, TargetCanvas, Node, Column, Text,
                                                  CellRect, DefaultDraw);
        RysujRamke(TargetCanvas, CellRect, KolorRamkiKomorki(), true, true, true, true);
        KoloryListy.zaznaczone = tlo;
        KoloryListy.czcionkaZaznaczona = czcionka;
    } else {
        Tramka_lista_vtree::ListaGridDrawTextNode(Sender, TargetCanvas, Node, Column, Text,
                                                  CellRect, DefaultDraw);
    }
    rysujZnacznikPodpowiedzi(TargetCanvas, Node, Column, CellRect);
}

void Tramka_lista_core_VCL::rysujZnacznikPodpowiedzi(TCanvas *plotno, PVirtualNode wezel,
                                                     TColumnIndex kolumna, const TRect &komorka)
{
    TVDXNodeData *dane = wezel ? ListaGrid->GetNodeData(wezel) : nullptr;
    if (!dane)
        return;
    if (!PodpowiedzWiersza(kolumna, sIdGuid(dane->id, dane->guid)).isEmpty())
        RysujZnacznikKomorki(plotno, komorka);
}

QString Tramka_lista_core_VCL::PodpowiedzWiersza(int kolumna, const sIdGuid &klucz)
{
    if (klucz.CzyPusty())
        return QString();
    return TekstPodpowiedzi(kolumna, klucz);
}

void Tramka_lista_core_VCL::ListaGridGetHintKind(TBaseVirtualTree *Sender, PVirtualNode Node,
                                                 TColumnIndex Column, TVTHintKind &Kind)
{
    TVDXNodeData *dane = Node ? ListaGrid->GetNodeData(Node) : nullptr;
    if (dane && !PodpowiedzWiersza(Column, sIdGuid(dane->id, dane->guid)).isEmpty()) {
        Kind = vhkOwnerDraw;
        return;
    }
    Tramka_lista_vtree::ListaGridGetHintKind(Sender, Node, Column, Kind);
}

void Tramka_lista_core_VCL::ListaGridGetHintSize(TBaseVirtualTree *Sender, PVirtualNode Node,
                                                 TColumnIndex Column, TRect &R)
{
    TVDXNodeData *dane = Node ? ListaGrid->GetNodeData(Node) : nullptr;
    if (!dane)
        return;
    const QString tekst = PodpowiedzWiersza(Column, sIdGuid(dane->id, dane->guid));
    if (tekst.isEmpty()) {
        Tramka_lista_vtree::ListaGridGetHintSize(Sender, Node, Column, R);
        return;
    }
    PlanujHint(tekst, ListaGrid->GetDisplayRect(Node, Column, false));
}

void Tramka_lista_core_VCL::ListaGridBeforeColumnWidthTracking(TVTHeader *, TColumnIndex,
                                                               TShiftState)
{
    MoznaZamknac();
}

// ---------------------------------------------------------------------------------------------
// Import

void Tramka_lista_core_VCL::tbImportZPlikuClick(TObject *)
{
    struct Przywroc
    {
        TOpenDialog *d;
        QString rozszerzenie, filtr;
        ~Przywroc()
        {
            d->SetDefaultExt(rozszerzenie);
            d->SetFilter(filtr);
        }
    } przywroc{OD, OD->DefaultExt(), OD->Filter()};
    OD->SetDefaultExt(QStringLiteral("xml"));
    OD->SetFilter(QStringLiteral("Plik importu (*.xml)|*.xml"));
    if (!OD->Execute())
        return;
    // A company of its own for the import, not registered with the host.
    const int id = PobierzZmienna(QStringLiteral("aktywna_firma"), QStringLiteral("ALL")).toInt();
    TSysFirma firma(id, nullptr, true, false);
    ImportZPliku(&firma);
}

// ---------------------------------------------------------------------------------------------
// Default steps

void Tramka_lista_core_VCL::Set_Parent(TWinControl *rodzic)
{
    SetParent(rodzic);
}

void Tramka_lista_core_VCL::Set_Align(TAlign wyrownanie)
{
    SetAlign(wyrownanie);
}

bool Tramka_lista_core_VCL::CzyAktywny()
{
    return true;
}

void Tramka_lista_core_VCL::ImportZPliku(TSysFirma *) {}
void Tramka_lista_core_VCL::PoUstawieniuOpisowMenu() {}

TRozListaObiekt *Tramka_lista_core_VCL::NowaListaObiektow()
{
    return nullptr;
}

void Tramka_lista_core_VCL::OnFillDataset() {}

QString Tramka_lista_core_VCL::TekstPodpowiedzi(int, const sIdGuid &)
{
    return QString();
}

TRozObiekt *Tramka_lista_core_VCL::KopiaObiektu(TRozObiekt *)
{
    return nullptr;
}

void Tramka_lista_core_VCL::PoUstawieniuBazy() {}
void Tramka_lista_core_VCL::PoZabezpieczeniuPrzyciskow() {}
void Tramka_lista_core_VCL::UstawPrzyciskiDodatkowe() {}
void Tramka_lista_core_VCL::PoUstawieniuDanych() {}

HWND Tramka_lista_core_VCL::Get_Handle()
{
    return HWND(Handle());
}

void Tramka_lista_core_VCL::Zwolnij()
{
    vcl::Free(this);
}

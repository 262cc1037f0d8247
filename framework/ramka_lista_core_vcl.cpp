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

// Builds the heading of an error message: "Set_base" gives "Wystąpił błąd w funkcji
// (Tramka_lista_core_VCL::Set_base)".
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
    // True means the step ran to its end. A failure is shown and swallowed here, so the caller
    // goes on, and whatever the step changed before it threw stays changed.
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
    : Tramka_lista_vtree(ctx ? ctx->Wlasciciel : nullptr)
    , m_widok(this)
    , m_widokListy(this)
{
    // Starts with an empty range; the one from the context is applied in UstawDane.
    m_zakres.Wyczysc();
    // The context is copied, so the frame doesn't depend on the caller's structure staying alive.
    // Without one the defaults stay.
    if (ctx)
        m_kontekst = *ctx;
    m_szybkieDodawanie = m_kontekst.SzybkieDodawanie == 1;
    // Everything made with this context (binder, edit windows) tells the frame of its changes
    // unless the caller named another viewer.
    if (!m_kontekst.Viewer)
        m_kontekst.Viewer = &m_widok;
    // Only controls are built here. Steps that a derived list may override wait for
    // AfterConstruction, because a virtual call from a constructor doesn't reach the derived
    // class.
    budujKontrolkiObiektowe();
}

// Adds the object layer's controls to those the base constructor has already made, then redirects
// the grid, dataset and button events to this class. The date panel and the progress bar start
// hidden.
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

    // The old procedure is saved before it is replaced, as ListaGridWindowProc passes each message
    // on to it.
    m_poprzedniaProceduraSiatki = ListaGrid->WindowProc;
    ListaGrid->WindowProc = [this](TMessage &m) { ListaGridWindowProc(m); };
}

// Finishes the set-up once the whole object exists: configure, create the binder, bind the data,
// place the frame, then initialise the layout and rights under the names found here.
void Tramka_lista_core_VCL::AfterConstruction()
{
    Tramka_lista_vtree::AfterConstruction();
    Konfiguruj();
    Tszablon_edycja_base *baza = UtworzBazeEdycji(&m_kontekst);
    // The context pointer serves as an integer key. A null pointer becomes 0, which makes
    // UstawDane create a list instead of asking the context for one.
    UstawDane(reinterpret_cast<intptr_t>(m_kontekst.RozKontekst), baza, m_kontekst.Zakres);
    // The parent comes before the viewer's handle is asked for below: a VCL child control can make
    // its window only when it has a parent, and the default viewer belongs to this frame.
    Set_Parent(m_kontekst.Rodzic);
    Set_Align(alClient);

    // The caption and owner name the layout is stored under: those of the viewer's window.
    QString tytul, wlasciciel;
    if (m_kontekst.Viewer) {
        HWND uchwyt = m_kontekst.Viewer->Get_Handle();
        auto *kontrolka = uchwyt ? static_cast<TWinControl *>(win::WindowObject(uchwyt)) : nullptr;
        if (kontrolka) {
            wlasciciel = kontrolka->Name();
            // Frames publish no caption of their own.
            if (!qobject_cast<TFrame *>(kontrolka) && IsPublishedProp(kontrolka, QStringLiteral("Caption")))
                tytul = GetPropValue(kontrolka, QStringLiteral("Caption")).toString();
            else if (auto *forma = qobject_cast<TForm *>(m_kontekst.Wlasciciel))
                tytul = forma->Caption();
        }
    }

    ProceduraUsuwania = &Tramka_lista_core_VCL::UsunZaznaczoneWatek;

    const bool obiektowy = m_kontekst.ObiektWywolujacego == 1;
    UstawRamke(NazwaDll, obiektowy, m_kontekst.fl, tytul, wlasciciel, obiektowy);
    UstawPozycjeCofnij();
}

void Tramka_lista_core_VCL::BeforeDestruction()
{
    // Cleans up while the derived object is still whole. The destructor repeats the call for a
    // frame destroyed without passing through here, and the flag in sprzatnij makes a second run
    // harmless.
    sprzatnij();
    Tramka_lista_vtree::BeforeDestruction();
}

Tramka_lista_core_VCL::~Tramka_lista_core_VCL()
{
    sprzatnij();
}

// Takes the frame apart in dependency order: edit windows, refresh thread, quick edit, list,
// company, binder and last the objects still held in m_nieprzywrocone.
void Tramka_lista_core_VCL::sprzatnij()
{
    if (m_sprzatniete)
        return;
    // Set before anything is released, so Zmiana ignores the notices that the release itself may
    // cause and starts no new refresh thread.
    m_sprzatniete = true;
    // The edit windows this list opened in host windows edit its objects and call back into it:
    // they go first (closing the list asked them already).
    for (TForm *okno : OknaEdycji())
        vcl::Free(okno);
    // A refresh the thread has queued may still run here, with the list and binder in place.
    StopOdswiezThread(&m_watekOdswiezania);
    // A quick edit still open releases its object while the list it was made for is there.
    m_edytor.reset();
    // The list goes before the company, since a list made by this frame may hold objects created
    // with that company.
    zwolnijListe();
    zwolnijFirme();
    if (m_baza)
        m_baza->UsunVCL();
    delete m_baza;
    m_baza = nullptr;
    // These objects belong to the frame alone by now, so it deletes them itself.
    for (TRozObiekt *k : m_nieprzywrocone)
        delete k;
    m_nieprzywrocone.clear();
    ZaznaczPoOdswiezeniu.clear();
}

// Finds this list's edit windows among the components of Application. The vector holds the host
// windows, not the edit forms inside them, and it is a separate copy, so sprzatnij can free the
// windows while walking it.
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

// Asks the windows one by one and closes none of them. The first to refuse is brought up for the
// user and the rest are not asked.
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

// Leaves the current list, which may be absent, already destroyed by its owner, or alive. Only a
// living list is touched, and only one the frame made is deleted.
void Tramka_lista_core_VCL::zwolnijListe()
{
    if (!m_lista)
        return;
    // Its owner destroyed it (an edited copy replaced or released): nothing left to leave.
    if (m_listaZyje.expired()) {
        m_lista = nullptr;
        m_listaWlasna = false;
        return;
    }
    // The objects are reached through the list, so the frame leaves them before it leaves or
    // deletes the list.
    WyrejestrujWidokObiektow();
    m_lista->UsunView(&m_widok);
    if (m_listaWlasna)
        delete m_lista;
    m_lista = nullptr;
    m_listaWlasna = false;
}

void Tramka_lista_core_VCL::zwolnijFirme()
{
    if (m_firma && m_firmaWlasna) {
        // Taken off the host's register before the delete, so the register never points to a freed
        // company. A borrowed company is only forgotten.
        UsunSysFirme(m_firma);
        delete m_firma;
    }
    m_firma = nullptr;
    m_firmaWlasna = false;
}

// ---------------------------------------------------------------------------------------------
// Binding

bool Tramka_lista_core_VCL::Set_Kontekst(intptr_t kontekst)
{
    // Reports whether the key changed, even if the refresh after it fails. The list is fetched
    // again for an unchanged key as well.
    bool zmiana = false;
    Chronione("Set_Kontekst", [&] {
        if (kontekst != m_kontekstKlucz) {
            // Stored before OdswiezListe, which reads the key to decide whether there is a context
            // to ask.
            m_kontekstKlucz = kontekst;
            zmiana = true;
        }
        OdswiezListe();
    });
    return zmiana;
}

bool Tramka_lista_core_VCL::Set_base(Tszablon_edycja_base *baza)
{
    // The frame owns the binder and deletes the old one below, so this test also keeps it from
    // deleting the binder it is being given.
    if (baza == m_baza)
        return false;
    return Chronione("Set_base", [&] {
        delete m_baza;
        m_baza = baza;
        // Rebuilt with each new binder, after m_baza has been set.
        UtworzMenuMultiakcji();
    });
}

// Swaps the pointer only. It neither frees the old company nor touches the ownership flag, so a
// caller replacing an owned one must call zwolnijFirme first, as Set_RozListaObiekt does.
bool Tramka_lista_core_VCL::Set_SysFirma(TSysFirma *firma)
{
    if (firma == m_firma)
        return false;
    m_firma = firma;
    return true;
}

// Makes the active company on first need and keeps it. If that fails the error is shown and null
// comes back, so callers have to test the result.
TSysFirma *Tramka_lista_core_VCL::Get_SysFirma()
{
    if (m_firma)
        return m_firma;
    Chronione("Get_SysFirma", [&] {
        const int id = PobierzZmienna(QStringLiteral("aktywna_firma"), QStringLiteral("ALL")).toInt();
        // Held by the smart pointer until registration has succeeded; if DodajSysFirme throws, the
        // company is freed and m_firma stays null.
        auto firma = std::make_unique<TSysFirma>(id, nullptr, true, false);
        DodajSysFirme(firma.get());
        m_firma = firma.release();
        m_firmaWlasna = true;
    });
    return m_firma;
}

// Binds the list the frame shows and takes over its company. Returns true when the list is a
// different one, and the frame doesn't own it unless UstawDane marks it so afterwards.
bool Tramka_lista_core_VCL::Set_RozListaObiekt(TRozListaObiekt *lista)
{
    bool zmiana = false;
    Chronione("Set_RozListaObiekt", [&] {
        // A list destroyed by its owner is forgotten first: a new one may take its address.
        if (m_lista && m_listaZyje.expired())
            zwolnijListe();
        if (lista != m_lista) {
            // The frame stops watching what it no longer shows; a list it made goes with it.
            zwolnijListe();
            m_lista = lista;
            // The weak pointer expires with the list, which lets the frame notice a list destroyed
            // elsewhere without touching its memory.
            m_listaZyje = lista ? lista->Lifetime() : std::weak_ptr<const void>();
            zmiana = true;
            if (lista) {
                TRozKontekst *kontekst = lista->Get_RozKontekst();
                TSysFirma *firma = kontekst ? kontekst->Get_SysFirma() : nullptr;
                // A company made by the frame is kept only if the new list uses that same one. A
                // list without a context counts as different, and the next Get_SysFirma then makes
                // a new company.
                if (m_firmaWlasna && firma != m_firma)
                    zwolnijFirme();
                Set_SysFirma(firma);
            }
        }
        // Runs for an unchanged list too, so objects that joined it since the last call are also
        // watched.
        if (m_lista) {
            m_lista->DodajView(&m_widok);
            ZarejestrujWidokObiektow();
        }
    });
    return zmiana;
}

// Binds everything in the order the steps depend on: context, list, binder, date range and button
// guard, with the hooks for derived lists between them.
void Tramka_lista_core_VCL::UstawDane(intptr_t kontekst, Tszablon_edycja_base *baza,
                                      sZakresDat zakres)
{
    Set_Kontekst(kontekst);
    if (m_kontekstKlucz != 0) {
        Set_RozListaObiekt(ListaObiektowKontekstu());
    } else {
        TRozListaObiekt *nowa = NowaListaObiektow();
        Set_RozListaObiekt(nowa);
        // Errors in Set_RozListaObiekt are swallowed, so the frame claims the list only after
        // checking that it was really bound.
        if (nowa && m_lista == nowa)
            m_listaWlasna = true;
    }
    Set_base(baza);
    UstawZakresDat(zakres);
    if (m_baza)
        m_baza->NoFocused.PrzywrocZdarzenia();
    PoUstawieniuBazy();
    ZabezpieczPrzyciski();
    PoUstawieniuDanych();
}

// Fetches the context's list again and refreshes it. Returns 0 without a context or a list, so a
// list the frame made for itself is left as it is.
int Tramka_lista_core_VCL::OdswiezListe()
{
    if (m_kontekstKlucz == 0)
        return 0;
    Set_RozListaObiekt(ListaObiektowKontekstu());
    return m_lista ? m_lista->OdswiezView(nullptr) : 0;
}

void Tramka_lista_core_VCL::UstawZakresDat(const sZakresDat &zakres)
{
    // Kept even when empty, so clearing the range also replaces an earlier one.
    m_zakres = zakres;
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
    if (!m_lista)
        return;
    for (TRozObiekt *o : *m_lista)
        o->DodajView(&m_widok);
}

void Tramka_lista_core_VCL::WyrejestrujWidokObiektow()
{
    if (!m_lista)
        return;
    for (TRozObiekt *o : *m_lista)
        o->UsunView(&m_widok);
}

// ---------------------------------------------------------------------------------------------
// Objects of rows

TRozObiekt *Tramka_lista_core_VCL::NowyObiekt()
{
    // Null without a binder. The frame watches the new object from the start, so its first save
    // already leads to a refresh.
    if (!m_baza)
        return nullptr;
    TRozObiekt *obiekt = m_baza->NowyRozObiekt(m_lista, Get_SysFirma());
    if (obiekt)
        obiekt->DodajView(&m_widok);
    return obiekt;
}

// In object mode the row is looked up in the bound list by both guid and id; otherwise the object
// is obtained by id alone.
TRozObiekt *Tramka_lista_core_VCL::ObiektWiersza(int id, const TGUID &guid)
{
    if (TrybObiektowy && m_lista)
        return (*m_lista)(guid, id);
    return Obiekt(id);
}

// ---------------------------------------------------------------------------------------------
// Opening the list

void Tramka_lista_core_VCL::OtworzListe()
{
    // Without object mode the base class runs its query. In object mode no query runs: the filters
    // are prepared here and the dataset is filled from the list in memory.
    if (!TrybObiektowy) {
        Tramka_lista_vtree::OtworzListe();
        return;
    }
    for (TComboFiltr *f : Filtry->Filters()) {
        if (!f)
            continue;
        // The selection is stored before the filter is hidden and given its new state.
        f->ZapamietajZaznaczenie();
        f->Pokaz(false);
        f->UstawStan(f->Aktywny() ? 3 : 1);
    }
    WypelnijDataset();
    ListaGrid->RefreshRows();
}

void Tramka_lista_core_VCL::WypelnijDataset()
{
    if (!m_lista)
        return;
    // Closed first, because fields and their definitions can't be changed on an open dataset.
    Lista->Close();
    const QString guid = QStringLiteral("guid");
    // Added only when neither a field nor a definition exists, so a second refill doesn't add it
    // twice.
    if (!Lista->FindField(guid) && Lista->FieldDefs()->IndexOf(guid) < 0) {
        // With default fields the dataset makes field objects from the definitions. With its own
        // fixed fields it doesn't, so the guid field has to be created by hand.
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
        // Put back before the exception goes on, or later openings would run without their
        // handlers.
        Lista->BeforeOpen = przedOtwarciem;
        Lista->AfterOpen = poOtwarciu;
        throw;
    }
    Lista->BeforeOpen = przedOtwarciem;
    Lista->AfterOpen = poOtwarciu;

    Lista->DisableControls();
    // The destructor turns the controls on again on every way out, including a throw from
    // OnFillDataset. Without it the grid would stay frozen.
    struct Wlacz
    {
        TDataSet *d;
        ~Wlacz() { d->EnableControls(); }
    } wlacz{Lista};
    Lista->Open();
    OnFillDataset();
    // Called by hand, since the event was switched off while the dataset was being created.
    if (Lista->AfterOpen)
        Lista->AfterOpen(Lista);
}

// Fills in the company parameters that the query really has. A failure is reported, and the base
// handler still runs, so the opening itself is not stopped here.
void Tramka_lista_core_VCL::ListaBeforeOpen(TDataSet *DataSet)
{
    try {
        TParameters *parametry = Lista->Parameters();
        const auto ustaw = [&](const char *nazwa, const std::function<Variant(TSysFirma *)> &wartosc) {
            const QString n = QString::fromLatin1(nazwa);
            // Tested before the company is fetched, so a query without these parameters never
            // causes a company to be made.
            if (!CzyJestParametr(parametry, n))
                return;
            TSysFirma *firma = Get_SysFirma();
            // Turns the null from a failed Get_SysFirma into an exception, which the catch below
            // reports instead of letting the getters run on null.
            if (!firma)
                throw vcl::Exception(BladFunkcji("Get_SysFirma"));
            parametry->ParamByName(n)->SetValue(wartosc(firma));
        };
        ustaw("id_jezyka", [](TSysFirma *f) { return Variant(f->Get_lang_id()); });
        ustaw("id_u", [](TSysFirma *f) { return Variant(f->Get_id_u()); });
        ustaw("id_f", [](TSysFirma *f) { return Variant(f->Get_id()); });
    } catch (...) {
        Komunikat(HWND(Handle()),
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Blad_ust_param")), MB_ICONERROR);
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
    // Without a binder the property is 0, the same lookup path as for the others, so
    // NazwaWlasciwosci alone decides the title.
    return NazwaWlasciwosci(m_baza ? m_baza->PropertyZPola(kolumna->FieldName()) : 0);
}

void Tramka_lista_core_VCL::UstawPrzyciski()
{
    Tramka_lista_vtree::UstawPrzyciski();
    // The item exists only once its menu has been built. It copies the state of edycja after the
    // base class has set the buttons.
    if (m_multiakcjeMI)
        m_multiakcjeMI->SetEnabled(edycja->Enabled());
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
        // The worker waits here until the UI thread has run the call.
        TThread::Synchronize(nullptr, [this] { Zmiana(); });
        return;
    }
    // Checked on the UI thread, after the hand-over, so a notice that was waiting while the frame
    // was taken apart is dropped.
    if (m_sprzatniete)
        return;
    RestartOdswiezThread(&m_watekOdswiezania, &m_widok);
}

int Tramka_lista_core_VCL::Odswiez()
{
    // Goes through the button's click handler, so a refresh from a notice does the same as one
    // asked for by the user.
    odswiezClick(odswiez);
    // Refreshes that change notices ask for while an undo runs leave its rows for its own.
    if (!ZaznaczPoOdswiezeniu.empty() && !m_cofanie) {
        // Selected after the refresh, when a newly added row can be found, and then cleared so
        // that the next refresh doesn't move the selection back.
        ListaGrid->Set_Selected(ZaznaczPoOdswiezeniu);
        ZaznaczPoOdswiezeniu.clear();
    }
    return 1;
}

void Tramka_lista_core_VCL::PoczekajNaOdswiezenie()
{
    // Returns at once when no refresh thread exists or it hasn't started.
    if (m_watekOdswiezania && m_watekOdswiezania->Started())
        m_watekOdswiezania->WaitFor();
}

// ---------------------------------------------------------------------------------------------
// Button guard

void Tramka_lista_core_VCL::ZabezpieczPrzyciski()
{
    // Puts ChronionyClick in front of the handlers in both panels. The binder stores the replaced
    // handlers, so without a binder the buttons keep their own.
    if (m_baza) {
        const TNotifyEvent straz = [this](TObject *s) { ChronionyClick(s); };
        m_baza->NoFocused.PodmienZdarzenia(pPanelGlowny, straz, true);
        m_baza->NoFocused.PodmienZdarzenia(pPanelFiltry, straz, true);
    }
    PoZabezpieczeniuPrzyciskow();
}

void Tramka_lista_core_VCL::ChronionyClick(TObject *Sender)
{
    // The real handler runs only if MoznaZamknac agrees. The binder is needed to find that
    // handler.
    if (!MoznaZamknac() || !m_baza)
        return;
    // A local copy, so the handler being run outlives any new swap that the click leads to.
    const sNoFocused::sParams zapisane
        = m_baza->NoFocused.ZnajdzZdarzenie(qobject_cast<TComponent *>(Sender));
    if (zapisane.zdarzenie)
        zapisane.zdarzenie(Sender);
}

// ---------------------------------------------------------------------------------------------
// The grid

void Tramka_lista_core_VCL::ListaGridWindowProc(TMessage &Message)
{
    // The previous procedure answers first and the flag is then added to its result: a reply of
    // 0x0001 becomes 0x0003. In the other order its answer could overwrite the flag.
    if (m_poprzedniaProceduraSiatki)
        m_poprzedniaProceduraSiatki(Message);
    // Tab stays in the grid: it moves the focused column there.
    if (Message.Msg == WM_GETDLGCODE)
        Message.Result |= DLGC_WANTTAB;
}

void Tramka_lista_core_VCL::ListaGridDrawTextNode(TBaseVirtualTree *Sender, TCanvas *TargetCanvas,
                                                  PVirtualNode Node, TColumnIndex Column,
                                                  const QString &Text, const TRect &CellRect,
                                                  bool &DefaultDraw)
{
    if (m_szybkaEdycja && m_lista && Column == ListaGrid->FocusedColumn()
        && Node == ListaGrid->GetFirstSelected()) {
        // The focused cell of the focused row looks like an edit field.
        const TColor tlo = KoloryListy.zaznaczone;
        const TColor czcionka = KoloryListy.czcionkaZaznaczona;
        KoloryListy.zaznaczone = TColor(0xFFFFFF);
        KoloryListy.czcionkaZaznaczona = KoloryListy.czcionka;
        Tramka_lista_vtree::ListaGridDrawTextNode(Sender, TargetCanvas, Node, Column, Text,
                                                  CellRect, DefaultDraw);
        // Drawn after the cell, or the cell's background would cover it.
        RysujRamke(TargetCanvas, CellRect, KolorRamkiKomorki(), true, true, true, true);
        // Put back before the next cell is painted, or other selected cells would look like edit
        // fields too.
        KoloryListy.zaznaczone = tlo;
        KoloryListy.czcionkaZaznaczona = czcionka;
    } else {
        Tramka_lista_vtree::ListaGridDrawTextNode(Sender, TargetCanvas, Node, Column, Text,
                                                  CellRect, DefaultDraw);
    }
    // Last, so that neither the background nor the frame hides the marker.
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

// The one source of hint text for the marker, the hint kind and the hint size, so a marked cell is
// also a cell with a hint. A row with an empty key has none.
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
        // Owner drawing makes the tree ask for the hint's size, and ListaGridGetHintSize uses that
        // call to schedule the hint.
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
    // For the row's own text R is left as it came; the hint is planned next to the cell's
    // rectangle instead.
    PlanujHint(tekst, ListaGrid->GetDisplayRect(Node, Column, false));
}

void Tramka_lista_core_VCL::ListaGridBeforeColumnWidthTracking(TVTHeader *, TColumnIndex,
                                                               TShiftState)
{
    // The answer isn't used: the column can be resized either way.
    MoznaZamknac();
}

// ---------------------------------------------------------------------------------------------
// Import

void Tramka_lista_core_VCL::tbImportZPlikuClick(TObject *)
{
    // The dialog belongs to the frame and is used with other settings elsewhere, so its extension
    // and filter are restored on every way out: import, cancel or exception.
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
    // Lives only until this handler returns, so an import must not keep the pointer.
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
    // Null is a valid answer: UstawDane then binds no list, and WypelnijDataset returns without
    // touching the dataset.
    return nullptr;
}

// With no rows added here, the dataset is open but empty.
void Tramka_lista_core_VCL::OnFillDataset() {}

QString Tramka_lista_core_VCL::TekstPodpowiedzi(int, const sIdGuid &)
{
    // An empty text means no marker, and the hint events fall back to the base class.
    return QString();
}

TRozObiekt *Tramka_lista_core_VCL::KopiaObiektu(TRozObiekt *)
{
    return nullptr;
}

// Runs after the binder and date range are set but before the guard, so buttons added to the
// panels here are guarded too. PoZabezpieczeniuPrzyciskow follows the guard and PoUstawieniuDanych
// ends the binding.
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
    // The frame is gone after this call, so the caller must drop its pointer.
    vcl::Free(this);
}

/*
 * Binds one business object to groups of edit controls, keyed by property id in MapaKomponentow,
 * and commits the edit. Powiaz sets the working object: the source itself with EdycjaNaObiekcie,
 * else a clone. UtworzPanelVCL makes a property's group and PodlaczVCL wires it, so a user's
 * change goes through VCLChange and ZmianaVCL to InitRozObiektOfVCL. Sprawdz looks for refused
 * entries and the object's own errors; Zatwierdz saves, brings the clone's values back to the
 * source and keeps undo snapshots in StosZmienionych. A group must exist before PodlaczVCL and
 * UlozVCL, which do nothing for an unknown id.
 */
#include "framework/szablon_edycja_base.h"

#include "funkcje/host_modules.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ostoja/classviewer.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/typinfo.h"
#include "platform/vdx/vdxcontrols.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/virtualtrees.h"
#include "platform/win/windows.h"

#include <algorithm>

namespace {

// How far a bound label stands from its control.
constexpr int OdstepEtykiety = 3;

const QString BladFunkcji = QStringLiteral("Wystąpił błąd w funkcji (Tszablon_edycja_base::%1)");

// Shows what escaped one of the binder's steps, as the framework shows errors.
template<class F>
void Chronione(const char *funkcja, F &&krok)
{
    const QString tekst = BladFunkcji.arg(QLatin1String(funkcja));
    try {
        krok();
    } catch (vcl::Exception &e) {
        PokazWyjatek(tekst + QStringLiteral(":\n"), &e);
    } catch (...) {
        // Anything that is not a vcl::Exception has no object to pass on, so only the text naming
        // the function is given.
        PokazWyjatek(tekst, nullptr);
    }
}

// The first of the control's change events, in the order the binder prefers them: a selection,
// a check in a tree, a change, a click.
void UstawZdarzenieZmiany(TControl *kontrolka, const TNotifyEvent &zdarzenie)
{
    // The first cast that succeeds wins, so a derived control type has to be tested before its
    // base.
    if (auto *data = qobject_cast<TVDXDateTimePickerEdit *>(kontrolka)) {
        data->OnChange = zdarzenie;
    } else if (auto *combo = qobject_cast<TComboBox *>(kontrolka)) {
        combo->OnSelect = zdarzenie;
    } else if (auto *drzewo = qobject_cast<TVDXVirtualStringTree *>(kontrolka)) {
        // OnChecked also passes the node; the wrapper drops it so that the tree can share the
        // one-argument handler.
        drzewo->OnChecked = [zdarzenie](TBaseVirtualTree *sender, PVirtualNode) {
            zdarzenie(sender);
        };
    } else if (auto *edycja = qobject_cast<TEdit *>(kontrolka)) {
        edycja->OnChange = zdarzenie;
    } else if (auto *memo = qobject_cast<TCustomMemo *>(kontrolka)) {
        memo->OnChange = zdarzenie;
    } else if (auto *lista = qobject_cast<TVDXCheckListBox *>(kontrolka)) {
        lista->OnClickCheck = zdarzenie;
    } else {
        kontrolka->OnClick = zdarzenie;
    }
}

// Labels, panels, group boxes and buttons only frame a property; the binder leaves them alone.
bool CzyOprawa(const TControl *kontrolka)
{
    // qobject_cast accepts descendants too, so a class derived from one of these four is left
    // alone as well.
    return qobject_cast<const TLabel *>(kontrolka) || qobject_cast<const TPanel *>(kontrolka)
            || qobject_cast<const TGroupBox *>(kontrolka)
            || qobject_cast<const TButton *>(kontrolka);
}

// The caption of a property in the bound label of its main editor: as a heading (bulk change) or
// as the usual label; a check box with such a label shows the caption itself.
void UstawEtykiete(TControl *kontrolka, const QString &podpis, bool naglowek)
{
    if (!IsPublishedProp(kontrolka, QStringLiteral("BoundLabel")))
        return;
    auto *etykieta =
            qobject_cast<TVDXBoundLabel *>(GetObjectProp(kontrolka, QStringLiteral("BoundLabel")));
    if (!etykieta)
        return;
    if (naglowek) {
        // The last argument leaves room before the control: with Left 150 it is 150 - 3 - 8 = 139.
        UstawBoundLabelNaglowek(etykieta, podpis, kontrolka->Left() - OdstepEtykiety - 8);
    } else if (auto *pole = qobject_cast<TCheckBox *>(kontrolka)) {
        if (IsWritableProp(pole, QStringLiteral("WordWrap")))
            SetPropValue(pole, QStringLiteral("WordWrap"), true);
        pole->SetCaption(podpis);
    } else {
        UstawBoundLabel(etykieta, podpis);
    }
}

} // namespace

// ---- TListaComponent ----

TListaComponent::TListaComponent(std::initializer_list<TControl *> kontrolki)
{
    // A null ends the list: { a, nullptr, b } holds only a.
    for (TControl *kontrolka : kontrolki) {
        if (!kontrolka)
            break;
        m_kontrolki.emplace_back(kontrolka);
    }
}

void TListaComponent::Dodaj(TControl *kontrolka, const QString &nazwa)
{
    if (!kontrolka)
        return;
    // An empty name leaves the control with the name it has.
    if (!nazwa.isEmpty())
        kontrolka->SetName(nazwa);
    m_kontrolki.emplace_back(kontrolka);
}

TControl *TListaComponent::ZnajdzPoNazwie(const QString &nazwa) const
{
    // The comparison is exact, letter case included; of equal names the one added first is found.
    for (const auto &kontrolka : m_kontrolki)
        if (kontrolka && kontrolka->Name() == nazwa)
            return kontrolka;
    return nullptr;
}

bool TListaComponent::MaStan(int wymagany)
{
    // Hidden and disabled controls are passed over, so a refused entry in one of them does not
    // count.
    for (const auto &kontrolka : m_kontrolki) {
        if (!kontrolka || !kontrolka->Enabled() || !kontrolka->Visible())
            continue;
        if (CzyWymagany(kontrolka) == wymagany) {
            // State 3 is an entry the control refused. The control is remembered for
            // NiepoprawnaKontrolka, so call that only after MaStan(3) has returned true; other
            // states leave the old value in place.
            if (wymagany == 3)
                m_niepoprawna = kontrolka;
            return true;
        }
    }
    return false;
}

bool TListaComponent::CzyWidoczny() const
{
    // One control must be both enabled and visible, so a group of disabled controls counts as not
    // visible.
    return std::any_of(m_kontrolki.begin(), m_kontrolki.end(), [](const auto &kontrolka) {
        return kontrolka && kontrolka->Enabled() && kontrolka->Visible();
    });
}

void TListaComponent::Zwolnij()
{
    // The controls go before the panel, because UlozVCL may have made it their parent and a VCL
    // parent frees its children.
    for (const auto &kontrolka : m_kontrolki)
        if (kontrolka)
            vcl::Free(kontrolka);
    if (m_panel)
        vcl::Free(m_panel);
    Wyczysc();
}

void TListaComponent::Wyczysc()
{
    // Only forgets the pointers; Zwolnij is the one that frees what they point to.
    m_kontrolki.clear();
    m_panel = nullptr;
    m_niepoprawna = nullptr;
}

TControl *TListaComponent::Kontrolka(int indeks) const
{
    if (indeks < 0 || indeks >= Size())
        return nullptr;
    return m_kontrolki[indeks];
}

TPanel *TListaComponent::Panel() const
{
    return m_panel;
}

void TListaComponent::Set_Panel(TPanel *panel)
{
    m_panel = panel;
}

// ---- Tszablon_edycja_base ----

Tszablon_edycja_base::Tszablon_edycja_base(TRozObiekt *obiekt, KontekstVCL *kontekst)
    : StosZmienionych(10), m_ja(std::make_shared<Tszablon_edycja_base *>(this))
{
    if (kontekst)
        Kontekst = *kontekst;
    // Has to be set before Powiaz, which decides by it between the object itself and a clone.
    EdycjaNaObiekcie = Kontekst.EdycjaNaObiekcie == 1;
    Powiaz(obiekt);
    ZapisDoBazy = Kontekst.ZapisDoBazy != 0;
    Viewer = Kontekst.Viewer;
}

void Tszablon_edycja_base::AfterConstruction()
{
    // The constructor only binds the object; PoUstawieniu waits for this call, which VCL makes
    // once the constructors have finished.
    if (RozObiekt)
        PoUstawieniu();
}

// The shared pointer is nulled first, so a change event raised while the rest is torn down finds
// no binder to call.
Tszablon_edycja_base::~Tszablon_edycja_base()
{
    *m_ja = nullptr;
    delete RozObiekt;
    RozObiekt = nullptr;
    NoFocused.PrzywrocZdarzenia();
}

void Tszablon_edycja_base::Powiaz(TRozObiekt *obiekt)
{
    // Only a clone made by an earlier call is deleted here; the source is never freed by
    // rebinding.
    if (!EdycjaNaObiekcie && RozObiekt && RozObiekt != RozObiektZrodlowy)
        delete RozObiekt;
    RozObiekt = nullptr;
    RozObiektZrodlowy = obiekt;
    if (!obiekt)
        return;
    RozObiekt = EdycjaNaObiekcie ? obiekt : obiekt->Clone();
    RozObiekt->UsunView(nullptr);
    // Binding is not an edit: the change flag starts clear, and Zatwierdz later reads it to decide
    // on an undo snapshot.
    RozObiekt->ZerujZmiane();
}

bool Tszablon_edycja_base::Set_RozObiekt(TRozObiekt *obiekt)
{
    // An exception is shown and goes no further, so the result is true even when a step failed.
    Chronione("Set_RozObiekt", [&] {
        Powiaz(obiekt);
        if (RozObiekt)
            PoUstawieniu();
    });
    return true;
}

TRozObiekt *Tszablon_edycja_base::NowyRozObiekt(TRozListaObiekt *lista, TSysFirma *firma)
{
    // With a list the object is made in the list's context with id 0, otherwise for the firm.
    TRozObiekt *obiekt = lista ? NowyObiekt(lista->Get_RozKontekst(), 0) : NowyObiektDla(firma);
    if (obiekt)
        obiekt->Set_nowy_poza_lista(true);
    return obiekt;
}

bool Tszablon_edycja_base::ZwolnijRozObiekt()
{
    // Nothing bound is nothing to release (an editor closed before it got an object).
    if (!RozObiektZrodlowy) {
        Set_RozObiekt(nullptr);
        return false;
    }
    if (RozObiekt)
        RozObiekt->UsunView(nullptr);
    TRozObiekt *zrodlo = RozObiektZrodlowy;
    // A new record nobody changed is abandoned. If it never joined a list, no list will delete it,
    // so that happens here, after both pointers to it are cleared; a separate clone stays for
    // Powiaz to free.
    if (zrodlo->Get_id() == 0 && !zrodlo->Get_zmiana()) {
        zrodlo->Set_do_usuniecia(QString(), true);
        if (zrodlo->Get_nowy_poza_lista()) {
            if (RozObiekt == zrodlo)
                RozObiekt = nullptr;
            RozObiektZrodlowy = nullptr;
            delete zrodlo;
        }
    }
    // Does nothing when the source was already deleted above, since UsunZListy returns on a null
    // source.
    if (ZapisDoBazy && Kontekst.ObiektWywolujacego != 1)
        UsunZListy();
    return Set_RozObiekt(nullptr);
}

void Tszablon_edycja_base::UsunZListy()
{
    TRozObiekt *zrodlo = RozObiektZrodlowy;
    if (!zrodlo)
        return;
    // The list must let go of the object before it is deleted, and the guid has to be read while
    // the object still exists.
    if (TRozListaObiekt *lista = zrodlo->Get_RozListaObiekt())
        lista->EraseGuid(zrodlo->Get_guid(), false);
    if (RozObiekt == zrodlo)
        RozObiekt = nullptr;
    RozObiektZrodlowy = nullptr;
    delete zrodlo;
}

// ---- controls ----

void Tszablon_edycja_base::PodlaczVCL(int propertyId, int trybEtykiety)
{
    if (TrybWyswietlania == TrybMultiakcji)
        trybEtykiety = 3;
    else if (TrybWyswietlania == TrybSzybkiejEdycji || TrybWyswietlania == TrybSzybkiegoDodania)
        trybEtykiety = 1;

    // By now trybEtykiety is 3 for headings, 1 for no labels at all, and any other value for the
    // usual label.
    auto grupa = MapaKomponentow.find(propertyId);
    if (grupa == MapaKomponentow.end())
        return;
    const QString podpis = RozObiekt ? RozObiekt->NazwaProperta(propertyId) : QString();
    // The handler may outlive the binder inside a control, so it holds a weak pointer and does
    // nothing once the binder is gone.
    const std::weak_ptr<Tszablon_edycja_base *> ja = m_ja;
    const TNotifyEvent zmiana = [ja](TObject *sender) {
        if (auto wskaznik = ja.lock(); wskaznik && *wskaznik)
            (*wskaznik)->VCLChange(sender);
    };
    for (TControl *kontrolka : grupa->second) {
        if (!kontrolka || CzyOprawa(kontrolka))
            continue;
        // Only the first control of a group carries the label; the others are its companions.
        const bool glowna = kontrolka == grupa->second.Pierwsza();
        auto *pole = qobject_cast<TCheckBox *>(kontrolka);
        if (pole && trybEtykiety == 3)
            pole->SetCaption(QString());
        kontrolka->SetTag(propertyId);
        if (trybEtykiety != 1 && glowna)
            UstawEtykiete(kontrolka, podpis, trybEtykiety == 3);
        // A read-only property keeps its tag and label, but its controls are disabled and get
        // neither hint nor change event.
        if (CzyTylkoDoOdczytu(propertyId)) {
            kontrolka->SetEnabled(false);
            continue;
        }
        kontrolka->SetHint(podpis);
        // In a bulk action the main control gets no change event, so typing in it does not reach
        // the object through VCLChange; the companions still report.
        if (!(TrybWyswietlania == TrybMultiakcji && glowna))
            UstawZdarzenieZmiany(kontrolka, zmiana);
    }
}

void Tszablon_edycja_base::UtworzPanelVCL(int propertyId, TComponent *wlasciciel,
                                          TWinControl *rodzic)
{
    // A property has one group at most; asking again keeps the controls already built.
    if (MapaKomponentow.count(propertyId))
        return;
    auto *panel = new TPanel(wlasciciel);
    // The panel starts hidden and nothing here shows it; that is left to whoever lays the form
    // out.
    panel->SetVisible(false);
    panel->SetParent(rodzic);
    panel->SetBevelOuter(bvNone);
    panel->SetCaption(QString());
    panel->SetParentBackground(false);
    panel->SetColor(clWhite);
    TListaComponent grupa = NEW_VCL(propertyId, panel);
    grupa.Set_Panel(panel);
    MapaKomponentow[propertyId] = grupa;
}

TListaComponent Tszablon_edycja_base::NEW_VCL(int, TWinControl *)
{
    // The default builds no controls, so the property gets a panel with an empty group.
    return {};
}

void Tszablon_edycja_base::UlozVCL(int propertyId)
{
    Chronione("UlozVCL", [&] {
        auto grupa = MapaKomponentow.find(propertyId);
        if (grupa == MapaKomponentow.end())
            return;
        TPanel *panel = grupa->second.Panel();
        if (panel)
            for (TControl *kontrolka : grupa->second)
                if (kontrolka && kontrolka->Visible())
                    kontrolka->SetParent(panel);
        // A lone check box in the quick modes is centred by hand instead of aligned: in a panel
        // 100 wide its left edge is (100 - 14) / 2 = 43.
        if ((TrybWyswietlania == TrybSzybkiejEdycji || TrybWyswietlania == TrybSzybkiegoDodania)
            && grupa->second.Size() == 1 && qobject_cast<TCheckBox *>(grupa->second.Pierwsza())) {
            TControl *pole = grupa->second.Pierwsza();
            const int wysokosc = panel ? panel->Height() : pole->Height();
            const int szerokosc = panel ? panel->Width() : pole->Width();
            pole->SetBounds((szerokosc - 14) / 2, pole->Top(), 14, wysokosc);
            return;
        }
        bool pierwsza = true;
        for (TControl *kontrolka : grupa->second) {
            if (!kontrolka || !kontrolka->Visible())
                continue;
            if (pierwsza) {
                if (TrybWyswietlania == TrybMultiakcji) {
                    // A bulk action keeps the left half of the panel free: with a width of 300 the
                    // editor starts at 150.
                    kontrolka->Margins()->SetBounds(panel ? panel->Width() / 2 : 0, 0, 0, 0);
                    kontrolka->SetAlignWithMargins(true);
                }
                kontrolka->SetAlign(alClient);
                // VCL orders aligned controls by position, so the extreme Left values put the main
                // editor to the left of its companions.
                kontrolka->SetLeft(-6666);
                pierwsza = false;
            } else {
                kontrolka->SetAlign(alRight);
                // Companions are square, as wide as they are high, and the main editor fills what
                // remains.
                kontrolka->SetWidth(kontrolka->Height());
                kontrolka->SetLeft(6666);
            }
        }
    });
}

bool Tszablon_edycja_base::OdswiezVCL(int propertyId)
{
    auto grupa = MapaKomponentow.find(propertyId);
    // A refused entry is left on screen; refilling the control from the object would wipe what the
    // user typed.
    if (grupa != MapaKomponentow.end() && grupa->second.MaStan(3))
        return true;
    return InitVCLOfRozObiekt(propertyId);
}

void Tszablon_edycja_base::VCLChange(TObject *sender)
{
    if (!RozObiekt)
        return;
    ZmianaVCL(sender);
}

void Tszablon_edycja_base::ZmianaVCL(TObject *sender)
{
    // A refused entry is not written, so the object keeps its last accepted value.
    if (CzyWymagany(qobject_cast<TComponent *>(sender)) == 3)
        return;
    // With a viewer, changes count only while it is active; without one they are written at once.
    if (!Viewer || Viewer->CzyAktywny())
        InitRozObiektOfVCL(sender);
}

bool Tszablon_edycja_base::CzyTylkoDoOdczytu(int propertyId) const
{
    return std::find(TylkoDoOdczytu.begin(), TylkoDoOdczytu.end(), propertyId)
            != TylkoDoOdczytu.end();
}

void Tszablon_edycja_base::UsunVCL()
{
    // Frees the controls while the map still holds the groups; clearing it first would lose the
    // pointers.
    for (auto &[id, grupa] : MapaKomponentow)
        grupa.Zwolnij();
    MapaKomponentow.clear();
}

bool Tszablon_edycja_base::CzyBledneVCL(bool wyczysc)
{
    bool wynik = false;
    for (auto &[id, grupa] : MapaKomponentow) {
        if (!grupa.MaStan(3))
            continue;
        // Without wyczysc the first refused entry settles the answer. With it each group is
        // visited, and the result says that something was refused, even though combo boxes and
        // number fields have been emptied by then.
        if (!wyczysc)
            return true;
        if (auto *combo = qobject_cast<TComboBox *>(grupa.NiepoprawnaKontrolka()))
            combo->SetText(QString());
        else if (auto *liczba = qobject_cast<TVDXFloatEdit *>(grupa.NiepoprawnaKontrolka()))
            liczba->SetText(QString());
        wynik = true;
    }
    return wynik;
}

// ---- default steps ----

void Tszablon_edycja_base::WykonajMultiakcje(int) {}

bool Tszablon_edycja_base::WykonajMultiakcjeWlasna(int, std::deque<TRozObiekt *> *)
{
    // By default a custom action reports success without touching the objects, and the lists below
    // offer no actions.
    return true;
}

int Tszablon_edycja_base::PropertyZPola(const QString &)
{
    return 0;
}

std::deque<int> Tszablon_edycja_base::MultiakcjeZmiana()
{
    return {};
}

std::deque<int> Tszablon_edycja_base::MultiakcjeGrupa2()
{
    return {};
}

std::deque<int> Tszablon_edycja_base::MultiakcjeWlasne()
{
    return {};
}

std::deque<int> Tszablon_edycja_base::MultiakcjePowiazane(int)
{
    return {};
}

// ---- validation and commit ----

std::deque<int> Tszablon_edycja_base::Sprawdz(HWND wlasciciel, QString tekst)
{
    // An empty result means nothing stands in the way of saving.
    if (!RozObiekt)
        return {};
    if (RozObiekt->Get_bez_walidacji())
        return {};
    // An entry a control refused never reached the object: saving would drop it unseen.
    for (auto &[id, grupa] : MapaKomponentow) {
        if (!grupa.MaStan(3))
            continue;
        TControl *kontrolka = grupa.NiepoprawnaKontrolka();
        QString powod = RozObiekt->NazwaProperta(id);
        if (auto *liczba = qobject_cast<TVDXFloatEdit *>(kontrolka))
            powod += QStringLiteral(": ") + liczba->PowodOdrzucenia();
        Komunikat(wlasciciel, powod, MB_OK | MB_ICONWARNING);
        auto *okno = qobject_cast<TWinControl *>(kontrolka);
        if (okno && CzyMoznaUstawicFokus(okno, false))
            okno->SetFocus();
        // Refused entries are reported one at a time, and the object's own validation waits until
        // there are none.
        return { id };
    }
    std::deque<int> wynik = RozObiekt->Sprawdz(tekst);
    // Positive ids are errors and block the save; -1 only asks. So { 5 } shows a message, while {
    // -1 } puts a question, and { 5, -1 } counts as an error without the question.
    const bool blad = std::any_of(wynik.begin(), wynik.end(), [](int id) { return id > 0; });
    if (blad) {
        Komunikat(wlasciciel, tekst, MB_OK | MB_ICONWARNING);
        auto grupa = MapaKomponentow.find(wynik.front());
        if (grupa != MapaKomponentow.end() && !grupa->second.Empty()) {
            auto *kontrolka = qobject_cast<TWinControl *>(grupa->second.Pierwsza());
            if (kontrolka && CzyMoznaUstawicFokus(kontrolka, false))
                kontrolka->SetFocus();
        }
    } else if (std::find(wynik.begin(), wynik.end(), -1) != wynik.end()) {
        const QString pytanie = tekst + QStringLiteral("\n")
                + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ChildZapisacTarcze"));
        // Yes empties the result, which lets the save go on; any other answer leaves the -1 in it.
        if (Komunikat(wlasciciel, pytanie, MB_YESNO | MB_ICONQUESTION) == IDYES)
            wynik.clear();
    }
    return wynik;
}

HWND Tszablon_edycja_base::Wlasciciel() const
{
    return Viewer ? Viewer->Get_Handle() : nullptr;
}

bool Tszablon_edycja_base::Zatwierdz()
{
    // Runs before the pointers are read, so an object it rebinds is the one committed.
    PrzedZatwierdzeniem();
    TRozObiekt *zrodlo = RozObiektZrodlowy;
    if (!zrodlo || !RozObiekt)
        return false;

    // A new object joins the list it was made for.
    const auto dolacz = [zrodlo] {
        // An object without a list keeps the flag and stays outside.
        if (!zrodlo->Get_nowy_poza_lista())
            return;
        if (TRozListaObiekt *lista = zrodlo->Get_RozListaObiekt()) {
            lista->PushBack(zrodlo, false, false, true);
            zrodlo->Set_nowy_poza_lista(false);
        }
    };
    const auto poZapisie = [this] {
        PoZapisie();
        if (KodOdswiezeniaFirm != 0)
            OdswiezListeFirm(KodOdswiezeniaFirm);
    };
    const auto bladZapisu = [this](TRozObiekt *obiekt) {
        // A bulk action gathers its rows' messages and shows them once.
        if (TrybWyswietlania != TrybMultiakcji)
            Komunikat(Wlasciciel(), obiekt->Get_blad_zapisu(), MB_OK | MB_ICONEXCLAMATION);
    };

    bool wynik = true;
    if (EdycjaNaObiekcie) {
        // Here the source itself was edited: it joins the list even if the save then fails, and no
        // undo snapshot is taken.
        dolacz();
        if (ZapisDoBazy) {
            PrzedZapisem();
            wynik = zrodlo->Zapisz();
            if (wynik)
                poZapisie();
            else
                bladZapisu(zrodlo);
        }
    } else if (!ZapisDoBazy) {
        dolacz();
        // The clone has to be taken before Kopiuj overwrites the source. An unchanged object and
        // the rows of a bulk action leave no snapshot here.
        if (TrybWyswietlania != TrybMultiakcji && RozObiekt->Get_zmiana())
            StosZmienionych.DodajObiekt(zrodlo, true);
        zrodlo->Kopiuj(*RozObiekt);
        // dolacz works on the source, so the copy is given the flag's current value.
        RozObiekt->Set_nowy_poza_lista(zrodlo->Get_nowy_poza_lista());
    } else {
        PrzedZapisem();
        // The snapshot is the stored state of the record. The edit is saved from the copy and
        // reaches the source object only once it is stored, so a failed save leaves the list's
        // object as it was.
        std::unique_ptr<TRozObiekt> przed;
        if (TrybWyswietlania != TrybMultiakcji && RozObiekt->Get_zmiana()) {
            przed.reset(zrodlo->Clone());
            // The refresh must precede Zapisz, or it would read back the new values. A new record
            // has nothing stored to read.
            if (zrodlo->Get_id() > 0)
                przed->Odswiez(true);
        }
        wynik = RozObiekt->Zapisz();
        if (wynik) {
            dolacz();
            zrodlo->Kopiuj(*RozObiekt);
            // The snapshot joins the stack only after a successful save; otherwise the unique_ptr
            // deletes it.
            if (przed)
                StosZmienionych.DodajObiekt(przed.release(), false);
            poZapisie();
        } else {
            bladZapisu(RozObiekt);
        }
        RozObiekt->Set_nowy_poza_lista(zrodlo->Get_nowy_poza_lista());
    }
    // After a failed save the change flag stays set, so the edit still counts as unsaved and can
    // be committed again.
    if (wynik) {
        RozObiekt->ZerujZmiane();
        PoZatwierdzeniu();
    }
    return wynik;
}

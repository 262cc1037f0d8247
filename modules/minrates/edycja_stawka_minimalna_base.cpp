/*
 * Ties the properties of a minimum rate to the controls of its edit window. A property id picks
 * the branch in each method, and MapaKomponentow gives the controls of that property. NEW_VCL
 * makes a control, InicjalizujVCL attaches and configures it, and InicjalizujListyVCL fills the
 * combo boxes. InitVCLOfRozObiekt then carries values from the rate to the controls, and
 * InitRozObiektOfVCL carries them back after an edit. The choice of kinds depends on the country,
 * so showing the country also refills the list of kinds.
 */
#include "modules/minrates/edycja_stawka_minimalna_base.h"

#include "modules/minrates/enum_types.h"

#include "funkcje/control_utils.h"
#include "funkcje/edition.h"
#include "funkcje/host_settings.h"
#include "funkcje/messages.h"
#include "funkcje/rozdata.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/rozstawkaminimalnawartosc.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/ostoja/syspanstwo.h"
#include "platform/ostoja/systools.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/shdocvw.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/typinfo.h"
#include "platform/vdx/vdxcontrols.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/vdxedits.h"

namespace {

using namespace RozStawkaMinimalna;

// Shows what escaped one of the binder's steps; the step then ends.
template <class F> void Chronione(const char *krok, F &&cialo)
{
    // `krok` is the method's name as the user sees it in the message. A vcl::Exception adds its
    // own text; anything else is reported by the method name alone.
    const QString tekst
        = QStringLiteral("Wystąpił błąd w funkcji (Tedycja_stawka_minimalna_base::%1)")
              .arg(QLatin1String(krok));
    try {
        cialo();
    } catch (vcl::Exception &e) {
        PokazWyjatek(tekst + QStringLiteral(":\n"), &e);
    } catch (...) {
        PokazWyjatek(tekst, nullptr);
    }
}

// Null when the control found is of another type, so callers test the result before use. This lets
// a window leave out controls it does not need.
template <class T> T *Kontrolka(const TListaComponent &grupa, const char *nazwa)
{
    return qobject_cast<T *>(grupa.ZnajdzPoNazwie(QString::fromLatin1(nazwa)));
}

// Business objects stand in the combo boxes' item objects as they are.
TObject *JakoObiekt(const void *obiekt)
{
    // The result is not a real QObject. It may only be stored and cast back to the type it came
    // from, as InitRozObiektOfVCL does; a qobject_cast or any member call on it would be
    // undefined.
    return reinterpret_cast<TObject *>(const_cast<void *>(obiekt));
}

void UstawWymagany(TControl *kontrolka)
{
    // The property is set by name because the control arrives as a plain TControl. One without a
    // writable "Wymagany" is left as it is.
    if (kontrolka && IsWritableProp(kontrolka, QStringLiteral("Wymagany")))
        SetPropValue(kontrolka, QStringLiteral("Wymagany"), 1);
}

} // namespace

Tedycja_stawka_minimalna_base::Tedycja_stawka_minimalna_base(
    TRozObiekt *obiekt, KontekstVCL *kontekst)
    : Tszablon_edycja_base(obiekt, kontekst)
{
    KodOdswiezeniaFirm = 39;
}

TRozStawkaMinimalna *Tedycja_stawka_minimalna_base::Stawka() const
{
    // The cast is unchecked, so the edited object must be a TRozStawkaMinimalna, the type
    // NowyObiekt makes. It may also be null, which callers test for.
    return static_cast<TRozStawkaMinimalna *>(Get_RozObiekt());
}

// Gives a page name for three country codes and an empty string for the rest. The country test in
// InitVCLOfRozObiekt names the same three countries: a new page needs a change in both places, or
// it is never shown.
QString Tedycja_stawka_minimalna_base::StronaPomocy(const QString &kodKraju)
{
    if (kodKraju == QLatin1String("FR"))
        return QStringLiteral("tutorial_minimalnafrancjakwalifikacje.html");
    if (kodKraju == QLatin1String("AT"))
        return QStringLiteral("tutorial_minimalnaaustriaregulaminwynagrodzenia.html");
    if (kodKraju == QLatin1String("IT"))
        return QStringLiteral("tutorial_minimalnawlochytabelaminimalnych.html");
    return QString();
}

bool Tedycja_stawka_minimalna_base::InitVCLOfRozObiekt(int propertyId)
{
    // A return inside the block leaves only the block. The method therefore answers true even when
    // there was nothing to show or the step failed with a message.
    Chronione("InitVCLOfRozObiekt", [&] {
        TRozStawkaMinimalna *stawka = Stawka();
        // A property may have no controls in a given window; it is then passed over without an
        // error.
        auto grupa = MapaKomponentow.find(propertyId);
        if (!stawka || grupa == MapaKomponentow.end())
            return;
        const TListaComponent &kontrolki = grupa->second;
        switch (propertyId) {
        case panstwo: {
            TSysPanstwo *kraj = stawka->Get_SysPanstwo();
            if (auto *combo = Kontrolka<TVDXComboBoxnew>(kontrolki, "panstwoCB"))
                UstawWartoscComboBox(
                    combo, JakoObiekt(kraj), kraj != nullptr, kraj ? kraj->Get_nazwa() : QString());
            if (auto *pomoc = Kontrolka<TWebBrowser>(kontrolki, "panstwoWB")) {
                TSysListaPanstwo *panstwa = stawka->Get_RozKontekst()->Get_SysListaPanstwo();
                // Countries are compared by address, so the rate's country must be the very object
                // held in the context's list. A copy with the same code would not match, and the
                // help would stay hidden.
                const bool maStrone = kraj
                    && (kraj == panstwa->Francja() || kraj == panstwa->Austria()
                        || kraj == panstwa->Wlochy());
                if (!maStrone) {
                    pomoc->SetVisible(false);
                } else {
                    const int jezyk = PobierzUstawienieMain(
                        PobierzWskUstawieniaMain(), QStringLiteral("LangID"))
                                          .toInt();
                    const QString adres = AdresPomocy(jezyk, StronaPomocy(kraj->Get_kod()));
                    // This branch runs again each time the country is shown. Comparing the
                    // addresses first avoids reloading a page that is already open.
                    if (adres != pomoc->LocationURL()) {
                        try {
                            pomoc->Navigate(adres);
                        } catch (const vcl::Exception &) {
                            // The page is a help; the window works without it.
                        }
                    }
                    // The browser is shown even if the navigation failed, as that failure is
                    // swallowed above.
                    pomoc->SetVisible(true);
                }
            }
            // The refill reads the country from the rate, not from the combo box, so the rate must
            // already hold the new country. It is skipped where the window has no controls for the
            // kind.
            if (MapaKomponentow.count(rodzaj))
                InicjalizujListyVCL(rodzaj);
            break;
        }
        case data_od:
            if (auto *data = Kontrolka<TVDXDateTimePickerEdit>(kontrolki, "data_odDTPE"))
                data->SetDate(stawka->Get_data_od());
            break;
        case data_do:
            if (auto *data = Kontrolka<TVDXDateTimePickerEdit>(kontrolki, "data_doDTPE"))
                data->SetDate(stawka->Get_data_do());
            break;
        case kwota: {
            TRozListaStawkaMinimalnaWartosc *wiersze = stawka->Get_RozListaStawkaMinimalnaWartosc();
            // Rows marked for deletion do not count. Three rows with two marked leave 3 - 2 = 1,
            // so the single amount field is shown; two unmarked rows show the panel instead. The
            // panel also appears for an empty list and when there is no list.
            const bool jednaKwota = wiersze && wiersze->Size() - wiersze->IleDoUsuniecia() == 1;
            if (auto *kwotaFE = Kontrolka<TVDXFloatEdit>(kontrolki, "kwotaFE")) {
                kwotaFE->SetVisible(jednaKwota);
                // The value is set even while the field is hidden, so it is current when the field
                // comes back.
                kwotaFE->SetValue(double(stawka->Get_kwota()));
            }
            if (auto *panel = Kontrolka<TPanel>(kontrolki, "st_min_wartP"))
                panel->SetVisible(!jednaKwota);
            if (auto *waluta = Kontrolka<TLabel>(kontrolki, "walutaL")) {
                waluta->SetVisible(jednaKwota);
                waluta->SetCaption(stawka->Get_waluta());
            }
            break;
        }
        case rodzaj: {
            TSysToolsWartosc *wybrany = stawka->Get_rodzaj();
            auto *combo = Kontrolka<TVDXComboBoxnew>(kontrolki, "rodzajCB");
            // A kind with code 0 counts as no choice: the combo box is then left untouched.
            if (combo && wybrany && wybrany->Get_kod() != 0) {
                QString tekst = wybrany->Get_identyfikator_str();
                // Shortened with the same limits as the items in InicjalizujListyVCL, so the text
                // shown as chosen is the same as the text of its item.
                SkrocTekstDoSzerokosci(tekst, 0, 850);
                UstawWartoscComboBox(combo, JakoObiekt(wybrany), true, tekst);
            }
            break;
        }
        default:
            break;
        }
    });
    return true;
}

void Tedycja_stawka_minimalna_base::InitRozObiektOfVCL(TObject *sender)
{
    Chronione("InitRozObiektOfVCL", [&] {
        TRozStawkaMinimalna *stawka = Stawka();
        if (!stawka)
            return;
        // The sender's tag holds the property id. A tag of another property, or a sender of an
        // unexpected type, changes nothing.
        switch (ZwrocTag(sender)) {
        case panstwo:
            if (auto *combo = qobject_cast<TVDXComboBoxnew *>(sender)) {
                // The item object is the pointer JakoObiekt stored when the list was filled, so it
                // is cast back to the same type, TSysPanstwo.
                stawka->Set_SysPanstwo(
                    reinterpret_cast<TSysPanstwo *>(ZwrocWartoscComboBox(combo)));
                // The country is set first and the views of the rate's rows are refreshed after
                // it, so that they redraw from the new state.
                stawka->Get_RozListaStawkaMinimalnaWartosc()->OdswiezView();
            }
            break;
        case data_od:
            if (auto *data = qobject_cast<TVDXDateTimePickerEdit *>(sender))
                stawka->Set_data_od(TRozData(data->Date()));
            break;
        case data_do:
            if (auto *data = qobject_cast<TVDXDateTimePickerEdit *>(sender)) {
                // A rate valid to a month is valid through its last day.
                TDateTime koniec = data->Date();
                // In the month view any day of the chosen month becomes its last one: 1 February
                // 2024 gives 29 February 2024. An empty date has the value 0, which is 30 December
                // 1899; without the test on Val it would turn into 31 December 1899 and an
                // open-ended rate would get an end.
                if (data->View() == dvMonth && koniec.Val >= 1)
                    koniec = EncodeDate(YearOf(koniec), MonthOf(koniec),
                        DaysInAMonth(YearOf(koniec), MonthOf(koniec)));
                stawka->Set_data_do(TRozData(koniec));
            }
            break;
        case kwota:
            if (auto *kwotaFE = qobject_cast<TVDXFloatEdit *>(sender))
                stawka->Set_kwota(Currency(kwotaFE->Value()));
            break;
        case rodzaj:
            if (auto *combo = qobject_cast<TVDXComboBoxnew *>(sender)) {
                // As with the country, the pointer goes back to the type stored in the list, and
                // the rows are refreshed only once the kind is set.
                stawka->Set_rodzaj(
                    reinterpret_cast<TSysToolsWartosc *>(ZwrocWartoscComboBox(combo)));
                stawka->Get_RozListaStawkaMinimalnaWartosc()->OdswiezView();
            }
            break;
        default:
            break;
        }
    });
}

// Makes the one control of a property and returns it in a group under its name. An unknown
// property gives an empty group. The names must match those InitVCLOfRozObiekt looks for, or the
// control stays without a value. The help browser, the panel of amounts and the currency label are
// not made here, so with these groups their steps are skipped.
TListaComponent Tedycja_stawka_minimalna_base::NEW_VCL(int propertyId, TWinControl *rodzic)
{
    TListaComponent grupa;
    Chronione("NEW_VCL", [&] {
        TControl *kontrolka = nullptr;
        const char *nazwa = nullptr;
        switch (propertyId) {
        case panstwo:
        case rodzaj: {
            auto *combo = new TVDXComboBoxnew(rodzic);
            // The user can only pick from the list. Typed text would have no object behind it, and
            // InitRozObiektOfVCL reads the object, not the text.
            combo->SetStyle(csDropDownList);
            kontrolka = combo;
            nazwa = propertyId == panstwo ? "panstwoCB" : "rodzajCB";
            break;
        }
        case data_od:
        case data_do:
            kontrolka = new TVDXDateTimePickerEdit(rodzic);
            nazwa = propertyId == data_od ? "data_odDTPE" : "data_doDTPE";
            break;
        case kwota:
            kontrolka = new TVDXFloatEdit(rodzic);
            nazwa = "kwotaFE";
            break;
        default:
            return;
        }
        // `rodzic` is both owner and parent: as the owner it frees the control, so the group only
        // refers to it.
        kontrolka->SetParent(rodzic);
        grupa.Dodaj(kontrolka, QString::fromLatin1(nazwa));
    });
    return grupa;
}

void Tedycja_stawka_minimalna_base::UlozVCL(int propertyId)
{
    // Adds only the error guard; the layout itself is the base's.
    Chronione("UlozVCL", [&] { Tszablon_edycja_base::UlozVCL(propertyId); });
}

void Tedycja_stawka_minimalna_base::InicjalizujVCL(int propertyId)
{
    Chronione("InicjalizujVCL", [&] {
        // The controls are attached before anything is set on them. A property that still has no
        // group in the map after that needs no configuring.
        PodlaczVCL(propertyId, 3);
        auto grupa = MapaKomponentow.find(propertyId);
        if (grupa == MapaKomponentow.end())
            return;
        const TListaComponent &kontrolki = grupa->second;
        switch (propertyId) {
        case panstwo:
        case rodzaj:
            UstawWymagany(kontrolki.Pierwsza());
            break;
        case data_od:
        case data_do:
            if (auto *data = qobject_cast<TVDXDateTimePickerEdit *>(kontrolki.Pierwsza())) {
                UstawWymagany(data);
                // InitRozObiektOfVCL tests for this view when it moves an end date to the last day
                // of the month. With another view the chosen day would be kept as it is.
                data->SetView(dvMonth);
                // A rate has a start; no end makes it open-ended.
                data->SetAllowEmpty(propertyId == data_do);
            }
            break;
        case kwota:
            if (auto *kwotaFE = Kontrolka<TVDXFloatEdit>(kontrolki, "kwotaFE")) {
                UstawWymagany(kwotaFE);
                UstawZakresFloatEdit(kwotaFE, 4, 0, 99999.9);
                // The designed label names the amount.
                if (IsPublishedProp(kwotaFE, QStringLiteral("BoundLabel")))
                    if (auto *etykieta = qobject_cast<TVDXBoundLabel *>(
                            GetObjectProp(kwotaFE, QStringLiteral("BoundLabel"))))
                        etykieta->SetActive(false);
            }
            break;
        default:
            break;
        }
    });
}

// Fills the list of the country or the kind; other properties have none. The combo box must be the
// first control of its group.
void Tedycja_stawka_minimalna_base::InicjalizujListyVCL(int propertyId)
{
    Chronione("InicjalizujListyVCL", [&] {
        TRozStawkaMinimalna *stawka = Stawka();
        auto grupa = MapaKomponentow.find(propertyId);
        if (!stawka || grupa == MapaKomponentow.end())
            return;
        TRozKontekst *kontekst = stawka->Get_RozKontekst();
        if (propertyId == panstwo) {
            auto *combo = qobject_cast<TVDXComboBoxnew *>(grupa->second.Pierwsza());
            if (!combo)
                return;
            // Cleared first, as the method may run again for the same window and would otherwise
            // add each item twice.
            combo->Items()->Clear();
            for (TRozObiekt *o : *kontekst->Get_SysListaPanstwo()) {
                auto *kraj = static_cast<TSysPanstwo *>(o);
                // Only countries flagged by Get_min_wyn are offered. The item carries the country
                // object itself, which is what a later choice writes into the rate.
                if (kraj->Get_min_wyn())
                    combo->Items()->AddObject(kraj->Get_nazwa(), JakoObiekt(kraj));
            }
        } else if (propertyId == rodzaj) {
            auto *combo = qobject_cast<TVDXComboBoxnew *>(grupa->second.Pierwsza());
            if (!combo)
                return;
            // The test is made for the country the rate has now, so the list goes stale when the
            // country changes and has to be filled again.
            const Enum_types::TestRodzaju dozwolony = Enum_types::FiltrRodzaju(
                stawka->Get_SysPanstwo(), kontekst->Get_SysListaPanstwo());
            combo->Items()->Clear();
            for (TSysToolsWartosc *w : kontekst->Get_SysListaTools()->Get_SysTools(
                     QString::fromLatin1(TypRodzaju), { zroLista, zroBaza })) {
                if (!dozwolony(w))
                    continue;
                QString tekst = w->Get_identyfikator_str();
                SkrocTekstDoSzerokosci(tekst, 0, 850);
                combo->Items()->AddObject(tekst, JakoObiekt(w));
            }
        }
    });
}

TRozObiekt *Tedycja_stawka_minimalna_base::NowyObiekt(TRozKontekst *kontekst, int id)
{
    return new TRozStawkaMinimalna(kontekst, id, true);
}

TRozObiekt *Tedycja_stawka_minimalna_base::NowyObiektDla(TSysFirma *firma)
{
    // The id 0 asks for a rate with no stored record. Without a company the rate is created with a
    // null context.
    return NowyObiekt(firma ? firma->Get_Kontekst() : nullptr, 0);
}

int Tedycja_stawka_minimalna_base::PropertyZPola(const QString &nazwaPola)
{
    return Enum_types::PropertyZPolaStawki(nazwaPola);
}

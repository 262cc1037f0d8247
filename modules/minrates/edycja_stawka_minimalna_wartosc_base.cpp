/*
 * Carries the amount of one value row between the row object and its edit, and shows the row's
 * currency. Controls are found in MapaKomponentow under the property id, and the first of the
 * group is used. The amount is the only property written back. The steps that touch controls run
 * inside Chronione, so an exception in one of them ends as a message instead of reaching the
 * window.
 */
#include "modules/minrates/edycja_stawka_minimalna_wartosc_base.h"

#include "modules/minrates/enum_types.h"

#include "funkcje/control_utils.h"
#include "funkcje/messages.h"
#include "platform/ostoja/rozstawkaminimalnawartosc.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/typinfo.h"
#include "platform/vdx/vdxcontrols.h"

namespace {

namespace W = RozStawkaMinimalnaWartosc;

// Shows what escaped one of the binder's steps; the step then ends.
template <class F> void Chronione(const char *krok, F &&cialo)
{
    // A failure in UlozVCL, for example, is reported with the name
    // Tedycja_stawka_minimalna_wartosc_base::UlozVCL.
    const QString tekst
        = QStringLiteral("Wystąpił błąd w funkcji (Tedycja_stawka_minimalna_wartosc_base::%1)")
              .arg(QLatin1String(krok));
    try {
        cialo();
    } catch (vcl::Exception &e) {
        // The exception is not rethrown, so the caller goes on as after a normal return. Only this
        // branch has an exception object to pass on; the one below reports just the step.
        PokazWyjatek(tekst + QStringLiteral(":\n"), &e);
    } catch (...) {
        PokazWyjatek(tekst, nullptr);
    }
}

} // namespace

TRozStawkaMinimalnaWartosc *Tedycja_stawka_minimalna_wartosc_base::Wiersz() const
{
    // A null object stays null through the cast, which is why the callers test the result.
    return static_cast<TRozStawkaMinimalnaWartosc *>(Get_RozObiekt());
}

bool Tedycja_stawka_minimalna_wartosc_base::InitVCLOfRozObiekt(int propertyId)
{
    Chronione("InitVCLOfRozObiekt", [&] {
        TRozStawkaMinimalnaWartosc *wiersz = Wiersz();
        // find is used because indexing the map would add an empty group for an unknown id.
        auto grupa = MapaKomponentow.find(propertyId);
        if (!wiersz || grupa == MapaKomponentow.end())
            return;
        if (propertyId == W::kwota) {
            if (auto *kwotaFE = qobject_cast<TVDXFloatEdit *>(grupa->second.Pierwsza()))
                kwotaFE->SetValue(double(wiersz->Get_kwota()));
        } else if (propertyId == W::waluta) {
            if (auto *waluta = qobject_cast<TLabel *>(grupa->second.Pierwsza()))
                waluta->SetCaption(wiersz->Get_waluta());
        }
    });
    // True comes back even when there was no row, no control or a caught exception, so it does not
    // tell whether a value was shown.
    return true;
}

void Tedycja_stawka_minimalna_wartosc_base::InitRozObiektOfVCL(TObject *sender)
{
    Chronione("InitRozObiektOfVCL", [&] {
        TRozStawkaMinimalnaWartosc *wiersz = Wiersz();
        // The control's tag carries its property id; a sender with any other tag changes nothing
        // in the row.
        if (!wiersz || ZwrocTag(sender) != W::kwota)
            return;
        if (auto *kwotaFE = qobject_cast<TVDXFloatEdit *>(sender))
            wiersz->Set_kwota(Currency(kwotaFE->Value()));
    });
}

TListaComponent Tedycja_stawka_minimalna_wartosc_base::NEW_VCL(int propertyId, TWinControl *rodzic)
{
    TListaComponent grupa;
    Chronione("NEW_VCL", [&] {
        if (propertyId != W::kwota)
            return;
        // The parent is also the owner, so the edit is destroyed with it. Ids other than kwota
        // give an empty group.
        auto *kwotaFE = new TVDXFloatEdit(rodzic);
        kwotaFE->SetParent(rodzic);
        grupa.Dodaj(kwotaFE, QStringLiteral("kwotaFE"));
    });
    return grupa;
}

void Tedycja_stawka_minimalna_wartosc_base::UlozVCL(int propertyId)
{
    Chronione("UlozVCL", [&] { Tszablon_edycja_base::UlozVCL(propertyId); });
}

void Tedycja_stawka_minimalna_wartosc_base::InicjalizujVCL(int propertyId)
{
    Chronione("InicjalizujVCL", [&] {
        // Connecting comes before the test below, so it is done for each id, while the limits
        // concern the amount alone.
        PodlaczVCL(propertyId, 3);
        if (propertyId != W::kwota)
            return;
        auto grupa = MapaKomponentow.find(propertyId);
        if (grupa == MapaKomponentow.end())
            return;
        if (auto *kwotaFE = qobject_cast<TVDXFloatEdit *>(grupa->second.Pierwsza())) {
            // The limits 0 and 99999.9 are set here and not in the window, so edits made by
            // NEW_VCL get them too once they are in the map and initialised.
            UstawZakresFloatEdit(kwotaFE, 4, 0, 99999.9);
            kwotaFE->SetWymagany(1);
        }
    });
}

void Tedycja_stawka_minimalna_wartosc_base::InicjalizujListyVCL(int)
{
    // The row has no property chosen from a list, so there is nothing to fill.
    Chronione("InicjalizujListyVCL", [] {});
}

TRozObiekt *Tedycja_stawka_minimalna_wartosc_base::NowyObiekt(TRozKontekst *kontekst, int id)
{
    return new TRozStawkaMinimalnaWartosc(kontekst, id, true);
}

TRozObiekt *Tedycja_stawka_minimalna_wartosc_base::NowyObiektDla(TSysFirma *firma)
{
    // Without a firm the row is created on a null context; the id is 0 either way.
    return NowyObiekt(firma ? firma->Get_Kontekst() : nullptr, 0);
}

int Tedycja_stawka_minimalna_wartosc_base::PropertyZPola(const QString &nazwaPola)
{
    return Enum_types::PropertyZPolaWartosci(nazwaPola);
}

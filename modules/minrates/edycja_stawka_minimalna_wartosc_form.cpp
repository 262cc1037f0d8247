/*
 * Builds the small window for one value row and connects its amount edit and currency label to the
 * row's binder. NowaBaza creates the binder, ZarejestrujVCL fills its map, and the remaining
 * methods pass it the ids of PropertyWartosci one by one. The map has to be filled before values
 * are shown, because the binder skips an id it cannot find there.
 */
#include "modules/minrates/edycja_stawka_minimalna_wartosc_form.h"

#include "modules/minrates/edycja_stawka_minimalna_wartosc_base.h"
#include "modules/minrates/enum_types.h"
#include "modules/minrates/minrates.h"

#include "platform/ostoja/rozstawkaminimalnawartosc.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxcontrols.h"

Tedycja_stawka_minimalna_wartosc_form::Tedycja_stawka_minimalna_wartosc_form(
    TRozStawkaMinimalnaWartosc *obj, KontekstVCL *ctx)
    : Tszablon_edycja_core_VCL(ctx, minrates::NazwaDll, obj)
{
    SetName(QStringLiteral("edycja_stawka_minimalna_wartosc_form"));
    SetClientWidth(341);
    SetClientHeight(153);

    dane_podstGB = new TGroupBox(this);
    dane_podstGB->SetName(QStringLiteral("dane_podstGB"));
    dane_podstGB->SetParent(szablonEdycjaPanelInsideScrollBx);
    dane_podstGB->SetBounds(8, 16, 321, 89);
    dane_podstGB->SetCaption(QString());
    kwotaFE = new TVDXFloatEdit(this);
    kwotaFE->SetName(QStringLiteral("kwotaFE"));
    kwotaFE->SetParent(dane_podstGB);
    kwotaFE->SetBounds(116, 32, 121, 21);
    walutaL = new TLabel(this);
    walutaL->SetName(QStringLiteral("walutaL"));
    walutaL->SetParent(dane_podstGB);
    // The edit ends at 116 + 121 = 237, so the label follows six pixels later; it sits four pixels
    // lower than the edit's top.
    walutaL->SetBounds(243, 36, 40, 13);
    walutaL->Font()->SetStyle(TFontStyles { fsBold });
    // This caption stands only until the binder writes the row's own currency over it.
    walutaL->SetCaption(QStringLiteral("PLN"));
}

Tszablon_edycja_base *Tedycja_stawka_minimalna_wartosc_form::NowaBaza(
    TRozObiekt *obiekt, KontekstVCL *kontekst)
{
    // Changes go to a copy, so the caller's context keeps its viewer. With fl at 0 or below every
    // id of PropertyWartosci becomes read-only.
    KontekstVCL kopia = *kontekst;
    kopia.Viewer = Widok();
    auto *baza = vcl::Create<Tedycja_stawka_minimalna_wartosc_base>(obiekt, &kopia);
    if (kopia.fl <= 0)
        for (const int id : Enum_types::PropertyWartosci())
            baza->TylkoDoOdczytu.push_back(id);
    return baza;
}

void Tedycja_stawka_minimalna_wartosc_form::ZarejestrujVCL()
{
    namespace W = RozStawkaMinimalnaWartosc;
    auto &mapa = m_baza->MapaKomponentow;
    // typ and wartosc have empty groups: the binder finds the ids but has no control to touch.
    mapa[W::typ] = TListaComponent();
    mapa[W::wartosc] = TListaComponent();
    // The binder takes the first control of a group, so the edit has to stay first if others are
    // added.
    mapa[W::kwota] = TListaComponent({ kwotaFE });
    mapa[W::waluta] = TListaComponent({ walutaL });
}

void Tedycja_stawka_minimalna_wartosc_form::InicjalizujWszystkieVCL()
{
    for (const int id : Enum_types::PropertyWartosci())
        m_baza->InicjalizujVCL(id);
}

void Tedycja_stawka_minimalna_wartosc_form::InicjalizujWszystkieListyVCL()
{
    for (const int id : Enum_types::PropertyWartosci())
        m_baza->InicjalizujListyVCL(id);
}

void Tedycja_stawka_minimalna_wartosc_form::OdswiezWidok()
{
    // Before the binder exists only the base refresh runs.
    if (m_baza)
        for (const int id : Enum_types::PropertyWartosci())
            m_baza->OdswiezVCL(id);
    Tszablon_edycja_core_VCL::OdswiezWidok();
}

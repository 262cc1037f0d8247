/*
 * Builds the rate window by hand and ties its controls to the binder through property ids. The
 * constructor only creates controls; NowaBaza makes the binder, ZarejestrujVCL fills its map of
 * ids to controls, and the initialising and refreshing methods walk the id list of PropertyStawki
 * over that map. PoKonstrukcji then embeds the list of value rows, which works on the binder's
 * copy of the rate and not on the object given to the window.
 */
#include "modules/minrates/edycja_stawka_minimalna_form.h"

#include "modules/minrates/edycja_stawka_minimalna_base.h"
#include "modules/minrates/enum_types.h"
#include "modules/minrates/lista_stawka_minimalna_wartosc_frame.h"
#include "modules/minrates/minrates.h"

#include "funkcje/desktop_open.h"
#include "funkcje/translation.h"
#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/shdocvw.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxcontrols.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/vdxedits.h"

namespace {

template <class T>
T *Utworz(
    TComponent *wlasciciel, TWinControl *rodzic, const char *nazwa, int x, int y, int w, int h)
{
    // The owner decides how long the control lives, the parent where it is drawn; x and y count
    // from the parent's corner.
    auto *k = new T(wlasciciel);
    k->SetName(QString::fromLatin1(nazwa));
    k->SetParent(rodzic);
    k->SetBounds(x, y, w, h);
    return k;
}

} // namespace

Tedycja_stawka_minimalna_form::Tedycja_stawka_minimalna_form(
    TRozStawkaMinimalna *obj, KontekstVCL *ctx)
    : Tszablon_edycja_core_VCL(ctx, minrates::NazwaDll, obj)
{
    SetName(QStringLiteral("edycja_stawka_minimalna_form"));
    SetClientWidth(910);
    SetClientHeight(520);
    KodOdswiezeniaFirm = 39;

    TWinControl *obszar = szablonEdycjaPanelInsideScrollBx;
    dane_podstGB = Utworz<TGroupBox>(this, obszar, "dane_podstGB", 0, 0, 894, 273);
    dane_podstGB->SetAlign(alTop);
    dane_podstGB->SetCaption(QString());

    panstwoCB = Utworz<TVDXComboBoxnew>(this, dane_podstGB, "panstwoCB", 152, 14, 128, 21);
    panstwoCB->SetStyle(csDropDownList);
    data_odDTPE
        = Utworz<TVDXDateTimePickerEdit>(this, dane_podstGB, "data_odDTPE", 152, 41, 128, 21);
    data_odDTPE->SetView(dvMonth);
    data_doDTPE
        = Utworz<TVDXDateTimePickerEdit>(this, dane_podstGB, "data_doDTPE", 152, 68, 128, 21);
    rodzajCB = Utworz<TVDXComboBoxnew>(this, dane_podstGB, "rodzajCB", 152, 95, 369, 21);
    rodzajCB->SetStyle(csDropDownList);

    // The right edge lies at -9 + 155 = 146, six pixels before the controls at 152. Without
    // auto-size the width stays fixed, so right-justified text of any length ends there.
    stawkiL = Utworz<TLabel>(this, dane_podstGB, "stawkiL", -9, 135, 155, 13);
    stawkiL->SetAutoSize(false);
    stawkiL->SetAlignment(taRightJustify);
    stawkiL->Font()->SetStyle(TFontStyles { fsBold });
    // This is a resource key, not text for the user; PoKonstrukcji swaps it for the text.
    stawkiL->SetCaption(QStringLiteral("Resstrings_IDS_Stawka_godz"));
    // The single amount and the panel of value rows share the position 152, 132. The amount and
    // its currency start hidden, so the two do not cover each other.
    kwotaFE = Utworz<TVDXFloatEdit>(this, dane_podstGB, "kwotaFE", 152, 132, 90, 21);
    kwotaFE->SetDecimals(4);
    // Ten characters with four decimals leave five digits before the separator: 12345.6789 fills
    // the field.
    kwotaFE->SetMaxLength(10);
    kwotaFE->SetWymagany(1);
    kwotaFE->SetVisible(false);
    walutaL = Utworz<TLabel>(this, dane_podstGB, "walutaL", 248, 135, 40, 13);
    walutaL->Font()->SetStyle(TFontStyles { fsBold });
    walutaL->SetCaption(QStringLiteral("PLN"));
    walutaL->SetVisible(false);
    st_min_wartP = Utworz<TPanel>(this, dane_podstGB, "st_min_wartP", 152, 132, 625, 133);
    st_min_wartP->SetBevelOuter(bvNone);
    st_min_wartP->SetCaption(QString());

    panstwoWB = Utworz<TWebBrowser>(this, obszar, "panstwoWB", 0, 273, 894, 170);
    // The browser takes the space left under the top-aligned group, so the size given above is
    // only a starting one.
    panstwoWB->SetAlign(alClient);
    // Without a browser the help would be lost in silence: the user gets its address.
    panstwoWB->OnBeforeNavigate2 = [this](TObject *, const QString &adres, bool &cancel) {
        // Cancelling stops the control from loading the page itself; the address goes to the
        // desktop instead.
        cancel = true;
        funkcje::Telling telling;
        telling.owner = this;
        funkcje::OpenOnDesktop(funkcje::Opened::Address, adres, telling);
    };
}

Tedycja_stawka_minimalna_form::~Tedycja_stawka_minimalna_form()
{
    // The tracked pointer reads null once the frame is destroyed, so no stale address is passed
    // on.
    vcl::Free(ListaWartosci.data());
}

void Tedycja_stawka_minimalna_form::PoKonstrukcji()
{
    // The base step goes first, since EdytowanaStawka below gives null as long as m_baza is not
    // set.
    Tszablon_edycja_core_VCL::PoKonstrukcji();

    // The rows shown are those of the binder's copy, committed together with the rate.
    KontekstVCL wiersze = Kontekst();
    // The context is a local copy, so these changes leave the window's own context as it was.
    wiersze.Wlasciciel = this;
    wiersze.Rodzic = st_min_wartP;
    TRozStawkaMinimalna *stawka = EdytowanaStawka();
    wiersze.RozKontekst
        = stawka ? stawka->Get_RozListaStawkaMinimalnaWartosc()->Get_RozKontekst() : nullptr;
    wiersze.Viewer = Widok();
    wiersze.ZapisDoBazy = 0;
    wiersze.ObiektWywolujacego = 1;
    ListaWartosci = vcl::Create<Tlista_stawka_minimalna_wartosc_frame>(&wiersze);
    DodajListView(ListaWartosci->WidokListy());

    // The caption is used as the key and then overwritten, so this lookup fits only the caption
    // set by the constructor.
    stawkiL->SetCaption(PobierzTekstZasobu(stawkiL->Caption()));
}

TRozStawkaMinimalna *Tedycja_stawka_minimalna_form::EdytowanaStawka() const
{
    // The cast is unchecked: it relies on the binder holding a rate, the type the constructor
    // takes.
    return m_baza ? static_cast<TRozStawkaMinimalna *>(m_baza->Get_RozObiekt()) : nullptr;
}

int Tedycja_stawka_minimalna_form::PokazModalnie(bool edytowalne)
{
    // Mode and editability are set first because ShowModal returns only after the window closes;
    // m_id is read after that, so an id set while it was open is returned.
    m_tryb = trNowy;
    m_edytowalne = edytowalne ? 1 : 0;
    ShowModal();
    return m_id;
}

Tszablon_edycja_base *Tedycja_stawka_minimalna_form::NowaBaza(
    TRozObiekt *obiekt, KontekstVCL *kontekst)
{
    // The viewer is set in a copy, leaving the caller's context alone. An fl of 0 or less puts all
    // the ids of PropertyStawki on the read-only list; 1 or more adds none.
    KontekstVCL kopia = *kontekst;
    kopia.Viewer = Widok();
    auto *baza = vcl::Create<Tedycja_stawka_minimalna_base>(obiekt, &kopia);
    // A user who may only read the rates sees them in controls he cannot change.
    if (kopia.fl <= 0)
        for (const int id : Enum_types::PropertyStawki())
            baza->TylkoDoOdczytu.push_back(id);
    return baza;
}

void Tedycja_stawka_minimalna_form::ZarejestrujVCL()
{
    using namespace RozStawkaMinimalna;
    // walutaL belongs to the kwota group, so it is reached through the amount and waluta gets no
    // entry here. firma gets an empty group: its id is known but has no control.
    auto &mapa = m_baza->MapaKomponentow;
    mapa[panstwo] = TListaComponent({ panstwoCB, panstwoWB });
    mapa[data_od] = TListaComponent({ data_odDTPE });
    mapa[data_do] = TListaComponent({ data_doDTPE });
    mapa[kwota] = TListaComponent({ kwotaFE, st_min_wartP, walutaL });
    mapa[rodzaj] = TListaComponent({ rodzajCB });
    mapa[firma] = TListaComponent();
}

void Tedycja_stawka_minimalna_form::InicjalizujWszystkieVCL()
{
    for (const int id : Enum_types::PropertyStawki())
        m_baza->InicjalizujVCL(id);
}

void Tedycja_stawka_minimalna_form::InicjalizujWszystkieListyVCL()
{
    for (const int id : Enum_types::PropertyStawki())
        m_baza->InicjalizujListyVCL(id);
}

void Tedycja_stawka_minimalna_form::OdswiezWidok()
{
    // A refresh may come before the binder exists; the base refresh runs in both cases.
    if (m_baza)
        for (const int id : Enum_types::PropertyStawki())
            m_baza->OdswiezVCL(id);
    Tszablon_edycja_core_VCL::OdswiezWidok();
}

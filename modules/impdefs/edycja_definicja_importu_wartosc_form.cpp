#include "modules/impdefs/edycja_definicja_importu_wartosc_form.h"

#include "modules/impdefs/edycja_definicja_importu_wartosc_base.h"
#include "modules/impdefs/impdefs.h"

#include "platform/ostoja/sysdefinicjaimportu.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxedits.h"

namespace {

namespace W = SysDefinicjaImportuWartosc;
constexpr int Wlasciwosci[] = { W::wartosc, W::definicja };

} // namespace

Tedycja_definicja_importu_wartosc_form::Tedycja_definicja_importu_wartosc_form(
    TRozObiekt *obj, KontekstVCL *ctx)
    : Tszablon_edycja_core_VCL(ctx, impdefs::NazwaDll, obj)
{
    SetName(UniqueFormName(Owner(), QStringLiteral("edycja_definicja_importu_wartosc_form")));
    SetClientWidth(624);
    SetClientHeight(300);

    dane_podstGB = new TGroupBox(this);
    dane_podstGB->SetName(QStringLiteral("dane_podstGB"));
    dane_podstGB->SetParent(szablonEdycjaPanelInsideScrollBx);
    dane_podstGB->SetBounds(8, 24, 600, 252);
    dane_podstGB->SetCaption(QString());
    SysDefinicjaImportuE = new TVDXEdit(this);
    SysDefinicjaImportuE->SetName(QStringLiteral("SysDefinicjaImportuE"));
    SysDefinicjaImportuE->SetParent(dane_podstGB);
    SysDefinicjaImportuE->SetBounds(105, 24, 121, 21);
    wartoscE = new TVDXEdit(this);
    wartoscE->SetName(QStringLiteral("wartoscE"));
    wartoscE->SetParent(dane_podstGB);
    wartoscE->SetBounds(105, 51, 121, 21);
    if (GroupBox1) {
        GroupBox1->SetBounds(GroupBox1->Left(), GroupBox1->Top(), 1, 1);
        GroupBox1->SetVisible(false);
    }
}

Tszablon_edycja_base *Tedycja_definicja_importu_wartosc_form::NowaBaza(
    TRozObiekt *obiekt, KontekstVCL *kontekst)
{
    KontekstVCL kopia = *kontekst;
    kopia.Viewer = Widok();
    return vcl::Create<Tedycja_definicja_importu_wartosc_base>(obiekt, &kopia);
}

void Tedycja_definicja_importu_wartosc_form::ZarejestrujVCL()
{
    auto &mapa = m_baza->MapaKomponentow;
    mapa[W::wartosc] = TListaComponent({ wartoscE });
    mapa[W::definicja] = TListaComponent({ SysDefinicjaImportuE });
}

void Tedycja_definicja_importu_wartosc_form::InicjalizujWszystkieVCL()
{
    for (const int id : Wlasciwosci)
        m_baza->InicjalizujVCL(id);
}

void Tedycja_definicja_importu_wartosc_form::InicjalizujWszystkieListyVCL()
{
    for (const int id : Wlasciwosci)
        m_baza->InicjalizujListyVCL(id);
}

void Tedycja_definicja_importu_wartosc_form::OdswiezWidok()
{
    if (m_baza)
        for (const int id : Wlasciwosci)
            m_baza->OdswiezVCL(id);
    Tszablon_edycja_core_VCL::OdswiezWidok();
}

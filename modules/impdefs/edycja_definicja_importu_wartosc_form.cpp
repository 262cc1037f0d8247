#include "modules/impdefs/edycja_definicja_importu_wartosc_form.h"

#include "modules/impdefs/edycja_definicja_importu_wartosc_base.h"
#include "modules/impdefs/impdefs.h"

#include "funkcje/translation.h"
#include "platform/ostoja/sysdefinicjaimportu.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxedits.h"

#include <QFontMetrics>
#include <algorithm>

namespace {

namespace W = SysDefinicjaImportuWartosc;
constexpr int Wlasciwosci[] = { W::wartosc, W::definicja };
constexpr int SzerokoscPola = 600 - 105 - 16;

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
    // As wide as the group leaves: a name holds up to 50 characters.
    SysDefinicjaImportuE->SetBounds(105, 24, SzerokoscPola, 21);
    wartoscE = new TVDXEdit(this);
    wartoscE->SetName(QStringLiteral("wartoscE"));
    wartoscE->SetParent(dane_podstGB);
    wartoscE->SetBounds(105, 51, SzerokoscPola, 21);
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
    // The edits stand right of their bold labels, which are as wide as the edits leave them: a
    // longer name (or its translation) moves the edits, not the end of the label.
    QFont pismo = Font()->toQFont();
    pismo.setFamily(QStringLiteral("Segoe UI"));
    pismo.setBold(true);
    const QFontMetrics miara(pismo);
    int lewa = SysDefinicjaImportuE->Left();
    for (const int id : Wlasciwosci)
        lewa = std::max(lewa,
            8 + miara.horizontalAdvance(TSysDefinicjaImportuWartosc::Get_NazwaProperta(id)) + 3 + 8
                + 4);
    for (TVDXEdit *e : { SysDefinicjaImportuE, wartoscE })
        e->SetBounds(
            lewa, e->Top(), SysDefinicjaImportuE->Left() + SzerokoscPola - lewa, e->Height());
    for (const int id : Wlasciwosci)
        m_baza->InicjalizujVCL(id);
    // A definition of no driver has no value to show: a field that cannot take one would only
    // look like it, and a click on it would leave the typing in the name.
    auto *baza = static_cast<Tedycja_definicja_importu_wartosc_base *>(m_baza);
    wartoscE->SetVisible(baza->MaKierowce());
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

void Tedycja_definicja_importu_wartosc_form::Ustaw_Tytul()
{
    Tszablon_edycja_core_VCL::Ustaw_Tytul();
    // A value of no driver stays without an id when saved: the window is still its
    // definition's, under the name it has now.
    auto *wartosc
        = m_baza ? static_cast<TSysDefinicjaImportuWartosc *>(m_baza->Get_RozObiekt()) : nullptr;
    if (m_tryb != trEdycja || !wartosc || wartosc->Get_nazwa().isEmpty())
        return;
    SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Edycja")) + QLatin1Char(' ')
        + wartosc->Get_nazwa());
    if (RodzicJestForma())
        Parent()->SetCaption(Caption());
    WyslijTytul();
}

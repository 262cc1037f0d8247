#include "framework/multiakcje_core_VCL_unit.h"

#include "framework/szablon_edycja_base.h"
#include "funkcje/control_utils.h"
#include "funkcje/translation.h"

Tmultiakcje_core_VCL::Tmultiakcje_core_VCL(Tszablon_edycja_base *baza, std::deque<int> *propertyIds)
    : TForm(nullptr)
    , m_baza(baza)
    , m_propertyIds(propertyIds)
{
    SetName(QStringLiteral("multiakcje_core_VCL"));
    SetCaption(QStringLiteral("multiakcje_core_VCL"));
    SetBorderStyle(bsSingle);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetPosition(poMainFormCenter);
    SetKeyPreview(true);
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetSize(8);
    SetClientWidth(394);
    SetClientHeight(72);

    mapa_komponentyP = new TPanel(this);
    mapa_komponentyP->SetName(QStringLiteral("mapa_komponentyP"));
    mapa_komponentyP->SetParent(this);
    mapa_komponentyP->SetShowCaption(false);
    mapa_komponentyP->SetAlignWithMargins(true);
    mapa_komponentyP->Margins()->SetBounds(16, 7, 16, 0);
    mapa_komponentyP->SetTop(0);
    mapa_komponentyP->SetAlign(alTop);

    nawigacjaP = new TPanel(this);
    nawigacjaP->SetName(QStringLiteral("nawigacjaP"));
    nawigacjaP->SetParent(this);
    nawigacjaP->SetShowCaption(false);
    nawigacjaP->SetHeight(25);
    nawigacjaP->SetAlignWithMargins(true);
    nawigacjaP->Margins()->SetBounds(16, 11, 16, 8);
    nawigacjaP->SetTop(6666);
    nawigacjaP->SetAlign(alTop);

    zatwierdzB = new TButton(this);
    zatwierdzB->SetName(QStringLiteral("zatwierdzB"));
    zatwierdzB->SetParent(nawigacjaP);
    zatwierdzB->SetBounds(0, 0, 72, 23);
    zatwierdzB->SetModalResult(mrOk);
    zatwierdzB->SetAlign(alRight);

    anulujB = new TButton(this);
    anulujB->SetName(QStringLiteral("anulujB"));
    anulujB->SetParent(nawigacjaP);
    anulujB->SetBounds(0, 0, 72, 23);
    anulujB->SetModalResult(mrCancel);
    anulujB->SetAlignWithMargins(true);
    anulujB->Margins()->SetBounds(16, 0, 0, 0);
    anulujB->SetAlign(alRight);

    OnShow = [this](TObject *s) { FormShow(s); };
    OnKeyDown = [this](TObject *s, uint16_t &k, TShiftState sh) { FormKeyDown(s, k, sh); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };

    UstawKolorTlaFormatki(this);
}

Tmultiakcje_core_VCL::~Tmultiakcje_core_VCL() = default;

void Tmultiakcje_core_VCL::FormShow(TObject *)
{
    UlozPanele();
}

void Tmultiakcje_core_VCL::UlozPanele()
{
    mapa_komponentyP->SetBevelOuter(bvNone);
    nawigacjaP->SetBevelOuter(bvNone);
    SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Multiakcje")));
    zatwierdzB->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ListaPOk")));
    anulujB->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_anuluj")));
    if (!m_baza || !m_propertyIds)
        return;

    for (int id : *m_propertyIds) {
        auto *panel = new TPanel(this);
        panel->SetParent(mapa_komponentyP);
        panel->SetBevelOuter(bvNone);
        panel->SetShowCaption(false);
        panel->SetHeight(21);
        panel->Margins()->SetBounds(0, m_zastapione.empty() ? 0 : 11, 0, 0);
        panel->SetAlignWithMargins(true);
        panel->SetTop(6666); // below the panels placed before it
        panel->SetAlign(alTop);

        if (!m_baza->MapaKomponentow.count(id))
            m_baza->MapaKomponentow[id] = m_baza->NEW_VCL(id, panel);
        TListaComponent &grupa = m_baza->MapaKomponentow[id];
        m_zastapione.emplace_back(id, grupa.Panel());
        grupa.Set_Panel(panel);

        m_baza->InicjalizujVCL(id);
        m_baza->InicjalizujListyVCL(id);
        m_baza->OdswiezVCL(id);
        m_baza->UlozVCL(id);
    }

    // As high as its panels, and the dialog as high as those and the button bar.
    int panele = 0;
    for (size_t i = 0; i < m_zastapione.size(); ++i)
        panele += (i == 0 ? 0 : 11) + 21;
    mapa_komponentyP->SetHeight(panele);
    int wysokosc = 0;
    for (TPanel *p : {mapa_komponentyP, nawigacjaP})
        wysokosc += p->Margins()->Top() + p->Height() + p->Margins()->Bottom();
    SetClientHeight(wysokosc);
}

bool Tmultiakcje_core_VCL::MaBledneWpisy()
{
    if (!m_baza || !m_propertyIds)
        return false;
    for (int id : *m_propertyIds) {
        auto grupa = m_baza->MapaKomponentow.find(id);
        if (grupa != m_baza->MapaKomponentow.end() && grupa->second.MaStan(3))
            return true;
    }
    return false;
}

void Tmultiakcje_core_VCL::FormKeyDown(TObject *, uint16_t &Key, TShiftState)
{
    if (Key == 13) {
        if (CzyMoznaUstawicFokus(zatwierdzB, false))
            zatwierdzB->SetFocus();
        if (MaBledneWpisy())
            return;
        zatwierdzB->Click();
    } else if (Key == 27) {
        anulujB->Click();
    }
}

void Tmultiakcje_core_VCL::FormClose(TObject *, TCloseAction &)
{
    PrzywrocPanele();
}

void Tmultiakcje_core_VCL::PrzywrocPanele()
{
    if (!m_baza)
        return;
    for (const auto &[id, panel] : m_zastapione) {
        auto grupa = m_baza->MapaKomponentow.find(id);
        if (grupa != m_baza->MapaKomponentow.end())
            grupa->second.Set_Panel(panel);
    }
    m_zastapione.clear();
}

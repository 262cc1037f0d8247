#include "framework/prosty_nowy_unit.h"

#include "framework/odswiezthread.h"
#include "framework/ramka_lista_core_vcl.h"
#include "framework/szablon_edycja_base.h"
#include "funkcje/control_utils.h"
#include "platform/ostoja/rozobiekt.h"
#include "platform/vcl/extctrls.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdbgrid.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// The apply button's picture: a green tick on a transparent ground.
QImage ObrazZastosuj()
{
    QImage obraz(16, 16, QImage::Format_ARGB32);
    obraz.fill(Qt::transparent);
    QPainter p(&obraz);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2E, 0x8B, 0x3A), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath haczyk;
    haczyk.moveTo(3, 8.5);
    haczyk.lineTo(6.5, 12);
    haczyk.lineTo(13, 4);
    p.drawPath(haczyk);
    return obraz;
}

} // namespace

Tprosty_nowy_form::Tprosty_nowy_form(Tramka_lista_core_VCL *ramka, Tszablon_edycja_base *baza)
    : TForm(ramka), ramka_(ramka), baza_(baza)
{
    SetName(QStringLiteral("prosty_nowy_form"));
    SetBorderStyle(bsNone);
    SetColor(clWhite);
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetSize(8);
    SetKeyPreview(true);
    SetClientWidth(965);
    SetClientHeight(21);

    // Added right to left: the close button stays at the very end.
    anulujSB = new TSpeedButton(this);
    anulujSB->SetName(QStringLiteral("anulujSB"));
    anulujSB->SetParent(this);
    anulujSB->SetBounds(941, 0, 24, 21);
    anulujSB->SetAlign(alRight);
    anulujSB->SetFlat(true);
    anulujSB->SetCaption(QStringLiteral("X"));
    anulujSB->Font()->SetName(QStringLiteral("Segoe UI"));
    anulujSB->Font()->SetSize(12);
    anulujSB->Font()->SetStyle(TFontStyles{fsBold});
    anulujSB->Font()->SetColor(TColor(11169844));
    anulujSB->OnClick = [this](TObject *s) { anulujSBClick(s); };

    zastosujSB = new TSpeedButton(this);
    zastosujSB->SetName(QStringLiteral("zastosujSB"));
    zastosujSB->SetParent(this);
    zastosujSB->SetBounds(917, 0, 24, 21);
    zastosujSB->SetAlign(alRight);
    zastosujSB->SetFlat(true);
    {
        TBitmap obraz;
        obraz.SetImage(ObrazZastosuj());
        zastosujSB->SetGlyph(&obraz);
    }
    zastosujSB->OnClick = [this](TObject *s) { zastosujSBClick(s); };

    OnKeyDown = [this](TObject *s, uint16_t &k, TShiftState sh) { FormKeyDown(s, k, sh); };
    OnShow = [this](TObject *s) { FormShow(s); };
    OnCloseQuery = [this](TObject *s, bool &c) { FormCloseQuery(s, c); };

    if (baza_)
        baza_->TrybWyswietlania = TrybSzybkiegoDodania;
    UtworzObiekt();
    UlozEdytory();
}

Tprosty_nowy_form::~Tprosty_nowy_form()
{
    StopOdswiezThread(&odswiez_);
    if (baza_ && baza_->Get_RozObiekt())
        baza_->Get_RozObiekt()->UsunView(this);
    // Shown and never closed, the strip still leaves the grid as it found it.
    PrzywrocSiatke();
}

void Tprosty_nowy_form::UtworzObiekt()
{
    if (!ramka_ || !baza_)
        return;
    baza_->Set_RozObiekt(ramka_->NowyObiekt());
    if (TRozObiekt *obiekt = baza_->Get_RozObiekt())
        obiekt->DodajView(this);
}

void Tprosty_nowy_form::UlozEdytory()
{
    if (!ramka_ || !baza_)
        return;
    TVDXVirtualDBGrid *siatka = ramka_->ListaGrid;
    TDataSet *zbior = ramka_->Lista;
    for (int i = 0; zbior && i < zbior->FieldCount(); ++i) {
        const int id = baza_->PropertyZPola(zbior->Fields()->Fields(i)->FieldName());
        if (id <= 0) // a field no property shows, such as the row's key
            continue;
        baza_->UtworzPanelVCL(id, this, this);
        baza_->InicjalizujVCL(id);
        baza_->InicjalizujListyVCL(id);
        baza_->OdswiezVCL(id);
    }

    auto grupa = [this](TColumn *kolumna) -> TListaComponent * {
        auto it = baza_->MapaKomponentow.find(baza_->PropertyZPola(kolumna->FieldName()));
        return it == baza_->MapaKomponentow.end() ? nullptr : &it->second;
    };

    TDBGridColumns *kolumny = siatka->Columns();
    for (int k = 0; k < kolumny->Count(); ++k) {
        TColumn *kolumna = kolumny->Items(k);
        if (kolumna->Visible())
            continue;
        TListaComponent *g = grupa(kolumna);
        if (g && g->MaStan(1)) {
            kolumna->SetVisible(true);
            ramka_->DopasujSzerokosci(kolumna->FieldName());
            kolumny_.push_back(kolumna);
        }
    }
    siatka->RefreshColumns();

    const int wysokoscWiersza = Height() + 3;
    TVirtualTreeColumns *naglowek = siatka->Header()->Columns();
    auto prostokat = [&](int k) {
        TVirtualTreeColumn *c = naglowek->Items(k);
        const int lewa = c->Left() - siatka->OffsetX();
        return TRect(lewa, 0, lewa + c->Width(), wysokoscWiersza);
    };
    int ostatnia = -1;
    for (int k = 0; k < kolumny->Count(); ++k) {
        TColumn *kolumna = kolumny->Items(k);
        if (!kolumna->Visible())
            continue;
        TListaComponent *g = grupa(kolumna);
        // A column whose property has no editor keeps an empty cell in the strip.
        if (!g || !g->Panel())
            continue;
        TRect r = prostokat(k);
        r.Left -= 1;
        TPanel *panel = g->Panel();
        panel->SetBorderWidth(1);
        panel->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        baza_->UlozVCL(baza_->PropertyZPola(kolumna->FieldName()));
        panel->SetVisible(true);
        if (!pierwszy_ && !g->Empty())
            pierwszy_ = g->Pierwsza();
        ostatnia = k;
    }

    wysokoscNaglowka_ = siatka->Header()->Height();
    TRect pas = ostatnia >= 0 ? prostokat(0) : TRect(0, 0, 0, wysokoscWiersza);
    if (ostatnia >= 0)
        pas.Right = std::max(pas.Right, prostokat(ostatnia).Right);
    pas.Right += zastosujSB->Width() + anulujSB->Width();
    // Right under the captions: the header grows by the strip's row and the strip covers it.
    const TPoint poczatek = siatka->ClientToScreen(TPoint(0, wysokoscNaglowka_));
    siatka->Header()->SetHeight(wysokoscNaglowka_ + wysokoscWiersza);
    SetBounds(pas.Left + poczatek.X, poczatek.Y, pas.Width(), wysokoscWiersza);
}

void Tprosty_nowy_form::zastosujSBClick(TObject *)
{
    SetModalResult(mrOk);
}

void Tprosty_nowy_form::anulujSBClick(TObject *)
{
    SetModalResult(mrCancel);
}

void Tprosty_nowy_form::FormKeyDown(TObject *, uint16_t &Key, TShiftState)
{
    if (Key == 27)
        SetModalResult(mrCancel);
}

void Tprosty_nowy_form::FormShow(TObject *)
{
    if (pierwszy_ && CzyMoznaUstawicFokus(pierwszy_, false))
        if (auto *w = qobject_cast<TWinControl *>(pierwszy_))
            w->SetFocus();
}

void Tprosty_nowy_form::FormCloseQuery(TObject *, bool &CanClose)
{
    if (ModalResult() == mrOk && baza_)
        CanClose = baza_->Sprawdz(Handle(), QString()).empty() && baza_->Zatwierdz();
    if (ModalResult() != mrCancel && !CanClose)
        return;

    TVDXIdGuid klucz;
    if (baza_) {
        if (TRozObiekt *obiekt = baza_->Get_RozObiekt()) {
            klucz.id = obiekt->Get_id();
            klucz.guid = obiekt->Get_guid();
            obiekt->UsunView(this);
        }
        baza_->ZwolnijRozObiekt();
    }
    PrzywrocSiatke();
    if (ModalResult() == mrCancel || !ramka_)
        return;
    ramka_->ZaznaczPoOdswiezeniu.push_back(klucz);
    ramka_->Zmiana();
}

void Tprosty_nowy_form::PrzywrocSiatke()
{
    if (siatkaPrzywrocona_ || !ramka_)
        return;
    siatkaPrzywrocona_ = true;
    for (TColumn *kolumna : kolumny_)
        kolumna->SetVisible(false);
    ramka_->ListaGrid->RefreshColumns();
    ramka_->ListaGrid->Header()->SetHeight(wysokoscNaglowka_);
}

void Tprosty_nowy_form::Zmiana()
{
    RestartOdswiezThread(&odswiez_, this);
}

void Tprosty_nowy_form::Odswiez()
{
    if (!baza_)
        return;
    for (auto &[id, grupa] : baza_->MapaKomponentow)
        if (grupa.Panel() && grupa.Panel()->Visible())
            baza_->OdswiezVCL(id);
}

HWND Tprosty_nowy_form::Get_Handle()
{
    return Handle();
}

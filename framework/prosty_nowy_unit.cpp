/*
 * Lays a one-row entry form over a list grid and saves a new object through the binder. The
 * constructor binds a fresh object, creates editors for the dataset's fields, shows hidden columns
 * that need a value and fits the editors to the column positions. Apply, Enter, close and Esc only
 * set the modal result; the close query then validates, saves, releases the object and restores
 * the grid. After a save it hands the new key to the list and asks it to refresh. The grid's
 * header height and column visibility are changed for the strip's lifetime, so they are put back
 * once, on close or in the destructor.
 */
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
    : TForm(ramka)
    , m_ramka(ramka)
    , m_baza(baza)
{
    SetName(QStringLiteral("prosty_nowy_form"));
    SetBorderStyle(bsNone);
    SetColor(clWhite);
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetSize(8);
    // The form sees Enter and Esc before the focused editor does.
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

    // Set before UlozEdytory, so the editors are created with the binder already in this mode.
    if (m_baza)
        m_baza->TrybWyswietlania = TrybSzybkiegoDodania;
    UtworzObiekt();
    UlozEdytory();
}

Tprosty_nowy_form::~Tprosty_nowy_form()
{
    // Stopped first, since the thread was started with this strip as its viewer and must not call
    // into a form being destroyed.
    StopOdswiezThread(&m_odswiez);
    if (m_baza && m_baza->Get_RozObiekt())
        m_baza->Get_RozObiekt()->UsunView(this);
    // Shown and never closed, the strip still leaves the grid as it found it.
    PrzywrocSiatke();
}

// The list makes the object and watches it too; adding the strip as a viewer brings the object's
// changes to Zmiana. Without a frame or binder nothing is bound.
void Tprosty_nowy_form::UtworzObiekt()
{
    if (!m_ramka || !m_baza)
        return;
    m_baza->Set_RozObiekt(m_ramka->NowyObiekt());
    if (TRozObiekt *obiekt = m_baza->Get_RozObiekt())
        obiekt->DodajView(this);
}

// Works in three passes: create editors for all fields, show the hidden columns that need one,
// then place the panels. The placing comes last because showing a column moves those after it.
void Tprosty_nowy_form::UlozEdytory()
{
    if (!m_ramka || !m_baza)
        return;
    TVDXVirtualDBGrid *siatka = m_ramka->ListaGrid;
    TDataSet *zbior = m_ramka->Lista;
    for (int i = 0; zbior && i < zbior->FieldCount(); ++i) {
        const int id = m_baza->PropertyZPola(zbior->Fields()->Fields(i)->FieldName());
        if (id <= 0) // a field no property shows, such as the row's key
            continue;
        m_baza->UtworzPanelVCL(id, this, this);
        m_baza->InicjalizujVCL(id);
        m_baza->InicjalizujListyVCL(id);
        m_baza->OdswiezVCL(id);
    }

    // Looks up with find rather than by index, so a column without a property doesn't add an empty
    // group to the map.
    auto grupa = [this](TColumn *kolumna) -> TListaComponent * {
        auto it = m_baza->MapaKomponentow.find(m_baza->PropertyZPola(kolumna->FieldName()));
        return it == m_baza->MapaKomponentow.end() ? nullptr : &it->second;
    };

    TDBGridColumns *kolumny = siatka->Columns();
    for (int k = 0; k < kolumny->Count(); ++k) {
        TColumn *kolumna = kolumny->Items(k);
        if (kolumna->Visible())
            continue;
        TListaComponent *g = grupa(kolumna);
        if (g && g->MaStan(1)) {
            kolumna->SetVisible(true);
            m_ramka->DopasujSzerokosci(kolumna->FieldName());
            // Remembered so that PrzywrocSiatke hides just these columns again and leaves the
            // user's own alone.
            m_kolumny.push_back(kolumna);
        }
    }
    // The header must know the newly shown columns before their positions are read below.
    siatka->RefreshColumns();

    const int wysokoscWiersza = Height() + 3;
    TVirtualTreeColumns *naglowek = siatka->Header()->Columns();
    // Gives a column's cell in the grid's client coordinates, less the horizontal scroll. With
    // Left 300, Width 80 and OffsetX 50 the cell runs from 250 to 330.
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
        // Moves only the left edge, so the panel also grows by a pixel and overlaps its
        // neighbour's border: a cell from 100 to 180 gives a panel at 99, 81 wide.
        r.Left -= 1;
        TPanel *panel = g->Panel();
        panel->SetBorderWidth(1);
        panel->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        m_baza->UlozVCL(m_baza->PropertyZPola(kolumna->FieldName()));
        panel->SetVisible(true);
        if (!m_pierwszy && !g->Empty())
            m_pierwszy = g->Pierwsza();
        ostatnia = k;
    }

    // Kept before the header grows, as the height to return to.
    m_wysokoscNaglowka = siatka->Header()->Height();
    TRect pas = ostatnia >= 0 ? prostokat(0) : TRect(0, 0, 0, wysokoscWiersza);
    if (ostatnia >= 0)
        pas.Right = std::max(pas.Right, prostokat(ostatnia).Right);
    // Leaves room for the two buttons: 24 + 24 adds 48, and with no editor placed the strip is
    // just that wide.
    pas.Right += zastosujSB->Width() + anulujSB->Width();
    // Right under the captions: the header grows by the strip's row and the strip covers it.
    const TPoint poczatek = siatka->ClientToScreen(TPoint(0, m_wysokoscNaglowka));
    siatka->Header()->SetHeight(m_wysokoscNaglowka + wysokoscWiersza);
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
    else if (Key == 13) // as the apply button
        SetModalResult(mrOk);
}

void Tprosty_nowy_form::FormShow(TObject *)
{
    if (m_pierwszy && CzyMoznaUstawicFokus(m_pierwszy, false))
        if (auto *w = qobject_cast<TWinControl *>(m_pierwszy))
            w->SetFocus();
}

// A failed check or save keeps the strip open with its object still bound, so the user can correct
// the entry. Cancelling skips both.
void Tprosty_nowy_form::FormCloseQuery(TObject *, bool &CanClose)
{
    // Zatwierdz runs only when Sprawdz reports nothing.
    if (ModalResult() == mrOk && m_baza)
        CanClose = m_baza->Sprawdz(Handle(), QString()).empty() && m_baza->Zatwierdz();
    if (ModalResult() != mrCancel && !CanClose)
        return;

    // The key is copied while the binder still holds the object, since it is released before the
    // list needs the key.
    TVDXIdGuid klucz;
    if (m_baza) {
        if (TRozObiekt *obiekt = m_baza->Get_RozObiekt()) {
            klucz.id = obiekt->Get_id();
            klucz.guid = obiekt->Get_guid();
            obiekt->UsunView(this);
        }
        m_baza->ZwolnijRozObiekt();
    }
    PrzywrocSiatke();
    if (ModalResult() == mrCancel || !m_ramka)
        return;
    // Queued before Zmiana, because the list's refresh selects the rows whose keys it finds here.
    m_ramka->ZaznaczPoOdswiezeniu.push_back(klucz);
    m_ramka->Zmiana();
}

void Tprosty_nowy_form::PrzywrocSiatke()
{
    // The flag makes the destructor's call do nothing after a normal close.
    if (m_siatkaPrzywrocona || !m_ramka)
        return;
    m_siatkaPrzywrocona = true;
    for (TColumn *kolumna : m_kolumny)
        kolumna->SetVisible(false);
    m_ramka->ListaGrid->RefreshColumns();
    m_ramka->ListaGrid->Header()->SetHeight(m_wysokoscNaglowka);
}

// Only restarts the delayed refresh, so a run of quick changes doesn't redraw the editors each
// time.
void Tprosty_nowy_form::Zmiana()
{
    RestartOdswiezThread(&m_odswiez, this);
}

void Tprosty_nowy_form::Odswiez()
{
    if (!m_baza)
        return;
    for (auto &[id, grupa] : m_baza->MapaKomponentow)
        if (grupa.Panel() && grupa.Panel()->Visible())
            m_baza->OdswiezVCL(id);
}

HWND Tprosty_nowy_form::Get_Handle()
{
    return Handle();
}

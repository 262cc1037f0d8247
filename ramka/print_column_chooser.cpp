/*
 * Shows a modal window in which the user ticks, orders and sizes the columns to print. The
 * constructor builds the controls; Choose then fills the tree, places the window and runs it, and
 * its result tells whether printing was confirmed. Each tree node points at the element of m_rows
 * with the node's index, so the handlers change the rows directly and reordering swaps row
 * contents while the nodes stay put. A row's stan and its node's check state must agree, and a
 * width being typed is tied to its row through m_edited until AcceptWidth takes it.
 */
#include "ramka/print_column_chooser.h"

#include "ramka/ramka_services.h"

#include "funkcje/drawing.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxspinedit.h"
#include "platform/win/virtual_keys.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace {

constexpr int MaxWidth = 800;
// A header's title stands 4 pixels in from each edge of its column.
constexpr int HeaderTextMargins = 2 * 4 + 2;

QString Tekst(const QString &klucz)
{
    return PobierzTekstZasobu(klucz);
}

} // namespace

// Handlers are bound after the controls are built, so the set-up calls do not run them. The last
// call gives the window its height for the box as it stands.
TPrintColumnChooser::TPrintColumnChooser(TComponent *owner, std::deque<PrintColumn> &rows,
    std::function<int(const PrintColumn &)> measure)
    : TForm(owner)
    , m_rows(rows)
    , m_measure(std::move(measure))
{
    BuildControls();
    BindHandlers();
    wlasneClick(wlasne);
}

// Positions are worked out from the controls placed before, so the order of creation matters: the
// check box stands under the panel, the list under the check box, and the arrows beside the list.
void TPrintColumnChooser::BuildControls()
{
    SetName(QStringLiteral("print_preview"));
    SetBorderStyle(bsSingle);
    SetPosition(poMainFormCenter);
    Font()->SetName(QStringLiteral("Segoe UI"));
    Font()->SetHeight(-11);
    Font()->SetColor(3815994);
    SetCaption(Tekst(QStringLiteral("Resstrings_IDS_Quintor__podglad_unit__podglad_form")));
    SetClientWidth(441);
    // 0 means not confirmed; only drukujClick makes it 1, and Choose returns that.
    SetTag(0);

    panel = new TPanel(this);
    panel->SetName(QStringLiteral("BlueButton_print_preview_button"));
    panel->SetParent(this);
    panel->SetBounds(140, 10, 150, 19);
    panel->SetBevelOuter(bvNone);
    panel->SetBevelInner(bvNone);
    panel->SetCaption(QString());
    panel->Font()->SetColor(clWhite);
    // The button's white caption stands on the panel's own blue, not the window's grey.
    panel->SetParentBackground(false);
    panel->SetColor(PobierzRodzajAplikacji() == 3 ? 2821322 : 13798230);
    drukuj = new TSpeedButton(this);
    drukuj->SetName(QStringLiteral("print_preview_button"));
    drukuj->SetParent(panel);
    // The button is larger than its panel (2 pixels over at the top, right and bottom), so the
    // panel clips those edges.
    drukuj->SetBounds(0, -2, 152, 23);
    drukuj->SetFlat(true);
    drukuj->SetNumGlyphs(2);
    drukuj->SetCaption(Caption());

    wlasne = new TCheckBox(this);
    wlasne->SetName(QStringLiteral("ignore_column_check"));
    wlasne->SetParent(this);
    wlasne->SetBounds(125, panel->Top() + panel->Height() + 10, 200, 19);
    wlasne->SetCaption(Tekst(QStringLiteral("Resstrings_IDS_Dostosuj_kolumny_na_wydruku")));

    lista = new TVDXVirtualStringTree(this);
    lista->SetName(QStringLiteral("list"));
    lista->SetParent(this);
    lista->SetBounds(10, wlasne->Top() + wlasne->Height() + 10, 400, 400);
    // A node holds only a pointer to its row; listaInitNode fills it in.
    lista->SetNodeDataSize(sizeof(PrintColumn *));
    lista->Header()->SetOptions(TVTHeaderOptions { hoVisible });
    const std::pair<int, QString> kolumny[]
        = { { 25, QString() }, { 240, Tekst(QStringLiteral("Resstrings_IDS_Nazwa_kolumny")) },
              { 105, Tekst(QStringLiteral("Resstrings_IDS_Szerokosc_kolumny")) } };
    // Every title shows whole (some are longer in some languages): the list and the window
    // grow by what the titles need beyond their designed widths.
    const QFontMetrics naglowek(lista->Header()->Font()->toQFont());
    int szerokosci[std::size(kolumny)];
    int wiecej = 0;
    for (size_t i = 0; i < std::size(kolumny); ++i) {
        // A column is never narrower than designed. A title 120 pixels wide needs 130 with its
        // margins, so the third column grows from 105 by 25, and so do the list and the window.
        szerokosci[i] = std::max(kolumny[i].first,
            kolumny[i].second.isEmpty()
                ? 0
                : naglowek.horizontalAdvance(kolumny[i].second) + HeaderTextMargins);
        wiecej += szerokosci[i] - kolumny[i].first;
    }
    lista->SetWidth(lista->Width() + wiecej);
    SetClientWidth(ClientWidth() + wiecej);
    for (size_t i = 0; i < std::size(kolumny); ++i) {
        TVirtualTreeColumn *k = lista->Header()->Columns()->Add();
        k->SetWidth(szerokosci[i]);
        k->SetText(kolumny[i].second);
        k->SetOptions(TVTColumnOptions { coAllowClick, coEnabled, coVisible });
    }

    edycja = new TVDXSpinEdit(this);
    edycja->SetName(QStringLiteral("edit"));
    edycja->SetParent(this);
    // Over the width's cells.
    edycja->SetBounds(
        lista->Left() + 2 + szerokosci[0] + szerokosci[1], lista->Top(), szerokosci[2], 19);
    edycja->SetVisible(false);
    // AcceptWidth relies on these limits to correct what was typed.
    edycja->SetMinValue(1);
    edycja->SetMaxValue(MaxWidth);
    edycja->SetValue(2);

    // Read after the list has been widened for its titles, so the arrows stay clear of it.
    const int lewa = lista->Left() + lista->Width() + 5;
    gora = new TSpeedButton(this);
    gora->SetName(QStringLiteral("up"));
    gora->SetParent(this);
    gora->SetBounds(lewa, lista->Top(), 21, 100);
    dol = new TSpeedButton(this);
    dol->SetName(QStringLiteral("down"));
    dol->SetParent(this);
    dol->SetBounds(lewa, gora->Top() + gora->Height() + 5, 21, 100);
    for (TSpeedButton *b : { gora, dol })
        b->SetNumGlyphs(2);

    menu = new TPopupMenu(this);
    menu->SetName(QStringLiteral("pop_up_menu"));
    wszystkie = new TMenuItem(this);
    wszystkie->SetName(QStringLiteral("select_all"));
    wszystkie->SetCaption(
        Tekst(QStringLiteral("Resstrings_IDS_Quintor__discedit_unit__Zaznaczwszystkie1")));
    zadne = new TMenuItem(this);
    zadne->SetName(QStringLiteral("unselect_all"));
    zadne->SetCaption(
        Tekst(QStringLiteral("Resstrings_IDS_Quintor__disceditgraf_unit__Odznaczwszystkie1")));
    menu->Items()->Add(wszystkie);
    menu->Items()->Add(zadne);
    lista->SetPopupMenu(menu);

    // Glyphs only when the main window has both lists.
    TCustomImageList *niebieskie = mainFormImageList(QStringLiteral("ilBlueSpeedButtons"));
    TCustomImageList *male = mainFormImageList(QStringLiteral("SmallButtonsImageList"));
    if (niebieskie && male) {
        TBitmap obraz;
        RysujObrazZListy(niebieskie, 0, &obraz);
        drukuj->SetGlyph(&obraz);
        RysujObrazZListy(male, 10, &obraz);
        gora->SetGlyph(&obraz);
        RysujObrazZListy(male, 9, &obraz);
        dol->SetGlyph(&obraz);
    }
    UstawKoloryNajechania(drukuj);
    UstawAktywnoscPrzycisku(drukuj, true);
    // Here the panel follows the length of the caption. The button stays 2 pixels wider than the
    // panel, as in the fixed layout.
    if (PobierzIdJezyka() == 13) {
        TCanvas pomiar;
        pomiar.SetFont(drukuj->Font());
        const int tekst = pomiar.TextWidth(drukuj->Caption());
        panel->SetWidth(tekst + 35);
        drukuj->SetWidth(tekst + 37);
    }
}

// The lambdas hold this pointer; the controls are owned by the form, so they do not outlive it.
void TPrintColumnChooser::BindHandlers()
{
    wlasne->OnClick = [this](TObject *s) { wlasneClick(s); };
    lista->OnInitNode
        = [this](TBaseVirtualTree *s, PVirtualNode p, PVirtualNode n) { listaInitNode(s, p, n); };
    lista->OnGetText = [this](TBaseVirtualTree *s, PVirtualNode n, TColumnIndex c, TVSTTextType t,
                           QString &text) { listaGetText(s, n, c, t, text); };
    lista->OnChecked = [this](TBaseVirtualTree *s, PVirtualNode n) { listaChecked(s, n); };
    lista->OnFocusChanged = [this](TBaseVirtualTree *s, PVirtualNode n, TColumnIndex c) {
        listaFocusChanged(s, n, c);
    };
    lista->OnNodeClick = [this](TBaseVirtualTree *s, const THitInfo &h) { listaNodeClick(s, h); };
    edycja->OnKeyDown
        = [this](TObject *s, uint16_t &k, TShiftState sh) { edycjaKeyDown(s, k, sh); };
    edycja->OnExit = [this](TObject *s) { edycjaExit(s); };
    gora->OnClick = [this](TObject *s) { goraClick(s); };
    dol->OnClick = [this](TObject *s) { dolClick(s); };
    wszystkie->OnClick = [this](TObject *s) { wszystkieClick(s); };
    zadne->OnClick = [this](TObject *s) { zadneClick(s); };
    drukuj->OnClick = [this](TObject *s) { drukujClick(s); };
}

bool TPrintColumnChooser::Choose(bool ownChoice)
{
    wlasne->SetChecked(ownChoice);
    // One node for each row, in the same order: listaInitNode and SwapWithNeighbour use the node's
    // index as the row's index.
    lista->SetRootNodeCount(unsigned(m_rows.size()));
    // Every row's node knows its row and check mark from the start.
    for (PVirtualNode n = lista->GetFirst(); n; n = lista->GetNext(n))
        lista->InitNode(n);
    if (PVirtualNode pierwszy = lista->GetFirst()) {
        lista->SetFocusedNode(pierwszy);
        lista->ScrollIntoView(pierwszy, false);
    }
    // The first row has the focus and cannot move up.
    gora->SetEnabled(false);

    UstawKolorTlaFormatki(this);
    // Centred on the main window as if its list showed, so that ticking the box later grows it
    // within the screen's work area (with a title bar's worth for the window manager's frame).
    const int pelna = lista->Top() + lista->Height() + 10
        + QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8;
    const TRect obszar = Screen->WorkAreaRect();
    const TForm *glowne = Application->MainForm();
    const TRect wokol = glowne && glowne->Visible() ? glowne->BoundsRect() : obszar;
    // clamp needs a lower bound no greater than the upper one. The max sees to that when the
    // window is wider than the work area, and the window then starts at the area's left edge.
    const int lewa = std::clamp(wokol.Left + (wokol.Width() - Width()) / 2, obszar.Left,
        std::max(obszar.Left, obszar.Right - Width()));
    // From here on gora is the window's top and hides the button of the same name.
    const int gora = std::clamp(wokol.Top + (wokol.Height() - pelna) / 2, obszar.Top,
        std::max(obszar.Top, obszar.Bottom - pelna));
    // With the position still set to centring, the bounds set next would not hold.
    SetPosition(poDesigned);
    SetBounds(lewa, gora, Width(), Height());
    ShowModal();
    return Tag() == 1;
}

bool TPrintColumnChooser::OwnChoice() const
{
    return wlasne->Checked();
}

// Gives null when the tree has no data for the node, so callers check before use.
PrintColumn *TPrintColumnChooser::Row(PVirtualNode node) const
{
    auto **dane = lista->GetNodeData<PrintColumn *>(node);
    return dane ? *dane : nullptr;
}

// stan holds the tree's check state as a number: 2 is checked, 0 is unchecked.
bool TPrintColumnChooser::AnyPrinted() const
{
    return std::any_of(
        m_rows.begin(), m_rows.end(), [](const PrintColumn &d) { return d.stan == 2; });
}

bool TPrintColumnChooser::AnyNotPrinted() const
{
    return std::any_of(
        m_rows.begin(), m_rows.end(), [](const PrintColumn &d) { return d.stan == 0; });
}

// The window ends 10 pixels below the last control shown. With the designed bounds that is 39 + 19
// + 10 = 68 unticked and 68 + 400 + 10 = 478 with the list.
void TPrintColumnChooser::wlasneClick(TObject *)
{
    lista->SetVisible(wlasne->Checked());
    SetClientHeight(
        (wlasne->Checked() ? lista->Top() + lista->Height() : wlasne->Top() + wlasne->Height())
        + 10);
}

void TPrintColumnChooser::listaInitNode(TBaseVirtualTree *, PVirtualNode, PVirtualNode node)
{
    *lista->GetNodeData<PrintColumn *>(node) = &m_rows[node->Index];
    lista->SetCheckType(node, ctCheckBox);
    // The cast works only while stan keeps the numbers of TCheckState. Writing the field directly
    // takes over the stored state and leaves the row's width alone.
    node->CheckState = TCheckState(m_rows[node->Index].stan);
}

void TPrintColumnChooser::listaGetText(
    TBaseVirtualTree *, PVirtualNode node, TColumnIndex column, TVSTTextType, QString &text)
{
    const PrintColumn *d = Row(node);
    text.clear();
    if (!d)
        return;
    // Column 0 has no text, only the check box. A width of 0 or less is left blank.
    if (column == 1)
        text = d->napis;
    else if (column == 2 && d->szerokosc > 0)
        text = QString::number(d->szerokosc);
}

void TPrintColumnChooser::listaChecked(TBaseVirtualTree *, PVirtualNode node)
{
    PrintColumn *d = Row(node);
    if (!d)
        return;
    if (lista->CheckState(node) == csCheckedNormal) {
        d->stan = 2;
        // A width already present is kept; only a row without one is measured.
        if (d->szerokosc <= 0)
            d->szerokosc = m_measure(*d);
        drukuj->SetEnabled(true);
        wszystkie->SetEnabled(AnyNotPrinted());
        zadne->SetEnabled(true);
    } else {
        d->stan = 0;
        // Unticking drops the width, so a typed one is lost and ticking the row again measures
        // afresh.
        d->szerokosc = 0;
        // Printing stays possible only while at least one row is still ticked.
        drukuj->SetEnabled(AnyPrinted());
        wszystkie->SetEnabled(true);
        zadne->SetEnabled(AnyPrinted());
    }
    UstawAktywnoscPrzycisku(drukuj, drukuj->Enabled());
    lista->Invalidate();
}

void TPrintColumnChooser::listaFocusChanged(TBaseVirtualTree *, PVirtualNode node, TColumnIndex)
{
    // Selection follows the focus, leaving at most one row selected; AcceptWidth later reads the
    // selected row.
    for (PVirtualNode n = lista->GetFirst(); n; n = lista->GetNext(n))
        if (n != node)
            lista->SetSelected(n, false);
    // A single row counts as the first one.
    const bool pierwszy = node && !lista->GetPrevious(node);
    const bool ostatni = node && !lista->GetNext(node);
    gora->SetEnabled(!pierwszy);
    // For a single row the down button stays enabled, but SwapWithNeighbour finds no neighbour and
    // changes nothing.
    dol->SetEnabled(pierwszy || !ostatni);
    lista->Invalidate();
}

void TPrintColumnChooser::listaNodeClick(TBaseVirtualTree *, const THitInfo &hit)
{
    PrintColumn *d = Row(hit.HitNode);
    // Only the width column of a ticked row can be edited, as an unticked row has no width.
    if (!d || hit.HitColumn != 2 || d->stan == 0)
        return;
    const TRect komorka = lista->GetDisplayRect(hit.HitNode, 2, false);
    // The cell's top is added to the list's own top and the header's height, because the edit is a
    // child of the form and not of the list.
    edycja->SetTop(lista->Top() + lista->Header()->Height() + komorka.Top);
    edycja->SetValue(d->szerokosc);
    edycja->SetVisible(true);
    m_edited = d;
    // Moving rows during an edit would put another row's contents where m_edited points, and the
    // typed width would go to that row.
    gora->SetEnabled(false);
    dol->SetEnabled(false);
    if (edycja->CanFocus())
        edycja->SetFocus();
}

void TPrintColumnChooser::AcceptWidth()
{
    try {
        const int wpisana = edycja->Value();
        // SetValue brings the number into the edit's limits. For 900 the edit then holds 800, the
        // comparison fails and the edit stays open with 800.
        edycja->SetValue(wpisana);
        // A value outside 1..800 is corrected in the edit and not taken; the next Enter takes
        // the corrected one.
        if (edycja->Value() != wpisana || !m_edited)
            return;
        m_edited->szerokosc = wpisana;
        edycja->SetVisible(false);
        // Cleared before the focus goes to the list, so an OnExit raised by that move stops at the
        // check above.
        m_edited = nullptr;
        if (lista->CanFocus())
            lista->SetFocus();
        // The arrows were off during the edit and are set again from the selected row's
        // neighbours.
        PVirtualNode wezel = lista->GetFirstSelected();
        gora->SetEnabled(wezel && lista->GetPrevious(wezel));
        dol->SetEnabled(wezel && lista->GetNext(wezel));
        lista->Invalidate();
    } catch (...) {
        // A text that is no number stays in the edit for the user to mend.
    }
}

// Enter reaches the edit because DialogKey passes it on while the edit has the focus.
void TPrintColumnChooser::edycjaKeyDown(TObject *, uint16_t &key, TShiftState)
{
    if (key == VK_RETURN)
        AcceptWidth();
}

// Leaving the edit counts as Enter. If the value is not taken, the edit stays visible and m_edited
// keeps its row.
void TPrintColumnChooser::edycjaExit(TObject *)
{
    AcceptWidth();
}

// Moves the focused row one place; at either end, or with no focus, nothing happens.
void TPrintColumnChooser::SwapWithNeighbour(bool up)
{
    PVirtualNode wezel = lista->FocusedNode();
    PVirtualNode drugi = wezel ? (up ? lista->GetPrevious(wezel) : lista->GetNext(wezel)) : nullptr;
    if (!drugi)
        return;
    // The nodes still point at the right elements after the swap, but the check state lives in the
    // node and has to be exchanged too. It is written straight to the field so that listaChecked
    // does not run and clear or measure widths.
    std::swap(m_rows[wezel->Index], m_rows[drugi->Index]);
    const TCheckState s = wezel->CheckState;
    wezel->CheckState = drugi->CheckState;
    drugi->CheckState = s;
    // Focus and selection go with the moved row, so further clicks carry the same row on.
    lista->SetFocusedNode(drugi);
    lista->ClearSelection();
    lista->SetSelected(drugi, true);
    lista->Invalidate();
}

void TPrintColumnChooser::goraClick(TObject *)
{
    SwapWithNeighbour(true);
}

void TPrintColumnChooser::dolClick(TObject *)
{
    SwapWithNeighbour(false);
}

void TPrintColumnChooser::CheckAll(bool check)
{
    // Relies on SetCheckState raising OnChecked: listaChecked then updates each row's stan and
    // width, and the buttons. The menu items are set once more after the loop for the final state.
    for (PVirtualNode n = lista->GetFirst(); n; n = lista->GetNext(n))
        lista->SetCheckState(n, check ? csCheckedNormal : csUncheckedNormal);
    wszystkie->SetEnabled(!check);
    zadne->SetEnabled(check);
}

void TPrintColumnChooser::wszystkieClick(TObject *)
{
    CheckAll(true);
}

void TPrintColumnChooser::zadneClick(TObject *)
{
    CheckAll(false);
}

void TPrintColumnChooser::drukujClick(TObject *)
{
    // The tag must be set before Close, since Choose reads it as soon as ShowModal returns.
    SetTag(1);
    Close();
}

// Returns true when the key has been used up. Keys with a modifier are passed on.
bool TPrintColumnChooser::DialogKey(TWinControl *focused, uint16_t key, TShiftState shift)
{
    if (!shift.Empty())
        return false;
    if (key == VK_ESCAPE) {
        // The tag is left alone, so Choose reports that nothing was confirmed.
        Close();
        return true;
    }
    // In the edit Enter means accepting the width, not printing, and with no row to print it is
    // passed on as well.
    if (key != VK_RETURN || focused == edycja || !drukuj->Enabled())
        return false;
    drukujClick(drukuj);
    return true;
}

/*
 * Fills two list boxes from a frame's grid columns, split by visibility, and turns clicks and
 * drags into direct changes of those columns. Showing or hiding changes the grid first and then
 * rebuilds both lists through wypelnij, whereas reordering swaps list entries and column contents
 * in step, without a rebuild. List entries carry raw pointers to Tcols records owned by m_rekordy,
 * so the lists and that vector are cleared and filled together. Button state is worked out in
 * UstawPrzyciski from the row counts and the selection, after a refill, a move or a click in a
 * list.
 */
#include "ramka/ramka_dostosuj_unit.h"

#include "funkcje/control_utils.h"
#include "funkcje/logs.h"
#include "funkcje/translation.h"

#include "platform/vcl/buttons.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxdbgrid.h"

namespace {

// Exact, case-sensitive search in which the first match wins, so showing and hiding by caption
// relies on captions being unique in the grid. Null when nothing matches; the callers test for it.
TColumn *KolumnaWgNapisu(TDBGridColumns *kolumny, const QString &napis)
{
    for (int i = 0; i < kolumny->Count(); ++i)
        if (kolumny->Items(i)->Title()->Caption() == napis)
            return kolumny->Items(i);
    return nullptr;
}

// The field name still finds an entry after a reorder: zamienKolumny moves names between TColumn
// objects, which makes the index kept in Tcols out of date but not its pole.
TColumn *KolumnaWgPola(TDBGridColumns *kolumny, const QString &pole)
{
    for (int i = 0; i < kolumny->Count(); ++i)
        if (kolumny->Items(i)->FieldName() == pole)
            return kolumny->Items(i);
    return nullptr;
}

// Counts in the grid, not in the list box, so it sees the columns hidden a moment earlier in the
// same loop.
int LiczbaWidocznych(TDBGridColumns *kolumny)
{
    int n = 0;
    for (int i = 0; i < kolumny->Count(); ++i)
        n += kolumny->Items(i)->Visible();
    return n;
}

TSpeedButton *Przycisk(Tramka_dostosuj_form *forma, TWinControl *rodzic, const char *nazwa,
                       int gora, const QString &podpowiedz, const char *obraz)
{
    auto *b = new TSpeedButton(forma);
    b->SetName(QString::fromLatin1(nazwa));
    b->SetParent(rodzic);
    b->SetBounds(10, gora, 64, 26);
    b->SetFlat(true);
    // Buttons start disabled; UstawPrzyciski switches them on once the lists are filled.
    b->SetEnabled(false);
    b->SetHint(podpowiedz);
    b->SetShowHint(true);
    TBitmap glif;
    glif.SetImage(vcl::ThemeImage({ QString::fromLatin1(obraz) }, 16));
    // A null image leaves the button without a glyph, with only its hint to tell what it does.
    if (!glif.Image().isNull())
        b->SetGlyph(&glif);
    return b;
}

} // namespace

// Builds the controls, translates them, replaces the hints and only then attaches the handlers.
// The lists stay empty until OnShow. The frame pointer is kept but not owned, and it may be null:
// the handlers that change columns then return early.
Tramka_dostosuj_form::Tramka_dostosuj_form(TComponent *owner, IRamka *ramka, const QString &)
    : TForm(owner)
    , m_ramka(ramka)
{
    SetName(QStringLiteral("ramka_dostosuj_form"));
    SetCaption(QStringLiteral("Dostosuj"));
    SetBorderStyle(bsToolWindow);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    SetClientWidth(880);
    SetClientHeight(346);

    // The two helpers share one layout: headers take 0 to 24 from the top, lists 24 to 304.
    // Across, the left list ends at 373, the button panel spans 380 to 472 and the right list 480
    // to 872 of the 880 client width.
    auto naglowek = [this](const char *nazwa, const char *napis, int lewa, int szerokosc) {
        auto *p = new TPanel(this);
        p->SetName(QString::fromLatin1(nazwa));
        p->SetParent(this);
        p->SetBounds(lewa, 0, szerokosc, 24);
        p->SetCaption(QString::fromUtf8(napis));
        return p;
    };
    auto lista = [this](const char *nazwa, int lewa, int szerokosc) {
        auto *l = new TListBox(this);
        l->SetName(QString::fromLatin1(nazwa));
        l->SetParent(this);
        l->SetBounds(lewa, 24, szerokosc, 280);
        // With multiple selection ItemIndex is only the focused row, so the handlers read Selected
        // and SelCount to learn what to act on.
        l->SetMultiSelect(true);
        return l;
    };
    pDostepne = naglowek("pDostepne", "Dostępne", 8, 365);
    dostepne = lista("dostepne", 8, 365);
    pWidoczne = naglowek("pWidoczne", "Widoczne", 480, 392);
    widoczne = lista("widoczne", 480, 392);
    // Automatic mode starts a drag from the mouse press without a BeginDrag call. Only this list
    // is a drag source, as only visible columns have an order to change.
    widoczne->SetDragMode(dmAutomatic);
    widoczne->SetShowHint(true);

    pPrzyciski = new TPanel(this);
    pPrzyciski->SetName(QStringLiteral("pPrzyciski"));
    pPrzyciski->SetParent(this);
    pPrzyciski->SetBounds(380, 24, 92, 280);
    pPrzyciski->SetBevelOuter(bvNone);
    pPrzyciski->SetCaption(QString());
    pPrzyciski->SetColor(clBtnHighlight);
    LWD_dodaj = Przycisk(this, pPrzyciski, "LWD_dodaj", 10, QStringLiteral("Dodaj"), "go-next");
    LWD_dodaj_wszystkie = Przycisk(this, pPrzyciski, "LWD_dodaj_wszystkie", 40,
                                   QStringLiteral("Dodaj wszystkie"), "go-last");
    up = Przycisk(this, pPrzyciski, "up", 90, QStringLiteral("Przenieś w górę"), "go-up");
    down = Przycisk(this, pPrzyciski, "down", 120, QStringLiteral("Przenieś w dół"), "go-down");
    LWD_usun = Przycisk(this, pPrzyciski, "LWD_usun", 170, QStringLiteral("Usuń"), "go-previous");
    LWD_usun_wszystkie = Przycisk(this, pPrzyciski, "LWD_usun_wszystkie", 200,
                                  QStringLiteral("Usuń wszystkie"), "go-first");
    zamknij = new TButton(this);
    zamknij->SetName(QStringLiteral("zamknij"));
    zamknij->SetParent(this);
    zamknij->SetCaption(QStringLiteral("Zamknij"));
    zamknij->SetBounds(785, 312, 87, 26);
    // Makes Esc press this button.
    zamknij->SetCancel(true);

    // A failed translation is only logged; the dialog stays usable with the texts set above.
    try {
        TlumaczFormatke(QStringLiteral("cityreg.dll"), this);
    } catch (...) {
        ZapiszDebugLog(QStringLiteral("ramka\\ramka_dostosuj_unit"),
                       QStringLiteral("Tramka_dostosuj_form::Tramka_dostosuj_form"), 25,
                       QStringLiteral("CATCH"));
    }
    // Set after the translation, so these resource texts replace the literal hints given to
    // Przycisk and whatever the translation made of them.
    LWD_dodaj->SetHint(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dodaj")));
    LWD_dodaj_wszystkie->SetHint(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_dodaj_wszystkie")));
    up->SetHint(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_przenies_w_gore")));
    down->SetHint(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_przenies_w_dol")));
    LWD_usun->SetHint(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Szablon_usun")));
    LWD_usun_wszystkie->SetHint(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Usun_wszystkie")));

    OnShow = [this](TObject *s) { FormShow(s); };
    LWD_dodaj->OnClick = [this](TObject *s) { LWD_dodajClick(s); };
    LWD_usun->OnClick = [this](TObject *s) { LWD_usunClick(s); };
    LWD_dodaj_wszystkie->OnClick = [this](TObject *s) { LWD_dodaj_wszystkieClick(s); };
    LWD_usun_wszystkie->OnClick = [this](TObject *s) { LWD_usun_wszystkieClick(s); };
    up->OnClick = [this](TObject *s) { upClick(s); };
    down->OnClick = [this](TObject *s) { downClick(s); };
    widoczne->OnDblClick = [this](TObject *s) { widoczneDblClick(s); };
    dostepne->OnDblClick = [this](TObject *s) { dostepneDblClick(s); };
    widoczne->OnClick = [this](TObject *s) { widoczneClick(s); };
    dostepne->OnClick = [this](TObject *s) { dostepneClick(s); };
    // The last parameter has to stay a reference, as the accept decision travels back to the list
    // box through it.
    widoczne->OnDragOver = [this](TObject *s, TObject *z, int x, int y, int st, bool &a) {
        widoczneDragOver(s, z, x, y, st, a);
    };
    widoczne->OnDragDrop = [this](TObject *s, TObject *z, int x, int y) {
        widoczneDragDrop(s, z, x, y);
    };
    zamknij->OnClick = [this](TObject *s) { zamknijClick(s); };
}

Tramka_dostosuj_form::~Tramka_dostosuj_form() = default;

// Filling on show, not in the constructor, picks up column changes made while the dialog was
// hidden.
void Tramka_dostosuj_form::FormShow(TObject *)
{
    wypelnij();
}

// Rebuilds both lists from the grid, which also drops the selection. The lists are emptied before
// m_rekordy because their items point into those records.
void Tramka_dostosuj_form::wypelnij()
{
    if (!m_ramka)
        return;
    dostepne->Items()->Clear();
    widoczne->Items()->Clear();
    m_rekordy.clear();
    TDBGridColumns *kolumny = m_ramka->Kolumny();
    const bool naruszenia = m_ramka->Nazwa().contains(QLatin1String("lista_naruszen_frame"));
    for (int i = 0; i < kolumny->Count(); ++i) {
        TColumn *k = kolumny->Items(i);
        // For frames with that text in their name, DropDownRows of 0 serves as a mark that keeps a
        // column out of both lists.
        if (naruszenia && k->DropDownRows() == 0)
            continue;
        // Skipped columns remain in the grid, so a list position is not a grid index; that is why
        // the handlers look columns up by caption or field name.
        if (m_ramka->CzyKolumnaPominieta(i))
            continue;
        // Each record is allocated on its own, so the pointer handed to the list stays valid when
        // the vector grows.
        m_rekordy.push_back(std::make_unique<Tcols>(k->FieldName(), i));
        (k->Visible() ? widoczne : dostepne)
            ->Items()
            ->AddObject(k->Title()->Caption(), m_rekordy.back().get());
    }
    UstawPrzyciski();
}

// Only the grid changes inside the loop; the lists are rebuilt afterwards, so the row index stays
// valid while the selection is walked.
void Tramka_dostosuj_form::LWD_dodajClick(TObject *)
{
    if (!m_ramka || dostepne->SelCount() == 0)
        return;
    TDBGridColumns *kolumny = m_ramka->Kolumny();
    for (int i = 0; i < dostepne->Count(); ++i) {
        if (!dostepne->Selected(i))
            continue;
        if (TColumn *k = KolumnaWgNapisu(kolumny, dostepne->Items()->Strings(i))) {
            k->SetVisible(true);
            // Caps a newly shown column: a width of 1200 becomes 700, while 300 is left alone.
            if (k->Width() > 700)
                k->SetWidth(700);
        }
    }
    wypelnij();
}

// The visible count is taken anew for each selected row. With three visible columns, all selected,
// the first two are hidden and the third stays because the count has dropped to 1.
void Tramka_dostosuj_form::LWD_usunClick(TObject *)
{
    if (!m_ramka || widoczne->SelCount() == 0)
        return;
    TDBGridColumns *kolumny = m_ramka->Kolumny();
    for (int i = 0; i < widoczne->Count(); ++i) {
        // The grid keeps at least one visible column.
        if (widoczne->Selected(i) && LiczbaWidocznych(kolumny) > 1)
            if (TColumn *k = KolumnaWgNapisu(kolumny, widoczne->Items()->Strings(i)))
                k->SetVisible(false);
    }
    wypelnij();
}

// Reuses the single add on a full selection; an empty list ends there at once because nothing is
// selected. Focus then moves to the list that received the columns, if it can take it.
void Tramka_dostosuj_form::LWD_dodaj_wszystkieClick(TObject *)
{
    dostepne->SelectAll();
    LWD_dodajClick(LWD_dodaj);
    if (CzyMoznaUstawicFokus(widoczne, false))
        widoczne->SetFocus();
}

void Tramka_dostosuj_form::LWD_usun_wszystkieClick(TObject *)
{
    widoczne->SelectAll();
    LWD_usunClick(LWD_usun);
    // LWD_usunClick returns early without a frame or a selection and then refreshes nothing, so
    // the buttons are brought up to date here as well.
    UstawPrzyciski();
    if (CzyMoznaUstawicFokus(dostepne, false))
        dostepne->SetFocus();
}

// Swaps contents, not TColumn objects, so both keep their grid index. If index 2 holds A at 100
// pixels and index 5 holds B at 60, then index 2 ends with B at 60 and index 5 with A at 100;
// columns between them do not move. A property not copied here stays with the position.
void Tramka_dostosuj_form::zamienKolumny(Tcols *a, Tcols *b)
{
    TDBGridColumns *kolumny = m_ramka->Kolumny();
    TColumn *ka = KolumnaWgPola(kolumny, a->pole);
    TColumn *kb = KolumnaWgPola(kolumny, b->pole);
    if (!ka || !kb || ka == kb)
        return;
    // The first column's values are saved before the second one's overwrite them.
    const QString pole = ka->FieldName(), napis = ka->Title()->Caption(), klucz = ka->ImeName();
    const bool widoczna = ka->Visible();
    const int szerokosc = ka->Width();
    ka->SetFieldName(kb->FieldName());
    ka->Title()->SetCaption(kb->Title()->Caption());
    ka->SetVisible(kb->Visible());
    ka->SetImeName(kb->ImeName());
    ka->SetWidth(kb->Width());
    kb->SetFieldName(pole);
    kb->Title()->SetCaption(napis);
    kb->SetVisible(widoczna);
    kb->SetImeName(klucz);
    kb->SetWidth(szerokosc);
    // Filter slots are matched to columns by index. As the contents changed places and the indexes
    // did not, the slots have to be swapped too; if either index lies past the end of the slots,
    // nothing is swapped.
    if (TFilterCollector *filtry = m_ramka->Get_FilterCollector()) {
        std::vector<TComboFiltr *> &sloty = filtry->Filters();
        const size_t ia = size_t(ka->Index()), ib = size_t(kb->Index());
        if (ia < sloty.size() && ib < sloty.size())
            std::swap(sloty[ia], sloty[ib]);
    }
}

// Exchanges entries z and na (neighbours) with their columns; the selection goes with z.
void Tramka_dostosuj_form::przenies(int z, int na)
{
    auto *a = static_cast<Tcols *>(widoczne->Items()->Objects(na));
    auto *b = static_cast<Tcols *>(widoczne->Items()->Objects(z));
    widoczne->Items()->Exchange(z, na);
    zamienKolumny(a, b);
    // Read before the selection changes. The focus follows only when it was on the moved row, and
    // later drags and button states depend on it.
    const bool fokus = widoczne->ItemIndex() == z;
    widoczne->SetSelected(z, false);
    widoczne->SetSelected(na, true);
    if (fokus)
        widoczne->SetItemIndex(na);
}

void Tramka_dostosuj_form::upClick(TObject *)
{
    if (!m_ramka)
        return;
    // Ascending order keeps a selected block together: in A B C D with C and D selected, C moves
    // to 1, then D to 2, giving A C D B. Going downwards, D would first jump over C.
    for (int i = 1; i < widoczne->Count(); ++i)
        if (widoczne->Selected(i))
            przenies(i, i - 1);
    UstawPrzyciski();
}

void Tramka_dostosuj_form::downClick(TObject *)
{
    if (!m_ramka)
        return;
    // Mirror of upClick: starting from the bottom lets the lower selected row make room for the
    // one above it.
    for (int i = widoczne->Count() - 2; i >= 0; --i)
        if (widoczne->Selected(i))
            przenies(i, i + 1);
    UstawPrzyciski();
}

// Keeps the last visible column from being double-clicked away, the same rule as for the LWD_usun
// button.
void Tramka_dostosuj_form::widoczneDblClick(TObject *)
{
    if (widoczne->Count() > 1)
        LWD_usunClick(LWD_usun);
}

void Tramka_dostosuj_form::dostepneDblClick(TObject *)
{
    LWD_dodajClick(LWD_dodaj);
}

void Tramka_dostosuj_form::widoczneClick(TObject *)
{
    UstawPrzyciski();
}

void Tramka_dostosuj_form::dostepneClick(TObject *)
{
    UstawPrzyciski();
}

void Tramka_dostosuj_form::widoczneDragOver(TObject *, TObject *, int, int, int, bool &Accept)
{
    widoczne->Invalidate();
    // Accepted at each position, blank space included; the drop handler turns a place below the
    // last row into the last position.
    Accept = true;
}

void Tramka_dostosuj_form::widoczneDragDrop(TObject *, TObject *, int X, int Y)
{
    const int n = widoczne->Count();
    if (n == 0)
        return;
    int z = widoczne->ItemIndex();
    // Gives -1 below the last row, which then counts as a drop on row n - 1.
    int na = widoczne->ItemAtPos(TPoint(X, Y), true);
    if (na < 0)
        na = n - 1;
    if (z < 0)
        return;
    if (na < z) {
        // The topmost selected row has to land on the target. With rows 3 and 4 selected and a
        // drop on 1, z becomes 3 and two single steps put them on 1 and 2. Single steps keep grid
        // columns and filter slots in line; if z already lies above the target, the loop does not
        // run.
        if (widoczne->SelCount() > 1)
            for (int i = 0; i < n; ++i)
                if (widoczne->Selected(i)) {
                    z = i;
                    break;
                }
        for (int k = 0; k < z - na; ++k)
            upClick(up);
    } else if (z < na) {
        if (widoczne->SelCount() > 1)
            for (int i = n - 2; i >= 0; --i)
                if (widoczne->Selected(i)) {
                    z = i;
                    break;
                }
        for (int k = 0; k < na - z; ++k)
            downClick(down);
    }
    widoczne->Invalidate();
}

void Tramka_dostosuj_form::zamknijClick(TObject *)
{
    Close();
}

// Removing needs at least two visible columns. Moving depends on the outermost selected rows: with
// five rows and 0 and 3 selected, up is off because the first is already at the top, and down is
// on because 3 is below 4.
void Tramka_dostosuj_form::UstawPrzyciski()
{
    const bool sa = dostepne->Count() > 0;
    LWD_dodaj_wszystkie->SetEnabled(sa);
    LWD_dodaj->SetEnabled(sa && dostepne->SelCount() > 0);

    const int n = widoczne->Count();
    LWD_usun_wszystkie->SetEnabled(n >= 2);
    LWD_usun->SetEnabled(n >= 2 && widoczne->SelCount() > 0);

    const int s = widoczne->SelCount();
    const int f = widoczne->ItemIndex();
    bool wGore = false, wDol = false;
    // For one selected row the focused index decides: of three rows, 0 can only go down, 1 both
    // ways and 2 only up.
    if (n > 1 && s == 1) {
        wGore = f != 0;
        wDol = f != n - 1;
    } else if (n >= 2 && s >= 2) {
        int pierwszy = -1, ostatni = -1;
        for (int i = 0; i < n; ++i)
            if (widoczne->Selected(i)) {
                if (pierwszy < 0)
                    pierwszy = i;
                ostatni = i;
            }
        wGore = pierwszy > 0;
        wDol = ostatni < n - 1;
    }
    up->SetEnabled(wGore);
    down->SetEnabled(wDol);
}

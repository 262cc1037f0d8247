// The grid list frame's input: clicks and check marks, keys, the wheel and scroll messages,
// column drags, and the title click that sorts or opens a column's filter.
#include "ramka/ramka_lista_fr.h"

#include "ramka/list_text_rules.h"
#include "ramka/ramka_dostosuj_unit.h"
#include "ramka/ramka_services.h"
#include "ramka/type_to_find.h"

#include "platform/rtl/datetime.h"
#include "platform/vcl/listview.h"
#include "platform/win/virtual_keys.h"

#include <cmath>
#include <type_traits>

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_fr");
const QString kKolumnaZaznaczenia = QStringLiteral("czy_zaznaczono_ramka");

// A key the frame swallows: the grid does nothing with it.
constexpr uint16_t kPominiety = 0xFFFF;
// Two seconds as a TDateTime.
constexpr double kDwieSekundy = 2.0 / 86400.0;

} // namespace

// ---------------------------------------------------------------------------------------------
// Cell clicks and check marks

void Tramka_lista_frame::ListaGridCellClick(TColumn *Column)
{
    // The click works in stages: marks for Ctrl, plain and Shift clicks, then the start of the
    // next range, then the marked column titles. Drawing is held back meanwhile, because a range
    // walks the dataset row by row.
    klikTytulu = false;
    ZamknijFiltryKolumn();
    // A double click sets zajety while it opens its editor; cell clicks arriving in that time
    // change no marks.
    if (zajety)
        return;
    bezMalowania = true;
    Lista->DisableControls();
    // The difference is taken without its sign, so a clock set back by more than two seconds also
    // drops the flags.
    if (czasKlawisza.Val > 0 && std::fabs(Now().Val - czasKlawisza.Val) > kDwieSekundy) {
        // A key-up that never came (the focus went elsewhere) no longer counts.
        ctrlWcisniety = false;
        shiftWcisniety = false;
    }

    const sIdGuid klucz = kluczBiezacego();
    const bool kolumnaZaznaczenia = Column && Column->FieldName() == kKolumnaZaznaczenia;
    if (!klucz.CzyPusty() && wielokrotneZaznaczanie && (ctrlWcisniety || kolumnaZaznaczenia)) {
        // kotwica is the record last marked by a plain click. After a click on A, Ctrl with a
        // click on B leaves A marked and switches B; without Ctrl, a click in the check column
        // first switches A back.
        if (!kotwica.CzyPusty()) {
            if (!ctrlWcisniety) {
                zaznaczone.Zapewnij(kotwica, false);
                zaznaczone.Przelacz(kotwica);
            }
            kotwica.Wyczysc();
        }
        zaznaczone.Zapewnij(klucz, false);
        zaznaczone.Przelacz(klucz);
    }

    kotwica = klucz;
    // A plain click in multi-select, outside check-box mode, makes the record the sole marked one
    // and keeps it as kotwica. In the other cases kotwica is emptied again.
    if (kotwica.CzyPusty() || !wielokrotneZaznaczanie || ctrlWcisniety || shiftWcisniety
        || trybCheckBox) {
        kotwica.Wyczysc();
    } else {
        zaznaczone.OdznaczWszystkie();
        zaznaczone.Zaznacz(klucz);
    }

    // DodajKoniecZakresu stores the range end as a side effect, so it stands last: the tests
    // before it must hold first. Without a start it returns false, and the click merely becomes
    // the start.
    if (!klucz.CzyPusty() && wielokrotneZaznaczanie && shiftWcisniety
        && DodajKoniecZakresu(Lista->RecNo(), klucz)) {
        const TBookmark zakladka = Lista->GetBookmark();
        zaznaczone.OdznaczWszystkie();
        // The loop goes forward with Next, so the ends must be in row order. With the start on row
        // 7 and Shift on row 3, it begins at 3 and stops after marking 7. If the end key is not
        // met, it runs on to the end of the dataset.
        const auto [poczatek, koniec] = UporzadkujZakres();
        UstawRekordWgIdLubGuid(poczatek.id, poczatek.guid, QStringLiteral("id"));
        while (!Lista->Eof()) {
            const sIdGuid biezacy = kluczBiezacego();
            zaznaczone.Zapewnij(biezacy, false);
            zaznaczone.Przelacz(biezacy);
            if (biezacy == koniec)
                break;
            Lista->Next();
        }
        // The walk ends on the lower end of the range, which is not the clicked row when the range
        // was drawn upwards, so the clicked record is looked up again.
        UstawRekordWgIdLubGuid(klucz.id, klucz.guid, QStringLiteral("id"));
        // The page did not move while the controls were off: the clicked row keeps its place.
        if (!zakladka.IsEmpty() && Lista->BookmarkValid(zakladka))
            Lista->GotoBookmark(zakladka);
    }

    if (!klucz.CzyPusty()) {
        if (wielokrotneZaznaczanie && !shiftWcisniety) {
            // A click without Shift starts a new range, and later Shift clicks keep that start:
            // after a click on row 5, Shift on 8 marks 5 to 8, and Shift on 2 then marks 2 to 5.
            zakresZaznaczenia[0] = KoniecZakresu { Lista->RecNo(), klucz };
            zakresZaznaczenia[1] = KoniecZakresu {};
        } else if (!wielokrotneZaznaczanie && !trybCheckBox) {
            zaznaczone.OdznaczWszystkie();
            zaznaczone.Zaznacz(klucz);
        }
    }
    Lista->EnableControls();
    szukanyTekstSiatki.clear();

    const int kolumna = Column ? Column->Index() : -1;
    // The number of columns can have changed since the last click; new slots start unmarked and
    // the index used below stays in range.
    zaznaczoneKolumny.resize(size_t(ListaGrid->Columns()->Count()), false);
    if (kolumna >= 0) {
        // Ctrl switches one title, but at least one stays marked: switching off the last one marks
        // it again. When others remain, the selected column moves to the first of them.
        if (ctrlWcisniety) {
            zaznaczoneKolumny[size_t(kolumna)] = !zaznaczoneKolumny[size_t(kolumna)];
            const auto pierwsza
                = std::find(zaznaczoneKolumny.begin(), zaznaczoneKolumny.end(), true);
            if (pierwsza == zaznaczoneKolumny.end())
                zaznaczoneKolumny[size_t(kolumna)] = true;
            else if (!zaznaczoneKolumny[size_t(kolumna)])
                ListaGrid->SetSelectedIndex(int(pierwsza - zaznaczoneKolumny.begin()));
        } else {
            std::fill(zaznaczoneKolumny.begin(), zaznaczoneKolumny.end(), false);
            zaznaczoneKolumny[size_t(kolumna)] = true;
        }
    }

    gornaKrawedzWiersza = dolnaKrawedzWiersza = 0;
    bezMalowania = false;
    Lista->EnableControls();
    ListaGrid->Invalidate();
    if (wczytano)
        PokazLiczbeRekordow();
}

// Stores a range end and tells whether both ends are known. A recNo of -1 stands for no position,
// in the argument as in an unset slot. The first end is kept and the second overwritten, which
// lets a range be redrawn from the same start.
bool Tramka_lista_frame::DodajKoniecZakresu(int recNo, sIdGuid klucz)
{
    if (recNo == -1)
        return false;
    if (zakresZaznaczenia[0].recNo == -1) {
        zakresZaznaczenia[0] = KoniecZakresu { recNo, klucz };
        return false;
    }
    zakresZaznaczenia[1] = KoniecZakresu { recNo, klucz };
    return true;
}

// With equal row numbers either order gives the same one-row range.
std::pair<sIdGuid, sIdGuid> Tramka_lista_frame::UporzadkujZakres() const
{
    if (zakresZaznaczenia[0].recNo < zakresZaznaczenia[1].recNo)
        return { zakresZaznaczenia[0].klucz, zakresZaznaczenia[1].klucz };
    return { zakresZaznaczenia[1].klucz, zakresZaznaczenia[0].klucz };
}

// ---------------------------------------------------------------------------------------------
// Keys

void Tramka_lista_frame::ListaGridKeyDown(TObject *, uint16_t &Key, TShiftState Shift)
{
    // Abort raises the VCL's silent exception, so after KlawiszListy takes a key neither the rest
    // of this handler nor the grid's own key handling runs.
    if (KlawiszListy(Key, Shift))
        Abort();
    czasKlawisza = Now();
    // With the edit button visible, Enter takes the double-click path. It is swallowed even when
    // the button is disabled; with the button hidden it goes on like other keys.
    if (Key == VK_RETURN && edycja->Visible()) {
        Key = kPominiety;
        if (edycja->Enabled())
            PodwojneKlikniecie();
        Abort();
    }
    // The flag is kept for ListaGridCellClick. The early return also covers other keys pressed
    // together with Ctrl or Shift, so Shift with Down does not reach the unmarking at the end.
    if (Shift.Contains(ssCtrl)) {
        ctrlWcisniety = true;
        return;
    }
    if (Shift.Contains(ssShift)) {
        shiftWcisniety = true;
        return;
    }
    switch (Key) {
    // Moving away ends the typed search, so the next letter starts a new text.
    case VK_RIGHT:
    case VK_LEFT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        szukanyTekstSiatki.clear();
        break;
    default:
        break;
    }
    // Home and End move between records here and are then swallowed, so the grid does not add its
    // own move. The moves past either end are swallowed too: on the last row, Down can make an
    // editable VCL grid append a record.
    if (Lista->Active()) {
        if (Key == VK_HOME) {
            if (!Lista->Bof())
                Lista->First();
            Key = kPominiety;
        } else if (Key == VK_END) {
            if (!Lista->Eof())
                Lista->Last();
            Key = kPominiety;
        } else if ((Key == VK_PRIOR || Key == VK_UP) && Lista->Bof()) {
            Key = kPominiety;
        } else if ((Key == VK_NEXT || Key == VK_DOWN) && Lista->Eof()) {
            Key = kPominiety;
        }
    }
    // This runs before the grid changes its selected column, so przesunZnacznikTytulu has to work
    // out the next column for itself.
    if (Key == VK_RIGHT || Key == VK_LEFT)
        przesunZnacznikTytulu(Key == VK_RIGHT);
    // Up on the first row and Down on the last were replaced above, so the marks survive there. In
    // check-box mode arrows leave them alone.
    if (!trybCheckBox && (Key == VK_UP || Key == VK_DOWN))
        zaznaczone.OdznaczWszystkie();
}

// The flags are changed before the title is drawn, so each drawing sees the new state, and just
// the titles that change are redrawn.
void Tramka_lista_frame::przesunZnacznikTytulu(bool wPrawo)
{
    TDBGridColumns *kolumny = ListaGrid->Columns();
    const int liczba = kolumny->Count();
    if (liczba == 0)
        return;
    zaznaczoneKolumny.resize(size_t(liczba), false);
    for (int i = 0; i < liczba; ++i)
        if (zaznaczoneKolumny[size_t(i)]) {
            zaznaczoneKolumny[size_t(i)] = false;
            RysujTytulKolumny(i);
        }
    const int wybrana = ListaGrid->SelectedIndex();
    // The far edge is the fallback when no visible column follows. With columns 0 to 4, column 2
    // selected and 3 hidden, Right gives 4, and from 4 it stays at 4. If the edge column itself is
    // hidden, the mark stays on the selected one.
    int nowa = wPrawo ? liczba - 1 : 0;
    for (int i = wybrana + (wPrawo ? 1 : -1); i >= 0 && i < liczba; i += wPrawo ? 1 : -1)
        if (kolumny->Items(i)->Visible()) {
            nowa = i;
            break;
        }
    if (!kolumny->Items(nowa)->Visible())
        nowa = wybrana;
    zaznaczoneKolumny[size_t(nowa)] = true;
    RysujTytulKolumny(nowa);
}

// Collects the typed letters in szukanyTekstSiatki and moves to a row whose selected column
// matches them. It stands aside while CzySzybkaEdycja holds or no field is selected.
void Tramka_lista_frame::ListaGridKeyPress(TObject *, QChar &Key)
{
    if (CzySzybkaEdycja() || !ListaGrid->SelectedField() || ListaGrid->SelectedIndex() < 0)
        return;
    switch (Key.unicode()) {
    case VK_BACK:
        // What remains after Backspace is searched for again below; an emptied text just repaints
        // the grid.
        szukanyTekstSiatki.chop(1);
        if (szukanyTekstSiatki.isEmpty())
            ListaGrid->Invalidate();
        break;
    case VK_RETURN:
        break;
    case VK_ESCAPE:
        szukanyTekstSiatki.clear();
        break;
    default:
        szukanyTekstSiatki += Key;
        break;
    }
    if (szukanyTekstSiatki.isEmpty())
        return;
    poczatekTrafienia = 1;
    // A letter that leads nowhere is taken back: if "ko" is found and "kox" is not, the text stays
    // "ko" and the next letter is tried after that.
    if (ramka::locateTypedText(Lista, ListaGrid->SelectedField()->FieldName(), szukanyTekstSiatki))
        ListaGrid->SelectedRows()->Clear();
    else
        szukanyTekstSiatki.chop(1);
    ListaGrid->Invalidate();
}

void Tramka_lista_frame::ListaGridKeyUp(TObject *, uint16_t &Key, TShiftState Shift)
{
    ctrlWcisniety = false;
    shiftWcisniety = false;
    if ((Key == VK_UP || Key == VK_DOWN) && Shift.Contains(ssCtrl)) {
        // The direction must be set before the title click, which builds the sort clause from it.
        sortRosnaco = Key == VK_UP;
        if (TColumn *k = ListaGrid->SelectedColumn())
            ListaGridTitleClick(k);
    }
    // The move may have scrolled the grid sideways, so the last visible column is looked for
    // again.
    if (Key == VK_LEFT || Key == VK_RIGHT)
        znajdzOstatniaKolumne(2, false);
    Lista->EnableControls();
    bezMalowania = false;
}

// ---------------------------------------------------------------------------------------------
// Mouse

void Tramka_lista_frame::znajdzOstatniaKolumne(int y, bool zWierszem)
{
    // Probes leftwards from the right edge, 2 pixels at a time, until a point hits a column. With
    // a client width of 400 and columns ending at 300, that takes about 50 steps. If this height
    // gives no hit, the point (2, 2) stands in.
    int x = ListaGrid->ClientWidth();
    TGridCoord trafienie = ListaGrid->MouseCoord(x, y);
    while (trafienie.X < 0 && x > 0) {
        x -= 2;
        trafienie = ListaGrid->MouseCoord(x, y);
    }
    if (trafienie.X < 0)
        trafienie = ListaGrid->MouseCoord(2, 2);
    ostatniaWidocznaKolumna = ListaGrid->RawToDataColumn(trafienie.X);
    // Callers that probe at y = 2 hit the title row and pass false, so the stored row is not
    // overwritten with the title's.
    if (zWierszem)
        ostatniWidocznyWiersz = trafienie.Y;
}

void Tramka_lista_frame::ListaGridMouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    // The release ends a column resize that WM_LBUTTONDOWN noted.
    zmianaSzerokosci = false;
    znajdzOstatniaKolumne(gornaKrawedzWiersza + 1, true);
    if (!zaznaczoneKolumny.empty()) {
        std::fill(zaznaczoneKolumny.begin(), zaznaczoneKolumny.end(), false);
        if (ostatniaWidocznaKolumna >= 0 && ostatniaWidocznaKolumna < int(zaznaczoneKolumny.size()))
            zaznaczoneKolumny[size_t(ostatniaWidocznaKolumna)] = true;
    }
}

void Tramka_lista_frame::ListaGridDblClick(TObject *)
{
    if (!edycja->Visible())
        return;
    // The top 18 pixels count as the title, where a double click fits a column; below them it
    // opens the record.
    if (mysY < 18) {
        try {
            TDBGridColumns *kolumny = ListaGrid->Columns();
            int x = 0;
            for (int i = ListaGrid->RawToDataColumn(ListaGrid->LeftCol()); i < kolumny->Count();
                 ++i) {
                if (!kolumny->Items(i)->Visible())
                    continue;
                x += kolumny->Items(i)->Width();
                // The catch zone runs from 1 pixel before a column's edge to 8 past it. With
                // widths 100 and 50 the second edge is at 150, so 149 to 158 fits the second
                // column. The sum starts at the first column scrolled into view.
                if (x - 1 <= mysX && mysX <= x + 8) {
                    DopasujSzerokosci(kolumny->Items(i)->FieldName());
                    break;
                }
            }
        } catch (const std::exception &) {
            ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_frame::ListaGridDblClick"), 929,
                QStringLiteral("CATCH"));
        }
        return;
    }
    if (!edycja->Enabled())
        return;
    // zajety holds off cell and title clicks that come in while the editor opens. It is also reset
    // when PodwojneKlikniecie throws, as otherwise the grid would go on ignoring clicks.
    zajety = true;
    try {
        PodwojneKlikniecie();
    } catch (...) {
        zajety = false;
        throw;
    }
    Application->ProcessMessages();
    zajety = false;
}

void Tramka_lista_frame::ListaGridColumnMoved(TObject *, int FromIndex, int ToIndex)
{
    ZamknijFiltryKolumn();
    // Tells ListaGridTitleClick not to sort when the drag ends in a title click.
    kolumnaPrzesunieta = true;
    szukanyTekstSiatki.clear();
    const int z = ListaGrid->RawToDataColumn(FromIndex);
    const int na = ListaGrid->RawToDataColumn(ToIndex);
    // The marks and the filters are matched to columns by index, so they must move along. Moving 1
    // to 3 turns a b c d into a c d b; the target index applies after the erase. A list too short
    // for either index is left alone.
    const auto przesun = [z, na](auto &lista) {
        if (z < 0 || z >= int(lista.size()) || na < 0 || na >= int(lista.size()))
            return;
        // The value, not a reference to its slot: a vector<bool>'s element is a proxy.
        const typename std::decay_t<decltype(lista)>::value_type element = lista[size_t(z)];
        lista.erase(lista.begin() + z);
        lista.insert(lista.begin() + na, element);
    };
    przesun(zaznaczoneKolumny);
    if (filtry)
        przesun(filtry->Filters());
    // The sorted column keeps its identity while its index shifts: if it is 2, moving column 4 to
    // 1 makes it 3, and moving column 0 to 3 makes it 1.
    if (kolumnaSortowana == z)
        kolumnaSortowana = na;
    else if (na <= kolumnaSortowana && kolumnaSortowana < z)
        ++kolumnaSortowana;
    else if (z < kolumnaSortowana && kolumnaSortowana <= na)
        --kolumnaSortowana;
}

// Stands in front of the grid's own window procedure. A case that breaks hands the message on at
// the end; a case that returns has dealt with it, and WM_HSCROLL has then already forwarded it.
void Tramka_lista_frame::ListaGridWindowProc(TMessage &Message)
{
    switch (Message.Msg) {
    // The low word is the scroll code and the high word the thumb position. The code alone is
    // replaced, so the position still reaches the grid.
    case WM_VSCROLL:
        // The list moves when the thumb is let go, not while it is dragged.
        if ((Message.WParam & 0xFFFF) == SB_THUMBTRACK)
            Message.WParam = (Message.WParam & ~uintptr_t(0xFFFF)) | SB_THUMBPOSITION;
        break;
    case WM_MOUSEWHEEL: {
        // The high word is a signed distance and 120 is one wheel notch: 240 becomes two Up keys,
        // -120 one Down key. A distance under 120 gives 0 and moves nothing.
        const int n = int(int16_t(uint16_t((Message.WParam >> 16) & 0xFFFF))) / 120;
        TMessage klawisz { WM_KEYDOWN, n > 0 ? uintptr_t(VK_UP) : uintptr_t(VK_DOWN),
            n > 0 ? intptr_t(0x01480000) : intptr_t(0x01500000), 0 };
        for (int i = 0; i < std::abs(n); ++i) {
            // A fresh message for each key, since the procedure may write to the one it is given.
            TMessage kopia = klawisz;
            staraProceduraSiatki(kopia);
        }
        return;
    }
    case WM_HSCROLL: {
        ZamknijFiltryKolumn();
        pierwszaWidocznaKolumna = 99;
        ListaGrid->Invalidate();
        // The grid scrolls before the probe below, which then sees the new position.
        staraProceduraSiatki(Message);
        const int kod = int(Message.WParam & 0xFFFF);
        if (kod == SB_LINELEFT || kod == SB_LINERIGHT || kod == SB_PAGELEFT || kod == SB_PAGERIGHT)
            znajdzOstatniaKolumne(2, false);
        return;
    }
    case WM_LBUTTONDOWN: {
        const int x = int16_t(uint16_t(Message.LParam & 0xFFFF));
        TDBGridColumns *kolumny = ListaGrid->Columns();
        int krawedz = 0;
        for (int i = std::max(0, pierwszaWidocznaKolumna); i < kolumny->Count(); ++i) {
            if (!kolumny->Items(i)->Visible())
                continue;
            // Each visible column adds its width and a 1-pixel line. With widths 100 and 50 the
            // edges are 101 and 152, so a press from 148 to 155 notes a resize at the second. The
            // message still goes on to the grid.
            krawedz += kolumny->Items(i)->Width() + 1;
            if (krawedz - 4 <= x && x <= krawedz + 3) {
                zmianaSzerokosci = true;
                ZamknijFiltryKolumn();
            }
        }
        break;
    }
    // The button-down does not reach the grid, in the title or below it.
    case WM_RBUTTONDOWN: {
        const int y = int16_t(uint16_t((Message.LParam >> 16) & 0xFFFF));
        if (y <= 20)
            pwidoczneClick(nullptr);
        return;
    }
    default:
        break;
    }
    staraProceduraSiatki(Message);
}

// ---------------------------------------------------------------------------------------------
// Tool buttons

void Tramka_lista_frame::widoczneClick(TObject *)
{
    ZamknijFiltryKolumn();
    szukanyTekstSiatki.clear();
    {
        // zwolnij frees the dialog even when ShowModal throws, and the block closes before the
        // phrase columns are rebuilt.
        auto *okno = new Tramka_dostosuj_form(this, this, nazwaDll);
        struct Zwolnij
        {
            TForm *okno;
            ~Zwolnij() { vcl::Free(okno); }
        } zwolnij { okno };
        okno->ShowModal();
    }
    // The dialog can change which columns are shown, so the phrase columns are gathered anew. The
    // search is repeated when there is text, because its condition was made for the earlier
    // columns.
    kolumnyFrazy.Clear();
    UstalKolumnyFrazy(false);
    if (pPanelFiltry->Visible()) {
        // The menu offers every visible column again; the search keeps to those it checks.
        UtworzMenuFrazy();
        kolumnyFrazy.Clear();
        UstalKolumnyFrazy(true);
        if (!szukany_tekst->Text().isEmpty())
            WarunekWyszukiwania();
    }
}

void Tramka_lista_frame::dostosuj_szerokoscClick(TObject *)
{
    // Open pop-ups are cancelled before the fit walks the rows; the empty name then stands for all
    // columns.
    AnulujFiltryKolumn();
    DopasujSzerokosci(QString());
    ListaGrid->Invalidate();
}

// The cancel button of an open pop-up gets a mouse-up message, so the pop-up closes through its
// own cancel path and is not merely hidden.
void Tramka_lista_frame::AnulujFiltryKolumn()
{
    if (!filtry)
        return;
    for (TComboFiltr *f : filtry->Filters())
        if (f && f->Panel() && f->Panel()->Visible() && f->Anuluj())
            f->Anuluj()->Perform(WM_LBUTTONUP, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Title click: the sort, or the column's value filter

QString Tramka_lista_frame::TekstSortowania(const QString &pole)
{
    QStringList zastepcze;
    for (int i = 0; i < sortowaniaZastepcze.Count(); ++i)
        zastepcze << sortowaniaZastepcze[i];
    // The direction goes in as a variable and is read back, so whatever sortClause leaves in it is
    // the direction the frame remembers.
    bool malejaco = !sortRosnaco;
    const QString tekst = ramka::sortClause(pole, zastepcze, malejaco);
    sortRosnaco = !malejaco;
    return tekst;
}

void Tramka_lista_frame::ListaGridTitleClick(TColumn *Column)
{
    if (zajety || !Column)
        return;
    try {
        // The mouse position decides between the two uses of a title: a hit on a funnel opens that
        // column's filter, anything else sorts by Column.
        klikTytulu = true;
        TDBGridColumns *kolumny = ListaGrid->Columns();
        zaznaczoneKolumny.assign(size_t(kolumny->Count()), false);
        if (Column->Index() >= 0)
            zaznaczoneKolumny[size_t(Column->Index())] = true;
        ListaGrid->InvalidateTitles();

        // The funnel: the last pixels of a title, left of its right edge.
        int trafiona = -1;
        int xTrafienia = 0;
        int x = 0;
        for (int i = std::max(0, ListaGrid->RawToDataColumn(ListaGrid->MouseCoord(2, 2).X));
             i < kolumny->Count(); ++i) {
            if (!kolumny->Items(i)->Visible())
                continue;
            x += kolumny->Items(i)->Width() + 1;
            // With a first column 100 wide, x is 101 and the funnel covers 82 to 98.
            if (x - 19 <= mysX && mysX <= x - 3) {
                trafiona = i;
                xTrafienia = x;
                break;
            }
        }
        TComboFiltr *filtr = trafiona >= 0 && filtry && trafiona < int(filtry->Filters().size())
            ? filtry->Filters()[size_t(trafiona)]
            : nullptr;
        // This must be read before the pop-ups are closed. It makes a second click on the same
        // funnel close the filter and not open it again.
        const bool bylPokazany = filtr && filtr->CzyPokazany();
        ZamknijFiltryKolumn();

        // A hit on a funnel does not fall through to sorting, even when the column has no filter
        // to offer.
        if (trafiona >= 0) {
            if (filtryKolumn && filtr && filtr->Dostepny()
                && kolumny->Items(trafiona)->FieldName() != QLatin1String("rodzaj_faktury_sl")) {
                // The state is taken before the values are loaded, because loading may change it.
                const int stan = filtr->Stan();
                filtr->WczytajWartosci(
                    Lista, this, mainFormImageList(QStringLiteral("ilObrazkiDoLejkow")));
                filtr->UstawPolozenie(xTrafienia);
                filtr->Pokaz(!bylPokazany);
                if (stan == 1 && filtr->Lista())
                    filtr->Lista()->Perform(WM_VSCROLL, SB_TOP, 0);
            }
        } else if (!kolumnaPrzesunieta && Column->FieldName() != kKolumnaZaznaczenia) {
            const QString pole = Column->FieldName();
            // A newly chosen column starts ascending; on the same column the remembered direction
            // is used.
            if (pole != filtry->SortColumn())
                sortRosnaco = true;
            const QString nazwa = Name();
            QString tekst;
            if (pole == QLatin1String("data") && nazwa.contains(QLatin1String("poz_del"))) {
                tekst = TekstSortowania(pole);
                // priorytet goes in as the second key, right after the first comma: "data,id"
                // would become "data,priorytet,id".
                const int przecinek = tekst.indexOf(QLatin1Char(','));
                tekst = tekst.left(przecinek + 1) + QStringLiteral("priorytet,")
                    + tekst.mid(przecinek + 1);
            } else if (pole == QLatin1String("dzien")
                && nazwa.contains(QLatin1String("gps_edycja_trip_frame"))) {
                // The clause sorts by another field, while SetSortColumn below stores the clicked
                // one, so the next click on this title is still recognised as the same column.
                tekst = TekstSortowania(QStringLiteral("nr_dnia"));
            } else if (pole == QLatin1String("data_inc_calc")
                && nazwa.contains(QLatin1String("slow_odsetki_ustawowe_lista_frame"))) {
                tekst = TekstSortowania(QStringLiteral("data_int"));
            } else {
                tekst = TekstSortowania(pole);
            }
            TField *f = Lista->FindField(pole);
            // The id field is required because the current record is found again by it after
            // sorting. A field with its own OnGetText shows something other than its stored value,
            // so it is sorted only when its Tag is 1.
            const bool sortowalna = Lista->FindField(QStringLiteral("id"))
                && (!f || !f->OnGetText || f->Tag() == 1)
                && !(Parent() && Parent()->Name().startsWith(QLatin1String("lista_manip_form"))
                    && pole == QLatin1String("opis"));
            if (sortowalna) {
                filtry->SetSortText(tekst);
                filtry->SetSortColumn(pole);
                // The key is taken before Filtruj reorders the rows and brings the same record
                // back afterwards.
                const sIdGuid klucz = kluczBiezacego();
                try {
                    filtry->Filtruj();
                } catch (const std::exception &) {
                    ZapiszDebugLog(kZrodlo,
                        QStringLiteral("Tramka_lista_frame::ListaGridTitleClick"), 2236,
                        QStringLiteral("CATCH"));
                    return;
                }
                if (!klucz.CzyPusty())
                    UstawRekordWgIdLubGuid(klucz.id, klucz.guid, QStringLiteral("id"));
                kolumnaSortowana = Column->Index();
                szukanyTekstSiatki.clear();
            }
        }
    } catch (const std::exception &) {
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_frame::ListaGridTitleClick"), 2262,
            QStringLiteral("CATCH"));
    }
    // The drag has had its effect, so the next title click may sort.
    kolumnaPrzesunieta = false;
    gornaKrawedzWiersza = dolnaKrawedzWiersza = 0;
    ListaGrid->Invalidate();
}

// The grid list frame's grid: painting, cell hints, input and the title click.
#include "tests/ramka/lista_pozycji.h"

#include "ramka/ramka_dostosuj_unit.h"

#include "platform/rtl/sysutils.h"
#include "platform/win/messages.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

namespace km::test {
namespace {

// Three clearly different colours, one for each role a row can have, so a single pixel tells
// whether a row was painted as chosen, main or auxiliary.
constexpr TColor kWybrany = 0x0000C0;
constexpr TColor kGlowne = 0xFFFFFF;
constexpr TColor kPomocnicze = 0x00C000;

// Drives the grid with Qt events, window messages and direct handler calls, then reads the outcome
// from the dataset, the check list or a rendered image. The helpers reach through ramka, so they
// work only while the list is open, between Otworz and Zamknij.
class SiatkaPozycji : public ListaPozycjiFixture
{
protected:
    RamkaPozycji *OtworzZKolorami(int wiersze)
    {
        // The colours go in after the open, so nothing loaded while opening can replace them. Tlo
        // takes a new snapshot on each call and so picks them up.
        Wypelnij(wiersze);
        Otworz();
        ramka->kolorySiatki.zaznaczone = kWybrany;
        ramka->kolorySiatki.niezaznaczonyGl = kGlowne;
        ramka->kolorySiatki.niezaznaczonyPom = kPomocnicze;
        return ramka;
    }

    // The background of a data row's cell in the nazwa column, at its right end.
    QColor Tlo(int wiersz)
    {
        // Row 0 of CellRect is the title row, so data rows count from 1. The sample lies 3 pixels
        // from the right edge and 2 below the top, away from where the text starts.
        const QImage obraz = ramka->ListaGrid->Snapshot();
        const TRect r = ramka->ListaGrid->CellRect(1, wiersz);
        return obraz.pixelColor(r.Right - 3, r.Top + 2);
    }

    QWidget *Viewport() const
    {
        // A Qt scroll area takes its mouse events on the viewport, not on the outer widget.
        // Klawisz, in contrast, sends its keys to the widget itself.
        return static_cast<QAbstractScrollArea *>(ramka->ListaGrid->Widget())->viewport();
    }

    void Klik(int kolumna, int wiersz)
    {
        // The click goes to the middle of the cell and carries no modifier. Tests of Shift and
        // Ctrl set the frame's own flags instead.
        const TRect r = ramka->ListaGrid->CellRect(kolumna, wiersz);
        const QPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        for (QEvent::Type t : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            QMouseEvent e(t, p, Viewport()->mapToGlobal(p), Qt::LeftButton,
                t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            // Qt's buttons argument describes the state after the event, hence LeftButton for the
            // press and NoButton for the release. sendEvent delivers synchronously, so the local
            // event outlives its handling and the caller can check the result at once.
            QApplication::sendEvent(Viewport(), &e);
        }
    }

    void Klawisz(int klawisz, Qt::KeyboardModifiers mod = Qt::NoModifier, const QString &tekst = {})
    {
        // The text is what the key types. A search needs it, even with key code 0, while Enter
        // works by its code alone.
        QKeyEvent wcisniety(QEvent::KeyPress, klawisz, mod, tekst);
        QApplication::sendEvent(ramka->ListaGrid->Widget(), &wcisniety);
        QKeyEvent puszczony(QEvent::KeyRelease, klawisz, mod, tekst);
        QApplication::sendEvent(ramka->ListaGrid->Widget(), &puszczony);
    }

    // Reads the current record, so a caller that may face an empty list has to test IsEmpty first.
    int Id() { return ramka->Lista->FieldByName(QStringLiteral("id"))->AsInteger(); }

    std::vector<int> Zaznaczone()
    {
        // An entry can stay in the list with its mark off, so the flag is tested and not mere
        // presence. Sorting makes the result independent of the order in which rows were checked.
        std::vector<int> ids;
        for (const TCheckLista::Pozycja &p : ramka->zaznaczone.Pozycje())
            if (p.zaznaczony)
                ids.push_back(p.klucz.id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // A value filter for the column of that field, as the frame's filters are made.
    TComboFiltr *Filtr(const QString &pole)
    {
        // Filters are found by column index, so the vector gets one slot per column. Growing it
        // adds null slots and keeps the filters already there.
        std::vector<TComboFiltr *> &f = ramka->filtry->Filters();
        f.resize(size_t(ramka->ListaGrid->Columns()->Count()), nullptr);
        const int k = ramka->ListaGrid->Columns()->ColumnByFieldName(pole)->Index();
        // The slot is the column's index at this moment. A column moved later takes its filter
        // along only through the frame's OnColumnMoved handler.
        f[size_t(k)] = new TComboFiltr(pole, ftWideString, nullptr, ramka->tekstTak,
            ramka->tekstNie, false, ramka->filtry.get());
        return f[size_t(k)];
    }
};

// ---------------------------------------------------------------------------------------------
// Painting

TEST_F(SiatkaPozycji, RowsShowTheirColoursAndTheChecked)
{
    const QColor wybrany = ColorToQColor(kWybrany), glowne = ColorToQColor(kGlowne),
                 pomocnicze = ColorToQColor(kPomocnicze);
    OtworzZKolorami(1);
    EXPECT_EQ(Tlo(1), wybrany); // a single row always shows as chosen
    Zamknij();

    // The table is emptied before it is filled again, so the second part sees just rows 1 to 3.
    Baza()->Execute(QStringLiteral("delete from pozycja_test"));
    OtworzZKolorami(3);
    // The open checks the current row; the others alternate.
    EXPECT_EQ(Tlo(1), wybrany);
    // Rows alternate by position: the even row 2 is auxiliary and the odd row 3 is main. Row 1 is
    // odd too, which is why it turns main below once it loses its check.
    EXPECT_EQ(Tlo(2), pomocnicze);
    EXPECT_EQ(Tlo(3), glowne);
    // Another row checked: the unchecked cursor row shows as an ordinary one.
    ramka->zaznaczone.OdznaczWszystkie();
    // The mark is set in the check list and not by a click, so the cursor stays on row 1 and the
    // cursor and the check can be told apart.
    ramka->zaznaczone.Zaznacz(sIdGuid(3));
    EXPECT_EQ(Tlo(1), glowne);
    EXPECT_EQ(Tlo(3), wybrany);
}

TEST_F(SiatkaPozycji, CheckCellsShowTextsOrGlyphs)
{
    Wypelnij(3);
    // Wypelnij makes zaplacone true for even ids and false for odd ones. The update adds the third
    // state, null, on row 3.
    Baza()->Execute(QStringLiteral("update pozycja_test set zaplacone = null where id = 3"));
    Otworz();
    TColumn *zaplacone
        = ramka->ListaGrid->Columns()->ColumnByFieldName(QStringLiteral("zaplacone"));
    TColumn *zaznaczenie
        = ramka->ListaGrid->Columns()->ColumnByFieldName(QStringLiteral("czy_zaznaczono_ramka"));
    const QString tak = ramka->tekstTak, nie = ramka->tekstNie;
    // One combination of display settings and record. Null counts as "no" both as text and as a
    // glyph; only with pusteJakoPuste in text mode does it give a single space.
    struct Przypadek
    {
        int id;
        bool tekstem, pusteJakoPuste;
        QString znak;
    };
    const Przypadek przypadki[] = {
        { 2, true, false, tak },
        { 1, true, false, nie },
        { 3, true, false, nie },
        { 3, true, true, QStringLiteral(" ") },
        { 2, false, false, QString(QChar(0xF0FE)) },
        { 3, false, false, QString(QChar(0xF06F)) },
    };
    for (const Przypadek &p : przypadki) {
        // checkCellSign works from the current record and the settings of the moment, so each case
        // sets both before it asks. No reopening is needed between cases.
        ramka->checkBoxTekstem = p.tekstem;
        ramka->pusteJakoPuste = p.pusteJakoPuste;
        ramka->UstawRekordWgId(p.id, QStringLiteral("id"));
        EXPECT_EQ(ramka->checkCellSign(zaplacone), p.znak) << p.id;
    }
    // The frame's own column: an arrow for the checked row in marker mode, boxes otherwise.
    ramka->UstawRekordWgId(1, QStringLiteral("id"));
    // Record 1 is the one the open has checked, so no click is needed to get the marker here.
    EXPECT_EQ(ramka->checkCellSign(zaznaczenie), QString(QChar(0x00E8)));
    ramka->trybCheckBox = true;
    EXPECT_EQ(ramka->checkCellSign(zaznaczenie), QString(QChar(0xF0FE)));
    ramka->UstawRekordWgId(2, QStringLiteral("id"));
    EXPECT_EQ(ramka->checkCellSign(zaznaczenie), QString(QChar(0xF06F)));
    ramka->trybCheckBox = false;
    // In marker mode an unchecked row gives one space, not an empty string and not an empty box.
    EXPECT_EQ(ramka->checkCellSign(zaznaczenie), QStringLiteral(" "));
}

TEST_F(SiatkaPozycji, HintsWrapLongTextsAndShowCutCells)
{
    Wypelnij(2);
    Baza()->Execute(QStringLiteral("update pozycja_test set nazwa = 'Pozycja o bardzo długiej "
                                   "nazwie, która się nie mieści' where id = 2"));
    Otworz();
    // Measured with the hint's own font, so that the widths built below are those the frame sees,
    // whatever font the machine supplies.
    const QFontMetrics miary(ramka->nh_re_hint->Font()->toQFont());
    const QString slowo = QStringLiteral("słowo ");
    // Texts of about 900, 1500 and 5000 pixels wrap at 200, 300 and 600.
    for (auto [szerokosc, zawijanie] : { std::pair { 900, 200 }, { 1500, 300 }, { 5000, 600 } }) {
        QString tekst;
        // Words are added while one more still keeps the text under the target, so it ends less
        // than one word short of it.
        while (miary.horizontalAdvance(tekst + slowo) < szerokosc)
            tekst += slowo;
        ramka->PokazPodpowiedz(tekst.trimmed(), false);
        // Lines break between words, so the panel may be narrower than its limit. For a limit of
        // 200 the width must lie above 133 and at most at 209, which leaves 9 pixels for the
        // margins.
        EXPECT_LE(ramka->nh_sh_panel->Width(), zawijanie + 9) << szerokosc;
        EXPECT_GT(ramka->nh_sh_panel->Width(), zawijanie * 2 / 3) << szerokosc;
    }
    // The first open fitted the widths to the texts; a narrower column cuts the long name.
    ramka->ListaGrid->Columns()->ColumnByFieldName(QStringLiteral("nazwa"))->SetWidth(150);
    // The rectangles are taken after the column was narrowed; earlier ones would describe the old
    // width.
    const TRect krotka = ramka->ListaGrid->CellRect(1, 1);
    const TRect dluga = ramka->ListaGrid->CellRect(1, 2);
    // A cell whose text fits gives an empty string, so no hint is due. Only the cut name in row 2
    // comes back, and in full.
    EXPECT_EQ(ramka->TekstUcietejKomorki(krotka.Left + 5, krotka.Top + 5), QString());
    EXPECT_EQ(ramka->TekstUcietejKomorki(dluga.Left + 5, dluga.Top + 5),
        QStringLiteral("Pozycja o bardzo długiej nazwie, która się nie mieści"));
    EXPECT_EQ(Id(), 1); // the hint reads the row without moving the list
}

// ---------------------------------------------------------------------------------------------
// Clicks and check marks

TEST_F(SiatkaPozycji, ShiftClickChecksTheRangeEitherWay)
{
    // The first click sets one end of the range and the second the other. Both 2 to 5 and 5 to 2
    // must check rows 2, 3, 4 and 5, while the current row is the one clicked last.
    for (auto [od, do_] : { std::pair { 2, 5 }, { 5, 2 } }) {
        Wypelnij(8);
        Otworz();
        Klik(1, od);
        // Klik sends no modifiers, so the frame's own flag stands for the held Shift key.
        ramka->shiftWcisniety = true;
        Klik(1, do_);
        EXPECT_EQ(Zaznaczone(), (std::vector<int> { 2, 3, 4, 5 })) << od;
        EXPECT_EQ(Id(), do_);
        Zamknij();
        // The next round fills the same table, so the rows of this one have to go first.
        Baza()->Execute(QStringLiteral("delete from pozycja_test"));
    }
}

TEST_F(SiatkaPozycji, PlainClicksFollowTheMode)
{
    Wypelnij(5);
    Otworz();
    // Marker mode: the check follows a plain click; Ctrl adds.
    Klik(1, 2);
    // The second plain click takes the check away from row 2, and from row 1, which the open had
    // checked.
    Klik(1, 4);
    EXPECT_EQ(Zaznaczone(), (std::vector<int> { 4 }));
    // The Ctrl flag counts only together with a recent key time, so both are set. The click on row
    // 1 then adds to row 4 instead of replacing it.
    ramka->ctrlWcisniety = true;
    ramka->czasKlawisza = Now();
    Klik(1, 1);
    EXPECT_EQ(Zaznaczone(), (std::vector<int> { 1, 4 }));
    // Ctrl pressed more than two seconds ago, its key-up lost: a plain click.
    czas->advance(2500);
    // The flag is still set here, but 2500 ms have passed since czasKlawisza, so row 3 replaces
    // rows 1 and 4.
    Klik(1, 3);
    EXPECT_EQ(Zaznaczone(), (std::vector<int> { 3 }));
}

TEST_F(SiatkaPozycji, CheckBoxModeTogglesOnTheCheckColumnOnly)
{
    Wypelnij(5);
    // przygotuj has to be assigned before Otworz, which applies it to the new frame. The list thus
    // opens in check box mode already.
    przygotuj = [](RamkaPozycji *r) { r->trybCheckBox = true; };
    Otworz();
    Klik(0, 5);
    Klik(0, 3);
    Klik(1, 2);
    // Row 1 comes from the open, rows 5 and 3 from clicks on column 0. The click on row 2 hit the
    // nazwa column and leaves the marks alone.
    EXPECT_EQ(Zaznaczone(), (std::vector<int> { 1, 3, 5 }));
    Klik(0, 3);
    EXPECT_EQ(Zaznaczone(), (std::vector<int> { 1, 5 }));
}

TEST_F(SiatkaPozycji, TypingFindsTheRowByTheFocusedColumn)
{
    Wypelnij(12);
    Otworz();
    // The click focuses the nazwa column, which decides where the typed text is searched.
    Klik(1, 1);
    // Twelve rows give four names that begin with "Pozycja 1", so only the second 1 singles out
    // row 11. The final x matches nothing and is dropped from the search text.
    for (QChar c : QStringLiteral("Pozycja 11x"))
        Klawisz(0, Qt::NoModifier, QString(c));
    EXPECT_EQ(Id(), 11);
    EXPECT_EQ(ramka->szukanyTekstSiatki, QStringLiteral("Pozycja 11"));
}

// Text that is no value of the focused column's type finds nothing, as text that matches no row:
// the character is dropped and the list stays.
TEST_F(SiatkaPozycji, TypingFindsOnlyValuesOfTheFocusedColumnsType)
{
    Wypelnij(6);
    // The amounts 1, 12 and 12.5 share their beginnings: typing 1, 12 and 12,5 leads to records 3,
    // 4 and 5 in turn.
    Baza()->Execute(QStringLiteral("update pozycja_test set kwota = 1 where id = 3; "
                                   "update pozycja_test set kwota = 12 where id = 4; "
                                   "update pozycja_test set kwota = 12.5 where id = 5"));
    // FormatSettings is global, so it is copied here and put back at the end. The comma must be
    // the separator for a typed "12,5" to be read as 12.5.
    const TFormatSettings zapisane = FormatSettings;
    FormatSettings.DecimalSeparator = QLatin1Char(',');
    Otworz();
    // In the filtered case the tab is dropped, 12 finds record 4 and the comma is kept. The 5
    // would need record 5, which the filter hides, so it is dropped and "12," remains.
    struct Przypadek
    {
        const char *co;
        int kolumna; // 1 nazwa, 2 kwota, 3 data
        QString klawisze;
        QString filtr;
        QString wpisany;
        int id; // the current row afterwards; 0: none
    } przypadki[] = {
        { "text column", 1, "Pozycja 4x", {}, "Pozycja 4", 4 },
        { "digits", 2, "12", {}, "12", 4 },
        { "decimal comma", 2, "12,5", {}, "12,5", 5 },
        { "letters", 2, "e12e", {}, "12", 4 },
        { "date column", 3, "2x", {}, "", 1 },
        { "empty list", 2, "1e", "id < 0", "", 0 },
        { "filtered list", 2, "\t12,5", "id <> 5", "12,", 4 },
    };
    for (const Przypadek &p : przypadki) {
        SCOPED_TRACE(p.co);
        // The filter of the previous case comes off first, because the click needs a row 1 to land
        // on. The search text is cleared as well, or this case would continue the last one.
        ramka->Lista->SetFiltered(false);
        Klik(p.kolumna, 1);
        ramka->szukanyTekstSiatki.clear();
        ramka->Lista->SetFilter(p.filtr);
        ramka->Lista->SetFiltered(!p.filtr.isEmpty());
        for (QChar c : p.klawisze) {
            // The handler takes the character by reference, so it gets a copy of its own. Calling
            // it directly lets ASSERT_NO_THROW see an exception raised by text such as "e" in a
            // number column.
            QChar k = c;
            ASSERT_NO_THROW(ramka->ListaGridKeyPress(ramka->ListaGrid, k));
        }
        EXPECT_EQ(ramka->szukanyTekstSiatki, p.wpisany);
        // An empty list has no current record to read, so 0 takes the place of its id.
        EXPECT_EQ(ramka->Lista->IsEmpty() ? 0 : Id(), p.id);
    }
    FormatSettings = zapisane;
}

TEST_F(SiatkaPozycji, EnterEditsOnlyWhenTheEditButtonShows)
{
    Wypelnij(5);
    Otworz();
    // Enter depends on the state of the edit button, so that state is settled before the first
    // key.
    ramka->UstawPrzyciski();
    Klawisz(Qt::Key_Return);
    EXPECT_EQ(ramka->wywolania, (std::vector<QString> { "PodwojneKlikniecie" }));
    ramka->edycja->SetEnabled(false);
    Klawisz(Qt::Key_Return);
    // The count stays at one from here on: neither the disabled nor the hidden button lets Enter
    // add a second call.
    EXPECT_EQ(ramka->wywolania.size(), 1u);
    // With the button hidden Enter is the grid's.
    ramka->edycja->SetVisible(false);
    Klawisz(Qt::Key_Return);
    EXPECT_EQ(ramka->wywolania.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The grid's window procedure

TEST_F(SiatkaPozycji, WheelStepsBecomeArrowKeys)
{
    Wypelnij(20);
    Otworz();
    ramka->UstawRekordWgId(5, QStringLiteral("id"));
    for (auto [delta, id] : { std::pair { 120, 4 }, { -360, 7 }, { 60, 7 } }) {
        // The wheel delta is a signed value in the high word, so it passes through 16 bits to keep
        // its sign: -360 becomes 0xFE98. One step is 120, so from record 5 the list goes up to 4,
        // then three down to 7, and 60 moves nothing.
        ramka->ListaGrid->Perform(WM_MOUSEWHEEL, uintptr_t(uint16_t(int16_t(delta))) << 16, 0);
        EXPECT_EQ(Id(), id) << delta;
    }
}

TEST_F(SiatkaPozycji, RightPressOnTitlesOpensTheColumnDialog)
{
    Wypelnij(5);
    Otworz();
    int okna = 0;
    // The dialog is modal, so its answer must be in place before the press. The responder counts
    // each opening and closes it with cancel.
    ModalResponder dialog(QStringLiteral("ramka_dostosuj_form"), [&](vcl::modal::Window &w) {
        ++okna;
        w.Close(mrCancel);
    });
    // The message carries y in the high word and x in the low one. This point, x 40 and y 10, lies
    // in the title row.
    ramka->ListaGrid->Perform(WM_RBUTTONDOWN, 0, (10 << 16) | 40);
    EXPECT_EQ(okna, 1);
    // Below the titles nothing opens, and the press selects no cell.
    const TRect r = ramka->ListaGrid->CellRect(1, 3);
    ramka->ListaGrid->Perform(WM_RBUTTONDOWN, 0, ((r.Top + 5) << 16) | (r.Left + 5));
    EXPECT_EQ(okna, 1);
    EXPECT_EQ(Id(), 1);
}

// ---------------------------------------------------------------------------------------------
// Title click

TEST_F(SiatkaPozycji, SortTextsAlternateAndUseSubstitutions)
{
    Wypelnij(2);
    Otworz();
    // sortRosnaco holds the direction for the next call, and each call flips it. That is why the
    // same request gives ASC and then DESC, and why it is set again before the third call.
    ramka->sortRosnaco = true;
    EXPECT_EQ(ramka->TekstSortowania(QStringLiteral("nazwa")), QStringLiteral("nazwa ASC,id  ASC"));
    EXPECT_EQ(
        ramka->TekstSortowania(QStringLiteral("nazwa")), QStringLiteral("nazwa DESC,id  DESC"));
    ramka->sortRosnaco = true;
    // An entry reads "field;replacement". Both entries for nazwa are used, in the order they were
    // added, and id still comes last so that equal values keep a definite order.
    ramka->sortowaniaZastepcze.Add(QStringLiteral("nazwa;nazwisko"));
    ramka->sortowaniaZastepcze.Add(QStringLiteral("nazwa;imie"));
    EXPECT_EQ(ramka->TekstSortowania(QStringLiteral("nazwa")),
        QStringLiteral("nazwisko ASC, imie ASC,id  ASC"));
}

TEST_F(SiatkaPozycji, TitleClicksSortTheLoadedRows)
{
    Wypelnij(4);
    Otworz();
    TColumn *kwota = ramka->ListaGrid->Columns()->ColumnByFieldName(QStringLiteral("kwota"));
    TColumn *nazwa = ramka->ListaGrid->Columns()->ColumnByFieldName(QStringLiteral("nazwa"));
    // The title handler reads the click position from mysX. 1 is far from the funnel at the right
    // edge, so the click counts as a sort.
    ramka->mysX = 1;
    ramka->ListaGridTitleClick(kwota);
    EXPECT_EQ(ramka->filtry->SortText(), QStringLiteral("kwota ASC,id  ASC"));
    ramka->ListaGridTitleClick(kwota);
    EXPECT_EQ(ramka->filtry->SortText(), QStringLiteral("kwota DESC,id  DESC"));
    EXPECT_EQ(ramka->kolumnaSortowana, kwota->Index());
    ramka->Lista->First();
    // With kwota descending the last of the four records comes first, so the loaded rows were
    // really reordered and not only the sort text changed.
    EXPECT_EQ(Id(), 4);
    // Another column starts ascending; the record the list stood on stays current.
    ramka->UstawRekordWgId(2, QStringLiteral("id"));
    ramka->ListaGridTitleClick(nazwa);
    EXPECT_EQ(ramka->filtry->SortText(), QStringLiteral("nazwa ASC,id  ASC"));
    EXPECT_EQ(Id(), 2);

    // Ctrl+Down on the sorted column sorts it descending; on another one it still starts
    // ascending.
    ramka->ListaGrid->SetSelectedIndex(nazwa->Index());
    // This is the code of the down arrow. The handler is called directly, so the focused column
    // has to be set by hand before each call.
    uint16_t dol = 0x28;
    ramka->ListaGridKeyUp(ramka->ListaGrid, dol, TShiftState { ssCtrl });
    EXPECT_EQ(ramka->filtry->SortText(), QStringLiteral("nazwa DESC,id  DESC"));
    ramka->ListaGrid->SetSelectedIndex(kwota->Index());
    ramka->ListaGridKeyUp(ramka->ListaGrid, dol, TShiftState { ssCtrl });
    EXPECT_EQ(ramka->filtry->SortText(), QStringLiteral("kwota ASC,id  ASC"));
}

TEST_F(SiatkaPozycji, SomeTitleClicksDoNotSort)
{
    // Each case compares the sort text before and after a click, since a click that is ignored
    // leaves no other trace there.
    Wypelnij(3);
    Otworz();
    TColumn *kwota = ramka->ListaGrid->Columns()->ColumnByFieldName(QStringLiteral("kwota"));
    TColumn *nazwa = ramka->ListaGrid->Columns()->ColumnByFieldName(QStringLiteral("nazwa"));
    const QString przed = ramka->filtry->SortText();
    ramka->mysX = 1;

    // A field with its own text handler: no sort, but the next direction flips.
    ramka->Lista->FieldByName(QStringLiteral("kwota"))->OnGetText
        = [](TField *, QString &, bool) {};
    // kwota is made the sorted column with ascending next, so the click is taken as a repeated
    // one. Were it a new column, the direction would restart and the flip could not be seen.
    ramka->filtry->SetSortColumn(QStringLiteral("kwota"));
    ramka->sortRosnaco = true;
    ramka->ListaGridTitleClick(kwota);
    EXPECT_EQ(ramka->filtry->SortText(), przed);
    EXPECT_FALSE(ramka->sortRosnaco);
    // A tag of 1 lets the field sort in spite of its text handler. The ignored click has already
    // flipped the direction, so the first real sort is descending.
    ramka->Lista->FieldByName(QStringLiteral("kwota"))->SetTag(1);
    ramka->ListaGridTitleClick(kwota);
    EXPECT_EQ(ramka->filtry->SortText(), QStringLiteral("kwota DESC,id  DESC"));

    // The click that ends a column drag.
    ramka->ListaGrid->OnColumnMoved(ramka->ListaGrid, 1, 3);
    // The move handler sets kolumnaPrzesunieta, and the next title click uses it up instead of
    // sorting. The click after that sorts again.
    ramka->ListaGridTitleClick(nazwa);
    EXPECT_EQ(ramka->filtry->SortText(), QStringLiteral("kwota DESC,id  DESC"));
    EXPECT_FALSE(ramka->kolumnaPrzesunieta);
    ramka->ListaGridTitleClick(nazwa);
    EXPECT_EQ(ramka->filtry->SortText(), QStringLiteral("nazwa ASC,id  ASC"));
}

TEST_F(SiatkaPozycji, AListWithoutIdsNeverSortsByTitle)
{
    Wypelnij(3);
    // Without id in the query there is no key to end the sort text with or to find the record by
    // again, so the title click leaves the order alone.
    przygotuj = [](RamkaPozycji *r) {
        r->Lista->SetCommandText(QStringLiteral("select nazwa, kwota from pozycja_test"));
    };
    Otworz();
    const QString przed = ramka->filtry->SortText();
    ramka->mysX = 1;
    ramka->ListaGridTitleClick(
        ramka->ListaGrid->Columns()->ColumnByFieldName(QStringLiteral("kwota")));
    EXPECT_EQ(ramka->filtry->SortText(), przed);
}

TEST_F(SiatkaPozycji, DraggedColumnsTakeTheSortAndTheFilterAlong)
{
    Wypelnij(3);
    Otworz();
    TComboFiltr *filtr = Filtr(QStringLiteral("nazwa"));
    // Column 1 goes to place 3, so columns 2 and 3 each move one place left. The sorted column 2
    // therefore becomes 1.
    ramka->kolumnaSortowana = 2;
    ramka->ListaGrid->Columns()->Items(1)->SetIndex(3);
    // SetIndex reorders the columns, and the handler is then called with the old and the new
    // index, as after a drag.
    ramka->ListaGrid->OnColumnMoved(ramka->ListaGrid, 1, 3);
    EXPECT_EQ(ramka->kolumnaSortowana, 1);
    EXPECT_EQ(ramka->filtry->Filters()[3], filtr);
    EXPECT_TRUE(ramka->kolumnaPrzesunieta);
}

// The highlighted title and the column's filter go with the dragged column, either way.
TEST_F(SiatkaPozycji, ADraggedColumnKeepsItsTitleHighlightAndItsFilter)
{
    Wypelnij(3);
    Otworz();
    ramka->UtworzFiltryKolumn();
    ASSERT_EQ(ramka->filtry->Filters().size(), size_t(ramka->ListaGrid->Columns()->Count()));
    // Far right, far left, one place and no move at all. The moves build on each other, since the
    // column order is not reset between them.
    const struct
    {
        int z, na;
    } przesuniecia[] = { { 1, 3 }, { 3, 0 }, { 0, 1 }, { 2, 2 } };
    for (const auto &p : przesuniecia) {
        const int liczba = ramka->ListaGrid->Columns()->Count();
        ramka->zaznaczoneKolumny.assign(size_t(liczba), false);
        ramka->zaznaczoneKolumny[size_t(p.z)] = true;
        // The filter is remembered before the move, because afterwards slot p.z may hold a
        // neighbour's.
        TComboFiltr *filtr = ramka->filtry->Filters()[size_t(p.z)];
        ramka->ListaGrid->Columns()->Items(p.z)->SetIndex(p.na);
        ramka->ListaGrid->OnColumnMoved(ramka->ListaGrid, p.z, p.na);
        std::vector<bool> oczekiwane(size_t(liczba), false);
        oczekiwane[size_t(p.na)] = true;
        EXPECT_EQ(ramka->zaznaczoneKolumny, oczekiwane) << p.z << " -> " << p.na;
        EXPECT_EQ(ramka->filtry->Filters()[size_t(p.na)], filtr) << p.z << " -> " << p.na;
    }
}

TEST_F(SiatkaPozycji, AClickOnTheFunnelOpensAndHidesTheFilter)
{
    Wypelnij(3);
    Otworz();
    TComboFiltr *filtr = Filtr(QStringLiteral("nazwa"));
    // Row 0 is the title, whose right end holds the funnel. CellRect gives its place for the
    // column's present width.
    const TRect r = ramka->ListaGrid->CellRect(1, 0);
    ramka->mysX = r.Right - 8; // inside the funnel, left of the right edge
    const QString przed = ramka->filtry->SortText();
    TColumn *nazwa = ramka->ListaGrid->Columns()->Items(1);
    ramka->ListaGridTitleClick(nazwa);
    EXPECT_TRUE(filtr->CzyPokazany());
    // Opening the filter takes the click for itself, so the order of the rows stays as it was.
    EXPECT_EQ(ramka->filtry->SortText(), przed);
    ramka->ListaGridTitleClick(nazwa);
    EXPECT_FALSE(filtr->CzyPokazany());
}

// The frame's own filters: one per column, confirmed through the pop-up's OK.
TEST_F(SiatkaPozycji, ConfirmedFiltersNarrowTheRowsAndKeepTheirOrder)
{
    Wypelnij(6);
    Otworz();
    ramka->UtworzFiltryKolumn();
    ASSERT_EQ(ramka->filtry->Filters().size(), 5u);
    // The slots follow the designed column order: the check column, nazwa, kwota, data and
    // zaplacone.
    TComboFiltr *nazwa = ramka->filtry->Filters()[1];
    TComboFiltr *zaplacone = ramka->filtry->Filters()[4];
    EXPECT_TRUE(zaplacone->KolumnaCheckBox());
    EXPECT_FALSE(nazwa->KolumnaCheckBox());

    // Opens the column's funnel, clicks the values named (a click toggles a mark) and confirms.
    const auto potwierdz = [&](TComboFiltr *f, int kolumna, QStringList wartosci) {
        ramka->mysX = ramka->ListaGrid->CellRect(kolumna, 0).Right - 8;
        ramka->ListaGridTitleClick(ramka->ListaGrid->Columns()->Items(kolumna));
        ASSERT_TRUE(f->CzyPokazany());
        for (const QString &w : wartosci) {
            int wiersz = 0;
            // Searches the values listed in the pop-up by their text. If none matches, wiersz ends
            // at the size of the list and the assertion below stops before an invalid row is
            // clicked.
            while (wiersz < int(f->Pokazane().size()) && f->Pokazane()[size_t(wiersz)]->text != w)
                ++wiersz;
            ASSERT_LT(wiersz, int(f->Pokazane().size())) << w.toStdString();
            f->KliknijWiersz(wiersz);
        }
        f->OK()->OnMouseUp(f->OK(), mbLeft, TShiftState(), 1, 1);
        EXPECT_FALSE(f->CzyPokazany());
    };
    // Walks the whole list, so it leaves the list at its end and no test below may rely on the
    // current record.
    const auto wiersze = [&] {
        std::vector<int> ids;
        for (ramka->Lista->First(); !ramka->Lista->Eof(); ramka->Lista->Next())
            ids.push_back(Id());
        return ids;
    };

    // All values start ticked, so clicking "no" unticks it and leaves the paid rows, those with
    // even ids.
    potwierdz(zaplacone, 4, { ramka->tekstNie });
    EXPECT_EQ(wiersze(), (std::vector<int> { 2, 4, 6 }));
    potwierdz(nazwa, 1, { QStringLiteral("Pozycja 2") });
    EXPECT_EQ(wiersze(), (std::vector<int> { 4, 6 }));
    // Numer tells the place of a filter in the order of confirmation, 1 for the oldest.
    EXPECT_EQ(zaplacone->Numer(), 1);
    EXPECT_EQ(nazwa->Numer(), 2);
    EXPECT_TRUE(ramka->StatusBar->Panels()->Items(1)->Text().endsWith(QStringLiteral("2")));

    // Confirmed again with the same choice, the first filter becomes the most recent one.
    potwierdz(zaplacone, 4, { ramka->tekstTak, ramka->tekstTak });
    // Two clicks on the same value cancel out, so the rows stay the same and only the numbers
    // swap.
    EXPECT_EQ(wiersze(), (std::vector<int> { 4, 6 }));
    EXPECT_EQ(zaplacone->Numer(), 2);
    EXPECT_EQ(nazwa->Numer(), 1);

    // The most recent now, it lists the value it hides again: ticking that switches it off.
    potwierdz(zaplacone, 4, { ramka->tekstNie });
    EXPECT_FALSE(zaplacone->Aktywny());
    // With zaplacone switched off only the filter on nazwa works, and it hides just record 2.
    EXPECT_EQ(wiersze(), (std::vector<int> { 1, 3, 4, 5, 6 }));

    ramka->usunfiltryClick(ramka->usunfiltry);
    EXPECT_FALSE(nazwa->Aktywny());
    EXPECT_EQ(wiersze().size(), 6u);
}

} // namespace
} // namespace km::test

#include "ramka/ramka_dostosuj_unit.h"

#include "platform/vcl/buttons.h"
#include "platform/vcl/listbox.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdbgrid.h"

#include <gtest/gtest.h>

namespace {

// A frame's grid columns, their filter slots and the two questions the chooser asks.
class Frame : public IRamka
{
public:
    Frame()
    {
        grid = new TVDXVirtualDBGrid(nullptr);
        dataSet = new TVDXADODataSet(nullptr);
        collector = std::make_unique<TFilterCollector>(dataSet, nullptr, this, nullptr);
    }
    ~Frame()
    {
        // The collector goes first, as it and its filters were built on the grid and the data set.
        collector.reset();
        vcl::Free(grid);
        vcl::Free(dataSet);
    }

    TColumn *add(const char *field, const char *caption, bool visible, int width = 80)
    {
        TColumn *k = grid->Columns()->Add();
        k->SetFieldName(field);
        k->Title()->SetCaption(QString::fromUtf8(caption));
        k->SetImeName(QStringLiteral("Resstrings_IDS_") + field);
        k->SetVisible(visible);
        k->SetWidth(width);
        // One filter is added for each column, so a filter's index equals its column's index;
        // moving a column has to keep that true.
        collector->Filters().push_back(new TComboFiltr(field, ftString, grid, "Tak", "Nie", false,
                                                       collector.get()));
        return k;
    }

    bool CzyWierszPrzechodzi(TDataSet *) override { return true; }
    void OdswiezSiatke() override { }
    TWinControl *Kontrolka() override { return grid; }
    TDBGridColumns *Kolumny() override { return grid->Columns(); }
    QString Nazwa() override { return name; }
    TFilterCollector *Get_FilterCollector() override { return collector.get(); }
    // Columns are given by their index in the grid.
    bool CzyKolumnaPominieta(int kolumna) override { return skipped.contains(kolumna); }
    void DopasujSzerokosciRaz() override { }

    TVDXVirtualDBGrid *grid;
    TVDXADODataSet *dataSet;
    std::unique_ptr<TFilterCollector> collector;
    QString name = QStringLiteral("lista_frame");
    QList<int> skipped;
};

class ColumnChooser : public testing::Test
{
protected:
    void SetUp() override
    {
        // Two columns are wider than the limit of 700, one visible and one hidden, to tell a
        // column being shown from one already shown. The numbers used by the tests are these
        // positions, 0 to 4.
        frame.add("numer", "Numer", true);
        frame.add("kontrahent", "Kontrahent", true, 900);
        frame.add("kwota", "Kwota", false, 900);
        frame.add("opis", "Opis", false, 120);
        frame.add("uwagi", "Uwagi", false, 60);
        open();
    }
    // The form works on frame, so it is freed before that member is destroyed.
    void TearDown() override { vcl::Free(form); }

    void open()
    {
        if (form)
            vcl::Free(form);
        form = new Tramka_dostosuj_form(nullptr, &frame, QStringLiteral("testmod.dll"));
        // Called by hand because the form is not put on the screen here; it fills the two lists.
        form->FormShow(form);
    }

    static QStringList texts(TListBox *list)
    {
        return list->Items()->ToStringList();
    }

    void select(TListBox *list, std::initializer_list<int> rows)
    {
        list->ClearSelection();
        for (int r : rows)
            list->SetSelected(r, true);
        // The first row given becomes the current one; with an empty list there is none to read.
        if (rows.size() > 0)
            list->SetItemIndex(*rows.begin());
        // Called directly so that the buttons match a selection made from code.
        form->UstawPrzyciski();
    }

    QStringList fields() const
    {
        QStringList f;
        for (int i = 0; i < frame.grid->Columns()->Count(); ++i)
            f << frame.grid->Columns()->Items(i)->FieldName();
        return f;
    }

    Frame frame;
    Tramka_dostosuj_form *form = nullptr;
};

TEST_F(ColumnChooser, ListsVisibleAndAvailableColumnsInGridOrder)
{
    EXPECT_EQ(texts(form->widoczne), (QStringList{"Numer", "Kontrahent"}));
    EXPECT_EQ(texts(form->dostepne), (QStringList{"Kwota", "Opis", "Uwagi"}));

    // Two ways for a column to be missing from both lists: numer because the frame says it is
    // skipped, and opis because its DropDownRows is 0 under this frame name.
    frame.skipped = {0};
    frame.name = QStringLiteral("lista_naruszen_frame1");
    frame.grid->Columns()->Items(3)->SetDropDownRows(0);
    open();
    EXPECT_EQ(texts(form->widoczne), (QStringList{"Kontrahent"}));
    EXPECT_EQ(texts(form->dostepne), (QStringList{"Kwota", "Uwagi"}));
}

TEST_F(ColumnChooser, EachMoveButtonShowsAPictureAndItsHint)
{
    for (TSpeedButton *b : { form->LWD_dodaj, form->LWD_dodaj_wszystkie, form->up, form->down,
                             form->LWD_usun, form->LWD_usun_wszystkie }) {
        EXPECT_FALSE(b->Glyph()->Image().isNull()) << b->Name().toStdString();
        EXPECT_FALSE(b->Hint().isEmpty()) << b->Name().toStdString();
        EXPECT_TRUE(b->HintShown()) << b->Name().toStdString();
    }
}

TEST_F(ColumnChooser, ShowingLimitsTheWidthAndTakesTheFirstOfTwoEqualCaptions)
{
    frame.grid->Columns()->Items(4)->Title()->SetCaption(QStringLiteral("Opis"));
    open();
    // Entries 0 and 1 are Kwota and the first Opis. Kwota is cut from 900 to 700 as it appears;
    // column 3 is shown, while column 4 with the same caption stays available.
    select(form->dostepne, {0, 1});
    form->LWD_dodaj->Click();
    TDBGridColumns *k = frame.grid->Columns();
    EXPECT_TRUE(k->Items(2)->Visible());
    EXPECT_EQ(k->Items(2)->Width(), 700);
    EXPECT_EQ(k->Items(1)->Width(), 900); // visible already: left as it was
    EXPECT_TRUE(k->Items(3)->Visible());
    EXPECT_FALSE(k->Items(4)->Visible());
    EXPECT_EQ(texts(form->dostepne), QStringList{"Opis"});
}

TEST_F(ColumnChooser, TheLastVisibleColumnIsNeverHidden)
{
    select(form->widoczne, {0, 1});
    // Both entries are selected, but hiding stops at the last one: Numer goes and Kontrahent
    // stays.
    form->LWD_usun->Click();
    EXPECT_EQ(texts(form->widoczne), QStringList{"Kontrahent"});
    select(form->widoczne, {0});
    EXPECT_FALSE(form->LWD_usun->Enabled());
    // The button is disabled, so the handler is called directly to show that it refuses by itself
    // too.
    form->LWD_usunClick(form->LWD_usun);
    EXPECT_TRUE(frame.grid->Columns()->Items(1)->Visible());

    // Hiding all leaves the last one when no column outside the lists is visible, and hides
    // every listed one when one is.
    form->LWD_dodaj_wszystkieClick(nullptr);
    form->LWD_usun_wszystkieClick(nullptr);
    EXPECT_EQ(texts(form->widoczne), QStringList{"Uwagi"});
    frame.skipped = {0};
    // Hiding all has just switched this column off as well. Visible again but skipped, it stands
    // outside the lists and keeps the grid from being empty.
    frame.grid->Columns()->Items(0)->SetVisible(true);
    open();
    form->LWD_usun_wszystkieClick(nullptr);
    EXPECT_TRUE(texts(form->widoczne).isEmpty());
}

TEST_F(ColumnChooser, MovingTakesAColumnsWidthAndFilterAlong)
{
    form->LWD_dodaj_wszystkieClick(nullptr);
    // Kept before the move, to find the same filter object at its new index afterwards.
    TComboFiltr *filtrNumeru = frame.collector->Filters()[0];
    // Entry 1 is Kontrahent; moving it up swaps it with Numer, and the selection follows it to the
    // top, where up is disabled.
    select(form->widoczne, {1});
    EXPECT_TRUE(form->up->Enabled());
    form->upClick(form->up);
    EXPECT_EQ(fields(), (QStringList{"kontrahent", "numer", "kwota", "opis", "uwagi"}));
    TColumn *pierwsza = frame.grid->Columns()->Items(0);
    EXPECT_EQ(pierwsza->Title()->Caption(), "Kontrahent");
    EXPECT_EQ(pierwsza->ImeName(), "Resstrings_IDS_kontrahent");
    EXPECT_EQ(pierwsza->Width(), 900);
    EXPECT_EQ(frame.grid->Columns()->Items(1)->Width(), 80);
    EXPECT_EQ(frame.grid->Header()->Columns()->Items(0)->Width(), 900) << "the header shows it";
    EXPECT_EQ(frame.collector->Filters()[1], filtrNumeru);
    EXPECT_TRUE(form->widoczne->Selected(0));
    EXPECT_FALSE(form->up->Enabled());
    EXPECT_TRUE(form->down->Enabled());

    // A block of two moves down together.
    select(form->widoczne, {0, 1});
    form->downClick(form->down);
    EXPECT_EQ(fields(), (QStringList{"kwota", "kontrahent", "numer", "opis", "uwagi"}));
    EXPECT_TRUE(form->widoczne->Selected(1));
    EXPECT_TRUE(form->widoczne->Selected(2));
    QList<int> szerokosci;
    for (int i = 0; i < frame.grid->Columns()->Count(); ++i)
        szerokosci << frame.grid->Columns()->Items(i)->Width();
    EXPECT_EQ(szerokosci, (QList<int> { 700, 900, 80, 120, 60 }));
}

TEST_F(ColumnChooser, DroppingBelowTheLastEntryMovesToTheEnd)
{
    form->LWD_dodaj_wszystkieClick(nullptr);
    select(form->widoczne, {1});
    const TRect ostatni = form->widoczne->ItemRect(4);
    // The point lies 40 pixels below the last entry, so no entry is hit and Kontrahent goes to the
    // end.
    form->widoczneDragDrop(form->widoczne, form->widoczne, 5, ostatni.Bottom + 40);
    EXPECT_EQ(fields(), (QStringList{"numer", "kwota", "opis", "uwagi", "kontrahent"}));

    // Entry 2 is now Opis; dropped onto itself, it changes nothing.
    select(form->widoczne, {2});
    const TRect sam = form->widoczne->ItemRect(2);
    form->widoczneDragDrop(form->widoczne, form->widoczne, 5, sam.Top + 2);
    EXPECT_EQ(fields(), (QStringList{"numer", "kwota", "opis", "uwagi", "kontrahent"}));
}

TEST_F(ColumnChooser, MoveButtonsFollowTheSelection)
{
    // With all five shown, entry 4 is the last. Up needs a selection without entry 0 and down one
    // without entry 4: {0, 4} blocks both, while {1, 3} allows both although it has a gap.
    form->LWD_dodaj_wszystkieClick(nullptr);
    const struct
    {
        std::initializer_list<int> rows;
        bool up, down;
    } cases[] = {{{}, false, false},      {{0}, false, true},      {{4}, true, false},
                 {{2}, true, true},       {{0, 1}, false, true},   {{3, 4}, true, false},
                 {{0, 4}, false, false},  {{1, 3}, true, true}};
    for (const auto &c : cases) {
        select(form->widoczne, c.rows);
        EXPECT_EQ(form->up->Enabled(), c.up);
        EXPECT_EQ(form->down->Enabled(), c.down);
    }
}

} // namespace

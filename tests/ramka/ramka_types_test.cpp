#include "ramka/ramka_types.h"

#include "tests/ramka/list_fixture.h"

#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/listview.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/vdx/vdxedits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSet>

namespace {

// The part of a list frame the filters talk to: the frame itself as the pop-ups' parent, its
// grid over the list dataset, the clear-filters button, and its OK handler, which applies the
// filter and filters again as the frame does.
class Frame : public IRamka
{
public:
    explicit Frame(TADOConnection *connection)
    {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 900, 600);
        dataSet = new TVDXADODataSet(form);
        dataSet->SetConnection(connection);
        source = new TDataSource(form);
        source->SetDataSet(dataSet);
        grid = new TVDXVirtualDBGrid(form);
        grid->SetParent(form);
        grid->SetBounds(0, 40, 800, 500);
        grid->SetDataSource(source);
        usunfiltry = new TToolButton(form);
        images = new TImageList(form);
        collector = std::make_unique<TFilterCollector>(dataSet, usunfiltry, this, images);
    }
    ~Frame()
    {
        collector.reset();
        vcl::Free(form);
    }

    bool CzyWierszPrzechodzi(TDataSet *zbior) override
    {
        return !rowTest || rowTest(zbior);
    }
    void OdswiezSiatke() override { ++refreshes; }
    TWinControl *Kontrolka() override { return form; }
    TDBGridColumns *Kolumny() override { return grid->Columns(); }
    QString Nazwa() override { return "lista_frame"; }
    TFilterCollector *Get_FilterCollector() override { return collector.get(); }
    bool CzyKolumnaPominieta(int) override { return false; }
    void DopasujSzerokosciRaz() override { }

    // One filter per column, as the frame makes them.
    void createFilters(const QStringList &fields, const QStringList &checkBoxes = {},
                       bool swapNumber = false)
    {
        grid->Columns()->Clear();
        collector->UsunFiltry();
        for (const QString &f : fields) {
            grid->Columns()->Add()->SetFieldName(f);
            TField *field = dataSet->FindField(f);
            auto *filter = new TComboFiltr(f, field ? field->DataType() : ftString, grid, "Tak",
                                           "Nie", swapNumber && f == "numer", collector.get());
            filter->UstawKolumneCheckBox(checkBoxes.contains(f));
            filter->OnOK = [this](TObject *sender, TMouseButton, TShiftState, int, int) {
                collector->ZastosujFiltr(sender);
                if (dataSet->Active())
                    collector->Filtruj();
            };
            collector->Filters().push_back(filter);
        }
    }

    // The frame's steps around a reopen of its dataset.
    void reopen()
    {
        for (TComboFiltr *f : collector->Filters()) {
            f->ZapamietajZaznaczenie();
            f->Pokaz(false);
            f->UstawStan(f->Aktywny() ? 3 : 1);
        }
        dataSet->Close();
        dataSet->Open();
        collector->Filtruj();
    }

    TComboFiltr *filter(const QString &field) const
    {
        for (TComboFiltr *f : collector->Filters())
            if (f->Pole() == field)
                return f;
        return nullptr;
    }

    TForm *form;
    TVDXADODataSet *dataSet;
    TDataSource *source;
    TVDXVirtualDBGrid *grid;
    TToolButton *usunfiltry;
    TImageList *images;
    std::unique_ptr<TFilterCollector> collector;
    std::function<bool(TDataSet *)> rowTest;
    int refreshes = 0;
};

class ColumnFilters : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        exec("create table kurs (id int, kierowca nvarchar(30), miasto nvarchar(30), "
             "data datetime, numer nvarchar(20), aktywny bit)");
        exec("insert into kurs values "
             "(1, 'Adam', 'Kraków', 45294, '12/2022', 1), "
             "(2, 'Adam', 'Gdańsk', 45321, '5/2023', 0), "
             "(3, 'Beata', 'Kraków', 45294, '1/2023', 1), "
             "(4, 'Beata', 'Poznań', 45289, '12/2021', null), "
             "(5, 'Celina', 'Gdańsk', 45300, 'a2', 1), "
             "(6, 'Celina', 'Kraków', 45301, 'A10', 0), "
             "(7, '', 'Poznań', 45302, 'a1', 1)");
        frame = std::make_unique<Frame>(connection.get());
        frame->dataSet->SetCommandText("select * from kurs order by id");
        frame->dataSet->Open();
        frame->createFilters({"kierowca", "miasto", "data", "numer", "aktywny"}, {"aktywny"});
    }
    void TearDown() override { frame.reset(); }

    // The user opens the column's pop-up, as a click on its funnel does.
    TComboFiltr *open(const QString &field)
    {
        TComboFiltr *f = frame->filter(field);
        f->WczytajWartosci(frame->dataSet, frame.get(), frame->images);
        f->UstawPolozenie(300);
        f->Pokaz(true);
        return f;
    }

    // The value texts of the shown list, without the all-values entry.
    QStringList shown(TComboFiltr *f) const
    {
        QStringList texts;
        for (size_t i = 1; i < f->Pokazane().size(); ++i)
            texts << f->Pokazane()[i]->text;
        return texts;
    }

    void click(TComboFiltr *f, const QString &text)
    {
        const auto &list = f->Pokazane();
        for (size_t i = 1; i < list.size(); ++i)
            if (list[i]->text == text) {
                f->KliknijWiersz(int(i));
                return;
            }
        ADD_FAILURE() << "no value " << text.toStdString();
    }

    void ok(TComboFiltr *f) { f->OK()->OnMouseUp(f->OK(), mbLeft, TShiftState(), 1, 1); }

    // Opens the pop-up, toggles the values and presses OK.
    void choose(const QString &field, const QStringList &toggle)
    {
        TComboFiltr *f = open(field);
        for (const QString &t : toggle)
            click(f, t);
        ok(f);
    }

    QList<int> ids()
    {
        QList<int> out;
        for (frame->dataSet->First(); !frame->dataSet->Eof(); frame->dataSet->Next())
            out << frame->dataSet->FieldByName("id")->AsInteger();
        return out;
    }

    std::unique_ptr<Frame> frame;
};

TEST_F(ColumnFilters, PopUpListsTheDistinctValuesCheckedWithTheEmptyOneCaptioned)
{
    TComboFiltr *f = open("kierowca");
    EXPECT_EQ(shown(f), (QStringList{"", "Adam", "Beata", "Celina"}));
    EXPECT_TRUE(f->Pokazane()[0]->checked);
    EXPECT_EQ(f->Pokazane()[0]->text, f->NapisOdznacz());
    EXPECT_EQ(f->Lista()->Items()->Count(), 5);
    EXPECT_EQ(f->Lista()->Item(1)->Caption, f->NapisPusty());
    EXPECT_EQ(f->Lista()->Item(1)->ImageIndex, 1);
    EXPECT_TRUE(f->CzyPokazany());
    EXPECT_FALSE(f->OK()->Enabled()); // until a click leaves a value checked
}

TEST_F(ColumnFilters, UncheckedValuesHideTheirRowsAndAllOrNoneSwitchTheFilterOff)
{
    choose("kierowca", {"Adam", ""});
    EXPECT_EQ(ids(), (QList<int>{3, 4, 5, 6}));
    EXPECT_TRUE(frame->filter("kierowca")->Aktywny());
    EXPECT_EQ(frame->filter("kierowca")->Numer(), 1);
    EXPECT_TRUE(frame->usunfiltry->Enabled());

    // Checking every value again through the all-values entry switches the filter off.
    TComboFiltr *f = open("kierowca");
    f->KliknijWiersz(0);
    EXPECT_EQ(f->LiczbaZaznaczonych(), 4);
    ok(f);
    EXPECT_FALSE(f->Aktywny());
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(frame->usunfiltry->Enabled());
}

TEST_F(ColumnFilters, AllValuesEntryTurnsEveryValueEvenTheHiddenOnes)
{
    choose("miasto", {"Kraków"});           // kierowca's pop-up then lists only passing rows
    TComboFiltr *f = open("kierowca");
    EXPECT_EQ(shown(f), (QStringList{"", "Adam", "Beata", "Celina"}));
    choose("kierowca", {"Celina"});
    choose("miasto", {"Gdańsk"});           // Celina only drove to Gdańsk and Kraków: hidden
    f = open("kierowca");
    EXPECT_EQ(shown(f), (QStringList { "", "Beata", "Celina" })); // Celina: the value it hides
    f->KliknijWiersz(0); // check all, also Adam who is out of view
    EXPECT_EQ(f->LiczbaZaznaczonych(), 4);
    EXPECT_TRUE(f->OK()->Enabled());
    f->KliknijWiersz(0);
    EXPECT_EQ(f->LiczbaZaznaczonych(), 0);
    EXPECT_FALSE(f->OK()->Enabled());
}

// A filter's pop-up shows the values of rows that pass the more recently applied filters, and the
// values it hides itself; switching the most recent filter off brings the next one's values back.
TEST_F(ColumnFilters, PopUpsCascadeInTheOrderTheFiltersWereApplied)
{
    choose("kierowca", {"Celina", ""});      // Adam, Beata: rows 1 to 4
    TComboFiltr *miasto = open("miasto");
    EXPECT_EQ(shown(miasto), (QStringList{"Gdańsk", "Kraków", "Poznań"}));
    choose("miasto", {"Gdańsk", "Poznań"});  // Kraków: rows 1, 3 and 6
    EXPECT_EQ(ids(), (QList<int>{1, 3}));

    TComboFiltr *kierowca = open("kierowca");
    EXPECT_EQ(shown(kierowca), (QStringList { "", "Adam", "Beata", "Celina" }));

    miasto = open("miasto");
    miasto->KliknijWiersz(0);                // every city again: the filter goes off
    ok(miasto);
    EXPECT_FALSE(miasto->Aktywny());
    kierowca = open("kierowca");
    EXPECT_EQ(shown(kierowca), (QStringList{"", "Adam", "Beata", "Celina"}));
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 4}));
}

TEST_F(ColumnFilters, ReapplyingAFilterMakesItTheMostRecent)
{
    choose("kierowca", {""});
    choose("miasto", {"Poznań"});
    choose("aktywny", {"Nie"});
    EXPECT_EQ(frame->filter("kierowca")->Numer(), 1);
    EXPECT_EQ(frame->filter("miasto")->Numer(), 2);
    EXPECT_EQ(frame->filter("aktywny")->Numer(), 3);

    choose("kierowca", {"Adam"});
    EXPECT_EQ(frame->filter("kierowca")->Numer(), 3);
    EXPECT_EQ(frame->filter("miasto")->Numer(), 1);
    EXPECT_EQ(frame->filter("aktywny")->Numer(), 2);
    EXPECT_EQ(frame->collector->OstatniFiltr(), frame->filter("kierowca"));
    EXPECT_EQ(ids(), (QList<int>{3, 5}));
}

// Made the most recent again, a filter lists every value of its own once more, also the one it
// hides that no row passing the other filters holds: ticking it switches the filter off.
TEST_F(ColumnFilters, AFilterMadeTheMostRecentAgainListsTheValueItHides)
{
    choose("aktywny", { "Nie" }); // rows 1, 3, 5 and 7
    choose("numer", { "a1" }); // rows 1, 3 and 5; the numbers of the "Nie" rows are out of view
    TComboFiltr *aktywny = open("aktywny");
    EXPECT_EQ(shown(aktywny), (QStringList { "Nie", "Tak" }));
    choose("aktywny", { "Tak", "Tak" });
    EXPECT_EQ(frame->collector->OstatniFiltr(), aktywny);
    EXPECT_EQ(ids(), (QList<int> { 1, 3, 5 }));

    aktywny = open("aktywny");
    EXPECT_EQ(shown(aktywny), (QStringList { "Nie", "Tak" }));
    click(aktywny, "Nie");
    ok(aktywny);
    EXPECT_FALSE(aktywny->Aktywny());
    EXPECT_EQ(ids(), (QList<int> { 1, 2, 3, 4, 5, 6 }));
}

// A filter's pop-up always lists the values it hides itself, however the other filters were
// applied after it: a user who ticks every value listed switches it off.
TEST_F(ColumnFilters, AFilterListsTheValuesItHidesWhateverTheOtherFilters)
{
    const struct
    {
        const char *name;
        std::vector<std::pair<QString, QStringList>> others;
        QList<int> rowsAfter;
    } cases[] = {
        { "one other", { { "numer", { "a1" } } }, { 1, 2, 3, 4, 5, 6 } },
        { "the other confirmed again",
            { { "numer", { "a1" } }, { "numer", { "12/2022", "12/2022" } } },
            { 1, 2, 3, 4, 5, 6 } },
        { "two others", { { "numer", { "a1" } }, { "miasto", { "Gdańsk" } } }, { 1, 3, 4, 6 } },
        { "two others, the first confirmed again",
            { { "numer", { "a1" } }, { "miasto", { "Gdańsk" } },
                { "numer", { "12/2022", "12/2022" } } },
            { 1, 3, 4, 6 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        frame->collector->WylaczFiltry();
        frame->collector->Filtruj();
        choose("aktywny", { "Nie" }); // rows 1, 3, 5 and 7
        for (const auto &[field, toggle] : c.others)
            choose(field, toggle);
        TComboFiltr *aktywny = open("aktywny");
        EXPECT_EQ(shown(aktywny), (QStringList { "Nie", "Tak" }));
        click(aktywny, "Nie");
        ok(aktywny);
        EXPECT_FALSE(aktywny->Aktywny());
        EXPECT_EQ(ids(), c.rowsAfter);
    }
}

TEST_F(ColumnFilters, NoPassingRowEmptiesTheList)
{
    frame->rowTest = [](TDataSet *) { return false; };
    choose("kierowca", {""});
    EXPECT_EQ(ids(), QList<int>{});
    EXPECT_EQ(frame->dataSet->RecordCount(), 0);
}

// After a reopen, active filters keep their choices by text and are applied again, the most
// recent first; new values start unchecked; an inactive filter lists every new value checked.
TEST_F(ColumnFilters, ReopenKeepsTheChoicesByText)
{
    choose("miasto", {"Gdańsk"});
    choose("kierowca", {"Adam"});
    exec("insert into kurs values (8, 'Dorota', 'Kraków', 45303, 'x', 1), "
         "(9, 'Beata', 'Łódź', 45304, 'y', 1)");
    frame->reopen();

    TComboFiltr *kierowca = frame->filter("kierowca"), *miasto = frame->filter("miasto");
    EXPECT_TRUE(kierowca->Aktywny());
    EXPECT_TRUE(miasto->Aktywny());
    EXPECT_EQ(kierowca->Numer(), 1);    // re-applied in the order most recent first
    EXPECT_EQ(miasto->Numer(), 2);
    EXPECT_EQ(ids(), (QList<int>{3, 4, 6, 7}));

    kierowca = open("kierowca");
    for (const TComboFiltr::item *i : kierowca->Wszystkie()) {
        if (i->text == "Dorota") {
            EXPECT_FALSE(i->checked);
        }
    }

    TComboFiltr *numer = open("numer");   // inactive: every value checked, new ones too
    EXPECT_EQ(numer->LiczbaZaznaczonych(), int(numer->Wszystkie().size()));
}

TEST_F(ColumnFilters, ChosenValuesThatWentAwayStayGreyAndKeepNoRow)
{
    choose("kierowca", {"Adam", "Beata", ""});   // Celina only
    exec("delete from kurs where kierowca = 'Celina'");
    frame->reopen();
    TComboFiltr *f = frame->filter("kierowca");
    EXPECT_TRUE(f->Aktywny());
    EXPECT_EQ(ids(), QList<int>{});
    f = open("kierowca");
    const TComboFiltr::item *celina = nullptr;
    for (const TComboFiltr::item *i : f->Wszystkie())
        if (i->text == "Celina")
            celina = i;
    ASSERT_NE(celina, nullptr);
    EXPECT_FALSE(celina->present);
    EXPECT_TRUE(celina->checked);
    const int before = f->LiczbaZaznaczonych();
    click(f, "Celina"); // a value not present cannot be unchecked
    EXPECT_EQ(f->LiczbaZaznaczonych(), before);
}

TEST_F(ColumnFilters, ValueOrderByColumnKind)
{
    TComboFiltr *data = open("data");
    ASSERT_EQ(data->Pokazane().size(), 7u);
    for (size_t i = 2; i < data->Pokazane().size(); ++i)
        EXPECT_LT(data->Pokazane()[i - 1]->date.Val, data->Pokazane()[i]->date.Val);

    // Natural order without case; in the number/year column of a certificate list, by year.
    EXPECT_EQ(shown(open("numer")),
              (QStringList{"1/2023", "5/2023", "12/2021", "12/2022", "a1", "a2", "A10"}));
    frame->createFilters({"numer"}, {}, true);
    EXPECT_EQ(shown(open("numer")),
              (QStringList{"12/2021", "12/2022", "1/2023", "5/2023", "a1", "a2", "A10"}));
}

// Stored values that show as one text are one value, and every row, also one hidden by the
// dataset's filter, belongs to the value its cell shows, on a sorted list.
TEST_F(ColumnFilters, EveryRowBelongsToTheValueItsCellShows)
{
    exec("insert into kurs values (8, 'Dorota', 'Łódź', 45294.25, 12, 1), "
         "(9, 'Dorota', 'Łódź', 45294.75, '12', 1), (10, 'Ewa', null, 45302.5, null, 0)");
    frame->dataSet->Close();
    frame->dataSet->Open();
    static_cast<TDateTimeField *>(frame->dataSet->FindField("data"))->SetDisplayFormat("dd.mm.yyyy");
    frame->dataSet->SetSort("miasto DESC, id");
    frame->dataSet->SetFilter("kierowca <> 'Adam'");
    frame->dataSet->SetFiltered(true);

    for (const QString field : {"data", "miasto", "numer", "aktywny"}) {
        SCOPED_TRACE(field.toStdString());
        TComboFiltr *f = open(field);
        TDataSet *d = frame->dataSet;
        QStringList texts;
        for (const TComboFiltr::item *i : f->Wszystkie())
            texts << i->text;
        EXPECT_EQ(texts.size(), QSet<QString>(texts.begin(), texts.end()).size());

        QSet<QString> inView;
        const bool filtered = d->Filtered();
        d->SetFiltered(false);
        for (int p = 1; p <= d->RecordCount(); ++p) {
            d->SetRecNo(p);
            const TComboFiltr::item *i = f->PozycjaWiersza(d->GetBookmark());
            ASSERT_NE(i, nullptr);
            QString shownText = d->FieldByName(field)->DisplayText();
            if (field == "aktywny")
                shownText = shownText.isEmpty() || shownText == "0" || shownText.toLower() == "false"
                        ? "Nie" : "Tak";
            EXPECT_EQ(i->text, shownText);
            if (d->FieldByName("kierowca")->AsString() != "Adam")
                inView << shownText;
        }
        d->SetFiltered(filtered);
        for (const TComboFiltr::item *i : f->Wszystkie())
            EXPECT_EQ(i->inView, inView.contains(i->text)) << i->text.toStdString();
    }
}

TEST_F(ColumnFilters, CheckBoxColumnsListTheYesAndNoTexts)
{
    TComboFiltr *f = open("aktywny");
    EXPECT_EQ(shown(f), (QStringList{"Nie", "Tak"}));
    choose("aktywny", {"Tak"});
    EXPECT_EQ(ids(), (QList<int>{2, 4, 6})); // false and the empty value count as no
}

TEST_F(ColumnFilters, SearchBoxMatchesThePrefixWithoutCase)
{
    TComboFiltr *f = open("miasto");
    f->Szukaj()->SetText("kr");
    f->PanelSzukania()->SetVisible(true);
    ASSERT_EQ(f->Trafienia().size(), 1u);
    EXPECT_EQ(f->Trafienia()[0]->text, "Kraków");
    EXPECT_EQ(f->Lista()->Items()->Count(), 1);
    f->KliknijWiersz(0);                      // in search mode row 0 is an ordinary value
    EXPECT_FALSE(f->Trafienia()[0]->checked);
    EXPECT_EQ(f->LiczbaZaznaczonych(), 2);
    f->Szukaj()->SetText("ań");               // a prefix, not a substring
    EXPECT_TRUE(f->Trafienia().empty());
    uint16_t esc = 27;
    f->Szukaj()->OnKeyDown(f->Szukaj(), esc, TShiftState());
    EXPECT_FALSE(f->PanelSzukania()->Visible());
    EXPECT_EQ(f->Lista()->Items()->Count(), 4);
}

TEST_F(ColumnFilters, EscLeavesThePopUpAsCancelDoes)
{
    const auto esc = [](TWinControl *c) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(c->Widget(), &press);
    };
    TComboFiltr *f = open("miasto");
    const int all = f->LiczbaZaznaczonych();
    click(f, "Kraków");
    esc(f->Lista());
    EXPECT_FALSE(f->CzyPokazany());
    f = open("miasto");
    EXPECT_EQ(f->LiczbaZaznaczonych(), all) << "the unconfirmed mark went back";

    // In the search, Esc first clears what was typed.
    f->Szukaj()->SetText("kr");
    f->PanelSzukania()->SetVisible(true);
    esc(f->Szukaj());
    EXPECT_TRUE(f->CzyPokazany());
    EXPECT_TRUE(f->Szukaj()->Text().isEmpty());
    esc(f->Szukaj());
    EXPECT_FALSE(f->CzyPokazany());
}

TEST_F(ColumnFilters, PopUpPlacementAndSize)
{
    TComboFiltr *f = open("kierowca");
    f->UstawPolozenie(300);
    EXPECT_EQ(f->Panel()->Left(), 279);
    EXPECT_EQ(f->Panel()->Top(), 40 + frame->grid->Header()->Height() - 3);
    f->UstawPolozenie(700); // 700 + 129 passes the grid's width of 800
    EXPECT_EQ(f->Panel()->Left(), 550);
    EXPECT_GE(f->Panel()->Width(), 150);
    EXPECT_LE(f->Panel()->Width(), 300);
    EXPECT_EQ(f->OK()->Width(), f->Panel()->Width() / 2);
    EXPECT_FALSE(f->OK()->Enabled());

    for (int i = 0; i < 40; ++i)
        exec(QString("insert into kurs (id, kierowca) values (%1, 'Kierowca numer %1')").arg(100 + i));
    frame->reopen();
    f = open("kierowca");
    const int row = f->Lista()->RowHeight();
    EXPECT_EQ(f->Panel()->Height(), 21 * row + 2 + f->OK()->Height()); // 20 rows, then scrolling
}

TEST_F(ColumnFilters, FrameRowTestAndARejectedSortText)
{
    frame->rowTest = [](TDataSet *d) { return d->FieldByName("id")->AsInteger() % 2 == 1; };
    frame->collector->SetSortText("brak ASC");
    choose("kierowca", {""});
    EXPECT_EQ(ids(), (QList<int>{1, 3, 5}));
    EXPECT_EQ(frame->collector->SortText(), "");
}

TEST_F(ColumnFilters, PhraseConditionNarrowsTheValueLists)
{
    choose("kierowca", {""});
    frame->collector->UstawWarunekFrazy("(miasto like '%ków%' )");
    frame->collector->UstawSzukanaFraze("ków");
    frame->collector->Filtruj();
    EXPECT_EQ(ids(), (QList<int>{1, 3, 6}));
    TComboFiltr *f = open("kierowca");
    EXPECT_EQ(shown(f), (QStringList { "", "Adam", "Beata", "Celina" })); // "": the value it hides
    TComboFiltr *miasto = open("miasto");
    EXPECT_EQ(shown(miasto), (QStringList { "Kraków" }));

    frame->collector->UstawWarunekFrazy("");
    frame->collector->UstawSzukanaFraze("");
    frame->collector->Filtruj();
    f = open("kierowca");
    EXPECT_EQ(shown(f), (QStringList{"", "Adam", "Beata", "Celina"}));
}

TEST_F(ColumnFilters, ClearingTheFiltersKeepsThePhraseAndSort)
{
    choose("kierowca", {"Adam"});
    frame->collector->UstawWarunekFrazy("(miasto like '%ków%' )");
    frame->collector->SetSortText("id DESC");
    frame->collector->Filtruj();
    frame->collector->WylaczFiltry();
    frame->collector->Filtruj();
    EXPECT_FALSE(frame->collector->CzyAktywny());
    EXPECT_EQ(ids(), (QList<int>{6, 3, 1}));
}

} // namespace

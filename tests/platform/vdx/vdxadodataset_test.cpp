#include "tests/platform/ado/ado_fixture.h"

#include "platform/vcl/forms.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdbgrid.h"

#include <QList>

namespace {

class BookmarkFilterTest : public AdoFixture
{
protected:
    void SetUp() override
    {
        AdoFixture::SetUp();
        exec("create table pozycja (id int primary key, nazwa nvarchar(50))");
        QStringList values;
        for (int id = 1; id <= 10; ++id)
            values << QStringLiteral("(%1, 'p%1')").arg(id);
        exec("insert into pozycja values " + values.join(','));
        lista.SetConnection(connection.get());
        lista.SetCommandText("select id, nazwa from pozycja order by id");
        lista.Open();
    }

    QList<int> ids()
    {
        QList<int> out;
        for (lista.First(); !lista.Eof(); lista.Next())
            out << lista.FieldByName("id")->AsInteger();
        return out;
    }

    // Adds the rows whose id passes the test, as the column filters do in their row walk.
    void markRows(const std::function<bool(int)> &passes)
    {
        lista.ClearBookmarks();
        int added = 0;
        for (lista.First(); !lista.Eof(); lista.Next())
            if (passes(lista.FieldByName("id")->AsInteger()))
                lista.AddBookmark(++added);
    }

    TVDXADODataSet lista;
};

} // namespace

TEST_F(BookmarkFilterTest, ShowsTheMarkedRowsThatAlsoMatchTheFilter)
{
    lista.SetFilter("id > 3");
    lista.SetFiltered(true);
    // The walk sees only the rows the Filter lets through.
    markRows([](int id) { return id % 2 == 0; });
    EXPECT_EQ(lista.BookmarkCount(), 4);
    EXPECT_FALSE(lista.FilteredByBookmarks());
    EXPECT_EQ(ids(), (QList<int>{4, 5, 6, 7, 8, 9, 10}));

    lista.SetFilteredByBookmarks(true);
    EXPECT_EQ(ids(), (QList<int>{4, 6, 8, 10}));
    EXPECT_EQ(lista.RecordCount(), 4);

    // A new Filter narrows the marked rows further; dropping it shows all marked rows.
    lista.SetFilter("id < 9");
    EXPECT_EQ(ids(), (QList<int>{4, 6, 8}));
    lista.SetFiltered(false);
    EXPECT_EQ(ids(), (QList<int>{4, 6, 8, 10}));

    // Clearing the set switches bookmark filtering off: every Filter row is reachable again.
    lista.SetFiltered(true);
    lista.ClearBookmarks();
    EXPECT_FALSE(lista.FilteredByBookmarks());
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Bookmark filtering over an empty set shows nothing rather than everything.
    lista.SetFilteredByBookmarks(true);
    EXPECT_TRUE(lista.IsEmpty());
}

TEST_F(BookmarkFilterTest, ReopeningForgetsTheSetAndTheGridFollows)
{
    TForm *form = vcl::Create<TForm>(nullptr);
    TDataSource source(nullptr);
    source.SetDataSet(&lista);
    auto *grid = new TVDXVirtualDBGrid(form);
    grid->SetParent(form);
    grid->Columns()->Add()->SetFieldName("nazwa");
    grid->SetDataSource(&source);
    ASSERT_EQ(grid->RootNodeCount(), 10u);

    markRows([](int id) { return id == 2 || id == 7; });
    lista.SetFilteredByBookmarks(true);
    grid->RefreshRows();
    ASSERT_EQ(grid->RootNodeCount(), 2u);
    EXPECT_EQ(grid->Get_NodeCaption(grid->GetLast(), 0), "p7");

    lista.Close();
    lista.Open();
    EXPECT_FALSE(lista.FilteredByBookmarks());
    EXPECT_EQ(lista.BookmarkCount(), 0);
    EXPECT_EQ(grid->RootNodeCount(), 10u);
    vcl::Free(form);
}

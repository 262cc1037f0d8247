// The virtual DB grid: one row per record of its data source's dataset, in the dataset's order,
// with DB-grid columns (field, title, width, visibility, alignment, caption key) shown under the
// virtual tree's header. Only the rows on screen are read from the dataset.
#pragma once

#include "platform/ado/db.h"
#include "platform/rtl/guid.h"
#include "platform/vdx/grid_data_link.h"
#include "platform/vdx/quiet_moves.h"
#include "platform/vdx/virtualtrees.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TColumn;
class TDataSource;
class TDBGridColumns;
class TVDXVirtualDBGrid;

// What a column collection needs of the grid that shows its columns.
class TDBGridColumnsOwner
{
public:
    virtual TDataSet *DataSet() const = 0;
    virtual void ColumnsChanged() = 0;

protected:
    ~TDBGridColumnsOwner() = default;
};

class TColumnTitle
{
public:
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &v);

private:
    friend class TColumn;
    explicit TColumnTitle(TColumn *column)
        : m_column(column)
    { }
    TColumn *m_column;
    QString m_caption;
};

// One DB-grid column. Its Index is its place in the collection, which is also its place on
// screen: the header column at position i shows the grid column of index i.
class TColumn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
    Q_PROPERTY(int DropDownRows READ DropDownRows WRITE SetDropDownRows)
    Q_PROPERTY(int Index READ Index WRITE SetIndex)
public:
    ~TColumn() override;

    TDBGridColumns *Collection() const { return m_collection; }
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &v);
    // The dataset's field of that name; null while the dataset is closed or has no such field.
    TField *Field() const;
    TColumnTitle *Title() const { return m_title.get(); }
    int Width() const { return m_width; }
    void SetWidth(int v);
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);
    // The column's caption key ("Resstrings_IDS_..."), kept so captions can be translated again.
    QString ImeName() const { return m_imeName; }
    void SetImeName(const QString &v) { m_imeName = v; }
    int DropDownRows() const { return m_dropDownRows; }
    void SetDropDownRows(int v) { m_dropDownRows = v; }
    int Index() const;
    // Moves the column to another place; the columns between close up.
    void SetIndex(int v);

private:
    friend class TDBGridColumns;
    friend class TColumnTitle;
    friend class TVDXVirtualDBGrid;
    explicit TColumn(TDBGridColumns *collection);
    void changed();

    TDBGridColumns *m_collection;
    QString m_fieldName;
    std::unique_ptr<TColumnTitle> m_title;
    int m_width = 64;
    bool m_visible = true;
    TAlignment m_alignment = taLeftJustify;
    QString m_imeName;
    int m_dropDownRows = 7;
};

class TDBGridColumns
{
public:
    explicit TDBGridColumns(TDBGridColumnsOwner *grid)
        : m_grid(grid)
    { }
    ~TDBGridColumns();

    TDBGridColumnsOwner *Grid() const { return m_grid; }
    int Count() const { return int(m_columns.size()); }
    // Raises EListError out of range.
    TColumn *Items(int index) const;
    TColumn *operator[](int index) const { return Items(index); }
    TColumn *Add();
    TColumn *Insert(int index);
    void Delete(int index);
    void Clear();
    int IndexOf(const TColumn *column) const;
    // The first column showing that field (case-insensitive), or null.
    TColumn *ColumnByFieldName(const QString &fieldName) const;
    // Changes between BeginUpdate and EndUpdate reach the header once, at the end.
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

private:
    friend class TColumn;
    friend class TVDXVirtualDBGrid;
    void move(int from, int to);
    void changed();
    TDBGridColumnsOwner *m_grid;
    std::vector<std::unique_ptr<TColumn>> m_columns;
    int m_updating = 0;
    bool m_pending = false;
};

// What the grid keeps for one row: the record's key and the columns whose text the painting
// cut with an ellipsis (the painting code fills that list).
struct TVDXNodeData
{
    int id = 0;
    TGUID guid;
    std::vector<int> CutColumns;
};

// One selected row as the list frames hand it on.
struct TVDXIdGuid
{
    int id = 0;
    TGUID guid;
};

class TVDXVirtualDBGrid : public TBaseVirtualTree, public TDBGridColumnsOwner
{
    Q_OBJECT
    Q_PROPERTY(QString KeyFieldName READ KeyFieldName WRITE SetKeyFieldName)
    Q_PROPERTY(QString GuidFieldName READ GuidFieldName WRITE SetGuidFieldName)
    Q_PROPERTY(int FixedColor READ FixedColor WRITE SetFixedColor)
public:
    explicit TVDXVirtualDBGrid(TComponent *owner);
    ~TVDXVirtualDBGrid() override;

    TDataSource *DataSource() const { return m_link.Source(); }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const override;
    void ColumnsChanged() override { columnsChanged(); }

    TDBGridColumns *Columns() const { return m_columns.get(); }
    // Brings the header in step with the DB-grid columns (done by itself after every change).
    void RefreshColumns();

    // Record key fields, "id" and "guid" unless told otherwise.
    QString KeyFieldName() const { return m_keyField; }
    void SetKeyFieldName(const QString &v) { m_keyField = v; }
    QString GuidFieldName() const { return m_guidField; }
    void SetGuidFieldName(const QString &v) { m_guidField = v; }

    TColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(TColor v);
    // The header's font.
    TFont *TitleFont() const { return Header()->Font(); }

    // Rebinds the rows to the dataset's records as they now stand (after opening, filtering or
    // sorting it). The selection and the focus go; the caller restores them by key.
    void RefreshRows();

    // The record a node stands for.
    TBookmark GetNodeBookmark(PVirtualNode node) const;
    // Moves the dataset to the node's record; false when the record is no longer visible.
    bool GotoNode(PVirtualNode node);
    // The node of the dataset's current record, or null.
    PVirtualNode NodeOfCurrentRecord() const;
    // The node's key and cut-column list, read from its record on first use.
    TVDXNodeData *GetNodeData(PVirtualNode node);
    // The full text of a cell (the field's display text), however the cell was drawn.
    QString Get_NodeCaption(PVirtualNode node, TColumnIndex column);
    // The DB-grid column a header column shows (matched by position), or null.
    TColumn *ColumnOfHeader(TColumnIndex column) const;

    // Selection by key: every row whose id equals and is above 0, or whose GUID equals and is
    // not null, is selected; the first one found becomes the focused node.
    std::vector<TVDXIdGuid> Get_Selected();
    void Set_Selected(const std::vector<TVDXIdGuid> &keys);
    // Selects the row of that record id alone and focuses it; false when there is none.
    bool SelectById(int id, bool scrollIntoView = true);
    PVirtualNode FindNodeById(int id);
    // The row of that key: its GUID when it has one, else its id above 0; null when none.
    PVirtualNode FindNode(const TVDXIdGuid &key);

protected:
    QString DoGetText(PVirtualNode node, TColumnIndex column) override;
    void DoInitNode(PVirtualNode node) override;
    void BeginPaintRows() override;
    void EndPaintRows() override;
    TColor HeaderColor() const override { return m_fixedColor; }
    void DoHeaderColumnsChanged() override;
    void DoNodeCountChanged() override;
    void DoHeaderDragged(TColumnIndex column, int oldPosition) override;
    void DoColumnResized(TColumnIndex column) override;

private:
    friend class TDBGridColumns;
    friend class TColumn;
    void columnsChanged();
    void dataChanged(TDataEvent event);
    void attachDataSet();
    // Key of a stored row, straight from the dataset's rows (no cursor move).
    struct KeyColumns
    {
        int id = -1;
        int guid = -1;
    };
    KeyColumns keyColumns() const;
    void keyOfRow(const KeyColumns &columns, int row, int &id, TGUID &guid) const;
    // Painting and caption reads move the dataset quietly and put it back afterwards.
    void beginQuiet();
    void endQuiet();
    bool positionOn(PVirtualNode node);
    PVirtualNode findNode(const std::function<bool(int, const TGUID &)> &matches);
    TBookmark bookmarkOf(unsigned index) const;

    std::unique_ptr<TDBGridColumns> m_columns;
    GridDataLink m_link { [this] { attachDataSet(); }, [this](TDataEvent e) { dataChanged(e); } };
    bool m_wasActive = false;
    // Each node's stored row (-1 for none) and the generation of the rows' bookmarks; while the
    // dataset shows its rows in load order, the nodes below m_rowsInOrder stand for the row of
    // their index and m_rows stays empty.
    std::vector<int> m_rows;
    unsigned m_rowsInOrder = 0;
    int m_generation = 0;
    // Only the nodes painted or asked for hold data.
    std::unordered_map<unsigned, std::unique_ptr<TVDXNodeData>> m_nodeData;
    QString m_keyField = QStringLiteral("id");
    QString m_guidField = QStringLiteral("guid");
    TColor m_fixedColor = clBtnFace;
    bool m_syncingHeader = false;
    // Painting moves the dataset; its position and scroll handlers are put back afterwards.
    QuietDataSetMoves m_quiet;
};

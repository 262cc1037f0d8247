/*
 * Shows the records of a dataset as rows of a virtual tree and mirrors a collection of DB-grid
 * columns in the tree's header. Column setters report through the collection to columnsChanged,
 * which writes the header; resizes and drags made in the header come back through
 * DoHeaderColumnsChanged and DoHeaderDragged. RefreshRows maps node indexes to stored rows, and
 * bookmarkOf turns an index into the bookmark that the other methods work with. Cell text is read
 * by moving the dataset's cursor inside a quiet section, while keys are read from the stored rows
 * without a move. While the dataset stays open, a filter or sort needs a call to RefreshRows,
 * because a data event then only repaints.
 */
#include "platform/vdx/vdxdbgrid.h"

#include "platform/rtl/exceptions.h"

#include <QDebug>
#include <algorithm>
#include <set>
#include <unordered_set>

// ---- TColumnTitle, TColumn

void TColumnTitle::SetCaption(const QString &v)
{
    // An equal value ends here, so the header is not rewritten for nothing; the setters of TColumn
    // that call changed() do the same.
    if (v == m_caption)
        return;
    m_caption = v;
    m_column->changed();
}

TColumn::TColumn(TDBGridColumns *collection)
    : m_collection(collection)
    , m_title(new TColumnTitle(this))
{
}

TColumn::~TColumn() = default;

void TColumn::SetFieldName(const QString &v)
{
    if (v == m_fieldName)
        return;
    m_fieldName = v;
    changed();
}

TField *TColumn::Field() const
{
    // Looked up by name at every call, so the column keeps no field pointer that could outlive a
    // closed or exchanged dataset.
    const TDataSet *ds = m_collection->Grid()->DataSet();
    return ds && !m_fieldName.isEmpty() ? ds->FindField(m_fieldName) : nullptr;
}

void TColumn::SetWidth(int v)
{
    // A negative width is stored as 0.
    v = std::max(0, v);
    if (v == m_width)
        return;
    m_width = v;
    changed();
}

void TColumn::SetVisible(bool v)
{
    if (v == m_visible)
        return;
    m_visible = v;
    changed();
}

void TColumn::SetAlignment(TAlignment v)
{
    if (v == m_alignment)
        return;
    m_alignment = v;
    changed();
}

int TColumn::Index() const
{
    return m_collection->IndexOf(this);
}

void TColumn::SetIndex(int v)
{
    m_collection->move(Index(), v);
}

void TColumn::changed()
{
    m_collection->changed();
}

// ---- TDBGridColumns

TDBGridColumns::~TDBGridColumns() = default;

TColumn *TDBGridColumns::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_columns[size_t(index)].get();
}

TColumn *TDBGridColumns::Add()
{
    return Insert(Count());
}

TColumn *TDBGridColumns::Insert(int index)
{
    // Any index is accepted: with three columns, 9 appends at place 3 and -1 inserts at the front.
    // The collection owns the new column, and its address stays the same when the vector grows,
    // because only the unique_ptr moves.
    index = std::clamp(index, 0, Count());
    m_columns.insert(m_columns.begin() + index, std::unique_ptr<TColumn>(new TColumn(this)));
    changed();
    return m_columns[size_t(index)].get();
}

void TDBGridColumns::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    // Destroys the column, so pointers obtained from Items or Add for it must not be used
    // afterwards.
    m_columns.erase(m_columns.begin() + index);
    changed();
}

void TDBGridColumns::Clear()
{
    if (m_columns.empty())
        return;
    m_columns.clear();
    changed();
}

int TDBGridColumns::IndexOf(const TColumn *column) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].get() == column)
            return int(i);
    return -1;
}

TColumn *TDBGridColumns::ColumnByFieldName(const QString &fieldName) const
{
    for (const auto &c : m_columns)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

void TDBGridColumns::EndUpdate()
{
    // Only the outermost EndUpdate reports: two BeginUpdate calls, three changes and two EndUpdate
    // calls give one header update. The counter must reach 0 before changed() runs, or the change
    // would just be marked pending again. A surplus EndUpdate does nothing.
    if (m_updating > 0 && --m_updating == 0 && m_pending) {
        m_pending = false;
        changed();
    }
}

void TDBGridColumns::move(int from, int to)
{
    // IndexOf gives -1 for a column that is not in the collection, and such a move is ignored.
    if (from < 0 || from >= Count())
        return;
    to = std::clamp(to, 0, Count() - 1);
    if (from == to)
        return;
    // Taken out of its slot first, since erase would otherwise destroy the column. The target
    // counts after the removal: moving place 0 to 2 in A B C D leaves B C D, then gives B C A D.
    std::unique_ptr<TColumn> c = std::move(m_columns[size_t(from)]);
    m_columns.erase(m_columns.begin() + from);
    m_columns.insert(m_columns.begin() + to, std::move(c));
    changed();
}

void TDBGridColumns::changed()
{
    if (m_updating > 0) {
        m_pending = true;
        return;
    }
    m_grid->ColumnsChanged();
}

// ---- TVDXVirtualDBGrid

TVDXVirtualDBGrid::TVDXVirtualDBGrid(TComponent *owner)
    : TBaseVirtualTree(owner)
    , m_columns(std::make_unique<TDBGridColumns>(this))
{
    SetMultiSelect(true);
}

TVDXVirtualDBGrid::~TVDXVirtualDBGrid()
{
    // The link's callbacks use the row map and m_quiet, which are declared after m_link and so
    // destroyed before it; the link is therefore cut while they still exist.
    m_link.Unlink();
    m_link.SetSource(nullptr);
}

void TVDXVirtualDBGrid::SetDataSource(TDataSource *source)
{
    if (m_link.SetSource(source))
        attachDataSet();
}

TDataSet *TVDXVirtualDBGrid::DataSet() const
{
    return m_link.DataSet();
}

void TVDXVirtualDBGrid::attachDataSet()
{
    if (DataSet() != m_link.Linked())
        m_link.Link(DataSet());
    RefreshRows();
}

void TVDXVirtualDBGrid::dataChanged(TDataEvent event)
{
    // The grid's own moves while painting.
    if (m_quiet.Active())
        return;
    const TDataSet *ds = DataSet();
    const bool active = ds && ds->Active();
    // m_wasActive holds the state seen by the last RefreshRows, so only opening or closing
    // rebuilds the rows here. In other cases the nodes stay, and with them the selection and
    // focus.
    if (active != m_wasActive) {
        RefreshRows();
        return;
    }
    if (event == deDataSetChange || event == deLayoutChange)
        Invalidate();
}

void TVDXVirtualDBGrid::RefreshRows()
{
    // Dropping all nodes first keeps a selection or cached key from passing to a different record
    // that gets the same index.
    SetRootNodeCount(0);
    m_rows.clear();
    m_rowsInOrder = 0;
    m_nodeData.clear();
    TDataSet *ds = DataSet();
    m_wasActive = ds && ds->Active();
    if (!m_wasActive) {
        Invalidate();
        return;
    }
    m_generation = ds->BookmarkGeneration();
    if (ds->ShowsRowsInLoadOrder()) {
        // Set before the node count, because DoNodeCountChanged caps it to that count and, if it
        // were still 0, would fill m_rows with -1.
        m_rowsInOrder = unsigned(ds->Rows().rowCount());
        SetRootNodeCount(m_rowsInOrder);
        return;
    }
    // With m_rows holding 4, 0, 7, node 0 stands for stored row 4 and node 2 for row 7.
    ds->VisibleRows(m_rows);
    SetRootNodeCount(unsigned(m_rows.size()));
}

void TVDXVirtualDBGrid::DoNodeCountChanged()
{
    const unsigned count = RootNodeCount();
    // Keeps the row map in step with a node count set from elsewhere. Ten rows in load order cut
    // to 6 leave 6; grown to 12 they stay 10, and nodes 10 and 11 get empty bookmarks. Without
    // load order, added nodes get -1, which also means no record.
    m_rowsInOrder = std::min(m_rowsInOrder, count);
    if (m_rowsInOrder == 0)
        m_rows.resize(count, -1);
    if (count == 0) {
        m_nodeData.clear();
        return;
    }
    // Cached data is keyed by node index, so entries past the end must go, or a node added there
    // later would show the key of an earlier record.
    for (auto i = m_nodeData.begin(); i != m_nodeData.end();)
        i = i->first >= count ? m_nodeData.erase(i) : std::next(i);
}

TBookmark TVDXVirtualDBGrid::bookmarkOf(unsigned index) const
{
    if (index < m_rowsInOrder)
        return { int(index), m_generation };
    if (index >= m_rows.size() || m_rows[index] < 0)
        return {};
    return { m_rows[index], m_generation };
}

TBookmark TVDXVirtualDBGrid::GetNodeBookmark(PVirtualNode node) const
{
    return node ? bookmarkOf(node->Index) : TBookmark();
}

bool TVDXVirtualDBGrid::GotoNode(PVirtualNode node)
{
    TDataSet *ds = DataSet();
    const TBookmark bm = GetNodeBookmark(node);
    if (!ds || bm.IsEmpty() || !ds->BookmarkValid(bm))
        return false;
    ds->GotoBookmark(bm);
    return true;
}

PVirtualNode TVDXVirtualDBGrid::NodeOfCurrentRecord() const
{
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return nullptr;
    const TBookmark bm = ds->GetBookmark();
    // A bookmark of another generation numbers its rows differently from this map, so comparing
    // row numbers would find the wrong node.
    if (bm.IsEmpty() || bm.generation != m_generation)
        return nullptr;
    if (unsigned(bm.row) < m_rowsInOrder)
        return NodeAt(unsigned(bm.row));
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == bm.row)
            return NodeAt(unsigned(i));
    return nullptr;
}

TVDXVirtualDBGrid::KeyColumns TVDXVirtualDBGrid::keyColumns() const
{
    KeyColumns k;
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return k;
    // Callers that walk the rows do this lookup once and pass the result to keyOfRow, which saves
    // a search by name for each row.
    k.id = ds->Rows().columnIndex(m_keyField);
    k.guid = ds->Rows().columnIndex(m_guidField);
    return k;
}

void TVDXVirtualDBGrid::keyOfRow(const KeyColumns &columns, int row, int &id, TGUID &guid) const
{
    // Id 0 and a default GUID stand for "no key" and remain when the row is out of range or the
    // column is missing. The id may be stored as a number or as text: " 42 " gives 42, 7.9 gives 7
    // and "abc" gives 0. The caller must have checked that there is a dataset.
    id = 0;
    guid = TGUID();
    const ado::RowStore &rows = DataSet()->Rows();
    if (row < 0 || row >= rows.rowCount())
        return;
    if (columns.id >= 0) {
        switch (rows.type(columns.id, row)) {
        case ado::CellType::Integer: id = int(rows.integer(columns.id, row)); break;
        case ado::CellType::Real: id = int(rows.real(columns.id, row)); break;
        case ado::CellType::Text: id = rows.text(columns.id, row).trimmed().toInt(); break;
        default: break;
        }
    }
    if (columns.guid >= 0 && rows.type(columns.guid, row) == ado::CellType::Text)
        TryStringToGUID(rows.text(columns.guid, row).trimmed(), guid);
}

TVDXNodeData *TVDXVirtualDBGrid::GetNodeData(PVirtualNode node)
{
    if (!node || node->Index >= RootNodeCount())
        return nullptr;
    auto &data = m_nodeData[node->Index];
    // The key is read once and then kept until RefreshRows or a smaller node count drops it. The
    // map owns the data, so the returned pointer is valid only that long. A node without a record
    // still gets an entry, with id 0.
    if (!data) {
        data = std::make_unique<TVDXNodeData>();
        const TBookmark bm = bookmarkOf(node->Index);
        if (!bm.IsEmpty() && DataSet() && DataSet()->Active())
            keyOfRow(keyColumns(), bm.row, data->id, data->guid);
    }
    return data.get();
}

TColumn *TVDXVirtualDBGrid::ColumnOfHeader(TColumnIndex column) const
{
    const TVirtualTreeColumn *h = Header()->Columns()->Items(column);
    // Matched by position because the order of the grid's columns is the order on screen: a header
    // column of index 0 dragged to position 2 shows grid column 2 once the drag has been taken
    // over.
    if (!h || h->Position() < 0 || h->Position() >= m_columns->Count())
        return nullptr;
    return m_columns->Items(h->Position());
}

void TVDXVirtualDBGrid::beginQuiet()
{
    m_quiet.Begin(DataSet());
}

void TVDXVirtualDBGrid::endQuiet()
{
    m_quiet.End(DataSet());
}

bool TVDXVirtualDBGrid::positionOn(PVirtualNode node)
{
    TDataSet *ds = DataSet();
    const TBookmark bm = GetNodeBookmark(node);
    if (!ds || bm.IsEmpty() || !ds->BookmarkValid(bm))
        return false;
    // Cells of one row are usually read one after another, so the cursor moves only for the first
    // of them. Call this only between beginQuiet and endQuiet, which put the position back.
    if (!(ds->GetBookmark() == bm))
        ds->GotoBookmark(bm);
    return true;
}

void TVDXVirtualDBGrid::BeginPaintRows()
{
    // While the quiet section is open, dataChanged ignores events, so cursor moves made by
    // painting do not ask for another repaint.
    beginQuiet();
}

void TVDXVirtualDBGrid::EndPaintRows()
{
    endQuiet();
}

QString TVDXVirtualDBGrid::DoGetText(PVirtualNode node, TColumnIndex column)
{
    const TColumn *c = ColumnOfHeader(column);
    if (!c)
        return QString();
    beginQuiet();
    QString text;
    // The quiet section must also be closed when reading the field throws; left open, it would
    // make dataChanged ignore later events.
    try {
        if (positionOn(node))
            if (const TField *f = c->Field())
                text = f->DisplayText();
    } catch (...) {
        endQuiet();
        throw;
    }
    endQuiet();
    return text;
}

QString TVDXVirtualDBGrid::Get_NodeCaption(PVirtualNode node, TColumnIndex column)
{
    return DoGetText(node, column);
}

void TVDXVirtualDBGrid::DoInitNode(PVirtualNode) { }

std::vector<TVDXIdGuid> TVDXVirtualDBGrid::Get_Selected()
{
    std::vector<TVDXIdGuid> keys;
    // A row without a key still adds an entry, with id 0 and no GUID, which Set_Selected passes
    // over.
    for (PVirtualNode node : GetSortedSelection()) {
        const TVDXNodeData *d = GetNodeData(node);
        keys.push_back({d->id, d->guid});
    }
    return keys;
}

void TVDXVirtualDBGrid::Set_Selected(const std::vector<TVDXIdGuid> &keys)
{
    // Cleared before the checks, so an empty key list simply deselects everything.
    ClearSelection();
    if (keys.empty() || !DataSet() || !DataSet()->Active())
        return;
    std::unordered_set<int> ids;
    std::set<TGUID> guids;
    for (const TVDXIdGuid &k : keys) {
        if (k.id > 0)
            ids.insert(k.id);
        if (!k.guid.IsEmpty())
            guids.insert(k.guid);
    }
    const KeyColumns kc = keyColumns();
    // The rows are walked once and looked up in the sets, so the focus goes to the first match in
    // row order, not key order: for keys 9 and 3 with row 3 shown above row 9, row 3 is focused.
    PVirtualNode first = nullptr;
    for (unsigned i = 0; i < RootNodeCount(); ++i) {
        const TBookmark bm = bookmarkOf(i);
        if (bm.IsEmpty())
            continue;
        int id = 0;
        TGUID guid;
        keyOfRow(kc, bm.row, id, guid);
        if ((id > 0 && ids.count(id)) || (!guid.IsEmpty() && guids.count(guid))) {
            PVirtualNode node = NodeAt(i);
            SetSelected(node, true);
            if (!first)
                first = node;
        }
    }
    if (first)
        SetFocusedNode(first);
}

PVirtualNode TVDXVirtualDBGrid::FindNodeById(int id)
{
    return findNode([id](int rowId, const TGUID &) { return rowId == id; });
}

PVirtualNode TVDXVirtualDBGrid::FindNode(const TVDXIdGuid &key)
{
    // A GUID decides alone; when no row has it, the id is not tried.
    if (!key.guid.IsEmpty())
        return findNode([&key](int, const TGUID &guid) { return guid == key.guid; });
    // Rows without an id read as 0, so searching for 0 would find the first of them.
    if (key.id <= 0)
        return nullptr;
    return FindNodeById(key.id);
}

PVirtualNode TVDXVirtualDBGrid::findNode(const std::function<bool(int, const TGUID &)> &matches)
{
    if (!DataSet() || !DataSet()->Active())
        return nullptr;
    const KeyColumns kc = keyColumns();
    for (unsigned i = 0; i < RootNodeCount(); ++i) {
        const TBookmark bm = bookmarkOf(i);
        if (bm.IsEmpty())
            continue;
        int rowId = 0;
        TGUID guid;
        keyOfRow(kc, bm.row, rowId, guid);
        if (matches(rowId, guid))
            return NodeAt(i);
    }
    return nullptr;
}

bool TVDXVirtualDBGrid::SelectById(int id, bool scrollIntoView)
{
    // The search comes first, so an unknown id leaves selection and focus as they were.
    PVirtualNode node = FindNodeById(id);
    if (!node)
        return false;
    ClearSelection();
    SetSelected(node, true);
    SetFocusedNode(node);
    if (scrollIntoView)
        ScrollIntoView(node, true);
    return true;
}

void TVDXVirtualDBGrid::SetFixedColor(TColor v)
{
    m_fixedColor = v;
    Header()->Invalidate();
}

void TVDXVirtualDBGrid::RefreshColumns()
{
    columnsChanged();
}

void TVDXVirtualDBGrid::columnsChanged()
{
    TVirtualTreeColumns *cols = Header()->Columns();
    // Stays raised until after EndUpdate, so that DoHeaderColumnsChanged does not copy a
    // half-written header back into the grid's columns.
    m_syncingHeader = true;
    cols->BeginUpdate();
    while (cols->Count() > m_columns->Count())
        cols->Delete(cols->Count() - 1);
    while (cols->Count() < m_columns->Count())
        cols->Add();
    // Puts the header columns back in index order, so that header column i is at position i and
    // can take the values of grid column i.
    cols->ResetPositions();
    for (int i = 0; i < m_columns->Count(); ++i) {
        TVirtualTreeColumn *h = cols->Items(i);
        const TColumn *c = m_columns->Items(i);
        // Lowered before the width is set, so that a minimum does not raise a small stored width.
        h->SetMinWidth(0);
        h->SetWidth(c->Width());
        h->SetText(c->Title()->Caption());
        h->SetAlignment(c->Alignment());
        h->SetVisible(c->Visible());
    }
    cols->EndUpdate();
    m_syncingHeader = false;
}

// A width or visibility changed through the header (the user's resize): the grid's columns
// take it over, so saving the layout sees what the user sees.
void TVDXVirtualDBGrid::DoHeaderColumnsChanged()
{
    if (m_syncingHeader)
        return;
    const TVirtualTreeColumns *cols = Header()->Columns();
    for (int i = 0; i < cols->Count() && i < m_columns->Count(); ++i) {
        const TVirtualTreeColumn *h = cols->Items(i);
        // A moved header column does not show the grid column of its own index until
        // DoHeaderDragged has run, so its width would land on the wrong column.
        if (h->Position() != h->Index())
            continue;
        TColumn *c = m_columns->Items(i);
        // Written straight to the fields: SetWidth and SetVisible would call changed() and rewrite
        // the header in the middle of the user's resize.
        c->m_width = h->Width();
        c->m_visible = h->Visible();
    }
}

void TVDXVirtualDBGrid::DoColumnResized(TColumnIndex column)
{
    DoHeaderColumnsChanged();
    TBaseVirtualTree::DoColumnResized(column);
}

// The header moved a column on screen: the grid's columns follow, so that the header column
// at position i shows the grid column of index i again.
void TVDXVirtualDBGrid::DoHeaderDragged(TColumnIndex column, int oldPosition)
{
    const TVirtualTreeColumn *h = Header()->Columns()->Items(column);
    if (!h)
        return;
    const int newPosition = h->Position();
    // Gives the new place of the column that stood at p. For a drag from 1 to 3, 1 becomes 3, 2
    // becomes 1, 3 becomes 2, and 0 and 4 stay.
    auto follow = [&](int p) {
        if (p == oldPosition)
            return newPosition;
        if (oldPosition < p && p <= newPosition)
            return p - 1;
        if (newPosition <= p && p < oldPosition)
            return p + 1;
        return p;
    };
    // Read before the move, because columnsChanged then resets the header's order and the same
    // index means another column.
    const TColumnIndex sortColumn = Header()->SortColumn();
    const TColumnIndex focused = FocusedColumn();
    m_columns->BeginUpdate();
    m_columns->move(oldPosition, newPosition);
    m_columns->EndUpdate();
    if (sortColumn != NoColumn)
        Header()->SetSortColumn(follow(sortColumn));
    if (focused != NoColumn && follow(focused) != focused)
        SetFocusedColumn(follow(focused));
    // After the reset the dragged column has its new position as its index, so that is passed on
    // instead of the old index.
    TBaseVirtualTree::DoHeaderDragged(newPosition, oldPosition);
}

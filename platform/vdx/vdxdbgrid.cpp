#include "platform/vdx/vdxdbgrid.h"

#include "platform/rtl/exceptions.h"

#include <QDebug>
#include <algorithm>
#include <set>
#include <unordered_set>

// ---- TColumnTitle, TColumn

void TColumnTitle::SetCaption(const QString &v)
{
    if (v == caption_)
        return;
    caption_ = v;
    column_->changed();
}

TColumn::TColumn(TDBGridColumns *collection)
    : collection_(collection), title_(new TColumnTitle(this))
{
}

TColumn::~TColumn() = default;

void TColumn::SetFieldName(const QString &v)
{
    if (v == fieldName_)
        return;
    fieldName_ = v;
    changed();
}

TField *TColumn::Field() const
{
    const TDataSet *ds = collection_->Grid()->DataSet();
    return ds && !fieldName_.isEmpty() ? ds->FindField(fieldName_) : nullptr;
}

void TColumn::SetWidth(int v)
{
    v = std::max(0, v);
    if (v == width_)
        return;
    width_ = v;
    changed();
}

void TColumn::SetVisible(bool v)
{
    if (v == visible_)
        return;
    visible_ = v;
    changed();
}

void TColumn::SetAlignment(TAlignment v)
{
    if (v == alignment_)
        return;
    alignment_ = v;
    changed();
}

int TColumn::Index() const
{
    return collection_->IndexOf(this);
}

void TColumn::SetIndex(int v)
{
    collection_->move(Index(), v);
}

void TColumn::changed()
{
    collection_->changed();
}

// ---- TDBGridColumns

TDBGridColumns::~TDBGridColumns() = default;

TColumn *TDBGridColumns::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return columns_[size_t(index)].get();
}

TColumn *TDBGridColumns::Add()
{
    return Insert(Count());
}

TColumn *TDBGridColumns::Insert(int index)
{
    index = std::clamp(index, 0, Count());
    columns_.insert(columns_.begin() + index, std::unique_ptr<TColumn>(new TColumn(this)));
    changed();
    return columns_[size_t(index)].get();
}

void TDBGridColumns::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    columns_.erase(columns_.begin() + index);
    changed();
}

void TDBGridColumns::Clear()
{
    if (columns_.empty())
        return;
    columns_.clear();
    changed();
}

int TDBGridColumns::IndexOf(const TColumn *column) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].get() == column)
            return int(i);
    return -1;
}

TColumn *TDBGridColumns::ColumnByFieldName(const QString &fieldName) const
{
    for (const auto &c : columns_)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

void TDBGridColumns::EndUpdate()
{
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        changed();
    }
}

void TDBGridColumns::move(int from, int to)
{
    if (from < 0 || from >= Count())
        return;
    to = std::clamp(to, 0, Count() - 1);
    if (from == to)
        return;
    std::unique_ptr<TColumn> c = std::move(columns_[size_t(from)]);
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, std::move(c));
    changed();
}

void TDBGridColumns::changed()
{
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    grid_->ColumnsChanged();
}

// ---- TVDXVirtualDBGrid

TVDXVirtualDBGrid::TVDXVirtualDBGrid(TComponent *owner)
    : TBaseVirtualTree(owner), columns_(std::make_unique<TDBGridColumns>(this))
{
    SetMultiSelect(true);
}

TVDXVirtualDBGrid::~TVDXVirtualDBGrid()
{
    detachDataSet();
    if (dataSource_ && sourceLink_)
        dataSource_->RemoveLink(sourceLink_);
}

void TVDXVirtualDBGrid::SetDataSource(TDataSource *source)
{
    if (source == dataSource_)
        return;
    if (dataSource_ && sourceLink_)
        dataSource_->RemoveLink(sourceLink_);
    sourceLink_ = 0;
    dataSource_ = source;
    if (source)
        sourceLink_ = source->AddLink([this] { attachDataSet(); });
    attachDataSet();
}

TDataSet *TVDXVirtualDBGrid::DataSet() const
{
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

void TVDXVirtualDBGrid::detachDataSet()
{
    if (linkedDataSet_ && dataLink_)
        linkedDataSet_->RemoveDataLink(dataLink_);
    linkedDataSet_ = nullptr;
    dataLink_ = 0;
}

void TVDXVirtualDBGrid::attachDataSet()
{
    TDataSet *ds = DataSet();
    if (ds != linkedDataSet_) {
        detachDataSet();
        linkedDataSet_ = ds;
        if (ds)
            dataLink_ = ds->AddDataLink([this](TDataEvent e) { dataChanged(e); });
    }
    RefreshRows();
}

void TVDXVirtualDBGrid::dataChanged(TDataEvent event)
{
    // The grid's own moves while painting.
    if (quiet_.Active())
        return;
    const TDataSet *ds = DataSet();
    const bool active = ds && ds->Active();
    if (active != wasActive_) {
        RefreshRows();
        return;
    }
    if (event == deDataSetChange || event == deLayoutChange)
        Invalidate();
}

void TVDXVirtualDBGrid::RefreshRows()
{
    SetRootNodeCount(0);
    rows_.clear();
    nodeData_.clear();
    TDataSet *ds = DataSet();
    wasActive_ = ds && ds->Active();
    if (!wasActive_) {
        Invalidate();
        return;
    }
    ds->VisibleRows(rows_);
    generation_ = ds->BookmarkGeneration();
    SetRootNodeCount(unsigned(rows_.size()));
}

void TVDXVirtualDBGrid::DoNodeCountChanged()
{
    const unsigned count = RootNodeCount();
    rows_.resize(count, -1);
    if (count == 0) {
        nodeData_.clear();
        return;
    }
    for (auto i = nodeData_.begin(); i != nodeData_.end();)
        i = i->first >= count ? nodeData_.erase(i) : std::next(i);
}

TBookmark TVDXVirtualDBGrid::bookmarkOf(unsigned index) const
{
    if (index >= rows_.size() || rows_[index] < 0)
        return {};
    return { rows_[index], generation_ };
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
    if (bm.IsEmpty() || bm.generation != generation_)
        return nullptr;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i] == bm.row)
            return NodeAt(unsigned(i));
    return nullptr;
}

TVDXVirtualDBGrid::KeyColumns TVDXVirtualDBGrid::keyColumns() const
{
    KeyColumns k;
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return k;
    k.id = ds->Rows().columnIndex(keyField_);
    k.guid = ds->Rows().columnIndex(guidField_);
    return k;
}

void TVDXVirtualDBGrid::keyOfRow(const KeyColumns &columns, int row, int &id, TGUID &guid) const
{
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
    auto &data = nodeData_[node->Index];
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
    if (!h || h->Position() < 0 || h->Position() >= columns_->Count())
        return nullptr;
    return columns_->Items(h->Position());
}

void TVDXVirtualDBGrid::beginQuiet()
{
    quiet_.Begin(DataSet());
}

void TVDXVirtualDBGrid::endQuiet()
{
    quiet_.End(DataSet());
}

bool TVDXVirtualDBGrid::positionOn(PVirtualNode node)
{
    TDataSet *ds = DataSet();
    const TBookmark bm = GetNodeBookmark(node);
    if (!ds || bm.IsEmpty() || !ds->BookmarkValid(bm))
        return false;
    if (!(ds->GetBookmark() == bm))
        ds->GotoBookmark(bm);
    return true;
}

void TVDXVirtualDBGrid::BeginPaintRows()
{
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
    for (PVirtualNode node : GetSortedSelection()) {
        const TVDXNodeData *d = GetNodeData(node);
        keys.push_back({d->id, d->guid});
    }
    return keys;
}

void TVDXVirtualDBGrid::Set_Selected(const std::vector<TVDXIdGuid> &keys)
{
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
        if (rowId == id)
            return NodeAt(i);
    }
    return nullptr;
}

bool TVDXVirtualDBGrid::SelectById(int id, bool scrollIntoView)
{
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
    fixedColor_ = v;
    Header()->Invalidate();
}

void TVDXVirtualDBGrid::RefreshColumns()
{
    columnsChanged();
}

void TVDXVirtualDBGrid::columnsChanged()
{
    TVirtualTreeColumns *cols = Header()->Columns();
    syncingHeader_ = true;
    cols->BeginUpdate();
    while (cols->Count() > columns_->Count())
        cols->Delete(cols->Count() - 1);
    while (cols->Count() < columns_->Count())
        cols->Add();
    cols->ResetPositions();
    for (int i = 0; i < columns_->Count(); ++i) {
        TVirtualTreeColumn *h = cols->Items(i);
        const TColumn *c = columns_->Items(i);
        h->SetMinWidth(0);
        h->SetWidth(c->Width());
        h->SetText(c->Title()->Caption());
        h->SetAlignment(c->Alignment());
        h->SetVisible(c->Visible());
    }
    cols->EndUpdate();
    syncingHeader_ = false;
}

// A width or visibility changed through the header (the user's resize): the grid's columns
// take it over, so saving the layout sees what the user sees.
void TVDXVirtualDBGrid::DoHeaderColumnsChanged()
{
    if (syncingHeader_)
        return;
    const TVirtualTreeColumns *cols = Header()->Columns();
    for (int i = 0; i < cols->Count() && i < columns_->Count(); ++i) {
        const TVirtualTreeColumn *h = cols->Items(i);
        if (h->Position() != h->Index())
            continue;
        TColumn *c = columns_->Items(i);
        c->width_ = h->Width();
        c->visible_ = h->Visible();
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
    auto follow = [&](int p) {
        if (p == oldPosition)
            return newPosition;
        if (oldPosition < p && p <= newPosition)
            return p - 1;
        if (newPosition <= p && p < oldPosition)
            return p + 1;
        return p;
    };
    const TColumnIndex sortColumn = Header()->SortColumn();
    const TColumnIndex focused = FocusedColumn();
    columns_->BeginUpdate();
    columns_->move(oldPosition, newPosition);
    columns_->EndUpdate();
    if (sortColumn != NoColumn)
        Header()->SetSortColumn(follow(sortColumn));
    if (focused != NoColumn && follow(focused) != focused)
        SetFocusedColumn(follow(focused));
    TBaseVirtualTree::DoHeaderDragged(newPosition, oldPosition);
}

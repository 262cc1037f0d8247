#include "platform/vdx/vdxadodataset.h"

TVDXADODataSet::TVDXADODataSet(TComponent *owner) : TADODataSet(owner) { }

TVDXADODataSet::~TVDXADODataSet() = default;

void TVDXADODataSet::ClearBookmarks()
{
    marked_.clear();
    count_ = 0;
    if (hasRowTest()) {
        setRowTest(false);
        refilter();
    }
}

void TVDXADODataSet::AddBookmark(int)
{
    const int row = GetBookmark().row;
    if (row < 0)
        return;
    if (marked_.size() < size_t(Rows().rowCount()))
        marked_.resize(size_t(Rows().rowCount()), 0);
    if (!marked_[size_t(row)]) {
        marked_[size_t(row)] = 1;
        ++count_;
    }
}

void TVDXADODataSet::SetFilteredByBookmarks(bool on)
{
    if (on == hasRowTest())
        return;
    setRowTest(on);
    refilter();
}

bool TVDXADODataSet::acceptsRow(int row) const
{
    return row >= 0 && size_t(row) < marked_.size() && marked_[size_t(row)];
}

// The set names rows of the data just closed.
void TVDXADODataSet::CloseCursor()
{
    marked_.clear();
    count_ = 0;
    setRowTest(false);
    TADODataSet::CloseCursor();
}

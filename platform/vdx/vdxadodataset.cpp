/*
 * Keeps one mark per row number and can narrow the dataset to the marked rows, with acceptsRow
 * telling whether a row is marked.
 */
#include "platform/vdx/vdxadodataset.h"

TVDXADODataSet::TVDXADODataSet(TComponent *owner) : TADODataSet(owner) { }

TVDXADODataSet::~TVDXADODataSet() = default;

void TVDXADODataSet::ClearBookmarks()
{
    m_marked.clear();
    m_count = 0;
    // With no marks left no row would pass, so the test goes off too.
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
    if (m_marked.size() < size_t(Rows().rowCount()))
        m_marked.resize(size_t(Rows().rowCount()), 0);
    // Marking a row twice counts it once.
    if (!m_marked[size_t(row)]) {
        m_marked[size_t(row)] = 1;
        ++m_count;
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
    return row >= 0 && size_t(row) < m_marked.size() && m_marked[size_t(row)];
}

// The set names rows of the data just closed.
void TVDXADODataSet::CloseCursor()
{
    m_marked.clear();
    m_count = 0;
    setRowTest(false);
    TADODataSet::CloseCursor();
}

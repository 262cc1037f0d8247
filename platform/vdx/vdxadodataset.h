// The list dataset: an ADO dataset that can also show only the rows whose bookmarks were added to
// it. The bookmark set and the Filter hold together: a row shows when it matches the Filter and,
// while bookmark filtering is on, is in the set.
#pragma once

#include "platform/ado/adodb.h"

#include <cstdint>
#include <vector>

class TVDXADODataSet : public TADODataSet
{
    Q_OBJECT
public:
    explicit TVDXADODataSet(TComponent *owner = nullptr);
    ~TVDXADODataSet() override;

    // Empties the set and stops filtering by it, so every row the Filter lets through is
    // reachable by First/Next again.
    void ClearBookmarks();
    // Adds the current row to the set; n is the count of rows added so far, from 1.
    void AddBookmark(int n);
    int BookmarkCount() const { return m_count; }
    // While on, only the rows in the set show (none when the set is empty).
    bool FilteredByBookmarks() const { return hasRowTest(); }
    void SetFilteredByBookmarks(bool on);

protected:
    bool acceptsRow(int row) const override;
    void CloseCursor() override;

private:
    std::vector<uint8_t> m_marked;
    int m_count = 0;
};

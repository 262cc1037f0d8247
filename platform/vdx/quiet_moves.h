// The moves a data grid makes on its dataset while it paints or reads a row: the dataset's
// scroll events are held back and its row is put back afterwards, so the list never sees them.
#pragma once

#include "platform/ado/db.h"

class QuietDataSetMoves
{
public:
    // Nested calls count; the outermost pair holds and restores.
    void Begin(TDataSet *dataSet);
    void End(TDataSet *dataSet);
    bool Active() const { return m_depth > 0; }

private:
    int m_depth = 0;
    bool m_moved = false;
    bool m_eof = false;
    TBookmark m_saved;
    TDataSet::TDataSetNotifyEvent m_beforeScroll;
    TDataSet::TDataSetNotifyEvent m_afterScroll;
};

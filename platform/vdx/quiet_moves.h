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
    bool Active() const { return depth_ > 0; }

private:
    int depth_ = 0;
    bool moved_ = false;
    bool eof_ = false;
    TBookmark saved_;
    TDataSet::TDataSetNotifyEvent beforeScroll_;
    TDataSet::TDataSetNotifyEvent afterScroll_;
};

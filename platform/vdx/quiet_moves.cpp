/*
 * Lets a caller move a dataset and then puts its row and scroll handlers back. Calls to Begin and
 * End must pair up, as only the outermost pair touches the dataset.
 */
#include "platform/vdx/quiet_moves.h"

void QuietDataSetMoves::Begin(TDataSet *ds)
{
    if (m_depth++ > 0)
        return;
    m_moved = ds && ds->Active();
    if (!m_moved)
        return;
    m_saved = ds->GetBookmark();
    m_eof = ds->Eof();
    m_beforeScroll = std::move(ds->BeforeScroll);
    m_afterScroll = std::move(ds->AfterScroll);
    ds->BeforeScroll = nullptr;
    ds->AfterScroll = nullptr;
}

void QuietDataSetMoves::End(TDataSet *ds)
{
    if (m_depth > 1) {
        --m_depth;
        return;
    }
    if (m_moved && ds && ds->Active()) {
        // The row alone does not settle it: Eof can differ on the same record, as after a Next on
        // the last row.
        if (!m_saved.IsEmpty() && ds->BookmarkValid(m_saved)
            && !(ds->GetBookmark() == m_saved && ds->Eof() == m_eof)) {
            ds->GotoBookmark(m_saved);
            // A walk that had run past the last row stays past it.
            if (m_eof)
                ds->Next();
        }
        ds->BeforeScroll = std::move(m_beforeScroll);
        ds->AfterScroll = std::move(m_afterScroll);
    }
    m_beforeScroll = nullptr;
    m_afterScroll = nullptr;
    m_saved = TBookmark();
    m_moved = false;
    m_depth = 0;
}

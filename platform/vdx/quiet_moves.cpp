#include "platform/vdx/quiet_moves.h"

void QuietDataSetMoves::Begin(TDataSet *ds)
{
    if (depth_++ > 0)
        return;
    moved_ = ds && ds->Active();
    if (!moved_)
        return;
    saved_ = ds->GetBookmark();
    eof_ = ds->Eof();
    beforeScroll_ = std::move(ds->BeforeScroll);
    afterScroll_ = std::move(ds->AfterScroll);
    ds->BeforeScroll = nullptr;
    ds->AfterScroll = nullptr;
}

void QuietDataSetMoves::End(TDataSet *ds)
{
    if (depth_ > 1) {
        --depth_;
        return;
    }
    if (moved_ && ds && ds->Active()) {
        if (!saved_.IsEmpty() && ds->BookmarkValid(saved_)
            && !(ds->GetBookmark() == saved_ && ds->Eof() == eof_)) {
            ds->GotoBookmark(saved_);
            // A walk that had run past the last row stays past it.
            if (eof_)
                ds->Next();
        }
        ds->BeforeScroll = std::move(beforeScroll_);
        ds->AfterScroll = std::move(afterScroll_);
    }
    beforeScroll_ = nullptr;
    afterScroll_ = nullptr;
    saved_ = TBookmark();
    moved_ = false;
    depth_ = 0;
}

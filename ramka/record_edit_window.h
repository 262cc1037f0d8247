// What the list frame knows of an edit window it opened: the record and the mode it shows.
// The edit windows (framework/) implement it; the frame stands below them.
#pragma once

class RecordEditWindow
{
public:
    // The record's id; 0 for a new record not saved yet.
    virtual int Get_id() const = 0;
    // 0 edit, 1 new, 2 copy.
    virtual int Get_Tryb() const = 0;

protected:
    ~RecordEditWindow() = default;
};

// The list view in its owner-data report form: one row per item, text and a small image, the
// items' contents asked for (OnData) only for the rows on screen.
#pragma once

#include "platform/vcl/controls.h"

#include <memory>
#include <vector>

class QScrollBar;
class TCustomImageList;
class TListView;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
enum TCustomDrawStateItem { cdsSelected, cdsFocused, cdsHot };
using TCustomDrawState = Set<TCustomDrawStateItem>;

// One row as OnData fills it; owned by the view, valid until the next OnData call.
class TListItem
{
public:
    TListView *ListView() const { return view_; }
    int Index() const { return index_; }
    QString Caption;
    int ImageIndex = -1;
    void *Data = nullptr;
    // The row's rectangle in the view's client coordinates.
    TRect DisplayRect(TDisplayCode code) const;

private:
    friend class TListView;
    TListView *view_ = nullptr;
    int index_ = -1;
};

class TListItems
{
public:
    int Count() const { return count_; }
    void SetCount(int v);

private:
    friend class TListView;
    explicit TListItems(TListView *view) : view_(view) { }
    TListView *view_;
    int count_ = 0;
};

class TListColumn
{
public:
    int Width() const { return width_; }
    void SetWidth(int v);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v) { autoSize_ = v; }

private:
    friend class TListColumns;
    explicit TListColumn(TListView *view) : view_(view) { }
    TListView *view_;
    int width_ = 50;
    bool autoSize_ = false;
};

class TListColumns
{
public:
    int Count() const { return int(columns_.size()); }
    TListColumn *Items(int index) const { return columns_.at(size_t(index)).get(); }
    TListColumn *Add();

private:
    friend class TListView;
    explicit TListColumns(TListView *view) : view_(view) { }
    TListView *view_;
    std::vector<std::unique_ptr<TListColumn>> columns_;
};

using TLVOwnerDataEvent = std::function<void(TObject *Sender, TListItem *Item)>;
using TLVCustomDrawItemEvent = std::function<void(TListView *Sender, TListItem *Item,
                                                  TCustomDrawState State, bool &DefaultDraw)>;

class TListView : public TCustomControl
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool OwnerData READ OwnerData WRITE SetOwnerData)
    Q_PROPERTY(bool ShowColumnHeaders READ ShowColumnHeaders WRITE SetShowColumnHeaders)
public:
    explicit TListView(TComponent *owner);
    ~TListView() override;

    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle v) { viewStyle_ = v; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    bool OwnerData() const { return ownerData_; }
    void SetOwnerData(bool v) { ownerData_ = v; }
    bool ShowColumnHeaders() const { return showColumnHeaders_; }
    void SetShowColumnHeaders(bool v) { showColumnHeaders_ = v; }
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool v) { doubleBuffered_ = v; }
    TCustomImageList *SmallImages() const { return smallImages_; }
    void SetSmallImages(TCustomImageList *images);

    TListItems *Items() const { return items_.get(); }
    TListColumns *Columns() const { return columns_.get(); }
    // The selected row; the filter lists select nothing.
    TListItem *Selected() const { return nullptr; }
    void SetSelected(TListItem *) { }

    // The row under a client point, filled through OnData; null below the last row.
    TListItem *GetItemAt(int x, int y);
    // The item of a row, filled through OnData.
    TListItem *Item(int index);
    int RowHeight() const;
    int TopIndex() const { return top_; }
    // Scrolls by pixels: dy in whole rows, dx moves the text left.
    void Scroll(int dx, int dy);

    TLVOwnerDataEvent OnData;
    TLVCustomDrawItemEvent OnCustomDrawItem;
    TKeyEvent OnKeyUp;

protected:
    void Paint() override;
    bool WidgetEvent(QEvent *event) override;
    void Resize() override;

private:
    friend class TListItems;
    friend class TListColumn;
    friend class TListItem;
    void countChanged();
    void layoutScrollBar();
    int visibleRows() const;
    void setTop(int v);

    TViewStyle viewStyle_ = vsIcon;
    bool readOnly_ = false;
    bool ownerData_ = false;
    bool showColumnHeaders_ = true;
    bool doubleBuffered_ = false;
    TCustomImageList *smallImages_ = nullptr;
    std::unique_ptr<TListItems> items_;
    std::unique_ptr<TListColumns> columns_;
    TListItem item_;
    QScrollBar *scrollBar_ = nullptr;
    int top_ = 0;
    int scrollX_ = 0;
};

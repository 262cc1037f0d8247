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
    TListView *ListView() const { return m_view; }
    int Index() const { return m_index; }
    QString Caption;
    int ImageIndex = -1;
    void *Data = nullptr;
    // The row's rectangle in the view's client coordinates.
    TRect DisplayRect(TDisplayCode code) const;

private:
    friend class TListView;
    TListView *m_view = nullptr;
    int m_index = -1;
};

class TListItems
{
public:
    int Count() const { return m_count; }
    void SetCount(int v);

private:
    friend class TListView;
    explicit TListItems(TListView *view)
        : m_view(view)
    { }
    TListView *m_view;
    int m_count = 0;
};

class TListColumn
{
public:
    int Width() const { return m_width; }
    void SetWidth(int v);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v) { m_autoSize = v; }

private:
    friend class TListColumns;
    explicit TListColumn(TListView *view)
        : m_view(view)
    { }
    TListView *m_view;
    int m_width = 50;
    bool m_autoSize = false;
};

class TListColumns
{
public:
    int Count() const { return int(m_columns.size()); }
    TListColumn *Items(int index) const { return m_columns.at(size_t(index)).get(); }
    TListColumn *Add();

private:
    friend class TListView;
    explicit TListColumns(TListView *view)
        : m_view(view)
    { }
    TListView *m_view;
    std::vector<std::unique_ptr<TListColumn>> m_columns;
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

    TViewStyle ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TViewStyle v) { m_viewStyle = v; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    bool OwnerData() const { return m_ownerData; }
    void SetOwnerData(bool v) { m_ownerData = v; }
    bool ShowColumnHeaders() const { return m_showColumnHeaders; }
    void SetShowColumnHeaders(bool v) { m_showColumnHeaders = v; }
    bool DoubleBuffered() const { return m_doubleBuffered; }
    void SetDoubleBuffered(bool v) { m_doubleBuffered = v; }
    TCustomImageList *SmallImages() const { return m_smallImages; }
    void SetSmallImages(TCustomImageList *images);

    TListItems *Items() const { return m_items.get(); }
    TListColumns *Columns() const { return m_columns.get(); }
    // The selected row; the filter lists select nothing.
    TListItem *Selected() const { return nullptr; }
    void SetSelected(TListItem *) { }

    // The row under a client point, filled through OnData; null below the last row.
    TListItem *GetItemAt(int x, int y);
    // The item of a row, filled through OnData.
    TListItem *Item(int index);
    int RowHeight() const;
    int TopIndex() const { return m_top; }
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

    TViewStyle m_viewStyle = vsIcon;
    bool m_readOnly = false;
    bool m_ownerData = false;
    bool m_showColumnHeaders = true;
    bool m_doubleBuffered = false;
    TCustomImageList *m_smallImages = nullptr;
    std::unique_ptr<TListItems> m_items;
    std::unique_ptr<TListColumns> m_columns;
    TListItem m_item;
    QScrollBar *m_scrollBar = nullptr;
    int m_top = 0;
    int m_scrollX = 0;
};

// The list box: lines of text with objects, single or multiple selection, and dragging a line
// within the box (drag mode automatic) reported through OnDragOver and OnDragDrop.
#pragma once

#include "platform/rtl/classes.h"
#include "platform/vcl/controls.h"

#include <memory>

class QListWidget;
class TListBox;

enum TDragMode { dmManual, dmAutomatic };

using TDragOverEvent = std::function<void(TObject *Sender, TObject *Source, int X, int Y,
                                          int State, bool &Accept)>;
using TDragDropEvent = std::function<void(TObject *Sender, TObject *Source, int X, int Y)>;

class TListBoxStrings : public TStrings
{
public:
    explicit TListBoxStrings(TListBox *box)
        : m_box(box)
    { }
    int Count() const override;
    QString Strings(int index) const override;
    void SetStrings(int index, const QString &s) override;
    void *Objects(int index) const override;
    void SetObjects(int index, void *object) override;
    void Insert(int index, const QString &s) override;
    void InsertObject(int index, const QString &s, void *object) override;
    void Delete(int index) override;
    void Clear() override;

private:
    void check(int index) const;
    TListBox *m_box;
};

class TListBox : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
public:
    explicit TListBox(TComponent *owner);
    ~TListBox() override;

    TStrings *Items() const { return m_items.get(); }
    int Count() const { return m_items->Count(); }
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool v);
    bool Selected(int index) const;
    void SetSelected(int index, bool v);
    int SelCount() const;
    void SelectAll();
    void ClearSelection();
    // The focused line, -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int v);
    // The line at a client point; with existing, -1 below the last line, else the count.
    int ItemAtPos(const TPoint &p, bool existing) const;
    TRect ItemRect(int index) const;
    TDragMode DragMode() const { return m_dragMode; }
    void SetDragMode(TDragMode v) { m_dragMode = v; }

    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool ColorsTextArea() const override { return true; }

private:
    friend class TListBoxStrings;
    QListWidget *list() const;
    std::unique_ptr<TListBoxStrings> m_items;
    bool m_multiSelect = false;
    TDragMode m_dragMode = dmManual;
    int m_dragFrom = -1;
    bool m_dragging = false;
};

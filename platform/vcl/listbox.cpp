/*
 * Presents a Qt list widget as a list box with string items, selection and dragging within the
 * box. TListBoxStrings holds no lines itself: it reads and writes the widget's items, so the
 * strings and the display cannot drift apart. Clicks arrive through a Qt signal, while double
 * clicks and drags are picked out by an event filter on the viewport. A drag runs from press
 * through move to release, with m_dragFrom and m_dragging carrying its state between those events.
 */
#include "platform/vcl/listbox.h"

#include "platform/rtl/exceptions.h"

#include <QListWidget>
#include <QMouseEvent>

// ---- TListBoxStrings

void TListBoxStrings::check(int index) const
{
    // Run before item(index) is used, because the widget returns null for a row it doesn't have.
    if (index < 0 || index >= Count())
        throw vcl::EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int TListBoxStrings::Count() const
{
    return m_box->list()->count();
}

QString TListBoxStrings::Strings(int index) const
{
    check(index);
    return m_box->list()->item(index)->text();
}

void TListBoxStrings::SetStrings(int index, const QString &s)
{
    check(index);
    m_box->list()->item(index)->setText(s);
}

void *TListBoxStrings::Objects(int index) const
{
    check(index);
    // The pointer is kept as an integer in the item's user data, beside the text. The list does
    // not own the object and never deletes it.
    return reinterpret_cast<void *>(
        m_box->list()->item(index)->data(Qt::UserRole).value<quintptr>());
}

void TListBoxStrings::SetObjects(int index, void *object)
{
    check(index);
    m_box->list()->item(index)->setData(
        Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

void TListBoxStrings::Insert(int index, const QString &s)
{
    InsertObject(index, s, nullptr);
}

void TListBoxStrings::InsertObject(int index, const QString &s, void *object)
{
    // Unlike check(), this accepts index == Count(), which appends: with 3 lines, 0 to 3 are
    // valid.
    if (index < 0 || index > Count())
        throw vcl::EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    auto *item = new QListWidgetItem(s);
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    // The widget owns the item from here on.
    m_box->list()->insertItem(index, item);
}

void TListBoxStrings::Delete(int index)
{
    check(index);
    // takeItem gives ownership back to the caller, so the item has to be deleted here.
    delete m_box->list()->takeItem(index);
}

void TListBoxStrings::Clear()
{
    m_box->list()->clear();
}

// ---- TListBox

TListBox::TListBox(TComponent *owner)
    : TWinControl(owner, std::make_unique<QListWidget>())
    , m_items(new TListBoxStrings(this))
{
    list()->setSelectionMode(QAbstractItemView::SingleSelection);
    // Mouse events over the lines go to the viewport, so a filter on the list widget itself would
    // miss them.
    list()->viewport()->installEventFilter(this);
    QObject::connect(list(), &QListWidget::itemClicked, this, [this](QListWidgetItem *) {
        // Looked up at each click, so the handler can be set or replaced at any time after
        // construction.
        if (OnClick)
            OnClick(this);
    });
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 97);
}

TListBox::~TListBox() = default;

QListWidget *TListBox::list() const
{
    return static_cast<QListWidget *>(Widget());
}

void TListBox::SetMultiSelect(bool v)
{
    m_multiSelect = v;
    list()->setSelectionMode(v ? QAbstractItemView::ExtendedSelection
                               : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int index) const
{
    m_items->Objects(index); // range check
    return list()->item(index)->isSelected();
}

void TListBox::SetSelected(int index, bool v)
{
    // Called only for its range check, which raises EStringListError before the item is touched.
    m_items->Objects(index);
    list()->item(index)->setSelected(v);
}

int TListBox::SelCount() const
{
    return int(list()->selectedItems().size());
}

void TListBox::SelectAll()
{
    // Does nothing in single selection mode.
    if (m_multiSelect)
        list()->selectAll();
}

void TListBox::ClearSelection()
{
    list()->clearSelection();
}

int TListBox::ItemIndex() const
{
    return list()->currentRow();
}

void TListBox::SetItemIndex(int v)
{
    // With multiple selection only the current row moves and the selected lines stay as they are;
    // otherwise the new row becomes the sole selection.
    list()->setCurrentRow(
        v, m_multiSelect ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
}

int TListBox::ItemAtPos(const TPoint &p, bool existing) const
{
    QListWidgetItem *item = list()->itemAt(p.X, p.Y);
    if (item)
        return list()->row(item);
    // Below the last line the answer depends on the caller: -1 if only a real line will do,
    // otherwise the count, which serves as an insert position at the end.
    return existing ? -1 : Count();
}

TRect TListBox::ItemRect(int index) const
{
    m_items->Objects(index);
    const QRect r = list()->visualItemRect(list()->item(index));
    // QRect's right and bottom are the last pixels inside, while TRect's edges lie one past them:
    // a line covering x 0 to 99 gives Right 100.
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// The rows live on the view's viewport: its mouse events make the box's double clicks and, in
// drag mode automatic, the dragging of a line within the box.
bool TListBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != list()->viewport())
        return TWinControl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        // A new press drops whatever an earlier drag left behind.
        m_dragging = false;
        m_dragFrom = -1;
        // Only a left press on an existing line arms a drag; over empty space ItemAtPos returns -1
        // and m_dragFrom stays unarmed.
        if (m_dragMode == dmAutomatic && me->button() == Qt::LeftButton)
            m_dragFrom
                = ItemAtPos({ me->position().toPoint().x(), me->position().toPoint().y() }, true);
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        // The first move with the left button held turns an armed press into a drag; there is no
        // minimum distance.
        if (m_dragFrom >= 0 && (me->buttons() & Qt::LeftButton)) {
            m_dragging = true;
            bool accept = false;
            if (OnDragOver)
                OnDragOver(this, this, me->position().toPoint().x(), me->position().toPoint().y(),
                           2, accept);
            // Keeps the move from the list widget, which would otherwise change its selection
            // while dragging.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Remembered before the reset, so the drag state is already clear when OnDragDrop runs and
        // the handler may safely change the box.
        const bool dropped = m_dragging;
        m_dragging = false;
        m_dragFrom = -1;
        if (dropped) {
            if (OnDragDrop)
                OnDragDrop(this, this, me->position().toPoint().x(), me->position().toPoint().y());
            // The widget doesn't see this release, so a drop is not also reported as a click.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (OnDblClick)
            OnDblClick(this);
        break;
    default:
        break;
    }
    // Everything not consumed above goes on to the list widget for its normal handling, including
    // double clicks.
    return false;
}

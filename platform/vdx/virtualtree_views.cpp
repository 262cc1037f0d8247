/*
 * Carries the input and painting of a virtual tree's two widgets. The header strip is a small
 * state machine: a press starts either a resize or a plain press, enough movement turns the press
 * into a drag, and the release finishes it and reports to the tree. The scroll area passes
 * painting, scrolling and hints on to the tree and keeps the strip in its top margin. Both hold a
 * plain tree pointer that detach() clears, so events are refused once the tree is going.
 */
#include "platform/vdx/virtualtree_views.h"

#include "platform/vcl/input.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace vdx {

namespace {

using vcl::buttonOf;
using vcl::shiftOf;

// How far from a column's right edge the mouse starts a resize, and how far it must travel
// before a press on a header column becomes a drag.
constexpr int ResizeZone = 3;
constexpr int DragThreshold = 5;

} // namespace

// ---- HeaderView

HeaderView::HeaderView(TBaseVirtualTree *tree, QWidget *parent)
    : QWidget(parent)
    , m_tree(tree)
{
    // Without tracking, Qt sends moves only while a button is held, and the hover column and
    // resize cursor would not follow the mouse.
    setMouseTracking(true);
}

TColumnIndex HeaderView::resizeColumnAt(int x) const
{
    const TVirtualTreeColumns *cols = m_tree->Header()->Columns();
    const int xu = unscrolled(x);
    TColumnIndex best = NoColumn;
    // Starting one past the zone lets a distance of 3 still count. A later edge must be strictly
    // nearer to win, so at equal distance the column further left is kept.
    int bestDistance = ResizeZone + 1;
    for (TColumnIndex c : cols->ColumnsByPosition()) {
        int l = 0, r = 0;
        cols->GetColumnBounds(c, l, r);
        const int d = std::abs(xu - r);
        if (d < bestDistance && cols->Items(c)->Options().Contains(coResizable)) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

TVTHeaderHitInfo HeaderView::hitInfo(
    const QPoint &pos, TMouseButton button, Qt::KeyboardModifiers mods) const
{
    TVTHeaderHitInfo hit;
    hit.X = pos.x();
    hit.Y = pos.y();
    hit.Button = button;
    hit.Shift = shiftOf(mods);
    // Columns are looked up in content coordinates: x 30 in a strip scrolled by 100 asks for 130.
    hit.Column = m_tree->Header()->Columns()->ColumnFromX(unscrolled(pos.x()));
    return hit;
}

void HeaderView::updateDrop(const QPoint &pos)
{
    const TVirtualTreeColumns *cols = m_tree->Header()->Columns();
    const int xu = unscrolled(pos.x());
    TColumnIndex target = cols->ColumnFromX(xu);
    TVTDropMarkMode m = dmmNone;
    // Where no column lies under x, the mark goes to the right side of the last visible column, so
    // the drop means the last place.
    if (target == NoColumn) {
        target = cols->GetLastVisibleColumn();
        m = target == NoColumn ? dmmNone : dmmRight;
    } else {
        int l = 0, r = 0;
        cols->GetColumnBounds(target, l, r);
        m = xu < (l + r) / 2 ? dmmLeft : dmmRight;
    }
    // A column is no target for itself; dropPosition() then answers its present position.
    if (target == pressColumn)
        m = dmmNone;
    if (target != dropColumn || m != dropMode) {
        dropColumn = target;
        dropMode = m;
        update();
    }
}

int HeaderView::dropPosition() const
{
    const TVirtualTreeColumns *cols = m_tree->Header()->Columns();
    const TVirtualTreeColumn *dragged = cols->Items(pressColumn);
    const TVirtualTreeColumn *target = cols->Items(dropColumn);
    if (!dragged || !target || dropMode == dmmNone)
        return dragged ? dragged->Position() : -1;
    // The place is counted with the dragged column still in its old spot, but MoveColumn() takes
    // it out first. Dragging position 1 to the right side of position 3 gives 4, then 3.
    int p = target->Position() + (dropMode == dmmRight ? 1 : 0);
    if (p > dragged->Position())
        --p;
    return p;
}

void HeaderView::paintEvent(QPaintEvent *)
{
    if (!m_tree)
        return;
    QPainter p(this);
    m_tree->paintHeader(p, width());
}

bool HeaderView::event(QEvent *e)
{
    // Events that still arrive while the tree is being destroyed stop here, so the mouse handlers
    // below use m_tree unchecked.
    if (!m_tree) {
        e->ignore();
        return false;
    }
    return QWidget::event(e);
}

void HeaderView::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    pressPos = pos;
    pressButton = buttonOf(e->button());
    const TVTHeader *h = m_tree->Header();
    // A column edge wins over the column itself: a press in the resize zone gives no OnHeaderClick
    // on release.
    if (e->button() == Qt::LeftButton && h->Options().Contains(hoColumnResize)) {
        const TColumnIndex c = resizeColumnAt(pos.x());
        if (c != NoColumn) {
            mode = Mode::Resizing;
            pressColumn = c;
            resizeStartWidth = h->Columns()->Items(c)->Width();
            if (m_tree->OnBeforeColumnWidthTracking)
                m_tree->OnBeforeColumnWidthTracking(
                    m_tree->Header(), c, shiftOf(e->modifiers(), e->buttons()));
            return;
        }
    }
    mode = Mode::Pressed;
    pressColumn = h->Columns()->ColumnFromX(unscrolled(pos.x()));
    update();
}

void HeaderView::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    TVirtualTreeColumns *cols = m_tree->Header()->Columns();
    switch (mode) {
    case Mode::Resizing:
        // The width is worked out from the press, not added up move by move: 80 wide, pressed at x
        // 200 and now at 215, gives 95.
        if (TVirtualTreeColumn *c = cols->Items(pressColumn))
            c->SetWidth(std::max(c->MinWidth(), resizeStartWidth + pos.x() - pressPos.x()));
        break;
    case Mode::Pressed: {
        const TVirtualTreeColumn *c = cols->Items(pressColumn);
        if (c && pressButton == mbLeft && m_tree->Header()->Options().Contains(hoDrag)
            && c->Options().Contains(coDraggable)
            && (pos - pressPos).manhattanLength() >= DragThreshold) {
            // Both axes add up in the distance, so 3 across and 2 down already reach the threshold
            // of 5; anything shorter stays a click.
            mode = Mode::Dragging;
            updateDrop(pos);
        }
        break;
    }
    case Mode::Dragging:
        updateDrop(pos);
        break;
    case Mode::None: {
        const TColumnIndex over = cols->ColumnFromX(unscrolled(pos.x()));
        if (over != hoverColumn) {
            hoverColumn = over;
            update();
        }
        setCursor(resizeColumnAt(pos.x()) != NoColumn
                    && m_tree->Header()->Options().Contains(hoColumnResize)
                ? Qt::SplitHCursor
                : Qt::ArrowCursor);
        break;
    }
    }
    if (m_tree->OnHeaderMouseMove)
        m_tree->OnHeaderMouseMove(
            m_tree->Header(), shiftOf(e->modifiers(), e->buttons()), pos.x(), pos.y());
}

void HeaderView::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // The mode is reset before the handlers run, so code they call finds the strip at rest.
    const Mode was = mode;
    mode = Mode::None;
    switch (was) {
    case Mode::Resizing:
        m_tree->DoColumnResized(pressColumn);
        break;
    case Mode::Dragging: {
        const TColumnIndex column = pressColumn;
        // dropPosition() reads dropColumn and dropMode, so it has to run before they are cleared.
        const int newPosition = dropPosition();
        dropColumn = NoColumn;
        dropMode = dmmNone;
        // Five pixels above or below the strip still count as a drop on it. Further off, or past
        // its left or right end, the column was dragged out and keeps its position.
        if (!rect().adjusted(0, -DragThreshold, 0, DragThreshold).contains(pos)) {
            if (m_tree->OnHeaderDraggedOut) {
                const QPoint p = m_tree->ClientWidget()->mapFromGlobal(mapToGlobal(pos));
                m_tree->OnHeaderDraggedOut(m_tree->Header(), column, TPoint(p.x(), p.y()));
            }
        } else if (TVirtualTreeColumn *c = m_tree->Header()->Columns()->Items(column)) {
            const int oldPosition = c->Position();
            m_tree->Header()->Columns()->MoveColumn(column, newPosition);
            m_tree->DoHeaderDragged(column, oldPosition);
        }
        break;
    }
    case Mode::Pressed:
        // Letting go outside the strip cancels the click.
        if (rect().contains(pos) && m_tree->OnHeaderClick)
            m_tree->OnHeaderClick(
                m_tree->Header(), hitInfo(pos, buttonOf(e->button()), e->modifiers()));
        break;
    case Mode::None:
        break;
    }
    pressColumn = NoColumn;
    update();
}

void HeaderView::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The release that follows a double click then finds no mode and gives no further
    // OnHeaderClick.
    mode = Mode::None;
    if (m_tree->OnHeaderDblClick)
        m_tree->OnHeaderDblClick(m_tree->Header(),
            hitInfo(e->position().toPoint(), buttonOf(e->button()), e->modifiers()));
}

void HeaderView::leaveEvent(QEvent *)
{
    if (hoverColumn != NoColumn) {
        hoverColumn = NoColumn;
        update();
    }
}

// ---- TreeView

TreeView::TreeView(TBaseVirtualTree *tree)
    : m_tree(tree)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The mouse goes to the viewport, so tracking is set there; OnMouseMove then comes without a
    // button held.
    viewport()->setMouseTracking(true);
    // paintRows() fills the background itself.
    viewport()->setAutoFillBackground(false);
    header = new HeaderView(tree, this);
    header->setObjectName(QStringLiteral("header"));
}

void TreeView::detach()
{
    // The strip holds its own copy of the pointer, so both have to be cleared.
    m_tree = nullptr;
    header->detach();
}

void TreeView::layoutHeader(int headerHeight, int clientWidth)
{
    // The margin pushes the viewport down and the strip fills the band this frees. A height of 0
    // gives the band back to the rows.
    setViewportMargins(0, headerHeight, 0, 0);
    header->setGeometry(0, 0, clientWidth, headerHeight);
    header->setVisible(headerHeight > 0);
}

bool TreeView::event(QEvent *e)
{
    if (!m_tree) {
        e->ignore();
        return false;
    }
    return QAbstractScrollArea::event(e);
}

void TreeView::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    // An exception must not unwind through Qt's event dispatch.
    try {
        m_tree->paintRows(p, e->rect());
    } catch (const std::exception &ex) {
        qWarning("Painting the rows failed: %s", ex.what());
    }
}

void TreeView::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    m_tree->UpdateScrollBars();
}

void TreeView::scrollContentsBy(int dx, int dy)
{
    // The scroll bars call this directly, not through event(), so it needs its own check.
    if (!m_tree)
        return;
    viewport()->update();
    // The strip follows the rows sideways but not up and down.
    if (dx)
        header->update();
    m_tree->scrolled(dx, dy);
}

bool TreeView::viewportEvent(QEvent *e)
{
    // The viewport's events arrive here without passing event().
    if (!m_tree)
        return false;
    switch (e->type()) {
    case QEvent::ToolTip:
        return m_tree->viewportToolTip(static_cast<QHelpEvent *>(e));
    case QEvent::Leave:
        m_tree->viewportLeave();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void TreeView::keyPressEvent(QKeyEvent *e)
{
    // QAbstractScrollArea would scroll on the arrow and page keys; the tree deals with keys in its
    // WidgetEvent().
    e->ignore();
}

void TreeView::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    // Selected rows have another colour while the tree has the focus, so gaining or losing it
    // needs a repaint.
    viewport()->update();
}

void TreeView::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

} // namespace vdx

// The Qt widgets behind a virtual tree: the scroll area that shows the rows and the column header
// strip above them. They paint through the tree and hand it their input; once the tree is going
// (detach) nothing reaches it any more.
#pragma once

#include "platform/vdx/virtualtrees.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QWidget>

namespace vdx {

// The column header strip above the rows.
class HeaderView : public QWidget
{
public:
    HeaderView(TBaseVirtualTree *tree, QWidget *parent);

    void detach() { m_tree = nullptr; }

    enum class Mode { None, Pressed, Resizing, Dragging };
    Mode mode = Mode::None;
    TColumnIndex pressColumn = NoColumn;
    TMouseButton pressButton = mbLeft;
    QPoint pressPos;
    int resizeStartWidth = 0;
    TColumnIndex hoverColumn = NoColumn;
    TColumnIndex dropColumn = NoColumn;
    TVTDropMarkMode dropMode = dmmNone;

    int unscrolled(int x) const { return x + m_tree->OffsetX(); }
    // The visible column whose right edge is within the resize zone of x.
    TColumnIndex resizeColumnAt(int x) const;
    TVTHeaderHitInfo hitInfo(
        const QPoint &pos, TMouseButton button, Qt::KeyboardModifiers mods) const;
    void updateDrop(const QPoint &pos);
    // The position the dragged column takes when dropped now.
    int dropPosition() const;

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *) override;

private:
    TBaseVirtualTree *m_tree;
};

// The scroll area: paints only the rows in its viewport and hands input to the tree.
class TreeView : public QAbstractScrollArea
{
public:
    explicit TreeView(TBaseVirtualTree *tree);

    HeaderView *header;

    void detach();
    void layoutHeader(int headerHeight, int clientWidth);

protected:
    // Nothing reaches a tree that is being destroyed.
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *e) override { m_tree->viewportMousePress(e); }
    void mouseReleaseEvent(QMouseEvent *e) override { m_tree->viewportMouseRelease(e); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { m_tree->viewportMouseDoubleClick(e); }
    void mouseMoveEvent(QMouseEvent *e) override { m_tree->viewportMouseMove(e); }
    bool viewportEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    TBaseVirtualTree *m_tree;
};

} // namespace vdx

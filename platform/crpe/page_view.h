// The component's page view: paints the one page on screen at the zoom set, moves between
// pages, marks a search hit and reports clicks on hyperlinks.
#pragma once

#include "platform/crpe/layout.h"
#include "platform/crpe/output.h"

#include <QAbstractScrollArea>
#include <memory>

namespace crpe {

class PageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    PageView(TCrpe *owner, QWidget *parent);
    ~PageView() override;

    void setResult(const Result *r);
    int page() const { return m_page; }
    void setPage(int page); // clamped; tells the component when it changed
    // mode 0 100 %, 1 page width, 2 whole page; a magnification > 0 wins.
    void setZoom(int mode, int magnification);
    void setLinkCursor(int cursor);
    bool search(const QString &text);
    void showView();
    double scale() const; // device pixels per twip
    int markedOp() const { return m_mark; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    void updateScrollBars();
    int linkAt(const QPoint &pos) const;
    // The page on screen, laid out when first asked for; null when it cannot be.
    const Page *laidPage() const;

    TCrpe *m_owner;
    const Result *m_result = nullptr;
    std::unique_ptr<FontCache> m_fonts;
    int m_page = 0;
    int m_mode = 0;
    int m_magnification = -1;
    int m_linkCursor = 0;
    int m_mark = -1;
    int m_searchPage = 0, m_searchOp = -1;
    QString m_searchText;
};

} // namespace crpe

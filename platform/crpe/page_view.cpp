#include "platform/crpe/page_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace crpe {

PageView::PageView(TCrpe *owner, QWidget *parent) : QAbstractScrollArea(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("CrpePageView"));
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    if (parent) {
        setGeometry(parent->rect());
    }
}

PageView::~PageView() = default;

void PageView::setResult(const Result *r)
{
    m_result = r;
    m_fonts = r ? std::make_unique<FontCache>(*r) : nullptr;
    m_mark = -1;
    m_searchOp = -1;
    if (r && m_page >= r->pageCount())
        m_page = std::max(r->pageCount() - 1, 0);
    updateScrollBars();
    viewport()->update();
}

void PageView::setPage(int page)
{
    if (!m_result)
        return;
    page = std::clamp(page, 0, std::max(m_result->pageCount() - 1, 0));
    if (page == m_page)
        return;
    m_page = page;
    m_mark = -1;
    verticalScrollBar()->setValue(0);
    viewport()->update();
    m_owner->pageViewChanged();
}

void PageView::setZoom(int mode, int magnification)
{
    m_mode = mode;
    m_magnification = magnification;
    updateScrollBars();
    viewport()->update();
}

void PageView::setLinkCursor(int cursor) { m_linkCursor = cursor; }

double PageView::scale() const
{
    const double base = logicalDpiX() / 1440.0;
    if (m_magnification > 0)
        return base * m_magnification / 100.0;
    if (!m_result)
        return base;
    const QSize vs = viewport()->size();
    if (m_mode == 1)
        return std::max(0.01, double(vs.width()) / m_result->pageWidth);
    if (m_mode == 2)
        return std::max(0.01, std::min(double(vs.width()) / m_result->pageWidth,
                                       double(vs.height()) / m_result->pageHeight));
    return base;
}

void PageView::updateScrollBars()
{
    if (!m_result)
        return;
    const double s = scale();
    const QSize vs = viewport()->size();
    const int w = int(m_result->pageWidth * s), h = int(m_result->pageHeight * s);
    horizontalScrollBar()->setRange(0, std::max(0, w - vs.width()));
    horizontalScrollBar()->setPageStep(vs.width());
    verticalScrollBar()->setRange(0, std::max(0, h - vs.height()));
    verticalScrollBar()->setPageStep(vs.height());
    verticalScrollBar()->setSingleStep(std::max(1, vs.height() / 20));
}

void PageView::showView()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    show();
    raise();
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
    if (!m_result || m_result->pageCount() == 0)
        return;
    const double s = scale();
    p.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    p.scale(s, s);
    p.fillRect(QRectF(0, 0, m_result->pageWidth, m_result->pageHeight), Qt::white);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintPage(p, *m_result, *m_fonts, m_page, m_mark);
}

void PageView::resizeEvent(QResizeEvent *)
{
    updateScrollBars();
}

int PageView::linkAt(const QPoint &pos) const
{
    if (!m_result || m_page >= m_result->pageCount())
        return -1;
    const double s = scale();
    const QPointF t((pos.x() + horizontalScrollBar()->value()) / s, (pos.y() + verticalScrollBar()->value()) / s);
    for (const Op &op : m_result->pages[size_t(m_page)].ops)
        if (op.link >= 0 && QRectF(op.x, op.y, op.w, op.h).contains(t))
            return op.link;
    return -1;
}

void PageView::mouseMoveEvent(QMouseEvent *e)
{
    const bool overLink = linkAt(e->position().toPoint()) >= 0;
    viewport()->setCursor(overLink && m_linkCursor != 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PageView::mouseReleaseEvent(QMouseEvent *e)
{
    const int link = linkAt(e->position().toPoint());
    if (link < 0 || !m_owner->wOnDrillHyperLink)
        return;
    bool cancel = false;
    m_owner->wOnDrillHyperLink(m_owner, m_result->links[size_t(link)], cancel);
}

void PageView::keyPressEvent(QKeyEvent *e)
{
    QScrollBar *v = verticalScrollBar();
    switch (e->key()) {
    case Qt::Key_PageDown:
        setPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        setPage(m_page - 1);
        return;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        return;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        return;
    case Qt::Key_Home:
        setPage(0);
        return;
    case Qt::Key_End:
        if (m_result)
            setPage(m_result->pageCount() - 1);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(e);
    }
}

bool PageView::search(const QString &text)
{
    if (!m_result || text.isEmpty() || m_result->pageCount() == 0)
        return false;
    if (text.compare(m_searchText, Qt::CaseInsensitive) != 0) {
        m_searchText = text;
        m_searchPage = m_page;
        m_searchOp = -1;
    }
    const int pages = m_result->pageCount();
    // From the op after the last hit to the end, then from the first page round to it.
    for (int step = 0; step <= pages; ++step) {
        const int pg = (m_searchPage + step) % pages;
        const std::vector<Op> &ops = m_result->pages[size_t(pg)].ops;
        const int from = step == 0 ? m_searchOp + 1 : 0;
        for (int i = from; i < int(ops.size()); ++i) {
            const Op &op = ops[size_t(i)];
            if (op.kind == OpKind::Text && op.text.contains(text, Qt::CaseInsensitive)) {
                m_searchPage = pg;
                m_searchOp = i;
                setPage(pg);
                m_mark = i;
                viewport()->update();
                return true;
            }
        }
    }
    return false;
}

} // namespace crpe

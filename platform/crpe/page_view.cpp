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
    if (const Page *page = laidPage())
        paintPage(p, *m_result, *m_fonts, *page, m_mark);
}

void PageView::resizeEvent(QResizeEvent *)
{
    updateScrollBars();
}

const Page *PageView::laidPage() const
{
    if (!m_result || m_page < 0 || m_page >= m_result->pageCount())
        return nullptr;
    try {
        const Page &page = m_result->page(m_page);
        return page.number == m_page ? &page : nullptr;
    } catch (const ECrpeError &) {
        return nullptr; // the component keeps the error as its last one
    }
}

int PageView::linkAt(const QPoint &pos) const
{
    if (!m_result || m_page >= m_result->pageCount())
        return -1;
    const double s = scale();
    const QPointF t((pos.x() + horizontalScrollBar()->value()) / s, (pos.y() + verticalScrollBar()->value()) / s);
    const Page *page = laidPage();
    if (!page)
        return -1;
    for (const Op &op : page->ops)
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
    const QString text = laidPage()->links[size_t(link)];
    m_owner->wOnDrillHyperLink(m_owner, text, cancel);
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
    // From the op after the last hit to the end, then from the first page round to it; the
    // pages are laid out as the search reaches them.
    const int start = m_searchPage, startOp = m_searchOp;
    int foundPage = -1, foundOp = -1, round = 0;
    const auto look = [&](const Page &page) {
        const int from = page.number == start && foundPage < 0 && round == 0 ? startOp + 1 : 0;
        const std::vector<Op> &ops = page.ops;
        for (int i = from; i < int(ops.size()); ++i) {
            const Op &op = ops[size_t(i)];
            if (op.kind == OpKind::Text && op.text.contains(text, Qt::CaseInsensitive)) {
                foundPage = page.number;
                foundOp = i;
                return false;
            }
        }
        return true;
    };
    try {
        m_result->forEachPage(look, start);
        round = 1;
        if (foundPage < 0)
            m_result->forEachPage(look, 0, start);
    } catch (const ECrpeError &) {
        return false;
    }
    if (foundPage < 0)
        return false;
    m_searchPage = foundPage;
    m_searchOp = foundOp;
    setPage(foundPage);
    m_mark = foundOp;
    viewport()->update();
    return true;
}

} // namespace crpe

/*
 * Wraps Qt's PDF view and document as a control when KM_HAVE_QT_PDF is defined. The constructor
 * builds the view, then the document, and joins them; a new source is loaded into that same
 * document. Without the define, building the view throws, so no instance comes to exist.
 */
#include "platform/vdx/vdxpdf.h"

#include "platform/rtl/hostpath.h"

#ifdef KM_HAVE_QT_PDF
#include <QPdfDocument>
#include <QPdfView>
#endif

#include <QWidget>

namespace {

std::unique_ptr<QWidget> makeView()
{
#ifdef KM_HAVE_QT_PDF
    auto view = std::make_unique<QPdfView>(nullptr);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    // The file list beside the viewer keeps the keyboard.
    view->setFocusPolicy(Qt::NoFocus);
    return view;
#else
    throw EOleError(QStringLiteral("Class not registered"));
#endif
}

} // namespace

struct TAcroPDF::Impl
{
#ifdef KM_HAVE_QT_PDF
    QPdfDocument document;
#endif
};

TAcroPDF::TAcroPDF(TComponent *owner)
    : TWinControl(owner, makeView())
    , m_impl(new Impl)
{
#ifdef KM_HAVE_QT_PDF
    static_cast<QPdfView *>(Widget())->setDocument(&m_impl->document);
#endif
}

TAcroPDF::~TAcroPDF()
{
#ifdef KM_HAVE_QT_PDF
    // The view must let go of the document here: m_impl is destroyed right after this body, before
    // the base class part.
    if (Widget())
        static_cast<QPdfView *>(Widget())->setDocument(nullptr);
#endif
}

bool TAcroPDF::Available()
{
#ifdef KM_HAVE_QT_PDF
    return true;
#else
    return false;
#endif
}

void TAcroPDF::Setsrc(const QString &path)
{
    LoadFile(path);
}

bool TAcroPDF::LoadFile(const QString &path)
{
    // The path is kept even when loading fails, so src() may name a document that is not shown.
    m_src = path;
#ifdef KM_HAVE_QT_PDF
    m_impl->document.close();
    return m_impl->document.load(rtl::NativePath(path)) == QPdfDocument::Error::None;
#else
    return false;
#endif
}

int TAcroPDF::PageCount() const
{
#ifdef KM_HAVE_QT_PDF
    return m_impl->document.status() == QPdfDocument::Status::Ready ? m_impl->document.pageCount()
                                                                    : 0;
#else
    return 0;
#endif
}

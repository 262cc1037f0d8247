/*
 * Shows an address as one rich-text link in a label; following the link asks OnBeforeNavigate2
 * first and hands the address to the desktop unless the handler cancels.
 */
#include "platform/vcl/shdocvw.h"

#include "platform/rtl/hooks.h"

#include <QLabel>
#include <QPointer>

TWebBrowser::TWebBrowser(TComponent *owner)
    : TWinControl(owner, std::make_unique<QLabel>())
{
    auto *etykieta = static_cast<QLabel *>(Widget());
    etykieta->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    etykieta->setWordWrap(true);
    etykieta->setTextFormat(Qt::RichText);
    etykieta->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    etykieta->setMargin(6);
    QObject::connect(etykieta, &QLabel::linkActivated, this, [this](const QString &link) {
        bool cancel = false;
        if (OnBeforeNavigate2)
            OnBeforeNavigate2(this, link, cancel);
        if (cancel)
            return;
        // The answer may come after the control has gone, so the callback holds a guarded pointer
        // and tests it first.
        rtl::hooks::openDocument(link, [self = QPointer<TWebBrowser>(this), link](bool taken) {
            if (!taken && self && self->OnNavigateError)
                self->OnNavigateError(self, link);
        });
    });
    SetBounds(0, 0, 300, 150);
}

void TWebBrowser::Navigate(const QString &url)
{
    m_url = url;
    // Escaping keeps a quote or an ampersand in the address from ending the attribute early.
    static_cast<QLabel *>(Widget())->setText(url.isEmpty()
            ? QString()
            : QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
}

// The web browser control. There is no browser engine here: the control shows the address it
// was sent to as a link, which opens in the desktop's browser.
#pragma once

#include "platform/vcl/controls.h"

#include <functional>

class TWebBrowser : public TWinControl
{
    Q_OBJECT
public:
    explicit TWebBrowser(TComponent *owner);

    // Goes to an address; an empty one shows nothing.
    void Navigate(const QString &url);
    // The address last navigated to.
    QString LocationURL() const { return m_url; }

    // A link the user follows, before the desktop is handed it: a handler that sets `cancel`
    // opens it itself.
    std::function<void(TObject *sender, const QString &url, bool &cancel)> OnBeforeNavigate2;
    // A link the user followed that no program on the desktop opened; heard when the desktop
    // says so.
    std::function<void(TObject *sender, const QString &url)> OnNavigateError;

private:
    QString m_url;
};

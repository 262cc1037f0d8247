// The empty host child window: an MDI child of the host's main window that hosts one edit window
// of a module (the first form it owns). It tells the host's main window of its birth, size
// changes and end, passes the close question on to the hosted window and frees itself when
// closed.
#pragma once

#include "contract/messages.h"
#include "platform/vcl/forms.h"
#include "platform/win/wintypes.h"

class Tpustak_child_form : public TForm
{
    Q_OBJECT
public:
    // The host's main form must be an MDI form. Posts WM_OKNO_NOWE with this window.
    explicit Tpustak_child_form(TComponent *Owner);
    ~Tpustak_child_form() override;

    // When set, the destructor also posts WM_MODUL_ZWOLNIJ with it.
    HINSTANCE UchwytModulu = nullptr;

    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void FormResize(TObject *Sender);
};

// The first form among the components the given component owns, in ownership order; null when
// there is none.
TForm *ZnajdzForme(TComponent *component);

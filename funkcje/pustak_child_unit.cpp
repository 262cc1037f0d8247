/*
 * Keeps the host's main form informed about an MDI child by messages that carry the child's window
 * handle, and links the child's closing to the form it hosts. The hosted form is looked up anew at
 * each close, so it may be added after construction. A close runs the query first, then the close
 * step, and ends in the destructor, which reports the end.
 */
#include "funkcje/pustak_child_unit.h"

#include "platform/win/messages.h"

namespace {

// Null without an application or a main form; the callers then skip their message.
HWND oknoHosta()
{
    TForm *main = Application ? Application->MainForm() : nullptr;
    return main ? main->Handle() : nullptr;
}

} // namespace

Tpustak_child_form::Tpustak_child_form(TComponent *Owner) : TForm(Owner)
{
    SetName(UniqueFormName(Owner, QStringLiteral("pustak_child_form")));
    SetClientWidth(635);
    SetClientHeight(300);
    SetColor(clBtnFace);
    Font()->SetName(QStringLiteral("Segoe UI"));
    Font()->SetSize(8);
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
    OnCloseQuery = [this](TObject *s, bool &c) { FormCloseQuery(s, c); };
    OnResize = [this](TObject *s) { FormResize(s); };
    SetFormStyle(fsMDIChild);
    SetWindowState(wsMaximized);
    // Posted, not sent: the host handles it from its message loop, after this constructor has
    // finished.
    if (HWND host = oknoHosta())
        PostMessage(host, WM_OKNO_NOWE, WPARAM(Handle()), 0);
}

Tpustak_child_form::~Tpustak_child_form()
{
    if (HWND host = oknoHosta()) {
        // Sent, so the host deals with it while the handle still belongs to this window. The
        // module message is posted instead, to be taken up after this destructor has returned.
        SendMessage(host, WM_OKNO_USUNIETE, WPARAM(Handle()), 0);
        if (UchwytModulu)
            PostMessage(host, WM_MODUL_ZWOLNIJ, WPARAM(UchwytModulu), 0);
    }
}

void Tpustak_child_form::FormCloseQuery(TObject *, bool &CanClose)
{
    // With no hosted form CanClose keeps the value it came with.
    if (TForm *hosted = ZnajdzForme(this))
        CanClose = hosted->CloseQuery();
}

void Tpustak_child_form::FormClose(TObject *, TCloseAction &Action)
{
    Action = caFree;
    // The hosted window's own close step (its session row, nested windows); its consent was
    // already asked by the close query.
    if (TForm *hosted = ZnajdzForme(this)) {
        // Calls the handler directly, because Close would ask the hosted form's query a second
        // time. The action it chooses is ignored: the hosted form is owned by this one and goes
        // with it.
        if (hosted->OnClose) {
            TCloseAction hostedAction = caHide;
            hosted->OnClose(hosted, hostedAction);
        }
    }
}

void Tpustak_child_form::FormResize(TObject *)
{
    if (HWND host = oknoHosta())
        SendMessage(host, WM_OKNO_ROZMIAR, WPARAM(Handle()), 0);
}

TForm *ZnajdzForme(TComponent *component)
{
    if (!component)
        return nullptr;
    // Looks at direct components only; a form nested deeper is not found.
    for (int i = 0; i < component->ComponentCount(); ++i)
        if (auto *form = qobject_cast<TForm *>(component->Components(i)))
            return form;
    return nullptr;
}

/*
 * Recognises a record's editor by its id and mode, whether it sits on a tab page or inside a child
 * window, and sees a new editor through its caption, its message to the host and its link to the
 * list. Both searches rest on the same test, so an edit and a copy of one record count as
 * different editors. Messages go to the main form's window.
 */
#include "ramka/edit_windows.h"

#include "contract/messages.h"
#include "ramka/list_text_rules.h"
#include "ramka/ramka_services.h"

namespace ramka {

int editorMode(bool copy)
{
    return copy ? 2 : 0;
}

bool isEditorOf(TComponent *component, int id, int mode)
{
    auto *editor = dynamic_cast<RecordEditWindow *>(component);
    return editor && editor->Get_id() == id && editor->Get_Tryb() == mode;
}

// Hidden pages are skipped but still counted, so the result indexes Pages directly: with page 0
// hidden and the editor on page 1, it is 1.
int editorTab(TTabSheet *sheet, int id, int mode)
{
    TPageControl *pages = sheet ? sheet->PageControl() : nullptr;
    if (!pages)
        return -1;
    for (int i = 0; i < pages->PageCount(); ++i) {
        TTabSheet *page = pages->Pages(i);
        if (!page->TabVisible())
            continue;
        for (int c = 0; c < page->ComponentCount(); ++c)
            if (isEditorOf(page->Components(c), id, mode))
                return i;
    }
    return -1;
}

TForm *editorWindow(TForm *owner, int id, int mode)
{
    if (!owner)
        return nullptr;
    std::vector<TForm *> windows;
    ZnajdzPodrzedneFormularze(owner, windows);
    for (TForm *w : windows)
        if (isEditorOf(ZnajdzForme(w), id, mode))
            return w;
    return nullptr;
}

QString editorCaption(const QString &templ, TDataSet *dataSet, const QString &libraryName,
    const std::function<void()> &missing)
{
    // When both fields read the same, say "B7", the shortened template gives the box once instead
    // of "B7 B7".
    QString text = templ;
    const QString edit = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Edycja"));
    if (libraryName == QLatin1String("gpslist.dll")
        && templ == edit + QStringLiteral(" %boxid %nazwa_pelna") && dataSet) {
        TField *box = dataSet->FindField(QStringLiteral("boxid"));
        TField *name = dataSet->FindField(QStringLiteral("nazwa_pelna"));
        if (box && name && box->Text() == name->Text())
            text = edit + QStringLiteral(" %boxid");
    }
    QStringList absent;
    const QString result = fillCaptionTemplate(
        text,
        [dataSet](const QString &field) -> std::optional<QString> {
            TField *f = dataSet && !field.isEmpty() ? dataSet->FindField(field) : nullptr;
            if (!f)
                return std::nullopt;
            return f->Text();
        },
        &absent);
    // Runs only after the caption is complete, once for each entry the filler left in the list.
    if (missing)
        for (int i = 0; i < absent.size(); ++i)
            missing();
    return result;
}

namespace {

HWND hostMainWindow()
{
    TForm *main = Application ? Application->MainForm() : nullptr;
    return main ? HWND(main->Handle()) : nullptr;
}

} // namespace

QString copyCaption()
{
    return PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_miasto__ramka_lista_fr__pKopiowanie"))
        + QStringLiteral(" - ") + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Nowy"));
}

// An exception from the edit ends here, so the caller gets no sign of failure; what it must know
// has to be recorded inside the edit.
void editTellingHost(const std::function<void()> &edit)
{
    SendMessage(hostMainWindow(), WM_LISTA_EDYCJA, 0, 0);
    try {
        edit();
    } catch (...) {
        // The host hears the closing message whatever the edit did.
    }
    SendMessage(hostMainWindow(), WM_LISTA_EDYCJA, 1, 0);
}

void tagEditor(TComponent *window, TForm *listForm)
{
    if (!window)
        return;
    // The tag is the bare address of the list form and keeps nothing alive.
    const intptr_t form = reinterpret_cast<intptr_t>(listForm);
    window->SetTag(form);
    if (TForm *editor = ZnajdzForme(window))
        editor->SetTag(form);
}

void settleNewEditor(Tpustak_child_form *container, bool copy,
    const std::function<std::optional<QString>()> &caption,
    const std::function<void(TComponent *)> &link)
{
    // An edit passes without a check for a built editor; only a copy can reach the closing branch.
    if (!copy || ZnajdzForme(container)) {
        if (const std::optional<QString> text = caption())
            container->SetCaption(*text);
        // Sent after SetCaption, so the window already bears its caption when the host is told.
        SendMessage(hostMainWindow(), WM_OKNO_TYTUL, WPARAM(container->Handle()), 0);
        link(container);
    } else {
        link(container);
        container->Close();
    }
}

} // namespace ramka

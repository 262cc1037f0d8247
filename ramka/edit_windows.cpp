#include "ramka/edit_windows.h"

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
    if (missing)
        for (int i = 0; i < absent.size(); ++i)
            missing();
    return result;
}

} // namespace ramka

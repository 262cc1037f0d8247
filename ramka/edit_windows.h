// The edit windows a list opened: finding the one already open for a record (on a tab of the
// list's page control or among the host's child windows), their captions from a template, and
// settling a new one with the host. Both list frames open and find their editors through these
// steps.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class TComponent;
class TDataSet;
class TForm;
class TTabSheet;
class Tpustak_child_form;

namespace ramka {

// The edit window's mode for an edit or a copy (0 edit, 1 new, 2 copy).
int editorMode(bool copy);

// The component is an edit window for the record in that mode.
bool isEditorOf(TComponent *component, int id, int mode);

// The index of the first visible page of the sheet's page control that holds the editor; -1
// when none (page 0 is a page like any other).
int editorTab(TTabSheet *sheet, int id, int mode);

// Among the host's child windows of the form, the one hosting the editor; null when none.
TForm *editorWindow(TForm *owner, int id, int mode);

// The caption from the template: each "%<field>" filled once with the field's text of the
// current row (a "gpslist.dll" list names a box once when its name is the box). A placeholder
// that names no field gives "" and calls missing once.
QString editorCaption(const QString &templ, TDataSet *dataSet, const QString &libraryName,
    const std::function<void()> &missing);

// The caption of a window that copies a record.
QString copyCaption();

// Runs an edit with the host's main window told before (WM_EDYCJA 0) and after (1), whatever
// the edit throws.
void editTellingHost(const std::function<void()> &edit);

// Tags the window and the edit form it holds with the list's form, so the list finds its
// editors again.
void tagEditor(TComponent *window, TForm *listForm);

// The end of opening a record in a new container window. One that holds an editor, or any that
// is not a copy, takes the caption the list gives (none keeps its own), is named to the host and
// linked; a copy that built nothing is linked and closed, so no empty window stays behind.
void settleNewEditor(Tpustak_child_form *container, bool copy,
    const std::function<std::optional<QString>()> &caption,
    const std::function<void(TComponent *)> &link);

} // namespace ramka

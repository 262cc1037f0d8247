// The edit windows a list opened: finding the one already open for a record (on a tab of the
// list's page control or among the host's child windows), and their captions from a template.
// Both list frames open and find their editors through these steps.
#pragma once

#include <QString>
#include <functional>

class TComponent;
class TDataSet;
class TForm;
class TTabSheet;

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

} // namespace ramka

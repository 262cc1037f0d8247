/*
 * Creates the main buttons of a list frame and keeps their enabled state in step with the pop-up
 * menu. buildMainToolButtons fills the button pointers in ListFrameParts, and menuFollowsButtons
 * later reads the same pointers, so it must run after that and once the menu items exist. Since
 * the menu copies the buttons, disableButtonsOfDisabledGrid has to come before menuFollowsButtons
 * for the menu to show its effect.
 */
#include "ramka/list_tool_bar.h"

namespace ramka {

// The owner frees the button; the bar is only the parent it is shown on.
TToolButton *newToolButton(
    TComponent *owner, TToolBar *bar, const QString &name, const QString &hint)
{
    auto *b = new TToolButton(owner);
    b->SetName(name);
    b->SetParent(bar);
    if (!hint.isEmpty())
        b->SetHint(hint);
    return b;
}

void buildMainToolButtons(
    TComponent *owner, ListFrameParts &parts, bool withHints, const ListFrameHandlers &handlers)
{
    // Needs parts.ToolBar already set. Hints are read as UTF-8 because they hold Polish letters;
    // the names are plain ASCII.
    const auto button = [&](const char *name, const char *hint, const TNotifyEvent &onClick) {
        TToolButton *b = newToolButton(owner, parts.ToolBar, QString::fromLatin1(name),
            withHints ? QString::fromUtf8(hint) : QString());
        b->OnClick = onClick;
        return b;
    };
    parts.nowy = button("nowy", "Nowy wpis", handlers.nowyClick);
    parts.edycja = button("edycja", "Edycja", handlers.edycjaClick);
    parts.usun = button("usun", "Usuń wpis", handlers.usunClick);
    parts.nkopiowanie = button("nkopiowanie", "Kopiuj z", handlers.nkopiowanieClick);
    parts.odswiez = button("odswiez", "Odśwież listę", handlers.odswiezClick);
    parts.usunfiltry = button("usunfiltry", "Wyłącz filtry kolumn", handlers.usunfiltryClick);
    parts.zapisz = button("zapisz", "Zapisz listę do pliku", handlers.zapiszClick);
    parts.podglad = button("podglad", "Podgląd wydruku", handlers.podgladClick);
    parts.widoczne = button("widoczne", "Dostosuj widoczne kolumny", handlers.widoczneClick);
    parts.reset = button("reset", "Resetuj ustawienia listy", handlers.resetClick);
    parts.dostosuj_szerokosc = button(
        "dostosuj_szerokosc", "Dostosuj szerokość kolumn", handlers.dostosuj_szerokoscClick);
    parts.tbImportZPliku = button("tbImportZPliku", "Import z pliku", handlers.tbImportZPlikuClick);
    parts.tbExportDoPliku = button("tbExportDoPliku", "Eksport", handlers.tbExportDoPlikuClick);
    // The image follows from the place in this list, from nowy with 0 to tbExportDoPliku with 12.
    // A button added in the middle shifts the images of those after it.
    int image = 0;
    for (TToolButton *b : { parts.nowy, parts.edycja, parts.usun, parts.nkopiowanie, parts.odswiez,
             parts.usunfiltry, parts.zapisz, parts.podglad, parts.widoczne, parts.reset,
             parts.dostosuj_szerokosc, parts.tbImportZPliku, parts.tbExportDoPliku })
        b->SetImageIndex(image++);
    parts.usunfiltry->SetEnabled(false);
    parts.tbImportZPliku->SetVisible(false);
    parts.tbExportDoPliku->SetVisible(false);
}

void menuFollowsButtons(ListFrameParts &parts, bool rows)
{
    parts.pnowy->SetEnabled(parts.nowy->Enabled());
    parts.pedycja->SetEnabled(parts.edycja->Enabled());
    parts.pusun->SetEnabled(parts.usun->Enabled());
    parts.pzapisz->SetEnabled(parts.zapisz->Enabled());
    parts.ppodglad->SetEnabled(parts.podglad->Enabled());
    parts.pwidoczne->SetEnabled(parts.widoczne->Enabled());
    // Marking rows has no button to follow, so the caller says whether there are rows.
    parts.pZaznaczAll->SetEnabled(rows);
    parts.pOdznaczAll->SetEnabled(rows);
    // This button is set here rather than read, and must be set before its menu item copies it on
    // the next line.
    parts.nkopiowanie->SetEnabled(parts.nowy->Enabled() && parts.edycja->Enabled());
    parts.pKopiowanie->SetEnabled(parts.nkopiowanie->Enabled());
}

// Does not look at the grid: the caller calls it when the grid is disabled, and enabling the
// buttons again is also left to the caller. A button without a parent is disabled too.
void disableButtonsOfDisabledGrid(TComponent *frame)
{
    for (int i = 0; i < frame->ComponentCount(); ++i)
        if (auto *b = qobject_cast<TToolButton *>(frame->Components(i)))
            if (!b->Parent() || b->Parent()->Name() != QLatin1String("ToolBar1"))
                b->SetEnabled(false);
}

} // namespace ramka

// The main tool bar both list frames build: thirteen buttons in their designed order, each
// showing the image of its place in the bar's image list and wired to the frame's handler of
// the same name. Import and export stand hidden until a list offers them; "usunfiltry" waits
// for a filter.
#pragma once

#include "platform/vcl/comctrls.h"
#include "platform/vcl/menus.h"

#include <QString>

namespace ramka {

// A tool button named and placed on its bar; an empty hint leaves it none.
TToolButton *newToolButton(
    TComponent *owner, TToolBar *bar, const QString &name, const QString &hint = QString());

// The frame's main buttons on its ToolBar; withHints gives them the designed hints.
template <class Frame> void buildMainToolButtons(Frame *f, bool withHints)
{
    const auto button = [&](const char *name, const char *hint) {
        return newToolButton(f, f->ToolBar, QString::fromLatin1(name),
            withHints ? QString::fromUtf8(hint) : QString());
    };
    f->nowy = button("nowy", "Nowy wpis");
    f->edycja = button("edycja", "Edycja");
    f->usun = button("usun", "Usuń wpis");
    f->nkopiowanie = button("nkopiowanie", "Kopiuj z");
    f->odswiez = button("odswiez", "Odśwież listę");
    f->usunfiltry = button("usunfiltry", "Wyłącz filtry kolumn");
    f->zapisz = button("zapisz", "Zapisz listę do pliku");
    f->podglad = button("podglad", "Podgląd wydruku");
    f->widoczne = button("widoczne", "Dostosuj widoczne kolumny");
    f->reset = button("reset", "Resetuj ustawienia listy");
    f->dostosuj_szerokosc = button("dostosuj_szerokosc", "Dostosuj szerokość kolumn");
    f->tbImportZPliku = button("tbImportZPliku", "Import z pliku");
    f->tbExportDoPliku = button("tbExportDoPliku", "Eksport");
    int image = 0;
    for (TToolButton *b : { f->nowy, f->edycja, f->usun, f->nkopiowanie, f->odswiez, f->usunfiltry,
             f->zapisz, f->podglad, f->widoczne, f->reset, f->dostosuj_szerokosc, f->tbImportZPliku,
             f->tbExportDoPliku })
        b->SetImageIndex(image++);
    f->usunfiltry->SetEnabled(false);
    f->tbImportZPliku->SetVisible(false);
    f->tbExportDoPliku->SetVisible(false);
    f->nowy->OnClick = [f](TObject *s) { f->nowyClick(s); };
    f->edycja->OnClick = [f](TObject *s) { f->edycjaClick(s); };
    f->usun->OnClick = [f](TObject *s) { f->usunClick(s); };
    f->nkopiowanie->OnClick = [f](TObject *s) { f->nkopiowanieClick(s); };
    f->odswiez->OnClick = [f](TObject *s) { f->odswiezClick(s); };
    f->usunfiltry->OnClick = [f](TObject *s) { f->usunfiltryClick(s); };
    f->zapisz->OnClick = [f](TObject *s) { f->zapiszClick(s); };
    f->podglad->OnClick = [f](TObject *s) { f->podgladClick(s); };
    f->widoczne->OnClick = [f](TObject *s) { f->widoczneClick(s); };
    f->reset->OnClick = [f](TObject *s) { f->resetClick(s); };
    f->dostosuj_szerokosc->OnClick = [f](TObject *s) { f->dostosuj_szerokoscClick(s); };
    f->tbImportZPliku->OnClick = [f](TObject *s) { f->tbImportZPlikuClick(s); };
    f->tbExportDoPliku->OnClick = [f](TObject *s) { f->tbExportDoPlikuClick(s); };
}

// The pop-up menu allows what the buttons allow; copying needs both new and edit.
template <class Frame> void menuFollowsButtons(Frame *f, bool rows)
{
    f->pnowy->SetEnabled(f->nowy->Enabled());
    f->pedycja->SetEnabled(f->edycja->Enabled());
    f->pusun->SetEnabled(f->usun->Enabled());
    f->pzapisz->SetEnabled(f->zapisz->Enabled());
    f->ppodglad->SetEnabled(f->podglad->Enabled());
    f->pwidoczne->SetEnabled(f->widoczne->Enabled());
    f->pZaznaczAll->SetEnabled(rows);
    f->pOdznaczAll->SetEnabled(rows);
    f->nkopiowanie->SetEnabled(f->nowy->Enabled() && f->edycja->Enabled());
    f->pKopiowanie->SetEnabled(f->nkopiowanie->Enabled());
}

// With the grid disabled, every tool button the frame owns is too, but those on a derived
// list's "ToolBar1".
void disableButtonsOfDisabledGrid(TComponent *frame);

} // namespace ramka

// Parts both list frames design alike. The controls they both hold, and the state the shared
// steps read and keep, stand in one struct each frame derives from, under the list frame's
// names; the steps that build and wire them, and the shared steps, are plain functions of that
// struct, with the frame's handlers handed over as events. Each frame keeps what it designs its
// own way (sizes, captions, shortcuts), its grid, and its own state.
#pragma once

#include "ramka/print_column_chooser.h"
#include "ramka/ramka_types.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/classes.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"

#include <QString>

class TDataSource;
class THeaderControl;
class TStatusBar;
class TVDXADODataSet;
class TVDXComboBox;
class TVDXDateTimePickerEdit;
class TVDXEdit;

namespace ramka {

// The designed controls both list frames hold, none until the frame builds them, and the state
// the shared steps read and keep, under the list frame's names.
struct ListFrameParts
{
    // The tool bar strip.
    TPanel *pPanelGlowny = nullptr;
    TToolBar *ToolBar = nullptr;
    TToolButton *nowy = nullptr, *edycja = nullptr, *usun = nullptr, *nkopiowanie = nullptr,
                *odswiez = nullptr, *usunfiltry = nullptr, *zapisz = nullptr, *podglad = nullptr,
                *widoczne = nullptr, *reset = nullptr, *dostosuj_szerokosc = nullptr,
                *tbImportZPliku = nullptr, *tbExportDoPliku = nullptr;
    TToolBar *ToolBarDodatkowy = nullptr;

    // The filter strip.
    TPanel *pPanelFiltry = nullptr;
    TToolBar *tbZapiszFiltryListy = nullptr;
    TToolButton *bZapiszFiltryListy = nullptr;
    TVDXComboBox *zakres_dat = nullptr;
    TVDXComboBox *ktora_data = nullptr;
    TVDXDateTimePickerEdit *okres_od = nullptr;
    TVDXDateTimePickerEdit *okres_do = nullptr;
    TToolBar *tbOkres_zastosuj = nullptr;
    TToolButton *bOkres_zastosuj = nullptr;
    TVDXEdit *szukany_tekst = nullptr;
    TToolBar *tbWyszukiwanieFrazy = nullptr;
    TToolButton *bWyszWgFrazyZastosuj = nullptr, *bSzukany_tekst = nullptr;
    TPopupMenu *pmWyszWgFrazy = nullptr;

    // The rows, the status bar and the summary row's parts.
    TVDXADODataSet *Lista = nullptr;
    TDataSource *ListaDS = nullptr;
    TStatusBar *StatusBar = nullptr;
    TPanel *pPanelDoRozPodsumowania = nullptr;
    TPopupMenu *pmPodsumowanie = nullptr;
    TMenuItem *Kopiujdoschowka = nullptr;

    // The grid's pop-up menu.
    TPopupMenu *dostosuj_popup = nullptr;
    TMenuItem *pnowy = nullptr, *pedycja = nullptr, *pusun = nullptr, *pKopiowanie = nullptr,
              *Odwiez1 = nullptr, *NZaznaczKreska = nullptr, *pZaznaczAll = nullptr,
              *pOdznaczAll = nullptr, *pzapisz = nullptr, *ppodglad = nullptr, *pwidoczne = nullptr;

    // The components without a window.
    TADOStoredProc *usuwanie = nullptr, *usun_rekord = nullptr, *UsunPowiazPliki = nullptr;
    TADOQuery *qListaPowiazPliki = nullptr;
    TADOQuery *kwerkaTarno = nullptr;
    TSaveDialog *SD = nullptr;
    TOpenDialog *OD = nullptr;
    TTimer *Timer1 = nullptr;

    // The column-value filters, one per grid column, and what they are made from: the texts a
    // check-box column shows, its fields, and the fields that offer no filter.
    std::unique_ptr<TFilterCollector> Filtry;
    QString TekstTak;
    QString TekstNie;
    TStringList KolumnyCheckBox;
    TStringList KolumnyBezFiltru;
    // The phrase search's columns ("#" in front of an integer column).
    TStringList KolumnyWyszukiwania;

    // The summary row under the grid, and the summed fields (a derived list makes the list),
    // each with the section that shows its sum as its object.
    THeaderControl *PodsumowanieHeader = nullptr;
    std::unique_ptr<TStringList> KolumnyPodsumowania;

    // The print column chooser's rows of the last print.
    std::deque<PrintColumn> WierszeWydruku;
};

// The frame's handlers the shared parts are bound to, named as the frames name them.
struct ListFrameHandlers
{
    // The main tool bar's buttons.
    TNotifyEvent nowyClick, edycjaClick, usunClick, nkopiowanieClick, odswiezClick, usunfiltryClick,
        zapiszClick, podgladClick, widoczneClick, resetClick, dostosuj_szerokoscClick,
        tbImportZPlikuClick, tbExportDoPlikuClick;
    // The pop-up menu ("Odwiez1" refreshes as the button does).
    TNotifyEvent pnowyClick, pedycjaClick, pusunClick, pKopiowanieClick, pZaznaczAllClick,
        pOdznaczAllClick, pzapiszClick, ppodgladClick, pwidoczneClick, dostosuj_popupPopup;
    // The timer that reopens the edit windows of the last session.
    TNotifyEvent Timer1Timer;
};

// A tool bar named and placed on its parent.
TToolBar *newToolBar(TComponent *owner, TWinControl *parent, const QString &name);
// A menu item named and captioned, added at the end of the menu.
TMenuItem *newMenuItem(
    TComponent *owner, TPopupMenu *menu, const QString &name, const QString &caption);
// The bar's standard, greyed and hot images: the main window's image lists of those names.
void setBarImages(
    TToolBar *bar, const QString &standard, const QString &greyed, const QString &hot);

// The images of the frame's main bar, its additional bar and the filter strip's small bars.
void setFrameBarImages(ListFrameParts &parts);

// The pop-up menu's items bound to the frame's handlers; the grid shows the menu.
void wireListMenu(ListFrameParts &parts, TControl *grid, const ListFrameHandlers &handlers);

// The components without a window, owned by the frame: the deletion procedures and the
// linked-files query (their parameters come later), the spare query, the file dialogs, and the
// timer that reopens the edit windows of the last session.
void buildNonVisualComponents(
    TComponent *owner, ListFrameParts &parts, const ListFrameHandlers &handlers);

} // namespace ramka

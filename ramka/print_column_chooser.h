// The print column chooser shown before a list is printed: the grid's columns, or the user's own
// choice (which columns, in which order, how wide) when "ignore_column_check" is ticked. It edits
// the caller's rows in place; where they come from and where the choice is stored is the
// caller's business.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vdx/virtualtrees.h"

#include <QString>
#include <deque>
#include <functional>

class TCheckBox;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TVDXSpinEdit;
class TVDXVirtualStringTree;

// One row of the chooser.
struct PrintColumn
{
    PrintColumn(int stan, const QString &napis, int szerokosc, const QString &pole)
        : stan(stan)
        , napis(napis)
        , szerokosc(szerokosc)
        , pole(pole)
    { }
    int stan; // 0 not printed, 2 printed
    QString napis;
    int szerokosc; // pixels, 0 not measured yet
    QString pole;
};

// A plain TForm to the styling and translation walks (no class of its own is named there); the
// responders of tests know it by its Name "print_preview".
class TPrintColumnChooser : public TForm
{
public:
    // `measure` gives a row's print width when it is first ticked.
    TPrintColumnChooser(TComponent *owner, std::deque<PrintColumn> &rows,
        std::function<int(const PrintColumn &)> measure);

    // Ticks the own-choice box, lists the rows and shows the chooser modally; true when the user
    // pressed print.
    bool Choose(bool ownChoice);
    bool OwnChoice() const;

    TPanel *panel;
    TSpeedButton *drukuj;
    TCheckBox *wlasne;
    TVDXVirtualStringTree *lista;
    TVDXSpinEdit *edycja;
    TSpeedButton *gora;
    TSpeedButton *dol;
    TPopupMenu *menu;
    TMenuItem *wszystkie;
    TMenuItem *zadne;

    // Handlers.
    void wlasneClick(TObject *sender);
    void listaInitNode(TBaseVirtualTree *sender, PVirtualNode parent, PVirtualNode node);
    void listaGetText(TBaseVirtualTree *sender, PVirtualNode node, TColumnIndex column,
        TVSTTextType type, QString &text);
    void listaChecked(TBaseVirtualTree *sender, PVirtualNode node);
    void listaFocusChanged(TBaseVirtualTree *sender, PVirtualNode node, TColumnIndex column);
    void listaNodeClick(TBaseVirtualTree *sender, const THitInfo &hit);
    void edycjaKeyDown(TObject *sender, uint16_t &key, TShiftState shift);
    void edycjaExit(TObject *sender);
    void goraClick(TObject *sender);
    void dolClick(TObject *sender);
    void wszystkieClick(TObject *sender);
    void zadneClick(TObject *sender);
    void drukujClick(TObject *sender);

    // The print button is a glyph button that takes no focus: Enter prints (but takes the typed
    // width in the width edit) and Esc closes the chooser without printing.
    bool DialogKey(TWinControl *focused, uint16_t key, TShiftState shift) override;

private:
    void BuildControls();
    void BindHandlers();
    PrintColumn *Row(PVirtualNode node) const;
    bool AnyPrinted() const;
    bool AnyNotPrinted() const;
    // Takes the width typed in the edit when it is within 1..800.
    void AcceptWidth();
    void SwapWithNeighbour(bool up);
    void CheckAll(bool check);

    std::deque<PrintColumn> &m_rows;
    std::function<int(const PrintColumn &)> m_measure;
    PrintColumn *m_edited = nullptr;
};

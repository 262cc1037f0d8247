// In-grid quick edit: the editors of one property of one row, taken from the list frame's
// binder, shown on a panel laid over the focused cell. Enter or leaving the editor commits,
// Esc cancels. The list frame keeps one and drives it.
#pragma once

#include "framework/szablon_edycja_base.h"
#include "platform/ostoja/classviewer.h"
#include "platform/vcl/controls.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/vdx/virtualtrees.h"

#include <QObject>

class TForm;
class TOdswiezThread;
class Tramka_lista_core_VCL;

class Tszybka_edycja : public QObject, public IClassViewer
{
    Q_OBJECT
public:
    explicit Tszybka_edycja(Tramka_lista_core_VCL *ramka);
    ~Tszybka_edycja() override;

    // Edits the focused cell of the first selected row; false when nothing started or the
    // editor did not get the focus.
    bool Rozpocznij();
    // Shows the editor of a property over a cell (column -1: the property's own column).
    void PokazEdytor(int propertyId, PVirtualNode wezel, TColumnIndex kolumna);
    void Zakoncz(bool zatwierdz);
    // Keeps the editor over its cell when the grid scrolls by (dx, dy).
    void Przesun(int dx, int dy);
    bool CzyAktywna();

    void VCLKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void VCLExit(TObject *Sender);

    // IClassViewer
    void Zmiana() override;
    void Odswiez() override;
    HWND Get_Handle() override;
    bool CzyAktywny() override { return true; }

    int PropertyId() const { return m_propertyId; }
    // The edited row's node, found again by its key when the list reloaded its rows meanwhile
    // (a reload frees the nodes); null when no edit is open or the row left the list.
    PVirtualNode Wezel();
    TControl *PierwszaKontrolka() const { return m_pierwsza; }

private:
    TForm *FormaWlasciciela();
    // The first grid column whose field the binder maps to the property; -1 when none.
    TColumnIndex KolumnaWlasciwosci(int propertyId);
    bool UstawFokus(TControl *kontrolka);
    void ZwolnijObiekt();

    Tramka_lista_core_VCL *m_ramka;
    int m_propertyId = 0;
    TListaComponent m_grupa;
    TForm *m_forma = nullptr;
    bool m_edytuje = false;
    unsigned m_indeks = 0; // the edited row's place, and its key
    TVDXIdGuid m_klucz;
    TControl *m_pierwsza = nullptr;
    bool m_multiSelect = false;
    TOdswiezThread *m_odswiez = nullptr;
    bool m_konczy = false;
    TRozObiekt *m_wlasny = nullptr; // made for a row the list has no object for
};

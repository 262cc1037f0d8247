// The host's window of the company's drivers: a driver chosen at the top, and under it the
// import definitions module's list of that driver's values, embedded through the module's
// exports and saved with the window's button.
#pragma once

#include "platform/ostoja/classviewer.h"
#include "platform/vcl/forms.h"

class TButton;
class TComboBox;
class TLabel;
class TPanel;
struct HINSTANCE__;

namespace host {

class TKierowcaForm : public TForm, public IClassViewer
{
    Q_OBJECT
public:
    // An MDI child of the host's main window (the owner).
    explicit TKierowcaForm(TComponent *owner);
    ~TKierowcaForm() override;
    void BeforeDestruction() override;

    TComboBox *KierowcaCB;
    TButton *ZapiszBTN;
    TPanel *DefinicjeP;
    TLabel *BrakL;

    // Shows the list of this driver (the combo's choice), asking first about unsaved changes.
    void PokazKierowce(int idK);
    int IdKierowcy() const { return m_idK; }
    // The embedded list window; null without a driver or without the module.
    TForm *ListaDefinicji() const { return m_lista; }
    // Saves the embedded list; false (after telling the user) when something was not saved.
    bool Zapisz();
    bool CzyZmiany() const { return m_zmiany; }

    // IClassViewer: the embedded list holds unsaved changes.
    void Zmiana() override;
    void Odswiez() override {}
    HWND Get_Handle() override { return HWND(Handle()); }
    bool CzyAktywny() override { return true; }

private:
    void WczytajKierowcow();
    // Whether the window may leave the shown driver: nothing unsaved, or saved, or dropped.
    bool MoznaOpuscic();
    void ZwolnijListe();
    void UstawTytul();

    HINSTANCE__ *m_modul = nullptr;
    TForm *m_lista = nullptr;
    int m_idK = 0;
    bool m_zmiany = false;
};

} // namespace host

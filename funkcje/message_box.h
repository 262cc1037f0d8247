// The system's own borderless message box, shown over a dimmed main window.
#pragma once

#include "platform/vcl/controls.h"

#include <QString>

class TApplication;
class TVDXColorButton;
class TForm;
class TImage;
class TLabel;
class TPanel;

class TMessageBox
{
public:
    TMessageBox(TApplication *aplikacja, const QString &tekst, const QString &tytul, int typ);
    ~TMessageBox();
    TMessageBox(const TMessageBox &) = delete;
    TMessageBox &operator=(const TMessageBox &) = delete;

    bool UstawAutoSzerokosc(bool wlacz);
    // Widens the box to its widest text line (at least 500, the text at least 400).
    void DopasujSzerokosc();
    // Pixel width of the widest line in the text label's font.
    int SzerokoscTekstu(const QString &tekst) const;
    void UstawPanel(TPanel *panel, TWinControl *rodzic, TAlign wyrownanie, int kolor);
    // Shows the overlay, the box modally, closes the overlay; the modal result.
    int Pokaz();

    TForm *Okno;
    TForm *Zaslona;
    TPanel *PanelZewnetrzny;
    TPanel *PanelWewnetrzny;
    TPanel *PanelTytulu;
    TPanel *PanelTekstu;
    TPanel *PanelPrzyciskow;
    TImage *Ikona;
    TLabel *EtykietaTytulu;
    TLabel *EtykietaTekstu;
    TVDXColorButton *Przycisk1;
    TVDXColorButton *Przycisk2 = nullptr;
    bool AutoSzerokosc = false;
};

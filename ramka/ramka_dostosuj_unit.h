// The column chooser of a list frame: the available (hidden) columns on the left, the visible
// ones on the right, with buttons, double clicks and dragging to show, hide and order them. It
// works directly on the frame's grid columns and keeps the filter slots with their columns.
#pragma once

#include "ramka/ramka_types.h"

#include "platform/vcl/forms.h"

#include <memory>
#include <vector>

class TButton;
class TListBox;
class TPanel;
class TSpeedButton;

// One list entry: the column's field name and its index when the lists were filled.
class Tcols
{
public:
    Tcols(const QString &pole, int indeks) : pole(pole), indeks(indeks) { }
    QString pole;
    int indeks;
};

class Tramka_dostosuj_form : public TForm
{
    Q_OBJECT
public:
    // nazwaDll, the calling module's library name, is not used.
    Tramka_dostosuj_form(TComponent *owner, IRamka *ramka, const QString &nazwaDll);
    ~Tramka_dostosuj_form() override;

    TPanel *pDostepne;
    TPanel *pWidoczne;
    TListBox *dostepne;
    TListBox *widoczne;
    TPanel *pPrzyciski;
    TSpeedButton *LWD_dodaj, *LWD_dodaj_wszystkie, *up, *down, *LWD_usun, *LWD_usun_wszystkie;
    TButton *zamknij;

    void FormShow(TObject *Sender);
    void LWD_dodajClick(TObject *Sender);
    void LWD_usunClick(TObject *Sender);
    void LWD_dodaj_wszystkieClick(TObject *Sender);
    void LWD_usun_wszystkieClick(TObject *Sender);
    void upClick(TObject *Sender);
    void downClick(TObject *Sender);
    void widoczneDblClick(TObject *Sender);
    void dostepneDblClick(TObject *Sender);
    void widoczneClick(TObject *Sender);
    void dostepneClick(TObject *Sender);
    void widoczneDragOver(TObject *Sender, TObject *Source, int X, int Y, int State, bool &Accept);
    void widoczneDragDrop(TObject *Sender, TObject *Source, int X, int Y);
    void zamknijClick(TObject *Sender);
    void UstawPrzyciski();

private:
    void wypelnij();
    // Exchanges the contents of the grid columns of two entries and their filter slots.
    void zamienKolumny(Tcols *a, Tcols *b);
    void przenies(int z, int na);

    IRamka *m_ramka;
    std::vector<std::unique_ptr<Tcols>> m_rekordy;
};

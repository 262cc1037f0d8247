// The window that shows one module list inside the host: an MDI child of the host's main
// window, or a plain window its caller shows modally. A module derives its list window from it
// and creates the list frame in its constructor; this window parents the frame and tells the
// host's main window about its life.
#pragma once

#include "platform/vcl/forms.h"

#include <cstdint>

class Tramka_lista_vtree;
class TRozKontekst;

class Tlista_core_VCL_form : public TForm
{
    Q_OBJECT
public:
    // kontekstObiektowy: the caller's business context as an integer (tested against 0).
    Tlista_core_VCL_form(
        TComponent *Owner, const QString &nazwaDll, intptr_t kontekstObiektowy, bool modalne);
    // The form that modules of the business layer call; the mode is not used.
    Tlista_core_VCL_form(
        TComponent *Owner, const QString &nazwaDll, int tryb, TRozKontekst *kontekst, bool modalne);
    ~Tlista_core_VCL_form() override;
    void BeforeDestruction() override;

    void FormCreate(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void FormClose(TObject *Sender, TCloseAction &Action);

    QString NazwaDll;
    bool Modalne = false;
    bool KontekstObiektowy = false;
    Tramka_lista_vtree *Ramka = nullptr;
    intptr_t UchwytModulu = 0;
};

// The older generation of list frame, as edit windows see it: on a tab sheet or among the host's
// child windows it can say whether an edit window is already open for a record, and give the
// caption of a row. No window of this system embeds one; the frame that does implements these.
#pragma once

#include "platform/vcl/forms.h"

class TDataSet;
class TTabSheet;

class Tramka_lista_frame : public TFrame
{
    Q_OBJECT
public:
    explicit Tramka_lista_frame(TComponent *owner) : TFrame(owner) {}

    // The index of the first visible page of the frame's page control that holds an edit window
    // for (id, tryb); 0 when none or when the frame is not on a tab sheet.
    virtual int ZnajdzZakladkeEdycji(TTabSheet *zakladka, int id, char tryb) = 0;
    // Among the host's child windows of wlasciciel, the one hosting an edit window for
    // (id, tryb); null when none.
    virtual TForm *ZnajdzOknoEdycji(TWinControl *wlasciciel, int id, char tryb) = 0;
    // The caption of the dataset's current row, from the frame's caption template.
    virtual QString ZwrocOpis(TDataSet *zbior) = 0;
    // Sets the control's text to the caption of the frame's own current row.
    virtual void UstawTytulZakladki(TControl *kontrolka) = 0;
};

// The engine's small question window: Yes, Yes to all, No and Cancel (or Abort). Its modal
// result is the answer; the export keeps it so that one "Yes to all" serves a whole batch.
#pragma once

#include "platform/vcl/forms.h"

class TButton;
class TCheckBox;
class TImage;
class TLabel;

class Tpytaj_form : public TForm
{
    Q_OBJECT
public:
    explicit Tpytaj_form(TComponent *Owner);
    ~Tpytaj_form() override;

    TLabel *Label1;
    TImage *Image1;
    TButton *tak;
    TButton *FlatButton1;
    TButton *nie;
    TButton *anuluj;
    TCheckBox *cbNiePokazujPonownie;

    // Three buttons, without "Tak na wszystkie".
    void UkryjTakNaWszystkie();
    // The last button becomes Abort (answer 3).
    void UstawPrzerwij();
    void cbNiePokazujPonownieClick(TObject *Sender);
};

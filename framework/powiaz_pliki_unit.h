// The window in which an edit window shows the documents linked to its record: one linked-files
// frame over the whole window.
#pragma once

#include "platform/vcl/forms.h"

class Tramka_powiaz_pliki_frame;
class Tszablon_edycja_form;

class Tpowiaz_pliki_form : public TForm
{
    Q_OBJECT
public:
    explicit Tpowiaz_pliki_form(Tszablon_edycja_form *Owner);

    // Sets the frame on the record and shows the window modally until the user closes it.
    void Pokaz(const QString &nazwaTabeli, int idRekordu, bool edytowalne);

    Tramka_powiaz_pliki_frame *ramka_powiaz_pliki_frame1;
};

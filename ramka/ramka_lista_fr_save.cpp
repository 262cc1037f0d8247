// The grid list frame's saving of the list to a text or HTML file.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

void Tramka_lista_frame::zapiszClick(TObject *) { }

bool Tramka_lista_frame::ZapiszCSV(const QString &)
{
    return false;
}

bool Tramka_lista_frame::ZapiszHTML(const QString &)
{
    return false;
}

// The grid list frame's printing through the report engine and its print column chooser.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

void Tramka_lista_frame::podgladClick(TObject *)
{
    DrukujListe(true);
}

void Tramka_lista_frame::DrukujListe(bool) { }
void Tramka_lista_frame::DrukujRaport(bool, int, bool) { }
void Tramka_lista_frame::ZapiszDaneXML(int, const QString &, bool) { }

int Tramka_lista_frame::WybierzKolumnyWydruku()
{
    return 0;
}

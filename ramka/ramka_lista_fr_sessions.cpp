// The grid list frame's editor sessions: editors left open reopened at the next start.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

void Tramka_lista_frame::UruchomSesje() { }

void Tramka_lista_frame::Timer1Timer(TObject *)
{
    Timer1->SetEnabled(false);
}

void Tramka_lista_frame::UsunSesje() { }

// The grid list frame's column-value filters and phrase search.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

void Tramka_lista_frame::UtworzFiltryKolumn() { }

void Tramka_lista_frame::PoFiltrowaniu()
{
    filtry->Filtruj();
    PokazLiczbeRekordow();
    UstawPrzyciski();
}

void Tramka_lista_frame::WarunekWyszukiwania() { }
void Tramka_lista_frame::ComboFiltrMouseUp(TObject *, TMouseButton, TShiftState, int, int) { }
void Tramka_lista_frame::ComboFiltrKeyDown(TObject *, uint16_t &, TShiftState) { }
void Tramka_lista_frame::ComboFiltrClick(TObject *) { }
void Tramka_lista_frame::ComboFiltrExit(TObject *) { }

void Tramka_lista_frame::usunfiltryClick(TObject *)
{
    filtry->UsunFiltry();
}

void Tramka_lista_frame::szukany_tekstChange(TObject *)
{
    bWyszWgFrazyZastosuj->SetEnabled(true);
}

void Tramka_lista_frame::szukany_tekstEnter(TObject *) { }
void Tramka_lista_frame::szukany_tekstKeyDown(TObject *, uint16_t &, TShiftState) { }

void Tramka_lista_frame::bSzukany_tekstClick(TObject *)
{
    WarunekWyszukiwania();
}

void Tramka_lista_frame::UstalKolumnyFrazy(bool) { }
void Tramka_lista_frame::UtworzMenuFrazy() { }
void Tramka_lista_frame::KolumnaFrazyClick(TMenuItem *) { }

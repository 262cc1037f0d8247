// The grid list frame's date kinds, date-range presets and the guarded open.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

void Tramka_lista_frame::WypelnijZakresyDat(bool) { }
void Tramka_lista_frame::zakres_datChange(TObject *) { }
void Tramka_lista_frame::ktora_dataChange(TObject *) { }

void Tramka_lista_frame::ktora_dataClick(TObject *)
{
    odswiezClick(odswiez);
}

void Tramka_lista_frame::okres_odExit(TObject *) { }
void Tramka_lista_frame::okres_odCloseUp(TObject *) { }
void Tramka_lista_frame::okres_doExit(TObject *) { }
void Tramka_lista_frame::okres_doCloseUp(TObject *) { }

void Tramka_lista_frame::okres_odKeyDown(TObject *, uint16_t &Key, TShiftState)
{
    if (Key == 13)
        odswiezClick(odswiez);
}

void Tramka_lista_frame::OtworzListe()
{
    if (!Lista->Connection())
        return;
    OtworzDataSet(Lista, false);
}

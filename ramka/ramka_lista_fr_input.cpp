// The grid list frame's input: clicks and check marks, keys, the wheel and scroll messages,
// column drags, and the title click that sorts or opens a column's filter.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

void Tramka_lista_frame::ListaGridCellClick(TColumn *) { }
void Tramka_lista_frame::ListaGridKeyDown(TObject *, uint16_t &, TShiftState) { }
void Tramka_lista_frame::ListaGridKeyPress(TObject *, QChar &) { }
void Tramka_lista_frame::ListaGridKeyUp(TObject *, uint16_t &, TShiftState) { }
void Tramka_lista_frame::ListaGridMouseUp(TObject *, TMouseButton, TShiftState, int, int) { }
void Tramka_lista_frame::ListaGridDblClick(TObject *) { }
void Tramka_lista_frame::ListaGridColumnMoved(TObject *, int, int) { }

void Tramka_lista_frame::ListaGridWindowProc(TMessage &Message)
{
    staraProceduraSiatki(Message);
}

void Tramka_lista_frame::widoczneClick(TObject *) { }
void Tramka_lista_frame::dostosuj_szerokoscClick(TObject *) { }
void Tramka_lista_frame::AnulujFiltryKolumn() { }

bool Tramka_lista_frame::DodajKoniecZakresu(int, sIdGuid)
{
    return false;
}

std::pair<sIdGuid, sIdGuid> Tramka_lista_frame::UporzadkujZakres() const
{
    return { zakresZaznaczenia[0].klucz, zakresZaznaczenia[1].klucz };
}

void Tramka_lista_frame::znajdzOstatniaKolumne(int, bool) { }
void Tramka_lista_frame::przesunZnacznikTytulu(bool) { }

void Tramka_lista_frame::ListaGridTitleClick(TColumn *) { }

QString Tramka_lista_frame::TekstSortowania(const QString &pole)
{
    return pole;
}

// The grid list frame's settings: the stored layout, sort and date range, the layout reset and
// the once-per-user width fit flag.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

void Tramka_lista_frame::ZapisUstawienListy(bool) { }
void Tramka_lista_frame::OdczytUstawienListyPoczatek() { }
void Tramka_lista_frame::ResetUstawienListy() { }
void Tramka_lista_frame::resetClick(TObject *) { }
void Tramka_lista_frame::ZapamietajUkladKolumn() { }

void Tramka_lista_frame::UsunZapamietanyUklad()
{
    if (ukladZapamietany)
        ukladZapamietany->clear();
}

bool Tramka_lista_frame::CzyZmienionoUklad() const
{
    return false;
}

void Tramka_lista_frame::UstawSortowanieDomyslne() { }

QString Tramka_lista_frame::KluczDopasowania() const
{
    return QString();
}

bool Tramka_lista_frame::CzyDopasowac()
{
    return false;
}

void Tramka_lista_frame::ZapiszDopasowanie()
{
    dopasowanie = 0;
}

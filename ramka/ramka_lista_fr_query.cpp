// The grid list frame's query: the steps around opening the list and finding its rows.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

void Tramka_lista_frame::ListaBeforeOpen(TDataSet *)
{
    wczytano = false;
    zaznaczone.wczytano = false;
    zaznaczone.Wyczysc();
}

void Tramka_lista_frame::ListaAfterClose(TDataSet *)
{
    if (!oryginalneZapytanie.isEmpty())
        Lista->SetCommandText(oryginalneZapytanie);
}

void Tramka_lista_frame::UstawKolumneDaty(const QString &) { }

int Tramka_lista_frame::UstawRekordWgId(int id, const QString &pole)
{
    return UstawRekordWgIdLubGuid(id, TGUID(), pole);
}

int Tramka_lista_frame::UstawRekordWgIdLubGuid(int id, const TGUID &guid, const QString &pole)
{
    return ::UstawRekordWgIdLubGuid(Lista, id, guid, pole) ? 1 : 0;
}

bool Tramka_lista_frame::CzyWKontrolce(const QString &nazwa) const
{
    for (TWinControl *k = Parent(); k; k = k->Parent())
        if (k->Name() == nazwa)
            return true;
    return false;
}

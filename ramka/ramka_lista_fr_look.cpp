// The grid list frame's colours and fonts, column-width fit and asynchronous fetch.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

void Tramka_lista_frame::UstawWygladListy() { }
void Tramka_lista_frame::WczytajKoloryListy() { }
void Tramka_lista_frame::WczytajKoloryIni() { }

void Tramka_lista_frame::DopasujSzerokosci(const QString &) { }
void Tramka_lista_frame::DopasujSzerokosciRaz() { }

void Tramka_lista_frame::UstawTrybAsync(bool wlaczony)
{
    trybAsync = wlaczony;
}

void Tramka_lista_frame::AnulujWczytywanie(bool zamknij)
{
    if (bezOtwierania)
        return;
    if (zamknij)
        Lista->Close();
}

void Tramka_lista_frame::ListaFetchComplete(TDataSet *)
{
    obslugaPobrania = true;
    wczytano = true;
    zaznaczone.wczytano = true;
    PokazLiczbeRekordow();
    UstawPrzyciski();
    if (bezMalowania) {
        bezMalowania = false;
        ListaGrid->Invalidate();
    }
    obslugaPobrania = false;
}

void Tramka_lista_frame::ListaFetchProgress(TDataSet *)
{
    postepPobierania = true;
}

void Tramka_lista_frame::UruchomAnimacje() { }
void Tramka_lista_frame::ZatrzymajAnimacje() { }
void Tramka_lista_frame::KlatkaAnimacji() { }

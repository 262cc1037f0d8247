// The list colours of both list frames: per user settings of module "ALL", overridden by the
// host folder's kolory.ini [Listy], fixed in the ZUVO edition.
#pragma once

#include "platform/vcl/graphics.h"

// The twelve list colours (0x00BBGGRR), in the order of their settings.
struct SKoloryListy
{
    TColor naglowekCzcionka = 0;
    TColor naglowekCzcionkaZaznaczona = 0;
    TColor naglowekZaznaczony = 0;
    TColor naglowekNiezaznaczony = 0;
    TColor naglowekFiltrAktywny = 0;
    TColor naglowekFiltrNieaktywny = 0;
    TColor naglowekFiltrNieaktywny2 = 0;
    TColor czcionka = 0;
    TColor czcionkaZaznaczona = 0;
    TColor zaznaczone = 0;
    TColor niezaznaczonyGl = 0;
    TColor niezaznaczonyPom = 0;
};

namespace ramka {

// The edition's fixed colours, or the settings with kolory.ini over them; a missing setting
// gives black.
void readListColours(SKoloryListy *kolory);
// The nine keys of kolory.ini [Listy] over the colours, when the file exists.
void readListColoursIni(SKoloryListy *kolory);

} // namespace ramka

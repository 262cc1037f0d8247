/*
 * Fills the colour set of a list either from a fixed palette or from host variables followed by an
 * optional kolory.ini. Later sources overwrite earlier ones, so the order of the steps decides
 * which colour wins.
 */
#include "ramka/list_colours.h"

#include "ramka/ramka_services.h"

#include "platform/rtl/classes.h"
#include "platform/vcl/forms.h"

namespace ramka {

void readListColours(SKoloryListy *k)
{
    // The fixed palette returns at once, so neither the variables nor the ini file can change it.
    // Its values are positional and must follow the order of the struct's fields.
    if (CzyAplikacjaZUVO()) {
        *k = SKoloryListy { 0x383430, 0xF3F3F3, 0x4123CE, 0xF1F0EE, 0x4123CE, 0x826459, 0xF3F3F3,
            0x3A3A3A, 0xFFFFFF, 0xC3B7B0, 0xFFFFFF, 0xEAE4E1 };
        return;
    }
    // Only decimal text counts: an empty, null or unreadable variable such as "$FF" gives 0, which
    // is black.
    const auto u = [](const char *nazwa) {
        const Variant v = PobierzZmienna(QString::fromLatin1(nazwa), QStringLiteral("ALL"));
        bool ok = false;
        const int liczba = v.IsEmpty() || v.IsNull() ? 0 : v.toString().toInt(&ok);
        return ok ? TColor(liczba) : TColor(0);
    };
    k->naglowekCzcionka = u("lista_kolor_naglowek_czcionka");
    k->naglowekCzcionkaZaznaczona = u("lista_kolor_naglowek_czcionka_zaznaczona");
    k->naglowekZaznaczony = u("lista_kolor_naglowek_zaznaczony");
    k->naglowekNiezaznaczony = u("lista_kolor_naglowek_niezaznaczony");
    k->naglowekFiltrAktywny = u("lista_kolor_naglowek_filtr_aktywny");
    k->naglowekFiltrNieaktywny = u("lista_kolor_naglowek_filtr_nieaktywny");
    k->naglowekFiltrNieaktywny2 = k->naglowekFiltrNieaktywny;
    k->czcionka = u("lista_kolor_czcionka");
    k->czcionkaZaznaczona = u("lista_kolor_czcionka_zaznaczona");
    k->zaznaczone = u("lista_kolor_zaznaczone");
    k->niezaznaczonyGl = u("lista_kolor_niezaznaczony_gl");
    k->niezaznaczonyPom = u("lista_kolor_niezaznaczony_pom");
    readListColoursIni(k);
}

// Changes only what the file names, so the fields of k must hold their values beforehand. The two
// selected-font colours have no key here and stay as they were.
void readListColoursIni(SKoloryListy *k)
{
    const QString plik = ExtractFilePath(Application->ExeName()) + QStringLiteral("kolory.ini");
    if (!FileExists(plik))
        return;
    TMemIniFile ini(plik);
    const QString sekcja = QStringLiteral("Listy");
    const auto r = [&](const char *klucz, TColor &pole) {
        // The present colour is the default, so a missing key keeps it.
        pole = ini.ReadInteger(sekcja, QString::fromLatin1(klucz), pole);
    };
    r("lista_naglowek_czcionka", k->naglowekCzcionka);
    r("lista_naglowek_zaznaczony", k->naglowekZaznaczony);
    r("lista_naglowek_niezaznaczony", k->naglowekNiezaznaczony);
    r("lista_naglowek_filtr_aktywny", k->naglowekFiltrAktywny);
    r("lista_naglowek_filtr_nieaktywny", k->naglowekFiltrNieaktywny);
    // Copied again because the line above may have changed the source; otherwise the second field
    // would keep the colour from before the file.
    k->naglowekFiltrNieaktywny2 = k->naglowekFiltrNieaktywny;
    r("lista_czcionka", k->czcionka);
    r("lista_zaznaczone", k->zaznaczone);
    r("lista_niezaznaczony_gl", k->niezaznaczonyGl);
    r("lista_niezaznaczony_pom", k->niezaznaczonyPom);
}

} // namespace ramka

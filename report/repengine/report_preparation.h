// Report preparation: a report loaded into its components gets this system's dialogs, title,
// logon, translated texts, date formats, footer, orientation button and page layout, in that
// order, and then the preview window's run step executes it.
#pragma once

#include "contract/crystal_param.h"

#include <QString>

#include <cstdint>
#include <functional>

class TADOConnection;
class TCrpe;
class TCrpeDateFormat;
class TCrpeFieldFormat;
class TToolButton;
class TWinControl;

// What the preview window hands to one preparation run.
struct crpe_display
{
    crpe_display(TCrpe *raport, TCrpe *raportRWU, TCrpe *raportRON, TADOConnection *polaczenie)
        : raport(raport), raportRWU(raportRWU), raportRON(raportRON), polaczenie(polaczenie)
    {
    }

    TCrpe *raport;
    TCrpe *raportRWU; // the two parts of ROZ_RMKPP, else null
    TCrpe *raportRON;
    int32_t wynik = 0; // 0 done, -1 no data, 500 out of memory
    TWinControl *rodzicDialogow = nullptr;
    bool postepDialog = false;
    TWinControl *okno = nullptr;
    bool doPliku = false;
    crystal_param *zadanie = nullptr; // borrowed
    uint32_t liczbaStron = 0;
    QString wzorOpisu;
    // Whether there is no default printer, asked only where the layout depends on it (a
    // narrow list's orientation); none: a printer.
    std::function<bool()> brakDrukarki;
    TToolButton *przyciskOrientacji = nullptr;
    TADOConnection *polaczenie; // borrowed

    std::function<void(TWinControl *okno)> ustawTytul;
    std::function<void(TWinControl *okno)> przygotujCzesci;
    std::function<uint32_t(TWinControl *okno, int tryb, int32_t *wynik)> wykonaj;
};

// Mode 0 prepares fully; mode 1 lays the report out again after an orientation switch.
int32_t PrzygotujRaportCrystal(crpe_display *dane, int tryb);

void UstawDialogiRaportu(TCrpe *raport, TCrpe *raportRWU, TCrpe *raportRON,
                         TWinControl *rodzicDialogow, bool postepDialog, TWinControl *okno,
                         bool doPliku);
void UstawTytulRaportu(TCrpe *raport, const crystal_param &zadanie);
namespace repengine {
// A title the definition gives as a text key becomes the text in the user's language.
void translateTitleKey(TCrpe *raport);
} // namespace repengine
void UstawPrzyciskOrientacji(const crystal_param &zadanie, TCrpe *raport, bool brakDrukarki,
                             TToolButton *przycisk);
// Replaces the report designers' default date format ("dd-MM-yyyy") by the user's.
void UstawFormatyDat(const crystal_param &zadanie, TCrpe *raport, TCrpe *raportRWU,
                     TCrpe *raportRON);
// `formatPola` gives the field's format formulas; null skips that test.
void DostosujFormatDaty(TCrpeDateFormat *format, const TCrpeFieldFormat *formatPola);
bool CzyFormulaPusta(const QStringList &linie);

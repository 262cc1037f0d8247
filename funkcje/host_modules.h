// Libraries the host has loaded, the company services of the host, the resource check before
// another window opens, and company names for files.
#pragma once

#include "platform/rtl/datetime.h"
#include "platform/win/library.h"

#include <QString>
#include <vector>

class TADOConnection;
class TForm;
class TSysFirma;

// The handle under which the host holds that library; null when it does not. Never loads
// anything; the caller never frees it.
HMODULE PobierzUchwytDLL(const QString &sciezka);
// The host child windows that belong to a list window.
void ZnajdzPodrzedneFormularze(TForm *forma, std::vector<TForm *> &okna);
void DodajSysFirme(TSysFirma *firma);
void UsunSysFirme(TSysFirma *firma);
void OdswiezListeFirm(int kod);
void OdswiezSpisFirm(const QString &tekst);
// Whether another tab or window may open; shows why not when komunikat.
bool SprawdzLimitZakladek(int rezerwa, bool komunikat);
// Base letters, then only ASCII letters and digits (and the dash in DiscoraQEV, and dodatkowy).
QString TylkoLiteryICyfry(const QString &tekst, QChar dodatkowy = QChar());
// The company's short name, else the first 30 characters of its name, fit for file names.
QString SkrotFirmyDoNazwyPliku(int idF);
// The inspection period of the active company; false (dates untouched) when it has none.
bool PobierzOkresKontroli(TDateTime &od, TDateTime &do_, TADOConnection *polaczenie);

namespace funkcje {

struct TabLimits
{
    int gdiOwn;
    int userOwn;
    int gdiAll;
    int userAll;
    int commitPercent;
};
struct TabUsage
{
    int gdiOwn = 0;
    int userOwn = 0;
    int gdiAll = 0;
    int userAll = 0;
    int commitPercent = 0;
};
TabLimits tabLimits(int rezerwa);
// Measured now. Window-object counts mean nothing here and stay 0; memory from /proc/meminfo.
TabUsage tabUsage();
// Memory in use in percent of memory and swap: what a commit charge is on Windows.
int memoryLoadPercent(const QString &meminfoText);

} // namespace funkcje

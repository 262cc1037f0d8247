// Language files: the language resources of the library are extracted to the upgrade folder,
// imported line by line through the translation store and deleted again.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Ttlumaczenia_form;

// Deletes the upgrade folder's file of that name when it exists, or empties it where the folder
// may not be written (the installation laid it out); never fails visibly.
void UsunPlikJezeliIstnieje(Ttlumaczenia_form *store, const QString &nazwaPliku);

// Writes the library's resource of that name to the host folder + sciezkaWzgledna; false when
// the library, the resource or the file could not be had.
bool WypakujPlikJezyka(const QString &sciezkaWzgledna, const QString &nazwaZasobu);

// Deletes an old copy and extracts the resource; true when the language file is there.
bool PrzygotujPlikJezyka(
    Ttlumaczenia_form *store, const QString &nazwaPliku, const QString &nazwaZasobu);

// Imports one language file; the header line (current generation) overwrites nazwa, charset,
// kod and aktywny for the caller. False when the file cannot be read, is empty, the language
// gets no id or a translation line lacks "$$". Errors of the database and of number conversions
// reach the caller.
bool ImportujPlikJezyka(Ttlumaczenia_form *store, const QString &sciezka, QString &nazwa,
    int &charset, QString &kod, int &aktywny, double postepOd, const double &postepDo);

// Header "name,code,charset,default,active,locale"; conversions raise EConvertError.
void ParsujNaglowekJezyka(Ttlumaczenia_form *store, QString linia, QString &nazwa, QString &kod,
    int &charset, int &domyslny, int &aktywny, int &idSystemu);

// Translation line: key$$text, or key$$text$$module$$form$$component$$property$$top$$left
// $$height$$width$$visible (key and text the other way round in older generations; older
// element lines may lack visible). Module, form, component and property are emptied first;
// key, text and the position values keep what an earlier line set when this line sets none.
void ParsujLinieTlumaczenia(Ttlumaczenia_form *store, QString linia, QString &tresc,
    QString &identyfikator, QString &nazwaModulu, QString &formularz, QString &komponent,
    QString &wlasciwosc, QString &top, QString &left, QString &height, QString &width,
    QString &visible);

namespace pliki_jezykow {

// The lines of a language file without their line ends: UTF-16LE after a two-byte mark, or
// 8-bit text in the system's code page (older generations). Nothing when it cannot be opened.
std::optional<QStringList> czytajLinie(const QString &sciezka, bool ansi);

} // namespace pliki_jezykow

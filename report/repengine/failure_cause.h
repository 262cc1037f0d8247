// Why the component could not generate a report or write its file, as data: a code and its named
// values, taken from the component's error where it happens and told in the user's words where a
// person reads it (the queue's row, the engine's answer to a job the batch renderer rendered).
// One table holds every code with the component's errors it stands for, its text, the names of
// its values and the renderer's answer for it, so the end that gives a cause and the end that
// tells it agree.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

class ECrpeError;
struct TCrpeErrorCause;

enum class KodPrzyczyny {
    Blad, // nothing more to tell: the report could not be generated
    BrakTabeli, // the data lack the table "tabela" that the field "pole" names
    BrakPola, // the data lack the field "pole" (read by "formula", when a formula read it)
    BladFormuly, // the formula "formula" could not be calculated
    BladZapytania, // the report's query failed
    CzasZapytania, // the report's query ran past its time limit
    NieZapisano, // the file "plik" could not be written (a full disk, no right, a folder there)
    BrakDanych, // the report found no data
    BrakRaportu, // the report file "raport" does not exist
    BrakPamieci, // memory or the component's resources ran out
    BazaZablokowana, // another program held the database past the wait
    KatalogTymczasowy, // the temporary folder "katalog" cannot be made or written ("powod": why)
    PlikPozaRaportem, // the definition "raport" names the picture or data file "plik" outside
                      // its folder
    Wyjatek, // an error met on the way, told by its own words (the cause's text)
};

struct PrzyczynaBledu
{
    KodPrzyczyny kod = KodPrzyczyny::Blad;
    int numer = 0; // the component's error number (0: the failure is not the component's)
    std::map<QString, QString> wartosci; // by the names the code's text takes
    QString tekst; // the component's own words (or the failure's), for debug.log
};

// The cause of the component's error `numer` with its words and what it is about, the query's
// time running out first; and of an error the component raised.
PrzyczynaBledu PrzyczynaZBledu(
    int numer, const QString &tekst, const TCrpeErrorCause &przyczyna, bool czasZapytania);
PrzyczynaBledu PrzyczynaZBledu(const ECrpeError &blad);

// A cause of the code `kod` with its words for debug.log (and, for Wyjatek, for a person).
PrzyczynaBledu Przyczyna(KodPrzyczyny kod, const QString &tekst);

// The cause as the engine's result carries it out of a job of the report process, and read back;
// nullopt for any other result.
QString ZapiszPrzyczyne(const PrzyczynaBledu &przyczyna);
std::optional<PrzyczynaBledu> OdczytajPrzyczyne(const QString &wynik);
// The cause of a failed run's result: the cause it carries, the code of the engine's own result
// texts its callers know (NO_DATA, ...), else a failure told by the result's own words.
PrzyczynaBledu PrzyczynaWyniku(const QString &wynik);

// What a person reads of it, in the user's language; the code's text without names when a value
// its text names is not known.
QString OpisPrzyczyny(const PrzyczynaBledu &przyczyna);

// The batch renderer's answer for a cause, and the cause an answer carries (no names, no words;
// an answer that is no code's: Blad).
intptr_t OdpowiedzDlaPrzyczyny(KodPrzyczyny kod);
PrzyczynaBledu PrzyczynaOdpowiedzi(intptr_t odpowiedz);

// The words debug.log keeps of a cause: "Error:<number> <words>" for the component's error, the
// failure's own words otherwise.
QString SlowaSkladnika(const PrzyczynaBledu &przyczyna);

// The translation store: writes languages, texts, form elements and their positions through the
// database's procedures, on the upgrade run's connection.
#pragma once

#include "platform/rtl/variant.h"

#include <QString>
#include <memory>

class TADOStoredProc;
class TADOQuery;

class Ttlumaczenia_form
{
public:
    Ttlumaczenia_form();
    ~Ttlumaczenia_form();
    Ttlumaczenia_form(const Ttlumaczenia_form &) = delete;
    Ttlumaczenia_form &operator=(const Ttlumaczenia_form &) = delete;

    std::unique_ptr<TADOStoredProc> PZapJezyk;
    std::unique_ptr<TADOStoredProc> PZapTlumaczenie;
    std::unique_ptr<TADOStoredProc> PZapElement;
    std::unique_ptr<TADOStoredProc> PZapPozycja;
    std::unique_ptr<TADOQuery> Zapytanie;
};

// The language's id. The numbers are read, never changed.
int ZapiszJezyk(Ttlumaczenia_form *magazyn, const QString &nazwa, const QString &kod, int &charset,
    int &domyslny, int &aktywny, int &idSystemu);
// The id of the translation key.
int ZapiszTlumaczenie(
    Ttlumaczenia_form *magazyn, const QString &tresc, const QString &identyfikator, int idJezyka);
// The id of the form element bound to the key.
int ZapiszElement(Ttlumaczenia_form *magazyn, const QString &nazwaModulu, const QString &formularz,
    const QString &komponent, const QString &wlasciwosc, int idIds);
// The element's position in the language; the values are the language file's texts.
void ZapiszPozycje(Ttlumaczenia_form *magazyn, const QString &top, const QString &left,
    const QString &height, const QString &width, const QString &visible, int idElem, int idJezyka);

// Null for exactly "null", otherwise the decimal integer (EConvertError when it is none).
Variant WartoscPozycji(const QString &tekst);

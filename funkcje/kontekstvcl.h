// The context record of list and edit windows, the date range and the key of a business object.
#pragma once

#include "platform/rtl/datetime.h"
#include "platform/rtl/guid.h"

#include <QString>

class TComponent;
class TWinControl;
class TRozKontekst;
class IClassViewer;
class TField;

// A date range; empty when the end is 0 or the start is not before the end.
// ("do" is a keyword, hence the underscore.)
struct sZakresDat
{
    TDateTime od;
    TDateTime do_;

    sZakresDat() = default;
    sZakresDat(const sZakresDat &) = default;
    sZakresDat &operator=(const sZakresDat &) = default;

    void Wyczysc();
    bool CzyPusty() const;
};

// "<od> - <do>", or "∞" for an open end.
QString ZakresDatTekst(const sZakresDat &zakres, const QString &formatDaty);

struct KontekstVCL
{
    TComponent *Wlasciciel = nullptr;
    TWinControl *Rodzic = nullptr;
    TRozKontekst *RozKontekst = nullptr;
    int fl = 0; // below 0 no access, 0 read only, above 0 read and write
    sZakresDat Zakres;
    IClassViewer *Viewer = nullptr;
    int ZapisDoBazy = 2; // not 0: changes go to the database at once
    int EdycjaNaObiekcie = 2; // exactly 1: edit the object itself, not a clone
    int ObiektWywolujacego = 2; // exactly 1: the caller passed its own list or object
    int SzybkieDodawanie = 2; // exactly 1: "new" opens the quick-add strip
    int Rezerwa = 2;
    int PokazCofnij = 1; // not 0: the undo item is shown

    KontekstVCL();
    explicit KontekstVCL(TComponent *wlasciciel);

    // Every field but the date range back to its default.
    void Domyslne();
};

// The key of a business object in a list: a stored row's id, or the GUID of one held in memory.
struct sIdGuid
{
    int id = 0;
    TGUID guid;

    sIdGuid() = default;
    explicit sIdGuid(int id)
        : id(id)
    { }
    sIdGuid(int id, const TGUID &guid)
        : id(id)
        , guid(guid)
    { }
    // From the current row; a Null field leaves the default. A GUID text that is not one raises
    // EConvertError.
    sIdGuid(TField *poleId, TField *poleGuid);

    bool CzyPusty() const;
    void Wyczysc();

    bool operator==(const sIdGuid &o) const;
    bool operator!=(const sIdGuid &o) const { return !(*this == o); }
};

/*
 * Sets the empty, default and equality rules of the window context, the date range and the object
 * key.
 */
#include "funkcje/kontekstvcl.h"

#include "funkcje/text_utils.h"
#include "platform/ado/db.h"

void sZakresDat::Wyczysc()
{
    od = TDateTime(0.0);
    do_ = TDateTime(0.0);
}

bool sZakresDat::CzyPusty() const
{
    return do_.Val == 0.0 || CompareDateTime(od, do_) != LessThanValue;
}

QString ZakresDatTekst(const sZakresDat &zakres, const QString &formatDaty)
{
    return FormatujZakresDat(formatDaty, zakres.od, zakres.do_);
}

KontekstVCL::KontekstVCL()
{
    // Domyslne leaves the range alone, so it is cleared here.
    Zakres.Wyczysc();
    Domyslne();
}

KontekstVCL::KontekstVCL(TComponent *wlasciciel)
    : KontekstVCL()
{
    // Set after the delegated constructor, whose call of Domyslne resets the owner to null.
    Wlasciciel = wlasciciel;
}

void KontekstVCL::Domyslne()
{
    Wlasciciel = nullptr;
    Rodzic = nullptr;
    RozKontekst = nullptr;
    fl = 0;
    Viewer = nullptr;
    ZapisDoBazy = 2;
    EdycjaNaObiekcie = 2;
    ObiektWywolujacego = 2;
    SzybkieDodawanie = 2;
    Rezerwa = 2;
    PokazCofnij = 1;
}

sIdGuid::sIdGuid(TField *poleId, TField *poleGuid)
{
    if (poleId && !poleId->IsNull())
        id = poleId->AsInteger();
    if (poleGuid && !poleGuid->IsNull())
        guid = StringToGUID(poleGuid->AsString());
}

bool sIdGuid::CzyPusty() const
{
    return id <= 0 && guid.IsEmpty();
}

void sIdGuid::Wyczysc()
{
    id = 0;
    guid = TGUID();
}

bool sIdGuid::operator==(const sIdGuid &o) const
{
    // One matching half is enough: ids 5 and 5 agree whatever the GUIDs say. Two empty keys are
    // not equal, nor is an empty key equal to itself.
    return (id > 0 && id == o.id) || (!guid.IsEmpty() && guid == o.guid);
}

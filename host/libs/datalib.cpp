// datalib: the host's data library. Connections, translated texts, stored settings and the
// host's prepared stored procedures.
#include "host/core/session.h"

#include "platform/ado/adodb.h"

using host::Session;

extern "C" {

// The session keeps the connection; callers borrow it and must not free it.
TADOConnection *_Baza()
{
    return Session::Instance().Connection();
}

TADOConnection *_BazaTarno()
{
    return Session::Instance().SecondConnection();
}

// The text is written through the first pointer, and a null pointer makes the call do nothing. The
// two setting functions below do the same.
void _DajRess(QString *wynik, const QString &klucz)
{
    if (wynik)
        *wynik = Session::Instance().Text(klucz);
}

// The trailing int is always 0 in the system.
void _PobierzUstaw(Variant *wynik, const QString &nazwa, const QString &modul, int)
{
    if (wynik)
        *wynik = Session::Instance().StoredSetting(nazwa, modul, 0);
}

// Reads the setting for the user idU, where _PobierzUstaw passes 0 for the user. The last argument
// is ignored.
void _PobierzUstawIdU(Variant *wynik, const QString &nazwa, const QString &modul, int idU, int)
{
    if (wynik)
        *wynik = Session::Instance().StoredSetting(nazwa, modul, idU);
}

TCustomADODataSet *_Procedura(const QString &nazwa)
{
    return Session::Instance().Procedure(nazwa);
}

} // extern "C"

// Callers find these functions by name at run time, where a wrong signature would go unnoticed, so
// each one is compared with the contract while compiling.
static_assert(contract::Defines(contract::datalib::Baza, &_Baza));
static_assert(contract::Defines(contract::datalib::BazaTarno, &_BazaTarno));
static_assert(contract::Defines(contract::datalib::DajRess, &_DajRess));
static_assert(contract::Defines(contract::datalib::PobierzUstaw, &_PobierzUstaw));
static_assert(contract::Defines(contract::datalib::PobierzUstawIdU, &_PobierzUstawIdU));
static_assert(contract::Defines(contract::datalib::Procedura, &_Procedura));

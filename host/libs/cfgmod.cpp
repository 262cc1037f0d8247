// Cfgmod: the host's configuration variables.
#include "host/core/session.h"

using host::Session;

extern "C" {

// Without a place for the result the call does nothing.
void _GetZm(Variant *wynik, const QString &nazwa, const QString &modul)
{
    if (wynik)
        *wynik = Session::Instance().Variable(nazwa, modul);
}

// The value comes first here but last in SetVariable.
void _SetZm(const Variant &wartosc, const QString &nazwa, const QString &modul)
{
    Session::Instance().SetVariable(nazwa, modul, wartosc);
}

} // extern "C"

// A name or signature that departs from the contract stops the build.
static_assert(contract::Defines(contract::cfgmod::GetZm, &_GetZm));
static_assert(contract::Defines(contract::cfgmod::SetZm, &_SetZm));

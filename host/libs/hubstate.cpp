// Hubstate: the host's shared-data library. The logged-in user, the language, the rights
// query, the connection-lost window shared by the whole process, the main settings map and
// the host functions handed out by address.
#include "host/core/session.h"

using host::Session;

namespace {

// This function and the next two are not exported under their own names. Callers get their
// addresses from the _Get_Funk_ exports below and call them directly, so their signatures have to
// fit the pointer types in the contract.
HINSTANCE__ *GetDLL(const QString &path)
{
    return Session::Instance().LoadedLibrary(path);
}

void ZnajdzPodrzedneFormularzeDlaListy(TForm *lista, std::vector<TForm *> *okna)
{
    Session::Instance().FindChildForms(lista, okna);
}

void OtworzPomocMain(int kontekst)
{
    Session::Instance().OpenHelp(kontekst);
}

} // namespace

extern "C" {

int GetIdu()
{
    return Session::Instance().UserId();
}

// The object stays the host's. Its rights query is shared by its callers, so whoever fills the
// filter line has to empty it again.
host::TDaneHosta *GetDane()
{
    return Session::Instance().Dane();
}

int GetLanguageId()
{
    return Session::Instance().LanguageId();
}

// Writes through the pointer and does nothing when it is null.
void GetKeyLanguage(QString *wynik)
{
    if (wynik)
        *wynik = Session::Instance().LanguageKey();
}

TForm *GetConnErrWindow()
{
    return Session::Instance().ConnErrWindow();
}

// The window is kept in the session, so what one library sets here GetConnErrWindow gives to the
// others.
void SetConnErrWindow(TForm *okno)
{
    Session::Instance().SetConnErrWindow(okno);
}

// Hands out the address of the session's own map and not a copy: a caller that writes to it
// changes the settings for everyone.
host::UstawieniaMain *_GetWskUstawieniaMain()
{
    return &Session::Instance().MainSettings();
}

// Returns the function's address without calling it; the caller passes the path later.
host::GetDLLFn _Get_Funk_GetDLL()
{
    return &GetDLL;
}

host::ZnajdzPodrzedneFormularzeDlaListyFn _Get_Funk_ZnajdzPodrzedneFormularzeDlaListy()
{
    return &ZnajdzPodrzedneFormularzeDlaListy;
}

host::OtworzPomocMainFn _Get_Funk_OtworzPomocMain()
{
    return &OtworzPomocMain;
}

int getGdiLimitInfo()
{
    return Session::Instance().GdiLimit();
}

int getUserObjectsLimitInfo()
{
    return Session::Instance().UserObjectsLimit();
}

} // extern "C"

namespace c = contract::hubstate;
// Compares each export with its contract entry at compile time. A new export needs its line here
// too, or a mismatch would first show in the library that calls it.
static_assert(contract::Defines(c::GetIdu, &GetIdu));
static_assert(contract::Defines(c::GetDane, &GetDane));
static_assert(contract::Defines(c::GetLanguageId, &GetLanguageId));
static_assert(contract::Defines(c::GetKeyLanguage, &GetKeyLanguage));
static_assert(contract::Defines(c::GetConnErrWindow, &GetConnErrWindow));
static_assert(contract::Defines(c::SetConnErrWindow, &SetConnErrWindow));
static_assert(contract::Defines(c::GetWskUstawieniaMain, &_GetWskUstawieniaMain));
static_assert(contract::Defines(c::Get_Funk_GetDLL, &_Get_Funk_GetDLL));
static_assert(contract::Defines(c::Get_Funk_ZnajdzPodrzedneFormularzeDlaListy,
    &_Get_Funk_ZnajdzPodrzedneFormularzeDlaListy));
static_assert(contract::Defines(c::Get_Funk_OtworzPomocMain, &_Get_Funk_OtworzPomocMain));
static_assert(contract::Defines(c::getGdiLimitInfo, &getGdiLimitInfo));
static_assert(contract::Defines(c::getUserObjectsLimitInfo, &getUserObjectsLimitInfo));

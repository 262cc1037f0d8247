// The exports of the host's libraries, as the system calls them: look an export up by its
// name in the library (loaded by its DLL name from the host folder) and call it through the
// function type below. All are extern "C" and undecorated; a result the original wrote through
// a first pointer is written there.
//
//   datalib.dll   _Baza _BazaTarno _DajRess _PobierzUstaw _PobierzUstawIdU _Procedura
//   Hubstate.dll  GetIdu GetDane GetLanguageId GetKeyLanguage GetConnErrWindow SetConnErrWindow
//                 _GetWskUstawieniaMain _Get_Funk_GetDLL
//                 _Get_Funk_ZnajdzPodrzedneFormularzeDlaListy _Get_Funk_OtworzPomocMain
//                 getGdiLimitInfo getUserObjectsLimitInfo
//   Cfgmod.dll    _GetZm _SetZm
//   verinfo.dll   _getAppVersion
#pragma once

#include <QString>
#include <map>
#include <vector>

class TADOConnection;
class TADOQuery;
class TCustomADODataSet;
class TForm;
class Variant;
struct HINSTANCE__; // HMODULE

namespace host {

// The host's data object that GetDane returns (the host owns it).
struct TDaneHosta
{
    // The rights of the logged-in user per library, on the main connection. Its SQL text has
    // four lines, the fourth an empty filter slot that a caller may fill ("and nazwa_dll='x'"
    // or "and kod='x'") and must empty again; integer parameter `id_u`; result columns
    // `nazwa_dll`, `kod` and `fl` (the rights flag: below 0 none, 0 read only, above 0 write).
    TADOQuery *Uprawnienia = nullptr;
};

// The host's main settings map: ordered, keys compare case-sensitively.
using UstawieniaMain = std::map<QString, Variant>;

// The host functions handed out by the "_Get_Funk_" exports.
using GetDLLFn = HINSTANCE__ *(*)(const QString &path); // handle of a library the host holds
using ZnajdzPodrzedneFormularzeDlaListyFn = void (*)(TForm *lista, std::vector<TForm *> *okna);
using OtworzPomocMainFn = void (*)(int kontekst);

} // namespace host

// datalib
using BazaFn = TADOConnection *(*)(); // _Baza, _BazaTarno: borrowed, never freed
using DajRessFn = void (*)(QString *wynik, const QString &klucz);
using PobierzUstawFn
    = void (*)(Variant *wynik, const QString &nazwa, const QString &modul, int rezerwa);
using PobierzUstawIdUFn
    = void (*)(Variant *wynik, const QString &nazwa, const QString &modul, int idU, int rezerwa);
using ProceduraFn = TCustomADODataSet *(*)(const QString &nazwa);

// Hubstate
using GetIduFn = int (*)();
using GetDaneFn = host::TDaneHosta *(*)();
using GetLanguageIdFn = int (*)();
using GetKeyLanguageFn = void (*)(QString *wynik);
using GetConnErrWindowFn = TForm *(*)();
using SetConnErrWindowFn = void (*)(TForm *okno);
using GetWskUstawieniaMainFn = host::UstawieniaMain *(*)();
using GetFunkGetDLLFn = host::GetDLLFn (*)();
using GetFunkZnajdzPodrzedneFn = host::ZnajdzPodrzedneFormularzeDlaListyFn (*)();
using GetFunkOtworzPomocMainFn = host::OtworzPomocMainFn (*)();
using GetLimitInfoFn = int (*)(); // getGdiLimitInfo, getUserObjectsLimitInfo

// Cfgmod
using GetZmFn = void (*)(Variant *wynik, const QString &nazwa, const QString &modul);
using SetZmFn = void (*)(const Variant &wartosc, const QString &nazwa, const QString &modul);

// verinfo
using GetAppVersionFn = int (*)();

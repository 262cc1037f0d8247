// What the host and its deliverables call in each other by export name: every export with its
// function type, in one place. A caller resolves an export through its entry here; a library
// that defines one checks its definition against the same entry, so a changed signature stops
// the build on both sides instead of failing at run time.
//
//   host libraries   datalib, Hubstate, Cfgmod, verinfo, Orgbase
//   deliverables     modules (_Execute, ...), minrates, impdefs, repengine, repqueue, the upgrade
#pragma once

#include "platform/win/library.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <type_traits>
#include <vector>

class IClassViewer;
class QObject;
class TADOConnection;
class TADOQuery;
class TApplication;
class TComponent;
class TCustomADODataSet;
class TDateTime;
class TForm;
class TFrame;
class Tcrystal_raport_form;
class Tlista_definicja_importu_wartosc_form;
class TRozListaObiekt;
class TRozStawkaMinimalna;
class TSysFirma;
class TWinControl;
class Variant;
struct crystal_param;
class Ttlumaczenia_form;

namespace contract {

// One export: its name in the library and its type (a function type, or the type of an
// exported variable).
template <typename T> struct Export
{
    using Type = T;
    const char *name;
};

// The export as a pointer of its type, or null when the library or the export is missing.
template <typename T> T *Resolve(HMODULE library, const Export<T> &entry)
{
    return library ? reinterpret_cast<T *>(GetProcAddress(library, entry.name)) : nullptr;
}

// For the defining side: static_assert(contract::Defines(contract::module::Execute, &_Execute)).
template <typename T, typename U> constexpr bool Defines(const Export<T> &, U *)
{
    return std::is_same_v<T, U>;
}

} // namespace contract

// ---- The host's libraries, as the runtime services call them ------------------------------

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

namespace contract::datalib {
// _Baza, _BazaTarno: borrowed, never freed.
inline constexpr Export<TADOConnection *()> Baza { "_Baza" };
inline constexpr Export<TADOConnection *()> BazaTarno { "_BazaTarno" };
inline constexpr Export<void(QString *wynik, const QString &klucz)> DajRess { "_DajRess" };
// The trailing int is always 0 in the system.
inline constexpr Export<void(Variant *wynik, const QString &nazwa, const QString &modul, int)>
    PobierzUstaw { "_PobierzUstaw" };
inline constexpr Export<void(
    Variant *wynik, const QString &nazwa, const QString &modul, int idU, int)>
    PobierzUstawIdU { "_PobierzUstawIdU" };
inline constexpr Export<TCustomADODataSet *(const QString &nazwa)> Procedura { "_Procedura" };
} // namespace contract::datalib

namespace contract::hubstate {
inline constexpr Export<int()> GetIdu { "GetIdu" };
inline constexpr Export<host::TDaneHosta *()> GetDane { "GetDane" };
inline constexpr Export<int()> GetLanguageId { "GetLanguageId" };
inline constexpr Export<void(QString *wynik)> GetKeyLanguage { "GetKeyLanguage" };
inline constexpr Export<TForm *()> GetConnErrWindow { "GetConnErrWindow" };
inline constexpr Export<void(TForm *okno)> SetConnErrWindow { "SetConnErrWindow" };
inline constexpr Export<host::UstawieniaMain *()> GetWskUstawieniaMain { "_GetWskUstawieniaMain" };
inline constexpr Export<host::GetDLLFn()> Get_Funk_GetDLL { "_Get_Funk_GetDLL" };
inline constexpr Export<host::ZnajdzPodrzedneFormularzeDlaListyFn()>
    Get_Funk_ZnajdzPodrzedneFormularzeDlaListy { "_Get_Funk_ZnajdzPodrzedneFormularzeDlaListy" };
inline constexpr Export<host::OtworzPomocMainFn()> Get_Funk_OtworzPomocMain {
    "_Get_Funk_OtworzPomocMain"
};
inline constexpr Export<int()> getGdiLimitInfo { "getGdiLimitInfo" };
inline constexpr Export<int()> getUserObjectsLimitInfo { "getUserObjectsLimitInfo" };
} // namespace contract::hubstate

namespace contract::cfgmod {
inline constexpr Export<void(Variant *wynik, const QString &nazwa, const QString &modul)> GetZm {
    "_GetZm"
};
inline constexpr Export<void(const Variant &wartosc, const QString &nazwa, const QString &modul)>
    SetZm { "_SetZm" };
} // namespace contract::cfgmod

namespace contract::verinfo {
inline constexpr Export<int()> getAppVersion { "_getAppVersion" };
} // namespace contract::verinfo

// The host's company library, used only while the host holds it.
namespace contract::orgbase {
inline constexpr Export<void(TSysFirma *firma)> AddSysFirma { "_AddSysFirma" };
inline constexpr Export<void(TSysFirma *firma)> EraseSysFirma { "_EraseSysFirma" };
inline constexpr Export<void(int kod)> OdswiezFirmy { "_OdswiezFirmy" };
inline constexpr Export<void(const char16_t *tekst)> OdswiezFirmySlownik { "_OdswiezFirmySlownik" };
} // namespace contract::orgbase

// The exchange rate library: fetches the rates of a period, kept loaded for the process.
namespace contract::fxrates {
inline constexpr Export<void(
    TDateTime od, TDateTime do_, HMODULE biblioteka, bool flaga1, bool flaga2)>
    PobierzWalutyOdDo { "_PobierzWalutyOdDo" };
inline constexpr Export<void(TDateTime od, TDateTime do_, HMODULE biblioteka)>
    PobierzWalutyOdDoModal { "_PobierzWalutyOdDoModal" };
} // namespace contract::fxrates

// The document scanner library: scans into a folder, the file's name through the pointer.
namespace contract::scanner {
inline constexpr Export<int(const char16_t *sciezka, QString *wynik)> SkanujDokumenty {
    "_SkanujDokumenty"
};
} // namespace contract::scanner

// The driver-card viewer library: shows the card data a report process sent.
namespace contract::cardviewer {
inline constexpr Export<void(TApplication *aplikacja, const QString &dane)> OtworzDaneTarcze {
    "_OtworzDaneTarcze"
};
} // namespace contract::cardviewer

// The record editor library: opens a record's edit window for a drill-down of a report.
namespace contract::recordeditor {
inline constexpr Export<int(int idRekordu, int uprawnienia, HMODULE biblioteka, bool *flaga)>
    EdytujRekordTab { "_EdytujRekordTab" };
} // namespace contract::recordeditor

// ---- The deliverables, as the host and other deliverables call them ------------------------

// Every module plug-in.
namespace contract::module {
// fl: the user's access flag (below 0 none, 0 read only, above 0 write).
inline constexpr Export<void(TComponent *owner, int fl)> Execute { "_Execute" };
inline constexpr Export<void(intptr_t hInstance)> SetDllInstance { "_SetDllInstance" };
inline constexpr Export<void(QString *wynik)> GetModuleName { "_GetModuleName" };
inline constexpr Export<void(QString *wynik)> GetDllCode { "_GetDllCode" };
inline constexpr Export<void(QString *wynik)> GetNazwaUpr { "_GetNazwaUpr" };
} // namespace contract::module

namespace contract::minrates {
inline constexpr Export<void(TRozListaObiekt *lista, bool zapis, TDateTime od, TDateTime do_)>
    ShowListFormModal { "_ShowListFormModal" };
inline constexpr Export<void(TRozStawkaMinimalna *obj, bool zapis, TDateTime od, TDateTime do_)>
    ShowStawkaMinimalnaEdycja { "_ShowStawkaMinimalnaEdycja" };
} // namespace contract::minrates

namespace contract::impdefs {
inline constexpr Export<void(TRozListaObiekt *list, int id_k, bool zapis)> ShowListFormModal {
    "_ShowListFormModal"
};
inline constexpr Export<Tlista_definicja_importu_wartosc_form *(
    TWinControl *parent, IClassViewer *viewer, int id_k, bool zapis, int fl)>
    ShowSysListaImpdefsWartosc { "_ShowSysListaImpdefsWartosc" };
inline constexpr Export<void(QObject *okno)> ZapiszZmianyNaFormie { "_ZapiszZmianyNaFormie" };
} // namespace contract::impdefs

// The report engine: runs one report job. The result text comes back through the first
// pointer: empty when the report ran, "NO_DATA" when it had no data, else an error text.
namespace contract::repengine {
inline constexpr Export<void(QString *wynik, intptr_t tag, TApplication *aplikacja, int nieUzywany,
    crystal_param zadanie, int modalny, bool podglad, QString *plikWyjsciowy, int *odpowiedz,
    bool oknoPostepu, TWinControl *rodzicDialogow, int czyscDummy, int trybWyjscia, int format,
    bool zachowajNazwe)>
    run_crystal_ext { "_run_crystal_ext" };
// The run itself; _run_crystal_ext ends here for every report.
inline constexpr Export<decltype(run_crystal_ext)::Type> run_crystal_ext_file {
    "_run_crystal_ext_file"
};
// A preview with the usual arguments; the result is dropped and errors are swallowed.
inline constexpr Export<void(intptr_t tag, TApplication *aplikacja, int nieUzywany,
    crystal_param zadanie, int modalny, int *odpowiedz)>
    run_crystal { "_run_crystal" };
// A report window for the host to embed, then filled with a job and prepared by _UstawChild.
inline constexpr Export<Tcrystal_raport_form *()> CreateChild { "_CreateChild" };
inline constexpr Export<void(Tcrystal_raport_form *okno, int nieUzywany, crystal_param zadanie)>
    UstawChild { "_UstawChild" };
} // namespace contract::repengine

// The report queue: a panel docked on the host's main window.
namespace contract::repqueue {
inline constexpr Export<void()> Execute { "_Execute" };
inline constexpr Export<TFrame *> ramka_repqueue { "_ramka_repqueue" };
} // namespace contract::repqueue

// ---- The upgrade library --------------------------------------------------------------------

using TPostepAktualizacji = void (*)(int procent);

// One upgrade run. The field order is part of the library's interface: the host reads the run
// through _ust_aktu_frame after _AktuExecuteDll has returned.
class Tust_aktu_frame
{
public:
    Tust_aktu_frame();
    ~Tust_aktu_frame();
    Tust_aktu_frame(const Tust_aktu_frame &) = delete;
    Tust_aktu_frame &operator=(const Tust_aktu_frame &) = delete;

    QString nazwaTabeliStanow;
    QString wersjaBazy;
    QString releaseBazy;
    QByteArray staraWersja;
    QByteArray nowaWersja;
    QByteArray staryRelease;
    QByteArray nowyRelease;
    QString nazwaPliku;
    QString komunikat;
    QStringList log;
    TPostepAktualizacji postep = nullptr;
    int nieuzywany2 = 0;
    TADOConnection *polaczenie = nullptr;
    // The run failed because another program held the database (native 1205): the host says
    // so in the user's words.
    bool bazaZajeta = false;
    // The version gate refused the database and no phase ran: a database already at the new
    // pair with no interrupted run to finish is up to date, not failed.
    bool wersjaOdrzucona = false;

    bool Wykonaj(TADOConnection *polaczenie, TPostepAktualizacji postep, bool wszystkieJezyki,
        int nieuzywany2);
    QString CzytajWartoscUstawienia(const QString &co);
    bool AktualizujBaze(bool wszystkieJezyki);
    bool PrzeprowadzAktualizacje(bool wszystkieJezyki);

    // State table and step runner.
    bool PrzygotujTabeleStanow(int *istniala, int *krok);
    // Whether this release's state table is in the database: a run of this library was
    // interrupted there. False also when it cannot be told.
    bool TabelaStanowIstnieje();
    bool CzyTabelaStanowKompletna();

    // Error block and version history.
    void ZapiszBledyADO(
        TADOConnection *polaczenie, const QString &polecenie, int kodBledu, QStringList &log);
    bool AktualizujInstalVerOld();

    // Reports progress to the host; a run without a callback reports nothing.
    void Postep(int procent);

    // Writes the log to the upgrade folder's log file (CP1250, CR LF); false when it could not.
    bool ZapiszLog();
    QString SciezkaLogu() const;
};

namespace contract::upgrade {
inline constexpr Export<QString()> AktuGetOldVersionW { "_AktuGetOldVersionW" };
inline constexpr Export<QString()> AktuGetOldReleaseW { "_AktuGetOldReleaseW" };
inline constexpr Export<QString()> AktuGetNewVersionW { "_AktuGetNewVersionW" };
inline constexpr Export<QString()> AktuGetNewReleaseW { "_AktuGetNewReleaseW" };
// 0 when the upgrade succeeded, 1 when it did not.
inline constexpr Export<int(int nieuzywany, TADOConnection *polaczenie, TPostepAktualizacji postep,
    bool wszystkieJezyki, int nieuzywany2)>
    AktuExecuteDll { "_AktuExecuteDll" };
// The last run.
inline constexpr Export<Tust_aktu_frame *> ust_aktu_frame { "_ust_aktu_frame" };
// The translation store while the translation phase runs, else null.
inline constexpr Export<Ttlumaczenia_form *> tlumaczenia_form { "_tlumaczenia_form" };
} // namespace contract::upgrade

// The library's exports, undecorated, as the host and the other deliverables look them up.
#include "contract/exports.h"
#include "contract/crystal_param.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "report/repengine/preview_window.h"
#include "report/repengine/report_run.h"

#include <memory>

#define REPENGINE_EXPORT __attribute__((visibility("default")))

extern "C" {

REPENGINE_EXPORT Tcrystal_raport_form *_CreateChild()
{
    return vcl::Create<Tcrystal_raport_form>(Application);
}

REPENGINE_EXPORT void _UstawChild(Tcrystal_raport_form *okno, int, crystal_param zadanie)
{
    okno->CrystalRaport->SetWindowParent(okno);
    okno->zadanie = zadanie;
    // The host's own children run on the definition itself, not on a temporary copy.
    okno->CrystalRaport->SetReportName(zadanie.ReportName);
    Application->ProcessMessages();
    for (const parm &p : zadanie.ParamsByName)
        okno->CrystalRaport->ParamByName(p.name)->SetCurrentValue(p.value);
    for (const parm &p : zadanie.FormulasByName) {
        if (!p.value.contains(QLatin1String(":\\")) || !FileExists(p.value))
            continue;
        auto linie = std::make_unique<TStringList>();
        linie->LoadFromFile(p.value);
        okno->formulyZPlikow[p.name] = std::move(linie);
        DeleteFile(p.value);
    }
    okno->czyRMKPP = zadanie.ReportName.contains(QLatin1String("ROZ_RMKPP.rpt"));
    PrzygotujRaport(okno, 0);
}

REPENGINE_EXPORT void _run_crystal_ext_file(QString *wynik, intptr_t tag, TApplication *aplikacja,
    int nieUzywany, crystal_param zadanie, int modalny, bool podglad, QString *plikWyjsciowy,
    int *odpowiedz, bool oknoPostepu, TWinControl *rodzicDialogow, int czyscDummy, int trybWyjscia,
    int format, bool zachowajNazwe)
{
    *wynik = UruchomRaportDoPliku(tag, aplikacja, nieUzywany, std::move(zadanie), modalny, podglad,
        plikWyjsciowy, odpowiedz, oknoPostepu, rodzicDialogow, czyscDummy, trybWyjscia, format,
        zachowajNazwe);
}

REPENGINE_EXPORT void _run_crystal_ext(QString *wynik, intptr_t tag, TApplication *aplikacja,
    int nieUzywany, crystal_param zadanie, int modalny, bool podglad, QString *plikWyjsciowy,
    int *odpowiedz, bool oknoPostepu, TWinControl *rodzicDialogow, int czyscDummy, int trybWyjscia,
    int format, bool zachowajNazwe)
{
    // The generic list report is laid out by the run itself (its preparation applies the list's
    // layout); a prepare-only pass before it would read the list's data file once more and show
    // its messages twice, and leaves nothing the run uses.
    _run_crystal_ext_file(wynik, tag, aplikacja, nieUzywany, std::move(zadanie), modalny, podglad,
        plikWyjsciowy, odpowiedz, oknoPostepu, rodzicDialogow, czyscDummy, trybWyjscia, format,
        zachowajNazwe);
}

REPENGINE_EXPORT void _run_crystal(intptr_t tag, TApplication *aplikacja, int nieUzywany,
    crystal_param zadanie, int modalny, int *odpowiedz)
{
    QString wynik;
    QString plik;
    try {
        _run_crystal_ext(&wynik, tag, aplikacja, nieUzywany, std::move(zadanie), modalny, true,
            &plik, odpowiedz, false, nullptr, 1, 0, 0, false);
    } catch (...) {
        // This export answers nothing; its callers expect no error from it.
    }
}

} // extern "C"

static_assert(contract::Defines(contract::repengine::CreateChild, &_CreateChild));
static_assert(contract::Defines(contract::repengine::UstawChild, &_UstawChild));
static_assert(contract::Defines(contract::repengine::run_crystal, &_run_crystal));
static_assert(contract::Defines(contract::repengine::run_crystal_ext, &_run_crystal_ext));
static_assert(contract::Defines(contract::repengine::run_crystal_ext_file, &_run_crystal_ext_file));

// The batch renderer's build of the engine's render entry and of the report window's steps that
// differ in a program with no host, no user and no mail: one job, rendered into a file.
#pragma once

#include "contract/crystal_param.h"
#include "platform/rtl/variant.h"
#include "report/repengine/export_config.h"
#include "report/repengine/failure_cause.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>

class TApplication;
class TCrpe;
class Tcrystal_raport_form;
class TWinControl;

namespace repbatch {

// What one run of the entry left: its result text, whether the export wrote the file, the
// component's code of the preparation (0 ready, -1 no data, else an error number) and the cause
// of a failure: the component's error that stopped the run or the export, or a file not written.
struct WynikRenderu
{
    QString tekst;
    bool zapisany = false;
    int kod = 0;
    std::optional<PrzyczynaBledu> przyczyna;
};

WynikRenderu RenderujZadanie(TApplication *aplikacja, crystal_param zadanie, int modalny,
    bool podglad, QString *plikWyjsciowy, int *odpowiedz, bool oknoPostepu,
    TWinControl *rodzicDialogow, int czyscDummy, int trybWyjscia, int format, bool zachowajNazwe);

// The export options of a report file: ExportConfig.xml read afresh, -1 read as shown.
TInfo PobierzOpcjeEksportu(const QString &nazwaRaportu);

// Where a stretched logo goes for the logo size settings (twips, rounded as a variant is).
QPoint PolozenieLogo(const Variant &szerokosc, const Variant &wysokosc);

// Only the weekly chart gets its title here; other reports keep theirs.
void UstawTytulRaportu(TCrpe *raport, const crystal_param &zadanie);

// The report window's steps in this program (installed on each window the entry makes for a
// preview or a print; a render into a file makes none).
void UstawZachowanieOkna(Tcrystal_raport_form *okno);
int PrzygotujRaport(Tcrystal_raport_form *okno, int tryb);
int WykonajRaport(Tcrystal_raport_form *okno, int tryb, int32_t *wynik);
// Writes the file only under the name the job keeps; output modes that mail write nothing here.
bool EksportujWgFormatu(Tcrystal_raport_form *okno, int format);
void ZamknijZadania(Tcrystal_raport_form *okno);

// The entry by its name: the same arguments and results as the engine's (kept apart from the
// engine's own, which the same program links).
QString _run_crystal_ext_file(int tag, TApplication *aplikacja, int zarezerwowany,
    crystal_param zadanie, int modalny, bool podglad, QString *plikWyjsciowy, int *odpowiedz,
    bool oknoPostepu, TWinControl *rodzicDialogow, int czyscDummy, int trybWyjscia, int format,
    bool zachowajNazwe);

} // namespace repbatch

// The report job handed to the report engine: which report to run, its parameters, formula files
// and the columns of a printed list. Every caller of the engine builds the same record, so its
// layout is an interface between deliverables; all three types are plain values.
#pragma once

#include "contract/exports.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <optional>

class TApplication;
class TWinControl;

// One report parameter ("@nazwa_programu", ...) or one formula file.
struct parm
{
    QString name;
    QString value = QStringLiteral("0");
    QString tekst3 = QStringLiteral("0"); // carried along, not read
    QString tekst4;                       // carried along, not read
    int32_t liczba = 0;                   // carried along, not read
};

// One column of a printed list; "!podsumowanie" is the list's extra title.
struct field_info
{
    QString nazwa;
    QString tytul;
    QString podsumowanie;
    int32_t lewa = 0;      // twips from the left margin
    int32_t szerokosc = 0; // twips
    uint8_t wyrownanie = 0; // 0 left, 1 right, 2 centre
    // The column's field holds numbers: the data file carries its display texts, and a
    // spreadsheet export keeps those that read as numbers as numbers.
    bool numeric = false;
};

struct crystal_param
{
    QString ReportName;
    QString NazwaRaportuOpisu;
    int32_t rozciagaj_logo = 0;
    bool czy_osobno = false;
    std::deque<parm> ParamsByName;
    std::deque<parm> FormulasByName;
    std::deque<field_info> Pola;
    QString IdRealizacji;
    // Prepared lines of the report's translation formula. Every copy of the job owns its own
    // lines: the preparation that uses them clears them in its copy only, so a second pass over
    // another copy of the same job still has them.
    std::optional<QStringList> PrzygotowaneTlumaczenia;
};

// The engine's export "_run_crystal_ext".
using run_crystal_ext_fn = decltype(contract::repengine::run_crystal_ext)::Type *;

// Which export formats each report offers, from "dane\Raporty\ExportConfig.xml" beside the
// report definitions. The file is read afresh on every lookup, so edits apply at the next run.
#pragma once

#include <QString>

#include <cstdint>
#include <map>

namespace pugi {
class xml_node;
}

struct TInfo
{
    // The options of a report the file does not list.
    TInfo() = default;
    // A record read from the file starts from nothing switched on.
    static TInfo Pusty() { return TInfo(0, 0, 0, false, false, false); }

    int32_t XLS = 0; // 0 hidden, 1 or -1 shown
    int32_t CSV = 1; // 0 hidden, 1 or -1 shown
    int32_t RTF = 0; // 0 hidden, anything else shown
    bool HTML = true;
    bool XML = true;
    bool PHPFOncePerReport = false; // Excel: page header and footer once per report
    QString NazwaRaportu;

private:
    TInfo(int32_t xls, int32_t csv, int32_t rtf, bool html, bool xml, bool raz)
        : XLS(xls), CSV(csv), RTF(rtf), HTML(html), XML(xml), PHPFOncePerReport(raz)
    {
    }
};

// The options of one report file (its name without folder).
TInfo PobierzOpcjeEksportu(const QString &nazwaRaportu);

// Every element of the file by its report name; empty when the file is missing or malformed.
std::map<QString, TInfo> WczytajExportConfig();

// One element; nothing switched on unless it is a TInfo element.
TInfo CzytajTInfo(const pugi::xml_node &wezel);

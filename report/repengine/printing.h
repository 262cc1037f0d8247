// Printing the report window's report on the user's default printer, or on the printer, pages,
// copies and collation chosen in the printer dialog of a preview. A three-part report prints as
// one document: the page range is laid over the main report, the RWU part and the RON part.
#pragma once

#include <QString>

#include <array>

class TCrpePrintOptions;

namespace repengine {

class PreparedReport;

// Prints the report on the default printer the report read; with `zDialogiem` the printer
// dialog asks first for the printer, pages, copies and collation. Without a printer the user is
// told and nothing prints.
void printReport(PreparedReport &raport, bool zDialogiem);

// Why no printer can be found, in the user's words: a print service that does not answer, else
// no default printer set up.
QString PowodBrakuDrukarki();

// Pages of one part to print; nothing when `od` is 0.
struct ZakresCzesci
{
    int od = 0;
    int do_ = 0;
    bool operator==(const ZakresCzesci &) const = default;
};

// The range start..stop of the whole document laid over the parts in the order main, RWU, RON
// (page counts S, W, N).
std::array<ZakresCzesci, 3> PodzielZakresWydruku(int start, int stop, int S, int W, int N);

// The pages the printer dialog chose by their numbers in the whole document (the odd or even
// ones, a list of ranges), given to a part whose first page follows `przed` pages of the
// document; false when none of its `strony` pages is chosen.
bool WybierzStronyCzesci(
    const TCrpePrintOptions &calosc, TCrpePrintOptions &czesc, int przed, int strony);

struct Drukarka
{
    QString nazwa, sterownik, port;
};

// "name,driver,port" as the registry keeps the default printer; with fewer than two commas the
// missing parts are empty and the text after the last comma (or all of it) is the port.
Drukarka RozbierzDrukarke(const QString &urzadzenie);

} // namespace repengine

// Page geometry and company furniture of a loaded report: margins, the layout of the generic
// list report "SYS_R.rpt", graphs fitted to one page, the logo and footer switches and the
// footer formula.
#pragma once

#include "contract/crystal_param.h"

#include <QString>

#include <vector>

class TCrpe;

// The logo and footer switches as the company set them, and whether this run has to do without
// an image that is switched on but missing.
struct StanLogoIStopki
{
    bool logo = false;
    bool stopka = false;
    bool brakLogo = false;
    bool brakStopki = false;
};

StanLogoIStopki UstawLogoIStopke();

// Margins of every report, the footer pictures of letterhead printing and graphs that must fit
// on one page. `stopkaWlaczona` is the footer switch as read before preparation.
void UstawUkladRaportu(TCrpe *raport, const crystal_param &zadanie, bool stopkaWlaczona);

// Lays out the generic list report from the job's columns, shrunk to the page's width when
// they are wider; `przesun` moves columns off the page-width boundaries (for paper).
void UkladRaportuListy(TCrpe *raport, const crystal_param &zadanie, bool przesun);

// Whether the list's columns are wider than a portrait page between the list's margins.
bool ListaSzerszaNizPion(const crystal_param &zadanie);

// The footer formula "stopka" with the program's version, on the main and the part reports.
void UstawFormulyStopki(const crystal_param &zadanie, TCrpe *raport, TCrpe *raportRWU,
                        TCrpe *raportRON);

// The two part reports of ROZ_RMKPP (A5 or A4 variant).
void PobierzWariantyRMKPP(QString &pierwszy, QString &drugi);

// A column's alignment (0 left, 1 right, 2 centre) as the component's alignment code.
int WyrownanieKolumny(int wyrownanie);

namespace repengine {

// Where the list layout puts its columns: the left edge and width of each column (in the order
// of the job's list, the summary line's slot unused) and the left edge of the header picture.
struct ListLayout
{
    std::vector<int> lefts;
    std::vector<int> widths;
    int pictureLeft = 0;
};

// The right edge of the list's columns in twips.
int listWidth(const std::deque<field_info> &pola);
ListLayout planListLayout(const std::deque<field_info> &pola, int szerokoscStrony, bool przesun);

// Graph fitting: the sections whose graphs keep their size, named in the SQL text's
// "/*WYKRESY" block as "<section> noresize".
QStringList graphsKeepingSize(const QStringList &sql);

} // namespace repengine

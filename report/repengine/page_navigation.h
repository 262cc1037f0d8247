// Paging, zoom and search of the report window. A three-part report (main report, RWU part, RON
// part) is paged as one sequence: pages 1..S the main report, then the RWU part's W pages, then
// the RON part's N pages; a part without pages has none in the sequence.
#pragma once

namespace repengine {

enum class CzescRaportu { Glowny, RWU, RON };

struct MiejsceStrony
{
    CzescRaportu czesc = CzescRaportu::Glowny;
    int strona = 1; // the page inside that part's component
};

// Where page c of the sequence lies. Without the parts it is always the main report's page c.
MiejsceStrony ZnajdzStrone(int c, int S, int W, int N, bool czyRMKPP);

} // namespace repengine

// The rate list's query: the rates a company sees (its own and the system rates) in one
// language, within the list's date range, optionally only those valid now.
#pragma once

#include <QString>

namespace minrates {

// The date range stays as the markers :okres_od and :okres_do, which the list frame fills before
// each open; company and language go into the text as numbers.
QString RateListQuery(int idFirmy, int idJezyka, bool tylkoAktualne);

} // namespace minrates

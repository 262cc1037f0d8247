// The database's stored procedures (zap_ust, pob_ust2, PZapUst, PPobTlumacz, PPobTlumaczAll,
// PCanDel, PUsunW, PZapDokPlik, PJestTabela and the translation store's PZapJezyk,
// PZapTlumaczenie, PZapElement, PZapPozycja), registered in the data layer's process-wide
// registry, and the identity columns of the tables.
#pragma once

namespace hostdb {

// Registers everything once per process. Loading the database library already does it;
// calling it again does nothing.
void RegisterProcedures();

} // namespace hostdb

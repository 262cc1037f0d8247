// The save procedures of the minimum wage rates (PZapStawkaMinimalna,
// PZapStawkaMinimalnaWartosc) and the identity columns of their tables.
//
// Both take the record's id (in and out), its columns, @do_usuniecia (delete the record) and
// @wymus (store a record that is no longer there again, with a new id), and return in
// @RETURN_VALUE: 1 saved or deleted, 101 the record was deleted meanwhile, 102 no new records
// until the data are synchronised (the setting "synchronizacja_w_toku" of module ALL is "1"),
// 3 a system rate cannot be deleted, 4 the data are incomplete (no country, start date or
// rate, or an end before the start).
#pragma once

namespace hostdb {

// Registers them once per process; loading the database library already does it.
void RegisterRateProcedures();

} // namespace hostdb

// The save procedures of the import definitions (PZapDefinicjaImportu) and their drivers' values
// (PZapDefinicjaImportuWartosc), and the identity columns of their tables.
//
// Both take the record's id (in and out), its columns, @do_usuniecia (delete the record) and
// @wymus (store a record that is no longer there again, with a new id), and return in
// @RETURN_VALUE: 1 saved or deleted, 101 the record was deleted meanwhile (for a value also: its
// definition was), 102 no new records until the data are synchronised, 4 the data are incomplete
// (a definition without a company or a name, a value without a definition). Deleting a
// definition deletes every driver's value of it.
#pragma once

namespace hostdb {

// Registers them once per process; loading the database library already does it.
void RegisterImportDefinitionProcedures();

} // namespace hostdb

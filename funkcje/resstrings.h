// The message table: every message key the system names, with its Polish default text.
// Code names a message by its key "Resstrings_IDS_<Name>" and has the host translate it
// (PobierzTekstZasobu); only the file-version reader takes texts from here directly.
#pragma once

#include <QString>
#include <QStringList>

namespace Resstrings {

// The Polish default of a record, by its key ("Resstrings_IDS_<Name>") or its record name
// ("_IDS_<Name>"); empty when the table has no such record.
QString TekstDomyslny(const QString &klucz);
bool CzyJest(const QString &klucz);
// Every record name ("_IDS_<Name>"), in the table's order.
QStringList Nazwy();

} // namespace Resstrings

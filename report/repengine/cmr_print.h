// The consignment note (CMR) of an order as a file, for the mail of the order: the realisation
// is staged under the workstation's key and the CMR report runs through the engine's own export.
#pragma once

#include <QString>

// Leaves the produced file's path in `plik`; on any failure `plik` keeps what the engine wrote
// into it, if anything. Formats: 0 PDF, 1 XLS, 2 CSV, 3 HTML, 4 XML, 5 RTF.
void DrukujCMR(int idRealizacji, QString &plik, int format);

// The key under which this workstation and user stage report rows in `dummy`.
QString KluczStanowiska();

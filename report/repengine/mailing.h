// Mailing a report: the customer's address for invoices and transport orders, the documents
// linked to the printed record (and the consignment note of an order) as further attachments.
#pragma once

#include "funkcje/mail.h"

#include <QString>
#include <QStringList>

#include <vector>

// The recipient: the payer of an invoice, the principal or the carrier of an order; the
// default address text when none is found or the look-up fails.
QString PobierzMailKlienta(const dsll &rekord);

// Appends copies (in the temporary folder) of the documents linked to the record, and the
// consignment note of an order, as the settings ask.
void PobierzPowiazanePliki(dsll rekord, QStringList &pliki);
void PobierzPlikiDokumentuRaportu(dsll rekord, QStringList &pliki);
// The stored paths of the files linked to one record of a table named in words.
void PobierzPlikiDokumentu(QStringList &pliki, const QString &tabelaSlownie, int id);
// The realisations an invoice pays.
void PobierzRealizacjeFaktury(dsll rekord, std::vector<int> &realizacje);

// 0 .. n-1 (0 for n = 0).
int LosowaLiczba(int n);

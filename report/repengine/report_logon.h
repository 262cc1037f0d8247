// Logs a report on to the database the host is connected to.
#pragma once

#include <QString>

class TADOConnection;
class TCrpe;

// The four logon values of the connection's connection string ("Initial Catalog",
// "Data Source", "User ID", "Password", keys as written); empty where the key is missing.
void RozbierzConnectionString(TADOConnection *polaczenie, QString &baza, QString &serwer,
                              QString &uzytkownik, QString &haslo);

// Hands the logon values to the report component; window messages run between them.
void ZalogujRaport(TCrpe *raport, TADOConnection *polaczenie);

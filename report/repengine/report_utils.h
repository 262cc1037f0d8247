// The report engine's own helpers beside the module runtime services: host settings written
// back, exchange rates fetched, versions and folders, lists read from SQL, outside programs run
// and waited for, files tested and removed, toolbar images recoloured.
#pragma once

#include "funkcje/host_settings.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/private_folder.h"
#include "platform/rtl/variant.h"

#include <QString>
#include <QStringList>

#include <vector>

class QImage;
class TADOConnection;

// The plain message box: no owner of the caller's. In the report process its window takes the
// text, as it takes every message of a job.
int PokazKomunikat(const QString &tekst, int typ);

// Writes a host setting through the settings library; nothing without the library or export.
void ZapiszZmienna(const Variant &wartosc, const QString &nazwa, const QString &modul);

// Asks the exchange-rate library to fetch the rates of a date range (nothing for a future start).
void PobierzKursyWalut(TDateTime od, TDateTime do_, bool flaga1, bool flaga2, bool bezModalnego);

// The file's product version with points between its parts; empty without version data.
QString PobierzWersjePliku(const QString &sciezka);

// The product's data folder under the folder the environment variable names, created when
// missing; the variable's bare value when it cannot be; the host folder when the variable is
// unset. The temporary folder ("temp", "tmp") is always the product's folder and this user's own
// (private, no link), under a private folder of this user's in the system's temporary folder when
// the variable is unset; where another user has that name, a fresh private folder of this user's
// takes its place, and the variable names it from then on. Raises repengine::ENotPrivateFolder
// when no private folder can be had. Never ends with a separator.
QString PobierzKatalogDanych(const QString &zmienna);

namespace repengine {

// The temporary folder is not this user's own and none could be made: the folder, its owner and
// why.
class ENotPrivateFolder : public vcl::Exception
{
public:
    explicit ENotPrivateFolder(const rtl::PrivateFolder &folder)
        : vcl::Exception(rtl::DescribeRefusal(folder))
        , Folder(folder)
    { }
    rtl::PrivateFolder Folder;
};

// The product's own temporary folder: the data folder of "temp"; never the program folder.
// Created when missing.
QString productTempFolder();

} // namespace repengine

// The installed client patch level, empty when none.
QString PobierzPatchKlienta();

// One column of a query, row by row; reading stops silently at the first error, keeping what
// was read. Without a connection the host's is used.
void PobierzListeLiczbSQL(const QString &sql, const QString &kolumna, std::vector<int> *lista,
                          TADOConnection *polaczenie = nullptr);
void PobierzListeTekstowSQL(const QString &sql, const QString &kolumna, QStringList *lista,
                            TADOConnection *polaczenie = nullptr);

// Starts the program with "<its file name> <arguments>" and waits at most `sekundy` for its end:
// its exit code, 259 when it still runs, 2 when it could not start. `argumenty` comes back as
// the full command line. With `zakonczPoLimicie` a program still running at the limit is ended
// (its half-written output then stays half-written, but nothing writes it later); 259 all the
// same.
int UruchomIPoczekaj(const QString &program, QString &argumenty, int sekundy,
                     bool zakonczPoLimicie = false);

// The file exists and cannot be had exclusively (someone holds it open, or it cannot be opened
// that way at all).
bool CzyPlikZablokowany(const QString &sciezka, bool doZapisu);

// Deletes katalog + every name matching the mask; failures are skipped.
void UsunPlikiWgMaski(const QString &katalog, const QString &maska);

// Bluish pixels turn red (toolbar images), or grey for the active image.
void PrzekolorujBitmape(QImage &obraz, int wysokosc, int szerokosc, bool aktywna);

// The host's main setting as text; a name not in the map is added with an empty value. No map
// (the shared-data library not loaded) reads as empty.
QString PobierzUstawienieMainTekst(UstawieniaMain *mapa, const QString &nazwa);

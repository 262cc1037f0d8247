// The host's databases: where they live in a host folder, and how they are created and kept
// up to date. Connections never create a database file; this does.
#pragma once

#include "platform/rtl/exceptions.h"

#include <QString>

#include <functional>

namespace hostdb {

inline constexpr const char *MainDatabaseName = "KolmarMDF";
inline constexpr const char *ConfigDatabaseName = "KolmarKONFIG";

// The two database files of a host folder: <folder>/baza/KolmarMDF.db and KolmarKONFIG.db.
struct DatabaseFiles
{
    QString main;
    QString config;
};
DatabaseFiles FilesIn(const QString &hostFolder);

// The connection string of the host's connections: the data source is the folder baza/.
QString ConnectionString(const QString &hostFolder);

struct PrepareResult
{
    bool createdMain = false; // the main database was created with its demo content
    bool createdConfig = false; // likewise the configuration database
};

// Called about every tenth of a second while another program holds a database, with how long
// this has waited so far (ms); false gives up. Without one, the wait ends after 30 s.
using BusyWait = std::function<bool(int waitedMs)>;

// Creates the databases of a host folder with demo content where there are none; on existing
// ones adds whatever objects are missing. Never deletes data. Safe to call from several
// processes at once. Every user of the folder shares the databases: a new one is made writable
// by the group of a folder shared with a group (else as writable as the umask lets the folder's
// other users write it), and one of this user's that is narrower is widened, as the logs are;
// so are this user's -wal, -shm and journal, before anything is checked. Before anything is
// opened, this user must be able to write each database file, its -wal, -shm and journal where
// present, and the folder they are made in: so a start that is refused leaves nothing behind.
// Throws hostdb::Error when a database cannot be opened or changed: InUse when another program
// held it past the wait, NotWritable naming the file or folder that may not be written, Damaged
// naming a file that is not a whole database, NotAFile naming a link or another kind of file
// where a database file should be.
PrepareResult PrepareDatabases(const QString &hostFolder, const BusyWait &whileBusy = {});

// Same for two database files given by path.
PrepareResult PrepareDatabaseFiles(const DatabaseFiles &files, const BusyWait &whileBusy = {});

// The language code ("pl", "en", ...) of the user `login` (with none, of the first active
// administrator), else the database's default one, read without writing and without waiting
// for a writer; empty when the main database cannot be read.
QString UserLanguageCode(const QString &hostFolder, const QString &login);

KM_DECLARE_EXCEPTION(Error, vcl::Exception)
KM_DECLARE_EXCEPTION(InUse, Error)

// What refuses: a database file (or its -wal, -shm, journal), or the folder they are made in.
class NotWritable : public Error
{
public:
    NotWritable(const QString &message, const QString &path, bool folder)
        : Error(message)
        , Path(path)
        , Folder(folder)
    { }
    const char *ClassName() const override { return "NotWritable"; }
    QString Path;
    bool Folder = false;
};

// A link, a folder, a fifo or a device where a database file (or its -wal, -shm, journal)
// should be.
class NotAFile : public Error
{
public:
    NotAFile(const QString &message, const QString &path)
        : Error(message)
        , Path(path)
    { }
    const char *ClassName() const override { return "NotAFile"; }
    QString Path;
};

// A database file cut short or not a database at all.
class Damaged : public Error
{
public:
    Damaged(const QString &message, const QString &path)
        : Error(message)
        , Path(path)
    { }
    const char *ClassName() const override { return "Damaged"; }
    QString Path;
};

} // namespace hostdb

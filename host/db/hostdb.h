// The host's databases: where they live in a host folder, and how they are created and kept
// up to date. Connections never create a database file; this does.
#pragma once

#include "platform/rtl/exceptions.h"

#include <QString>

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

// Creates the databases of a host folder with demo content where there are none; on existing
// ones adds whatever objects are missing. Never deletes data. Safe to call from several
// processes at once. Throws hostdb::Error when a database cannot be opened or changed.
PrepareResult PrepareDatabases(const QString &hostFolder);

// Same for two database files given by path.
PrepareResult PrepareDatabaseFiles(const DatabaseFiles &files);

KM_DECLARE_EXCEPTION(Error, vcl::Exception)

} // namespace hostdb

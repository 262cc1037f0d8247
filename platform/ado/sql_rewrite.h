// The closed list of the original server's SQL forms that the layer accepts and rewrites into
// SQLite's, always outside string literals, quoted names and comments.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ado {

struct RewriteContext
{
    // The catalog the connection has as its main database: "[<it>].." names become "main.".
    QString mainCatalog = QStringLiteral("KolmarMDF");
    // For "insert into T values (...)": the columns to insert into when T has a marked
    // identity column (all its other columns in order), else nothing. Schema may be empty.
    std::function<std::optional<QStringList>(const QString &schema, const QString &table)>
        identityInsertColumns;
};

// Rewrites `convert(datetime, '<text>', 120)` to the server's day number, `isnull(` to
// `ifnull(`, `select top N` to a LIMIT, N'...' to '...', drops `dbo.`/`[dbo].` prefixes,
// turns `[db]..` and `db.dbo.` into a schema name, drops `use [<main catalog>]`, and gives a
// positional insert into a table with an identity column its column list.
QString rewriteSql(const QString &sql, const RewriteContext &context = {});

// The server's day number (days since 1900-01-01) of a style-120 text
// ("yyyy-mm-dd hh:mi:ss", "yyyy-mm-dd hh:mi:ss.mmm" or "yyyy-mm-dd"); nothing when malformed.
std::optional<double> dayNumberOfText(const QString &text);

// A stored procedure's name without its ";<number>" group suffix ("PZapUst;1" -> "PZapUst").
QString procedureBaseName(const QString &name);

} // namespace ado

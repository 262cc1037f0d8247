// Connection strings: "key=value" pairs separated by ";" as ADO takes them.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace ado {

// Keys compare without case and surrounding blanks; a value may be quoted with " or '.
class ConnectionString
{
public:
    explicit ConnectionString(const QString &text = {});

    QString value(const QString &key) const;
    bool contains(const QString &key) const;
    const std::vector<std::pair<QString, QString>> &pairs() const { return m_pairs; }

private:
    std::vector<std::pair<QString, QString>> m_pairs;
};

// Where a connection's databases live. "Data Source" is the folder that stands in for the
// server; every catalog is the file "<catalog>.db" in it. "Initial Catalog" (else the
// connection's DefaultDatabase, else KolmarMDF) is opened as the main database and the
// other known catalogs are attached under their own names.
struct DatabaseLocation
{
    QString folder;
    QString catalog;

    QString fileOf(const QString &catalogName) const;
    QString mainFile() const { return fileOf(catalog); }
};

inline const QString MainCatalogName = QStringLiteral("KolmarMDF");
inline const QString ConfigCatalogName = QStringLiteral("KolmarKONFIG");

// The catalogs every connection has: the main one and the attached others.
QStringList knownCatalogs();

DatabaseLocation locate(const QString &connectionString, const QString &defaultDatabase = {});

} // namespace ado

/*
 * Parses a connection string into an ordered list of key and value pairs and derives from it where
 * a connection's databases lie. locate builds a ConnectionString, asks it for the source and
 * catalog through the caseless value lookup, and fills a DatabaseLocation, whose fileOf then turns
 * a catalog name into a file path.
 */
#include "platform/ado/connection_string.h"

#include <QDir>
#include <QFileInfo>

namespace ado {

ConnectionString::ConnectionString(const QString &text)
{
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            const QChar quote = text[i++];
            // A doubled quote inside a quoted value stands for one.
            while (i < n) {
                if (text[i] == quote) {
                    // The value "a""b" gives a"b: the first inner quote is followed by another, so
                    // one is kept and both are skipped.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Semicolons inside the quotes already went into the value; anything between the
            // closing quote and the next semicolon is dropped.
            const int semi = text.indexOf(QLatin1Char(';'), i);
            i = semi < 0 ? n : semi + 1;
        } else {
            const int semi = text.indexOf(QLatin1Char(';'), i);
            const int end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end + 1;
        }
        // A pair without a key, as in "=x", is left out.
        if (!key.isEmpty())
            m_pairs.emplace_back(key, value);
    }
}

QString ConnectionString::value(const QString &key) const
{
    // The last of repeated keys wins, as with ADO.
    for (auto it = m_pairs.rbegin(); it != m_pairs.rend(); ++it)
        if (it->first.compare(key, Qt::CaseInsensitive) == 0)
            return it->second;
    return {};
}

bool ConnectionString::contains(const QString &key) const
{
    for (const auto &p : m_pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString DatabaseLocation::fileOf(const QString &catalogName) const
{
    return QDir(folder).filePath(catalogName + QStringLiteral(".db"));
}

QStringList knownCatalogs()
{
    return {MainCatalogName, ConfigCatalogName};
}

DatabaseLocation locate(const QString &connectionString, const QString &defaultDatabase)
{
    const ConnectionString cs(connectionString);
    DatabaseLocation loc;
    const QString source = cs.value(QStringLiteral("Data Source"));
    // A relative source is made absolute here, so a later change of the current directory does not
    // move the databases.
    loc.folder = source.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(source).absoluteFilePath());
    loc.catalog = cs.value(QStringLiteral("Initial Catalog"));
    if (loc.catalog.isEmpty())
        loc.catalog = defaultDatabase;
    if (loc.catalog.isEmpty())
        loc.catalog = MainCatalogName;
    return loc;
}

} // namespace ado

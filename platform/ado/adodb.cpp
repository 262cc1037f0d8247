#include "platform/ado/adodb.h"

#include "platform/ado/faults.h"
#include "platform/ado/procedures.h"
#include "platform/ado/refusal.h"
#include "platform/ado/sql_rewrite.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/shared_file.h"
#include "platform/rtl/thread_checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sqlite3.h>

namespace ado {

QStringList parameterNames(const QString &sql)
{
    QStringList names;
    const int n = sql.size();
    int i = 0;
    auto skipQuoted = [&](QChar close) {
        ++i;
        while (i < n) {
            if (sql[i] == close) {
                if (i + 1 < n && sql[i + 1] == close) {
                    i += 2;
                    continue;
                }
                ++i;
                return;
            }
            ++i;
        }
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) {
            skipQuoted(QLatin1Char('\''));
        } else if (c == QLatin1Char('"')) {
            skipQuoted(QLatin1Char('"'));
        } else if (c == QLatin1Char('[')) {
            skipQuoted(QLatin1Char(']'));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n
                   && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))
                   && (i == 0 || sql[i - 1] != QLatin1Char(':'))) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
            i = j;
        } else {
            ++i;
        }
    }
    return names;
}

namespace {

// The savepoint a SAVEPOINT or RELEASE statement names (by `keyword`), in lower case; empty for
// any other statement.
QString savepointNamed(sqlite3_stmt *statement, QLatin1String keyword)
{
    QString text = QString::fromUtf8(sqlite3_sql(statement)).simplified().toLower();
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2 || words.first() != keyword)
        return {};
    QString name = words.size() == 3 && words[1] == QLatin1String("savepoint") ? words[2]
        : words.size() == 2                                                    ? words[1]
                                                                               : QString();
    static const QString quotes = QStringLiteral("\"'`[]");
    while (!name.isEmpty() && quotes.contains(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && quotes.contains(name.back()))
        name.chop(1);
    return name;
}

} // namespace

void bindValue(sqlite3_stmt *statement, int index, const Variant &value, TFieldType type)
{
    if (value.IsNull() || value.IsEmpty()) {
        sqlite3_bind_null(statement, index);
        return;
    }
    auto bindText = [&](const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    switch (type) {
    case ftDateTime: case ftDate: case ftTime:
        sqlite3_bind_double(statement, index, double(value.toDateTime()) - 2);
        return;
    case ftGuid:
        bindText(value.toString().toUpper());
        return;
    case ftBoolean:
        sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0);
        return;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
        sqlite3_bind_int64(statement, index, value.toInt64());
        return;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        sqlite3_bind_double(statement, index, value.toDouble());
        return;
    case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar: case ftMemo:
    case ftWideMemo:
        bindText(value.toString());
        return;
    default:
        break;
    }
    switch (value.VarType()) {
    case varDate:
        sqlite3_bind_double(statement, index, double(value.toDateTime()) - 2);
        return;
    case varSingle: case varDouble: case varCurrency:
        sqlite3_bind_double(statement, index, value.toDouble());
        return;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64: case varBoolean:
        sqlite3_bind_int64(statement, index, value.toInt64());
        return;
    default:
        bindText(value.toString());
    }
}

namespace {

std::mutex identityMutex;
QHash<QString, QString> &identityTables()
{
    static QHash<QString, QString> tables;
    return tables;
}

QString bareParameterName(const QString &name)
{
    QString n = name.trimmed();
    while (n.startsWith(QLatin1Char('@')) || n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    return n;
}

} // namespace

void markIdentityColumn(const QString &table, const QString &column)
{
    std::lock_guard lock(identityMutex);
    identityTables().insert(table.toLower(), column);
}

} // namespace ado

// ---- TParameters ----

TParameter *TParameters::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EDatabaseError(QStringLiteral("Parameter index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

TParameter *TParameters::FindParam(const QString &name) const
{
    const QString wanted = ado::bareParameterName(name);
    for (const auto &p : m_items)
        if (ado::bareParameterName(p->Name()).compare(wanted, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParameter *TParameters::ParamByName(const QString &name) const
{
    if (TParameter *p = FindParam(name))
        return p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

TParameter *TParameters::AddParameter()
{
    m_items.push_back(std::make_unique<TParameter>());
    return m_items.back().get();
}

TParameter *TParameters::CreateParameter(const QString &name, TFieldType type,
                                         TParameterDirection direction, int size,
                                         const Variant &value)
{
    TParameter *p = AddParameter();
    p->SetName(name);
    p->SetDataType(type);
    p->SetDirection(direction);
    p->SetSize(size);
    p->SetValue(value);
    return p;
}

void TParameters::Delete(int index)
{
    Items(index);
    m_items.erase(m_items.begin() + index);
}

void TParameters::Refresh()
{
    if (refresher)
        refresher(*this);
}

// ---- TADOConnection ----

TADOConnection::TADOConnection(TComponent *owner) : TComponent(owner) {}

QList<TADOConnection::TADOProperty> TADOConnection::Properties() const
{
    const ado::ConnectionString cs(m_connectionString);
    auto fromText = [&cs](const char *key, const QString &def) {
        const QString v = cs.value(QLatin1String(key));
        return v.isEmpty() ? def : v;
    };
    // Keys that are provider properties of their own appear once, as those properties.
    auto isOwnProperty = [](const QString &key) {
        return key.compare(QLatin1String("Application Name"), Qt::CaseInsensitive) == 0
            || key.compare(QLatin1String("Workstation ID"), Qt::CaseInsensitive) == 0;
    };
    QList<TADOProperty> result;
    for (const auto &[key, value] : cs.pairs())
        if (!isOwnProperty(key))
            result.append({key, Variant(value)});
    const ado::DatabaseLocation where = ado::locate(m_connectionString, m_defaultDatabase);
    result.append({QStringLiteral("Application Name"),
                   Variant(fromText("Application Name",
                                    QFileInfo(QCoreApplication::applicationFilePath()).fileName()))});
    result.append({QStringLiteral("User Name"), Variant(fromText("User ID", QString()))});
    result.append({QStringLiteral("Server Name"), Variant(where.folder)});
    result.append({QStringLiteral("Workstation ID"),
                   Variant(fromText("Workstation ID", QSysInfo::machineHostName()))});
    result.append({QStringLiteral("Provider Version"),
                   Variant(QString::fromLatin1(sqlite3_libversion()))});
    return result;
}

TADOConnection::~TADOConnection()
{
    for (TCustomADODataSet *ds : m_dataSets)
        ds->m_connection = nullptr;
    m_dataSets.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void TADOConnection::SetConnectionString(const QString &text)
{
    if (Connected())
        throw EOleException(QStringLiteral("Operation is not allowed when the object is open."));
    m_connectionString = text;
}

void TADOConnection::SetConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

void TADOConnection::Open()
{
    if (m_db)
        return;
    rtl::assertOwnThread(this, "TADOConnection::Open");
    m_location = ado::locate(m_connectionString, m_defaultDatabase);
    const QString mainFile = m_location.mainFile();
    auto failOpen = [this](const TADOError &error) {
        m_errors.Clear();
        m_errors.Add(error);
        throw EOleException(error.Description, {error});
    };
    if (m_location.folder.isEmpty() || !QFileInfo(m_location.folder).isDir()
        || ado::faults::isUnreachable(mainFile, m_location.folder))
        failOpen(ado::serverNotFoundError(m_location.folder));
    auto cannotOpen = [&](const QString &catalog) {
        return TADOError{ado::NativeCannotOpenDatabase, QStringLiteral("42000"),
                         QStringLiteral("Cannot open database \"%1\" requested by the login. The "
                                        "login failed.")
                             .arg(catalog)};
    };
    auto uriOf = [](const QString &file) {
        return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
    };
    // The files lie in a folder others may write: a link, a folder, a fifo or a device where a
    // database or one of its companions should be is not opened (a fifo would never answer).
    QStringList files { mainFile };
    for (const QString &catalog : ado::knownCatalogs())
        if (catalog.compare(m_location.catalog, Qt::CaseInsensitive) != 0)
            files << m_location.fileOf(catalog);
    for (const QString &file : std::as_const(files))
        for (const char *suffix : { "", "-wal", "-shm", "-journal" }) {
            const QString name = file + QLatin1String(suffix);
            const rtl::FileKind kind = rtl::KindOf(QFile::encodeName(name));
            if (kind != rtl::FileKind::Missing && kind != rtl::FileKind::Regular)
                failOpen(TADOError { ado::NativeCannotOpenDatabase, QStringLiteral("42000"),
                    QStringLiteral("Cannot open database: %1 is not a regular file (a link, a "
                                   "folder or a special file).")
                        .arg(QDir::toNativeSeparators(name)) });
        }
    // Never creates a file: a missing database is the server's "cannot open database". Attached
    // databases take the same flags.
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(uriOf(mainFile).toUtf8().constData(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        failOpen(cannotOpen(m_location.catalog));
    }
    sqlite3_extended_result_codes(db, 1);
    // Before the attach, which reads the other catalog: another connection busy on either file
    // is waited for, not reported as a failed login.
    sqlite3_busy_handler(db, &TADOConnection::busyHandler, this);
    auto exec = [&](const QString &sql) {
        return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    };
    for (const QString &catalog : ado::knownCatalogs()) {
        if (catalog.compare(m_location.catalog, Qt::CaseInsensitive) == 0)
            continue;
        sqlite3_stmt *attach = nullptr;
        sqlite3_prepare_v2(db, "attach database ? as ?", -1, &attach, nullptr);
        const QByteArray uri = uriOf(m_location.fileOf(catalog)).toUtf8();
        const QByteArray name = catalog.toUtf8();
        sqlite3_bind_text(attach, 1, uri.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(attach, 2, name.constData(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(attach);
        sqlite3_finalize(attach);
        if (rc != SQLITE_DONE) {
            const int code = sqlite3_extended_errcode(db);
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close_v2(db);
            // Still busy after the wait: the server's lock timeout, not a missing database.
            failOpen((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED
                         ? ado::errorFromSqlite(code, message)
                         : cannotOpen(catalog));
        }
    }
    exec(QStringLiteral("pragma journal_mode=wal"));
    for (const QString &catalog : ado::knownCatalogs())
        if (catalog.compare(m_location.catalog, Qt::CaseInsensitive) != 0)
            exec(QStringLiteral("pragma \"%1\".journal_mode=wal").arg(catalog));
    exec(QStringLiteral("pragma foreign_keys=on"));
    sqlite3_progress_handler(db, 1000, &TADOConnection::progressHandler, this);
    ado::installFunctions(db);
    m_db = db;
    m_errors.Clear();
}

void TADOConnection::Close()
{
    if (!m_db)
        return;
    rtl::assertOwnThread(this, "TADOConnection::Close");
    const auto dataSets = m_dataSets;
    for (TCustomADODataSet *ds : dataSets)
        ds->Close();
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void TADOConnection::attach(TCustomADODataSet *dataSet)
{
    if (std::find(m_dataSets.begin(), m_dataSets.end(), dataSet) == m_dataSets.end())
        m_dataSets.push_back(dataSet);
}

void TADOConnection::detach(TCustomADODataSet *dataSet)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), dataSet), m_dataSets.end());
}

void TADOConnection::ensureOpen()
{
    if (!m_db)
        Open();
}

void TADOConnection::Fail(const TADOError &error)
{
    if (error.NativeError == ado::NativeDeadlock && m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
    m_errors.Clear();
    m_errors.Add(error);
    throw EOleException(error.Description, {error});
}

namespace {

// Of the connection's databases, what refuses its writes.
ado::WriteRefusal refusingFile(const TADOConnection &c)
{
    const ado::DatabaseLocation &where = c.Location();
    QStringList schemas { QStringLiteral("main") };
    QStringList files { where.mainFile() };
    for (const QString &catalog : ado::knownCatalogs())
        if (catalog.compare(where.catalog, Qt::CaseInsensitive) != 0) {
            schemas << catalog;
            files << where.fileOf(catalog);
        }
    for (const QString &file : files) {
        const ado::WriteRefusal refusal = ado::whatRefusesWriting(file);
        if (!refusal.path.isEmpty())
            return refusal;
    }
    // Writable again now, but opened read-only while it was not: the file SQLite holds so.
    for (int i = 0; i < schemas.size(); ++i)
        if (sqlite3_db_readonly(c.Handle(), schemas[i].toUtf8().constData()) == 1)
            return { QDir::toNativeSeparators(files[i]), false };
    return { QDir::toNativeSeparators(where.mainFile()), false };
}

// Fails with an SQLite error; a write the files refuse is raised in the user's words until the
// user has been shown them, and silently after.
[[noreturn]] void failSqlite(TADOConnection &c, int code, const QString &message, bool writing)
{
    if (!ado::isRefusedWrite(code, writing))
        c.Fail(ado::errorFromSqlite(code, message));
    const auto told = ado::tellRefusal(refusingFile(c));
    if (!told)
        c.Fail(ado::errorFromSqlite(code, message));
    const TADOError error { code, QStringLiteral("HY000"), told->words };
    c.Errors()->Clear();
    c.Errors()->Add(error);
    if (!told->shown)
        throw EDatabaseNotWritable(told->words, { error });
    throw EDatabaseNotWritableAgain(told->words);
}

[[noreturn]] void failSqlite(TADOConnection &c, bool writing)
{
    failSqlite(c, sqlite3_extended_errcode(c.Handle()),
        QString::fromUtf8(sqlite3_errmsg(c.Handle())), writing);
}

} // namespace

void TADOConnection::beforeStatement(const QString &logText)
{
    rtl::assertOwnThread(this, "TADOConnection: a statement");
    ensureOpen();
    if (m_logging)
        m_log << logText;
    if (auto fault = ado::faults::takeStatementFault(m_location.mainFile(), m_location.folder))
        Fail(*fault);
    int moved = 0;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        Fail(ado::serverLostError(m_location.mainFile()));
}

void TADOConnection::startCommand(int timeoutSeconds)
{
    if (m_commandDepth++ == 0)
        m_deadline = timeoutSeconds > 0 ? rtl::hooks::tickCount() + int64_t(timeoutSeconds) * 1000 : 0;
}

void TADOConnection::endCommand()
{
    if (--m_commandDepth == 0)
        m_deadline = 0;
}

namespace {
std::atomic<int> defaultBusyTimeout { 5000 };
}

int TADOConnection::DefaultBusyTimeout()
{
    return defaultBusyTimeout;
}

void TADOConnection::SetDefaultBusyTimeout(int ms)
{
    defaultBusyTimeout = ms;
}

int TADOConnection::BusyTimeout() const
{
    return m_busyTimeout >= 0 ? m_busyTimeout : defaultBusyTimeout.load();
}

int TADOConnection::busyHandler(void *self, int count)
{
    auto *c = static_cast<TADOConnection *>(self);
    if (count == 0)
        c->m_busyWaited = 0;
    static const int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int step = steps[std::min<size_t>(size_t(count), std::size(steps) - 1)];
    const int left = c->BusyTimeout() - c->m_busyWaited;
    if (left <= 0)
        return 0;
    const int wait = std::min(step, left);
    rtl::hooks::sleep(unsigned(wait));
    c->m_busyWaited += wait;
    // The statement's time limit counts its running, not its wait for the lock.
    if (c->m_deadline != 0)
        c->m_deadline += wait;
    return 1;
}

int TADOConnection::progressHandler(void *self)
{
    const auto *c = static_cast<TADOConnection *>(self);
    return c->m_deadline != 0 && rtl::hooks::tickCount() > c->m_deadline ? 1 : 0;
}

std::optional<QStringList> TADOConnection::identityColumns(const QString &schema, const QString &table)
{
    QString identity;
    {
        std::lock_guard lock(ado::identityMutex);
        const auto it = ado::identityTables().constFind(table.toLower());
        if (it == ado::identityTables().constEnd())
            return std::nullopt;
        identity = *it;
    }
    const QString sql = schema.isEmpty()
        ? QStringLiteral("select name from pragma_table_info(?) order by cid")
        : QStringLiteral("select name from pragma_table_info(?, ?) order by cid");
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return std::nullopt;
    const QByteArray t = table.toUtf8(), s = schema.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), -1, SQLITE_TRANSIENT);
    if (!schema.isEmpty())
        sqlite3_bind_text(st, 2, s.constData(), -1, SQLITE_TRANSIENT);
    QStringList columns;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        if (name.compare(identity, Qt::CaseInsensitive) != 0)
            columns << name;
    }
    sqlite3_finalize(st);
    if (columns.isEmpty())
        return std::nullopt;
    return columns;
}

TADOConnection::RunResult TADOConnection::RunSql(const QString &sql,
                                                 const std::function<void(sqlite3_stmt *)> &bind,
                                                 ado::RowStore *rows, int timeoutSeconds)
{
    beforeStatement(sql);
    ado::RewriteContext context;
    context.mainCatalog = m_location.catalog;
    context.identityInsertColumns = [this](const QString &schema, const QString &table) {
        return identityColumns(schema.compare(m_location.catalog, Qt::CaseInsensitive) == 0
                                   ? QStringLiteral("main") : schema,
                               table);
    };
    const QByteArray text = ado::rewriteSql(sql, context).toUtf8();
    RunResult result;
    startCommand(timeoutSeconds);
    struct End
    {
        TADOConnection *c;
        ~End() { c->endCommand(); }
    } end{this};
    const char *tail = text.constData();
    const char *const stop = text.constData() + text.size();
    bool rowsTaken = false;
    while (tail < stop) {
        sqlite3_stmt *st = nullptr;
        const char *next = nullptr;
        int rc = sqlite3_prepare_v2(m_db, tail, int(stop - tail), &st, &next);
        if (rc != SQLITE_OK)
            failSqlite(*this, false);
        tail = next;
        if (!st)
            continue; // blanks or a lone ";"
        if (bind)
            bind(st);
        // A savepoint outside a transaction would begin a deferred one, whose first write after
        // a read fails at once when another connection has committed meanwhile: it begins as a
        // write transaction, which its release then commits.
        const QString opens = sqlite3_get_autocommit(m_db)
            ? ado::savepointNamed(st, QLatin1String("savepoint"))
            : QString();
        if (!opens.isEmpty()) {
            try {
                beginWriteTransaction();
            } catch (...) {
                sqlite3_finalize(st);
                throw;
            }
            m_openingSavepoint = opens;
        }
        const bool keep = rows && !rowsTaken && sqlite3_column_count(st) > 0;
        if (keep) {
            rows->setColumns(st);
            rowsTaken = true;
            result.returnedRows = true;
        }
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (keep)
                rows->appendRow(st);
        if (keep)
            rows->finishAppending();
        if (rc != SQLITE_DONE) {
            const int code = sqlite3_extended_errcode(m_db);
            const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
            const bool writing = !sqlite3_stmt_readonly(st);
            sqlite3_finalize(st);
            failSqlite(*this, code, message, writing);
        }
        if (sqlite3_column_count(st) == 0 && !sqlite3_stmt_readonly(st))
            result.rowsAffected = std::max(result.rowsAffected, 0) + sqlite3_changes(m_db);
        const bool commits = !m_openingSavepoint.isEmpty() && !sqlite3_get_autocommit(m_db)
            && ado::savepointNamed(st, QLatin1String("release")) == m_openingSavepoint;
        sqlite3_finalize(st);
        if (sqlite3_get_autocommit(m_db) || commits)
            m_openingSavepoint.clear();
        if (commits && sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
            failSqlite(*this, true);
    }
    return result;
}

void TADOConnection::CallProcedure(const QString &name, TParameters &parameters,
                                   ado::RowStore *rows, int timeoutSeconds)
{
    beforeStatement(QStringLiteral("exec ") + name);
    const auto procedure = ado::findProcedure(name);
    if (!procedure)
        Fail({2812, QStringLiteral("42000"),
              QStringLiteral("Could not find stored procedure '%1'.").arg(ado::procedureBaseName(name))});
    const QString returnName = QStringLiteral("RETURN_VALUE");
    ado::NamedValues inputs;
    for (int i = 0; i < parameters.Count(); ++i) {
        TParameter *p = parameters.Items(i);
        const QString bare = ado::bareParameterName(p->Name());
        if (p->Direction() == pdReturnValue || bare.compare(returnName, Qt::CaseInsensitive) == 0)
            continue;
        const auto decl = std::find_if(procedure->parameters.begin(), procedure->parameters.end(),
                                       [&](const ado::ProcedureParameter &d) {
                                           return ado::bareParameterName(d.name).compare(bare, Qt::CaseInsensitive) == 0;
                                       });
        if (decl == procedure->parameters.end())
            Fail({8145, QStringLiteral("42000"),
                  QStringLiteral("%1 is not a parameter for procedure %2.").arg(p->Name(), procedure->name)});
    }
    for (const ado::ProcedureParameter &d : procedure->parameters) {
        TParameter *given = parameters.FindParam(d.name);
        Variant value = given && given->Direction() != pdOutput ? given->Value() : Null();
        if (value.IsEmpty())
            value = Null();
        if (!value.IsNull()) {
            try {
                switch (d.dataType) {
                case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
                    value = Variant(value.toInt());
                    break;
                case ftLargeint: value = Variant((long long)value.toInt64()); break;
                case ftBoolean: value = Variant(value.toBool()); break;
                case ftFloat: value = Variant(value.toDouble()); break;
                case ftCurrency: case ftBCD: value = Variant(value.toCurrency()); break;
                case ftDateTime: case ftDate: case ftTime: value = Variant(value.toDateTime()); break;
                default: {
                    QString text = value.toString();
                    if (d.size > 0 && text.size() > d.size)
                        text.truncate(d.size);
                    value = Variant(text);
                }
                }
            } catch (const vcl::Exception &e) {
                Fail({8114, QStringLiteral("42000"),
                      QStringLiteral("Error converting the value of %1: %2").arg(d.name, e.Message)});
            }
        }
        inputs.emplace_back(d.name, value);
    }
    ado::ProcedureCall call(*this, std::move(inputs), rows);
    startCommand(timeoutSeconds);
    struct End
    {
        TADOConnection *c;
        ~End() { c->endCommand(); }
    } end{this};
    try {
        procedure->body(call);
    } catch (const EDatabaseNotWritable &) {
        throw; // already in the user's words and recorded
    } catch (const EDatabaseNotWritableAgain &) {
        throw;
    } catch (const EOleException &e) {
        Fail(e.Errors.empty() ? TADOError{50000, QStringLiteral("42000"), e.Message} : e.Errors.front());
    } catch (const vcl::Exception &e) {
        Fail({50000, QStringLiteral("42000"), e.Message});
    } catch (const std::exception &e) {
        Fail({50000, QStringLiteral("42000"), QString::fromUtf8(e.what())});
    }
    for (int i = 0; i < parameters.Count(); ++i) {
        TParameter *p = parameters.Items(i);
        const QString bare = ado::bareParameterName(p->Name());
        if (p->Direction() == pdReturnValue || bare.compare(returnName, Qt::CaseInsensitive) == 0)
            p->SetValue(Variant(call.ReturnValue()));
        else if (p->Direction() == pdOutput || p->Direction() == pdInputOutput)
            p->SetValue(call.Param(p->Name()));
    }
}

void TADOConnection::Execute(const QString &commandText, int *recordsAffected)
{
    const RunResult r = RunSql(commandText, nullptr, nullptr, m_commandTimeout);
    if (recordsAffected)
        *recordsAffected = r.rowsAffected;
}

int TADOConnection::BeginTrans()
{
    rtl::assertOwnThread(this, "TADOConnection::BeginTrans");
    ensureOpen();
    if (InTransaction())
        Fail({0, QStringLiteral("HY000"), QStringLiteral("Only one transaction can be active on this session.")});
    startCommand(m_commandTimeout);
    struct End
    {
        TADOConnection *c;
        ~End() { c->endCommand(); }
    } end{this};
    beginWriteTransaction();
    return 1;
}

void TADOConnection::beginWriteTransaction()
{
    // A statement still stepping keeps its read snapshot, and SQLite refuses a write
    // transaction on a snapshot older than another connection's commit, without the busy wait.
    for (sqlite3_stmt *s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s))
        if (sqlite3_stmt_busy(s))
            sqlite3_reset(s);
    m_openingSavepoint.clear();
    if (sqlite3_exec(m_db, "begin immediate", nullptr, nullptr, nullptr) != SQLITE_OK)
        failSqlite(*this, true);
}

void TADOConnection::CommitTrans()
{
    rtl::assertOwnThread(this, "TADOConnection::CommitTrans");
    if (!InTransaction())
        Fail({0, QStringLiteral("HY000"), QStringLiteral("No transaction is active.")});
    if (sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
        failSqlite(*this, true);
}

void TADOConnection::RollbackTrans()
{
    rtl::assertOwnThread(this, "TADOConnection::RollbackTrans");
    if (!InTransaction())
        Fail({0, QStringLiteral("HY000"), QStringLiteral("No transaction is active.")});
    sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
}

bool TADOConnection::InTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

// ---- TCustomADODataSet ----

TCustomADODataSet::TCustomADODataSet(TComponent *owner) : TDataSet(owner)
{
    m_parameters.refresher = [this](TParameters &params) {
        if (m_commandType == cmdStoredProc) {
            const auto procedure = ado::findProcedure(m_commandText);
            if (!procedure)
                throw EOleException(QStringLiteral("Could not find stored procedure '%1'.")
                                        .arg(ado::procedureBaseName(m_commandText)),
                                    {{2812, QStringLiteral("42000"), QString()}});
            params.Clear();
            TParameter *r = params.CreateParameter(QStringLiteral("@RETURN_VALUE"), ftInteger,
                                                   pdReturnValue, 0, Variant());
            r->SetPrecision(10);
            for (const ado::ProcedureParameter &d : procedure->parameters) {
                TParameter *p = params.CreateParameter(d.name, d.dataType, d.direction, d.size, Variant());
                p->SetPrecision(d.precision);
                p->SetAttributes(paNullable);
            }
            return;
        }
        m_parsedText.clear();
        syncParameters(textToRun());
    };
}

TCustomADODataSet::~TCustomADODataSet()
{
    if (m_connection)
        m_connection->detach(this);
}

void TCustomADODataSet::SetConnection(TADOConnection *connection)
{
    if (connection == m_connection)
        return;
    rtl::assertOwnThread(this, "TCustomADODataSet::SetConnection");
    if (Active())
        Close();
    if (m_connection)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attach(this);
}

void TCustomADODataSet::SetCommandText(const QString &text)
{
    if (text == m_commandText)
        return;
    rtl::assertOwnThread(this, "TCustomADODataSet::SetCommandText");
    if (Active())
        Close();
    m_commandText = text;
}

TParameters *TCustomADODataSet::Parameters()
{
    if (m_commandType != cmdStoredProc)
        syncParameters(textToRun());
    return &m_parameters;
}

void TCustomADODataSet::syncParameters(const QString &text)
{
    // The list follows the text's :name parameters; a parameter that stays keeps its value.
    if (!m_paramCheck || text == m_parsedText)
        return;
    m_parsedText = text;
    const QStringList names = ado::parameterNames(text);
    TParameters fresh;
    for (const QString &name : names) {
        TParameter *old = m_parameters.FindParam(name);
        TParameter *p = fresh.AddParameter();
        if (old)
            *p = *old;
        p->SetName(name);
    }
    m_parameters.Clear();
    for (int i = 0; i < fresh.Count(); ++i)
        *m_parameters.AddParameter() = *fresh.Items(i);
}

void TCustomADODataSet::requireConnection() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("%1: Missing Connection or ConnectionString").arg(Name()));
}

void TCustomADODataSet::bindParameters(sqlite3_stmt *statement)
{
    const int n = sqlite3_bind_parameter_count(statement);
    int positional = 0;
    for (int i = 1; i <= n; ++i) {
        const char *raw = sqlite3_bind_parameter_name(statement, i);
        TParameter *p = nullptr;
        if (raw)
            p = m_parameters.FindParam(QString::fromUtf8(raw + 1));
        else if (positional < m_parameters.Count())
            p = m_parameters.Items(positional++);
        if (p)
            ado::bindValue(statement, i, p->Value(), p->DataType());
    }
}

void TCustomADODataSet::OpenCursor(ado::RowStore &rows)
{
    requireConnection();
    const QString text = textToRun();
    syncParameters(text);
    const auto r = m_connection->RunSql(text, [this](sqlite3_stmt *s) { bindParameters(s); }, &rows,
                                        m_commandTimeout);
    m_rowsAffected = r.rowsAffected;
    if (!r.returnedRows)
        throw EDatabaseError(QStringLiteral("%1: CommandText does not return a result set").arg(Name()));
}

int TCustomADODataSet::executeCommand()
{
    rtl::assertOwnThread(this, "TCustomADODataSet: a command");
    requireConnection();
    const QString text = textToRun();
    syncParameters(text);
    const auto r = m_connection->RunSql(text, [this](sqlite3_stmt *s) { bindParameters(s); }, nullptr,
                                        m_commandTimeout);
    m_rowsAffected = r.rowsAffected;
    return m_rowsAffected;
}

// ---- TADOQuery ----

namespace {

// The query's text: any change closes the open dataset, as a new text needs a new open.
class QueryText : public TStringList
{
public:
    explicit QueryText(std::function<void()> changing) : m_changing(std::move(changing)) {}
    void SetStrings(int index, const QString &s) override { m_changing(); TStringList::SetStrings(index, s); }
    void Insert(int index, const QString &s) override { m_changing(); TStringList::Insert(index, s); }
    void InsertObject(int index, const QString &s, void *object) override
    {
        m_changing();
        TStringList::InsertObject(index, s, object);
    }
    void Delete(int index) override { m_changing(); TStringList::Delete(index); }
    void Clear() override { m_changing(); TStringList::Clear(); }
    int AddObject(const QString &s, void *object) override
    {
        m_changing();
        return TStringList::AddObject(s, object);
    }

private:
    std::function<void()> m_changing;
};

} // namespace

TADOQuery::TADOQuery(TComponent *owner)
    : TCustomADODataSet(owner), m_sql(std::make_unique<QueryText>([this] {
          if (Active())
              Close();
      }))
{}

TADOQuery::~TADOQuery() = default;

QString TADOQuery::textToRun()
{
    return m_sql->Text();
}

int TADOQuery::ExecSQL()
{
    if (Active())
        Close();
    return executeCommand();
}

// ---- TADOStoredProc ----

TADOStoredProc::TADOStoredProc(TComponent *owner) : TCustomADODataSet(owner)
{
    SetCommandType(cmdStoredProc);
}

void TADOStoredProc::ExecProc()
{
    rtl::assertOwnThread(this, "TADOStoredProc::ExecProc");
    requireConnection();
    Connection()->CallProcedure(ProcedureName(), *Parameters(), nullptr, CommandTimeout());
}

void TADOStoredProc::OpenCursor(ado::RowStore &rows)
{
    requireConnection();
    Connection()->CallProcedure(ProcedureName(), *Parameters(), &rows, CommandTimeout());
    if (rows.columnCount() == 0)
        throw EDatabaseError(QStringLiteral("%1: CommandText does not return a result set").arg(Name()));
}

// ---- TADOCommand ----

TADOCommand::TADOCommand(TComponent *owner)
    : TComponent(owner), m_query(std::make_unique<TADODataSet>(nullptr))
{}

TADOCommand::~TADOCommand() = default;

int TADOCommand::Execute()
{
    return m_query->executeCommand();
}

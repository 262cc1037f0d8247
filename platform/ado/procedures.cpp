/*
 * Keeps procedure bodies, scalar functions and table functions in one registry and puts the
 * functions on SQLite connections. A register call stores a shared entry that is not changed
 * afterwards; installFunctions copies the entry pointers out and gives SQLite its own reference to
 * each, so a connection keeps the functions it was given even when a name is registered again. SQL
 * then comes back through scalarTrampoline or the virtual table callbacks, which turn SQLite
 * values into Variants, run the function and convert its result. Procedures are not installed in
 * SQLite: findProcedure hands them out, and a body works on its caller's connection through
 * ProcedureCall.
 */
#include "platform/ado/procedures.h"

#include "platform/ado/server_functions.h"
#include "platform/ado/sql_rewrite.h"
#include "platform/rtl/hooks.h"

#include <QHash>
#include <mutex>
#include <sqlite3.h>

namespace ado {

namespace {

struct ScalarEntry
{
    QString name;
    int argumentCount;
    ScalarFunction function;
};

struct TableEntry
{
    QString name;
    int argumentCount;
    std::vector<TableColumn> columns;
    TableFunction function;
};

// One mutex guards all three maps. They hold pointers to const entries, so code that has copied a
// pointer can go on using it after the lock is released.
struct Registry
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const RegisteredProcedure>> procedures;
    QHash<QString, std::shared_ptr<const ScalarEntry>> scalars;
    QHash<QString, std::shared_ptr<const TableEntry>> tables;
};

Registry &registry()
{
    // Built on first use, so a registration made from another file's static initialiser finds it
    // ready.
    static Registry r;
    return r;
}

QString keyOf(const QString &name)
{
    return procedureBaseName(name).toLower();
}

// Names are compared by what is left here: " @x", ":x" and "x" all give "x".
QString bare(const QString &name)
{
    QString n = name.trimmed();
    while (n.startsWith(QLatin1Char('@')) || n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    return n;
}

// Walks the parameters the statement has, so values it does not mention are ignored. The first
// pair whose name matches wins; a parameter without a match stays unbound, which SQLite reads as
// NULL.
void bindNamed(sqlite3_stmt *statement, const NamedValues &values)
{
    const int n = sqlite3_bind_parameter_count(statement);
    for (int i = 1; i <= n; ++i) {
        const char *raw = sqlite3_bind_parameter_name(statement, i);
        // A plain "?" has no name to match, so it is left unbound.
        if (!raw)
            continue;
        const QString name = bare(QString::fromUtf8(raw));
        for (const auto &[key, value] : values)
            if (bare(key).compare(name, Qt::CaseInsensitive) == 0) {
                bindValue(statement, i, value);
                break;
            }
    }
}

// ---- the server's getdate(), on the clock hook ----

void getdateFunction(sqlite3_context *context, int, sqlite3_value **)
{
    // Takes off the same 2 days as resultOfVariant does for a date, so both are on one scale: a
    // clock value of 45000.5 gives 44998.5.
    sqlite3_result_double(context, double(rtl::hooks::now()) - 2);
}

// ---- scalar functions ----

void scalarTrampoline(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    const auto &entry = *static_cast<std::shared_ptr<const ScalarEntry> *>(sqlite3_user_data(context));
    std::vector<Variant> args;
    args.reserve(size_t(argc));
    for (int i = 0; i < argc; ++i)
        args.push_back(variantOfValue(argv[i]));
    // An exception must not unwind through SQLite's C frames, so it ends here as an error of the
    // statement. SQLite copies the message, so the temporary text may go.
    try {
        resultOfVariant(context, entry->function(args));
    } catch (const vcl::Exception &e) {
        sqlite3_result_error(context, e.Message.toUtf8().constData(), -1);
    } catch (const std::exception &e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

// ---- table functions: eponymous virtual tables whose hidden columns are the arguments ----

struct TableVtab
{
    // Must stay the first member: SQLite holds a pointer to it, and the callbacks cast that
    // pointer back to the whole struct. The same goes for the cursor.
    sqlite3_vtab base;
    std::shared_ptr<const TableEntry> entry;
};

struct TableCursor
{
    sqlite3_vtab_cursor base;
    // Kept after the call so that tableColumn can answer for the hidden argument columns.
    std::vector<Variant> arguments;
    TableRows rows;
    size_t row = 0;
};

// Declares the result columns first and the arguments after them, an order tableBestIndex and
// tableColumn count on. One column "id" of type int and one argument give: create table x("id"
// int, arg0 hidden). Hidden columns stay out of "select *".
int tableConnect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **out, char **)
{
    const auto *holder = static_cast<std::shared_ptr<const TableEntry> *>(aux);
    const TableEntry &entry = **holder;
    QStringList columns;
    for (const TableColumn &c : entry.columns)
        columns << QStringLiteral("\"%1\" %2").arg(c.name, c.declaredType);
    for (int i = 0; i < entry.argumentCount; ++i)
        columns << QStringLiteral("arg%1 hidden").arg(i);
    const QByteArray ddl = QStringLiteral("create table x(%1)").arg(columns.join(QStringLiteral(", "))).toUtf8();
    const int rc = sqlite3_declare_vtab(db, ddl.constData());
    if (rc != SQLITE_OK)
        return rc;
    auto *vtab = new TableVtab{};
    vtab->entry = *holder;
    *out = &vtab->base;
    return SQLITE_OK;
}

int tableDisconnect(sqlite3_vtab *vtab)
{
    delete reinterpret_cast<TableVtab *>(vtab);
    return SQLITE_OK;
}

// SQLite turns name(a, b) into equality constraints on the hidden columns. This picks them out and
// asks for their values to be passed to tableFilter.
int tableBestIndex(sqlite3_vtab *vtab, sqlite3_index_info *info)
{
    const TableEntry &entry = *reinterpret_cast<TableVtab *>(vtab)->entry;
    const int firstArg = int(entry.columns.size());
    int found = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &c = info->aConstraint[i];
        if (c.iColumn < firstArg || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        // The argument depends on a table not yet read in this join order. Refusing the plan makes
        // SQLite try another order.
        if (!c.usable)
            return SQLITE_CONSTRAINT;
        // argvIndex counts from 1 and fixes the argument's place in argv: with 3 result columns,
        // arg1 is column 4, and 4 - 3 + 1 = 2.
        info->aConstraintUsage[i].argvIndex = c.iColumn - firstArg + 1;
        info->aConstraintUsage[i].omit = 1;
        ++found;
    }
    // With an argument missing the function cannot be called, so no plan is offered.
    if (found < entry.argumentCount)
        return SQLITE_CONSTRAINT;
    info->estimatedCost = 1000;
    return SQLITE_OK;
}

int tableOpen(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    auto *cursor = new TableCursor{};
    *out = &cursor->base;
    return SQLITE_OK;
}

int tableClose(sqlite3_vtab_cursor *cursor)
{
    delete reinterpret_cast<TableCursor *>(cursor);
    return SQLITE_OK;
}

// Runs the function and keeps its whole result in the cursor. SQLite may call this repeatedly on
// one cursor, such as once for each outer row of a join, so the arguments and the position start
// afresh.
int tableFilter(sqlite3_vtab_cursor *base, int, const char *, int argc, sqlite3_value **argv)
{
    auto *cursor = reinterpret_cast<TableCursor *>(base);
    auto *vtab = reinterpret_cast<TableVtab *>(base->pVtab);
    cursor->arguments.clear();
    for (int i = 0; i < argc; ++i)
        cursor->arguments.push_back(variantOfValue(argv[i]));
    cursor->row = 0;
    try {
        cursor->rows = vtab->entry->function(cursor->arguments);
    } catch (const vcl::Exception &e) {
        // SQLite frees this message with sqlite3_free, so it has to come from sqlite3_mprintf; an
        // earlier one is released first. The "%s" keeps percent signs in the message literal.
        sqlite3_free(vtab->base.zErrMsg);
        vtab->base.zErrMsg = sqlite3_mprintf("%s", e.Message.toUtf8().constData());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int tableNext(sqlite3_vtab_cursor *base)
{
    ++reinterpret_cast<TableCursor *>(base)->row;
    return SQLITE_OK;
}

int tableEof(sqlite3_vtab_cursor *base)
{
    const auto *cursor = reinterpret_cast<TableCursor *>(base);
    return cursor->row >= cursor->rows.size();
}

int tableColumn(sqlite3_vtab_cursor *base, sqlite3_context *context, int column)
{
    const auto *cursor = reinterpret_cast<TableCursor *>(base);
    const auto *vtab = reinterpret_cast<TableVtab *>(base->pVtab);
    const size_t columns = vtab->entry->columns.size();
    // Columns past the declared ones are the hidden arguments: with 3 result columns, column 4 is
    // arguments[1].
    if (size_t(column) >= columns) {
        const size_t arg = size_t(column) - columns;
        resultOfVariant(context, arg < cursor->arguments.size() ? cursor->arguments[arg] : Null());
        return SQLITE_OK;
    }
    const auto &row = cursor->rows[cursor->row];
    // A row shorter than the declared columns reads as Null at its end.
    resultOfVariant(context, size_t(column) < row.size() ? row[size_t(column)] : Null());
    return SQLITE_OK;
}

// The rowid is the position in the current result, from 0, and means nothing after the next
// tableFilter.
int tableRowid(sqlite3_vtab_cursor *base, sqlite3_int64 *rowid)
{
    *rowid = sqlite3_int64(reinterpret_cast<TableCursor *>(base)->row);
    return SQLITE_OK;
}

const sqlite3_module tableModule = {
    0,               // iVersion
    nullptr,         // xCreate: eponymous only
    tableConnect,    tableBestIndex, tableDisconnect, nullptr, tableOpen, tableClose, tableFilter,
    tableNext,       tableEof,       tableColumn,     tableRowid,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,
};

} // namespace

Variant ProcedureCall::Param(const QString &name) const
{
    for (const auto &[key, value] : m_values)
        if (bare(key).compare(bare(name), Qt::CaseInsensitive) == 0)
            return value;
    return Null();
}

// Replaces the value under a matching name, keeping the key as first spelled; an unknown name is
// added at the end.
void ProcedureCall::SetParam(const QString &name, const Variant &value)
{
    for (auto &[key, v] : m_values)
        if (bare(key).compare(bare(name), Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    m_values.emplace_back(name, value);
}

int ProcedureCall::Execute(const QString &sql, const NamedValues &parameters)
{
    return m_connection.RunSql(sql, [&](sqlite3_stmt *s) { bindNamed(s, parameters); }, nullptr,
                               m_connection.CommandTimeout())
        .rowsAffected;
}

void ProcedureCall::SetResultSet(const QString &sql, const NamedValues &parameters)
{
    // The query runs even when the caller wants no rows; they then land here and are dropped.
    RowStore scratch;
    m_connection.RunSql(sql, [&](sqlite3_stmt *s) { bindNamed(s, parameters); },
                        m_resultRows ? m_resultRows : &scratch, m_connection.CommandTimeout());
}

Variant ProcedureCall::Scalar(const QString &sql, const NamedValues &parameters)
{
    RowStore rows;
    m_connection.RunSql(sql, [&](sqlite3_stmt *s) { bindNamed(s, parameters); }, &rows,
                        m_connection.CommandTimeout());
    if (rows.rowCount() == 0 || rows.columnCount() == 0)
        return Null();
    return cellValue(rows, 0, 0, ftUnknown);
}

void registerProcedure(const QString &name, std::vector<ProcedureParameter> parameters,
                       ProcedureBody body)
{
    auto entry = std::make_shared<RegisteredProcedure>();
    entry->name = procedureBaseName(name);
    entry->parameters = std::move(parameters);
    entry->body = std::move(body);
    // The entry is complete before the lock is taken. Replacing it leaves a call that already
    // holds the old one undisturbed.
    std::lock_guard lock(registry().mutex);
    registry().procedures.insert(keyOf(name), std::move(entry));
}

// Gives a null pointer for an unknown name.
std::shared_ptr<const RegisteredProcedure> findProcedure(const QString &name)
{
    std::lock_guard lock(registry().mutex);
    return registry().procedures.value(keyOf(name));
}

// The message goes both into the exception and into its single provider error, beside the code and
// state.
void raiseError(const QString &message, int nativeError, const QString &sqlState)
{
    throw EOleException(message, {TADOError{nativeError, sqlState, message}});
}

// The key is the name alone, so registering it again with another argument count replaces the
// first function.
void registerScalarFunction(const QString &name, int argumentCount, ScalarFunction function)
{
    auto entry = std::make_shared<ScalarEntry>(ScalarEntry{name, argumentCount, std::move(function)});
    std::lock_guard lock(registry().mutex);
    registry().scalars.insert(name.toLower(), std::move(entry));
}

void registerTableFunction(const QString &name, int argumentCount, std::vector<TableColumn> columns,
                           TableFunction function)
{
    auto entry = std::make_shared<TableEntry>(
        TableEntry{name, argumentCount, std::move(columns), std::move(function)});
    std::lock_guard lock(registry().mutex);
    registry().tables.insert(name.toLower(), std::move(entry));
}

void installFunctions(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8, nullptr, getdateFunction, nullptr,
                               nullptr, nullptr);
    installServerFunctions(db);
    // The pointers are copied under the lock and SQLite is called after it is released.
    std::vector<std::shared_ptr<const ScalarEntry>> scalars;
    std::vector<std::shared_ptr<const TableEntry>> tables;
    {
        std::lock_guard lock(registry().mutex);
        for (const auto &s : std::as_const(registry().scalars))
            scalars.push_back(s);
        for (const auto &t : std::as_const(registry().tables))
            tables.push_back(t);
    }
    for (const auto &s : scalars) {
        // The connection keeps the entry alive while the function is on it.
        auto *holder = new std::shared_ptr<const ScalarEntry>(s);
        sqlite3_create_function_v2(db, s->name.toUtf8().constData(), s->argumentCount, SQLITE_UTF8,
                                   holder, scalarTrampoline, nullptr, nullptr, [](void *p) {
                                       delete static_cast<std::shared_ptr<const ScalarEntry> *>(p);
                                   });
    }
    // SQLite owns the holder and calls the deleter when the module is dropped or the connection
    // closes, and also if creation fails.
    for (const auto &t : tables) {
        auto *holder = new std::shared_ptr<const TableEntry>(t);
        sqlite3_create_module_v2(db, t->name.toUtf8().constData(), &tableModule, holder,
                                 [](void *p) { delete static_cast<std::shared_ptr<const TableEntry> *>(p); });
    }
}

Variant variantOfValue(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(value);
        // 2147483647 still comes back as an int, 2147483648 as a long long.
        if (v >= INT32_MIN && v <= INT32_MAX)
            return Variant(int(v));
        return Variant((long long)v);
    }
    // Stored dates arrive here too and stay plain doubles: the 2 days are not added back.
    case SQLITE_FLOAT:
        return Variant(sqlite3_value_double(value));
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        return Variant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                         sqlite3_value_bytes(value)));
    default:
        return Null();
    }
}

void resultOfVariant(sqlite3_context *context, const Variant &value)
{
    switch (value.VarType()) {
    case varEmpty:
    case varNull:
        sqlite3_result_null(context);
        return;
    // A date Variant counts from 1899-12-30 and the stored day number from two days later, so 2.5
    // is stored as 0.5.
    case varDate:
        sqlite3_result_double(context, double(value.toDateTime()) - 2);
        return;
    case varSingle:
    case varDouble:
    case varCurrency:
        sqlite3_result_double(context, value.toDouble());
        return;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64: case varBoolean:
        sqlite3_result_int64(context, value.toInt64());
        return;
    default: {
        const QByteArray text = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, as the byte array ends with this block.
        sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

} // namespace ado

// The process-wide registry of the database's stored procedures and functions: native C++
// bodies with declared parameters, registered once, present on every connection.
#pragma once

#include "platform/ado/adodb.h"

struct sqlite3_value;
struct sqlite3_context;

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ado {

struct ProcedureParameter
{
    QString name; // with its "@"
    TFieldType dataType = ftInteger;
    TParameterDirection direction = pdInput;
    int size = 0;
    int precision = 0;
};

using NamedValues = std::vector<std::pair<QString, Variant>>;

// What a procedure body gets: the calling connection (its statements run in the caller's
// transaction), the inputs, and where to put outputs, the return value and a result set.
class ProcedureCall
{
public:
    ProcedureCall(TADOConnection &connection, NamedValues inputs, RowStore *resultRows)
        : m_connection(connection), m_values(std::move(inputs)), m_resultRows(resultRows)
    {}

    TADOConnection &Connection() const { return m_connection; }
    // An input's value (converted to its declared type); Null when the caller gave none.
    Variant Param(const QString &name) const;
    void SetParam(const QString &name, const Variant &value);
    int ReturnValue() const { return m_returnValue; }
    void SetReturnValue(int value) { m_returnValue = value; }

    // Runs statements on the calling connection, parameters bound by name (":x" or "@x").
    int Execute(const QString &sql, const NamedValues &parameters = {});
    // The result set of the call: the rows this query gives now.
    void SetResultSet(const QString &sql, const NamedValues &parameters = {});
    // Reads one value (first column of the first row; Null without rows).
    Variant Scalar(const QString &sql, const NamedValues &parameters = {});

    const NamedValues &Values() const { return m_values; }

private:
    TADOConnection &m_connection;
    NamedValues m_values;
    RowStore *m_resultRows;
    int m_returnValue = 0;
};

using ProcedureBody = std::function<void(ProcedureCall &)>;

struct RegisteredProcedure
{
    QString name;
    std::vector<ProcedureParameter> parameters; // without @RETURN_VALUE, which every one has
    ProcedureBody body;
};

// Registers (or replaces) a procedure under its name without the ";1" group suffix.
void registerProcedure(const QString &name, std::vector<ProcedureParameter> parameters,
                       ProcedureBody body);
std::shared_ptr<const RegisteredProcedure> findProcedure(const QString &name);

// Raised by a body: the call fails with this provider error (as the server's RAISERROR).
[[noreturn]] void raiseError(const QString &message, int nativeError = 50000,
                             const QString &sqlState = QStringLiteral("42000"));

// Scalar functions: `name(args)` in any statement. argumentCount -1 takes any number.
using ScalarFunction = std::function<Variant(const std::vector<Variant> &arguments)>;
void registerScalarFunction(const QString &name, int argumentCount, ScalarFunction function);

// Table functions: `select ... from name(args)` (also written `dbo.name(args)`).
struct TableColumn
{
    QString name;
    QString declaredType; // the server's type, which gives the dataset's field type
};
using TableRows = std::vector<std::vector<Variant>>;
using TableFunction = std::function<TableRows(const std::vector<Variant> &arguments)>;
void registerTableFunction(const QString &name, int argumentCount, std::vector<TableColumn> columns,
                           TableFunction function);

// Puts every registered function on a connection's database (connections do this as they open:
// register before opening).
void installFunctions(sqlite3 *db);

// Conversions between stored values and Variants (dates are stored as day numbers).
Variant variantOfValue(sqlite3_value *value);
void resultOfVariant(sqlite3_context *context, const Variant &value);

} // namespace ado

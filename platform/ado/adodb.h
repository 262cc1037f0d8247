// ADO-shaped connection, commands and datasets on SQLite.
#pragma once

#include "platform/ado/connection_string.h"
#include "platform/ado/db.h"
#include "platform/ado/errors.h"
#include "platform/rtl/classes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

enum TParameterDirection { pdUnknown, pdInput, pdOutput, pdInputOutput, pdReturnValue };
enum TParameterAttribute : unsigned { paSigned = 0x10, paNullable = 0x40, paLong = 0x80 };
enum TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum TCursorLocation { clUseServer, clUseClient };
enum TADOLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };
enum TIsolationLevel {
    ilUnspecified, ilChaos, ilReadUncommitted, ilBrowse, ilCursorStability, ilReadCommitted,
    ilRepeatableRead, ilSerializable, ilIsolated
};
enum TCommandType { cmdUnknown, cmdText, cmdTable, cmdStoredProc, cmdFile, cmdTableDirect };

class TADOConnection;
class TCustomADODataSet;

class TParameter
{
public:
    QString Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type) { m_dataType = type; }
    TParameterDirection Direction() const { return m_direction; }
    void SetDirection(TParameterDirection direction) { m_direction = direction; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    int Precision() const { return m_precision; }
    void SetPrecision(int precision) { m_precision = precision; }
    int NumericScale() const { return m_numericScale; }
    void SetNumericScale(int scale) { m_numericScale = scale; }
    unsigned Attributes() const { return m_attributes; }
    void SetAttributes(unsigned attributes) { m_attributes = attributes; }
    Variant Value() const { return m_value; }
    void SetValue(const Variant &value) { m_value = value; }

private:
    QString m_name;
    TFieldType m_dataType = ftUnknown;
    TParameterDirection m_direction = pdInput;
    int m_size = 0;
    int m_precision = 0;
    int m_numericScale = 0;
    unsigned m_attributes = 0;
    Variant m_value;
};

class TParameters
{
public:
    int Count() const { return int(m_items.size()); }
    TParameter *Items(int index) const;
    TParameter *operator[](int index) const { return Items(index); }
    TParameter *FindParam(const QString &name) const; // case-insensitive; "@" optional
    TParameter *ParamByName(const QString &name) const; // raises EDatabaseError
    TParameter *AddParameter();
    TParameter *CreateParameter(const QString &name, TFieldType type, TParameterDirection direction,
                                int size, const Variant &value);
    void Delete(int index);
    void Clear() { m_items.clear(); }
    // Fills the list from the stored procedure's declaration (@RETURN_VALUE first) or, for a
    // text, from its :name parameters.
    void Refresh();

    // The text the list was last parsed from, and the way to refresh it.
    std::function<void(TParameters &)> refresher;

private:
    std::vector<std::unique_ptr<TParameter>> m_items;
};

namespace ado {
// Names of the :name parameters of a text, outside literals, quoted names and comments.
QStringList parameterNames(const QString &sql);
// Binds a value to a statement's parameter as the layer stores it (dates as day numbers).
void bindValue(sqlite3_stmt *statement, int index, const Variant &value, TFieldType type = ftUnknown);
// Marks a table's identity column: a positional insert into the table gets the list of its
// other columns. Names compare without case.
void markIdentityColumn(const QString &table, const QString &column);
} // namespace ado

class TADOConnection : public TComponent
{
    Q_OBJECT
public:
    explicit TADOConnection(TComponent *owner = nullptr);
    ~TADOConnection() override;

    QString ConnectionString() const { return m_connectionString; }
    void SetConnectionString(const QString &text);
    QString DefaultDatabase() const { return m_defaultDatabase; }
    void SetDefaultDatabase(const QString &name) { m_defaultDatabase = name; }
    QString Provider() const { return m_provider; }
    void SetProvider(const QString &provider) { m_provider = provider; }
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool prompt) { m_loginPrompt = prompt; }
    int ConnectionTimeout() const { return m_connectionTimeout; }
    void SetConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }
    TIsolationLevel IsolationLevel() const { return m_isolationLevel; }
    void SetIsolationLevel(TIsolationLevel level) { m_isolationLevel = level; }
    // Seconds a statement may run before it is interrupted; 0 waits without limit.
    int CommandTimeout() const { return m_commandTimeout; }
    void SetCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    // Milliseconds a statement waits for another connection's lock before it counts as a
    // deadlock (native 1205); the process's default until one is set.
    int BusyTimeout() const;
    void SetBusyTimeout(int ms) { m_busyTimeout = ms; }
    // The wait of the connections of this process that set none of their own (5 s at first).
    static int DefaultBusyTimeout();
    static void SetDefaultBusyTimeout(int ms);

    bool Connected() const { return m_db != nullptr; }
    void SetConnected(bool connected);
    void Open();
    void Close();

    TADOErrors *Errors() { return &m_errors; }

    // The provider's properties of the connection, by name: "Application Name", "User Name",
    // "Server Name", "Workstation ID", "Provider Version" and the connection string's keys.
    struct TADOProperty
    {
        QString Name;
        Variant Value;
    };
    QList<TADOProperty> Properties() const;

    // Runs a text of one or more statements.
    void Execute(const QString &commandText, int *recordsAffected = nullptr);

    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    // Records the text of every statement and procedure call while on.
    void SetStatementLogging(bool on) { m_logging = on; }
    bool StatementLogging() const { return m_logging; }
    QStringList StatementLog() const { return m_log; }
    void ClearStatementLog() { m_log.clear(); }

    int DataSetCount() const { return int(m_dataSets.size()); }
    TCustomADODataSet *DataSets(int index) const { return m_dataSets.at(size_t(index)); }

    // ---- for the layer and for procedure bodies ----
    const ado::DatabaseLocation &Location() const { return m_location; }
    sqlite3 *Handle() const { return m_db; }

    struct RunResult
    {
        int rowsAffected = -1;
        bool returnedRows = false;
    };
    // Runs the statements of `sql` in order after the compatibility rewrites; `bind` gives
    // each statement its parameters; the rows of the first statement that returns columns go
    // to `rows`. Raises EOleException after recording the error in Errors.
    RunResult RunSql(const QString &sql, const std::function<void(sqlite3_stmt *)> &bind,
                     ado::RowStore *rows, int timeoutSeconds);
    // Calls a registered procedure with the caller's parameters; its result set goes to rows.
    void CallProcedure(const QString &name, TParameters &parameters, ado::RowStore *rows,
                       int timeoutSeconds);
    // Records the error (a deadlock first rolls back the open transaction) and raises it.
    [[noreturn]] void Fail(const TADOError &error);

private:
    friend class TCustomADODataSet;
    void attach(TCustomADODataSet *dataSet);
    void detach(TCustomADODataSet *dataSet);
    void ensureOpen();
    void beforeStatement(const QString &logText);
    void startCommand(int timeoutSeconds);
    void endCommand();
    // Begins a transaction that holds the write lock from its start (waiting for it), after
    // ending the reads still open on the connection.
    void beginWriteTransaction();
    static int busyHandler(void *self, int count);
    static int progressHandler(void *self);
    std::optional<QStringList> identityColumns(const QString &schema, const QString &table);

    QString m_connectionString;
    QString m_defaultDatabase;
    QString m_provider;
    bool m_loginPrompt = true;
    int m_connectionTimeout = 15;
    TIsolationLevel m_isolationLevel = ilCursorStability;
    int m_commandTimeout = 30;
    int m_busyTimeout = -1; // the process's default
    ado::DatabaseLocation m_location;
    sqlite3 *m_db = nullptr;
    TADOErrors m_errors;
    bool m_logging = false;
    QStringList m_log;
    std::vector<TCustomADODataSet *> m_dataSets;
    int m_commandDepth = 0;
    int64_t m_deadline = 0; // tick count, 0 without limit
    int m_busyWaited = 0;
    QString m_openingSavepoint; // the savepoint that began the open transaction
};

class TCustomADODataSet : public TDataSet
{
    Q_OBJECT
public:
    explicit TCustomADODataSet(TComponent *owner = nullptr);
    ~TCustomADODataSet() override;

    TADOConnection *Connection() const { return m_connection; }
    void SetConnection(TADOConnection *connection);
    QString CommandText() const { return m_commandText; }
    void SetCommandText(const QString &text);
    TCommandType CommandType() const { return m_commandType; }
    void SetCommandType(TCommandType type) { m_commandType = type; }
    TParameters *Parameters();
    bool ParamCheck() const { return m_paramCheck; }
    void SetParamCheck(bool check) { m_paramCheck = check; }
    int CommandTimeout() const { return m_commandTimeout; }
    void SetCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    TCursorType CursorType() const { return m_cursorType; }
    void SetCursorType(TCursorType type) { m_cursorType = type; }
    TADOLockType LockType() const { return m_lockType; }
    void SetLockType(TADOLockType type) { m_lockType = type; }
    TCursorLocation CursorLocation() const { return m_cursorLocation; }
    void SetCursorLocation(TCursorLocation location) { m_cursorLocation = location; }
    // "nazwa ASC,id  ASC": orders the loaded rows without querying again.
    QString Sort() const { return sortText(); }
    void SetSort(const QString &text) { setSortText(text); }
    int RowsAffected() const { return m_rowsAffected; }

protected:
    void OpenCursor(ado::RowStore &rows) override;
    // Runs the command without keeping rows; the statements' affected row count.
    int executeCommand();
    virtual QString textToRun() { return m_commandText; }
    void syncParameters(const QString &text);
    void requireConnection() const;

    int m_rowsAffected = -1;

private:
    friend class TADOConnection;
    friend class TADOCommand;
    void bindParameters(sqlite3_stmt *statement);

    TADOConnection *m_connection = nullptr;
    QString m_commandText;
    TCommandType m_commandType = cmdText;
    TParameters m_parameters;
    QString m_parsedText;
    bool m_paramCheck = true;
    int m_commandTimeout = 30;
    TCursorType m_cursorType = ctKeyset;
    TADOLockType m_lockType = ltOptimistic;
    TCursorLocation m_cursorLocation = clUseClient;
};

class TADODataSet : public TCustomADODataSet
{
    Q_OBJECT
public:
    explicit TADODataSet(TComponent *owner = nullptr) : TCustomADODataSet(owner) {}
};

class TADOQuery : public TCustomADODataSet
{
    Q_OBJECT
public:
    explicit TADOQuery(TComponent *owner = nullptr);
    ~TADOQuery() override;

    TStrings *SQL() { return m_sql.get(); }
    // Runs the text without keeping rows; the count of rows the statements changed.
    int ExecSQL();

protected:
    QString textToRun() override;

private:
    std::unique_ptr<TStringList> m_sql;
};

class TADOStoredProc : public TCustomADODataSet
{
    Q_OBJECT
public:
    explicit TADOStoredProc(TComponent *owner = nullptr);

    // A name such as "PZapUst;1" (the ";1" group number is accepted and ignored).
    QString ProcedureName() const { return CommandText(); }
    void SetProcedureName(const QString &name) { SetCommandText(name); }
    void ExecProc();

protected:
    void OpenCursor(ado::RowStore &rows) override;
};

class TADOCommand : public TComponent
{
    Q_OBJECT
public:
    explicit TADOCommand(TComponent *owner = nullptr);
    ~TADOCommand() override;

    TADOConnection *Connection() const { return m_query->Connection(); }
    void SetConnection(TADOConnection *connection) { m_query->SetConnection(connection); }
    QString CommandText() const { return m_query->CommandText(); }
    void SetCommandText(const QString &text) { m_query->SetCommandText(text); }
    TParameters *Parameters() { return m_query->Parameters(); }
    bool ParamCheck() const { return m_query->ParamCheck(); }
    void SetParamCheck(bool check) { m_query->SetParamCheck(check); }
    int CommandTimeout() const { return m_query->CommandTimeout(); }
    void SetCommandTimeout(int seconds) { m_query->SetCommandTimeout(seconds); }
    // Runs the text; the count of rows the statements changed.
    int Execute();

private:
    std::unique_ptr<TADODataSet> m_query;
};

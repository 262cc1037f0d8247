// The provider's errors: what a connection's Errors collection holds and what a failed call
// raises. SQLite's failures carry the original server's numbers where the system tests them.
#pragma once

#include "platform/rtl/exceptions.h"

#include <QString>
#include <vector>

// One provider error, as the connection's Errors collection gives it.
struct TADOError
{
    int NativeError = 0;
    QString SQLState;
    QString Description;
    // The provider's own fields: the result code of the failed call (DB_E_ERRORSINCOMMAND),
    // the provider's name, and no help.
    int Number = -2147217900;
    QString Source = QStringLiteral("SQLite");
    QString HelpFile = QString();
    int HelpContext = 0;
};

class TADOErrors
{
public:
    int Count() const { return int(m_items.size()); }
    const TADOError &Item(int index) const { return m_items.at(size_t(index)); }
    const TADOError &operator[](int index) const { return Item(index); }
    void Clear() { m_items.clear(); }
    void Add(const TADOError &error) { m_items.push_back(error); }
    const std::vector<TADOError> &items() const { return m_items; }

private:
    std::vector<TADOError> m_items;
};

// A failed provider call: the message is the first error's description, and the errors are
// the ones the connection's Errors collection got for that call.
class EOleException : public vcl::Exception
{
public:
    EOleException(const QString &message, std::vector<TADOError> errors = {})
        : vcl::Exception(message), Errors(std::move(errors))
    {}
    const char *ClassName() const override { return "EOleException"; }
    std::vector<TADOError> Errors;
};

// A misuse of a dataset or field (no such field, closed dataset, bad filter or sort text).
KM_DECLARE_EXCEPTION(EDatabaseError, Exception)

namespace ado {

// The native error numbers the system tests, and those this layer reports for a server it
// cannot reach.
enum NativeError : int {
    NativeTimeout = 0,
    NativeLinkFailure = 11,      // the server went away under an open connection
    NativeServerNotFound = 17,   // no server at the data source
    NativeSyntax = 102,
    NativeMissingObject = 208,
    NativeConstraint = 547,
    NativeDeadlock = 1205,
    NativeDuplicateKey = 2627,
    NativeCannotOpenDatabase = 4060,
};

inline const QString TimeoutState = QStringLiteral("HYT00");

// Maps an SQLite result (extended code and message) onto the provider's error.
TADOError errorFromSqlite(int extendedCode, const QString &message);

bool isBusyCode(int extendedCode);

TADOError serverLostError(const QString &what);
TADOError serverNotFoundError(const QString &what);

} // namespace ado

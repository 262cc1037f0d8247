// The exception family of the runtime: everything the system catches as "an Exception".
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vcl {

// Root of the family: a handler for std::exception catches it too, while the text is kept as a
// QString. Catch it by reference, since a copy made by value is cut down to this class and
// ClassName() then gives "Exception".
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message) : Message(message) {}
    ~Exception() override = default;

    // Public and writable: the system rewrites the text of a caught exception before showing it.
    QString Message;

    // The pointer points into m_what, so it holds only until the next what() call on the same
    // object or the object's end.
    const char *what() const noexcept override;
    // A derived class that does not override this reports the name of its base.
    virtual const char *ClassName() const { return "Exception"; }

private:
    // Owns the bytes that what() returns; mutable because that const method refills it.
    mutable std::string m_what;
};

} // namespace vcl

// Makes a subclass without data of its own: it takes over the constructors of Base and returns its
// own name as text through #Name. EDivByZero, built on EIntError, reports "EDivByZero" and is
// caught by handlers for EIntError and for Exception.
#define KM_DECLARE_EXCEPTION(Name, Base)                                                           \
    class Name : public Base                                                                       \
    {                                                                                              \
        using InheritedException = Base;                                                           \
                                                                                                   \
    public:                                                                                        \
        using InheritedException::InheritedException;                                              \
        const char *ClassName() const override { return #Name; }                                   \
    };

namespace vcl {
// A base has to be declared above the classes built on it, as EListError is before
// EStringListError.
KM_DECLARE_EXCEPTION(EAbort, Exception)
KM_DECLARE_EXCEPTION(EConvertError, Exception)
KM_DECLARE_EXCEPTION(EVariantError, Exception)
KM_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
KM_DECLARE_EXCEPTION(EPropertyError, Exception)
KM_DECLARE_EXCEPTION(EComponentError, Exception)
KM_DECLARE_EXCEPTION(EListError, Exception)
KM_DECLARE_EXCEPTION(EStringListError, EListError)
KM_DECLARE_EXCEPTION(EInOutError, Exception)
KM_DECLARE_EXCEPTION(EStreamError, Exception)
KM_DECLARE_EXCEPTION(EFOpenError, EStreamError)
KM_DECLARE_EXCEPTION(EFCreateError, EStreamError)
KM_DECLARE_EXCEPTION(EIniFileException, Exception)
KM_DECLARE_EXCEPTION(EIntError, Exception)
KM_DECLARE_EXCEPTION(EDivByZero, EIntError)
KM_DECLARE_EXCEPTION(EInvalidOperation, Exception)

// A failed system call, with the error code GetLastError would give.
class EOSError : public Exception
{
public:
    // The code stays 0 when the caller gives none.
    explicit EOSError(const QString &message, unsigned errorCode = 0)
        : Exception(message), ErrorCode(errorCode)
    {}
    // Written by hand because the macro leaves no place for the extra field.
    const char *ClassName() const override { return "EOSError"; }
    unsigned ErrorCode;
};

// The silent exception: unwinds without a message.
[[noreturn]] void Abort();

} // namespace vcl

using vcl::Exception;
using vcl::EAbort;
using vcl::EConvertError;
using vcl::EVariantError;
using vcl::EVariantTypeCastError;
using vcl::EPropertyError;
using vcl::EComponentError;
using vcl::EListError;
using vcl::EStringListError;
using vcl::EInOutError;
using vcl::EStreamError;
using vcl::EFOpenError;
using vcl::EFCreateError;
using vcl::EIniFileException;
using vcl::EIntError;
using vcl::EDivByZero;
using vcl::EInvalidOperation;
using vcl::EOSError;
using vcl::Abort;

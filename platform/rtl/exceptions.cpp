#include "platform/rtl/exceptions.h"

namespace vcl {

const char *Exception::what() const noexcept
{
    // Message may have been rewritten since the last call.
    m_what = Message.toStdString();
    return m_what.c_str();
}

void Abort()
{
    throw EAbort(QStringLiteral("Operation aborted"));
}

} // namespace vcl

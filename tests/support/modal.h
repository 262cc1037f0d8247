// Test glue for the modal driver: failures become test failures, responders live for a scope.
#pragma once

#include "platform/vcl/modal.h"

#include <gtest/gtest.h>

#include <utility>

namespace km::test {

inline void reportModalFailuresToGTest()
{
    vcl::modal::SetFailureHandler(
            [](const QString &message) { ADD_FAILURE() << message.toStdString(); });
}

// A responder for the windows of one class name or Name, removed when the scope ends.
class ModalResponder
{
public:
    ModalResponder(QString classOrName, vcl::modal::Responder responder)
        : m_key(std::move(classOrName))
    {
        vcl::modal::SetResponder(m_key, std::move(responder));
    }
    ~ModalResponder() { vcl::modal::RemoveResponder(m_key); }
    ModalResponder(const ModalResponder &) = delete;
    ModalResponder &operator=(const ModalResponder &) = delete;

private:
    QString m_key;
};

} // namespace km::test

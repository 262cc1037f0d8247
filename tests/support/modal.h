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
        : key_(std::move(classOrName))
    {
        vcl::modal::SetResponder(key_, std::move(responder));
    }
    ~ModalResponder() { vcl::modal::RemoveResponder(key_); }
    ModalResponder(const ModalResponder &) = delete;
    ModalResponder &operator=(const ModalResponder &) = delete;

private:
    QString key_;
};

} // namespace km::test

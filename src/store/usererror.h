#pragma once

#include <QString>
#include <stdexcept>

namespace store {

// An error whose text is meant for the user: what went wrong and, where the
// user can, what to put right. Each layer has its own kind (StoreError,
// reports::ReportError) of this one shape.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace store

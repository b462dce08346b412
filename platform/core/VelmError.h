#pragma once

#include <QString>

#include <stdexcept>

// The one error type of the suite: a readable message that names what failed.
class VelmError : public std::runtime_error
{
public:
    explicit VelmError(const QString& message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

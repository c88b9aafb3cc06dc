#pragma once

#include <QString>
#include <stdexcept>

// A failure that stops the console from starting: the operator is shown the
// Chinese text, the English detail goes to standard error.
class StartupError : public std::runtime_error
{
public:
    StartupError(const QString& operatorMessage, const std::string& detail)
        : std::runtime_error(detail), m_operatorMessage(operatorMessage)
    {
    }
    const QString& OperatorMessage() const { return m_operatorMessage; }

private:
    QString m_operatorMessage;
};

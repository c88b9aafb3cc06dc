#pragma once

#include "flows/IAlertSink.h"

#include <QList>
#include <QStringList>
#include <ostream>

// Alerts compare by every member, for tests that expect exact alerts.
inline bool operator==(const Alert& a, const Alert& b)
{
    return a.Kind == b.Kind && a.Subject == b.Subject && a.SubjectId == b.SubjectId && a.Message == b.Message;
}

inline void PrintTo(const Alert& alert, std::ostream* os)
{
    *os << "{kind " << static_cast<int>(alert.Kind) << ", subject " << static_cast<int>(alert.Subject) << " '"
        << alert.SubjectId.toStdString() << "', '" << alert.Message.toStdString() << "'}";
}

// Keeps every raised alert for the test to inspect.
class RecordingAlertSink final : public IAlertSink
{
public:
    void Raise(const Alert& alert) override { alerts.append(alert); }

    QStringList Messages() const
    {
        QStringList messages;
        for (const Alert& alert : alerts) {
            messages.append(alert.Message);
        }
        return messages;
    }

    QList<Alert> alerts;
};

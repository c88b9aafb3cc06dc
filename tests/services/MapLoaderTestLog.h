/*
 * Implements ILogService for the map loader tests by appending each message, with its level word
 * in front, to the public lines list. LogFilePath returns an empty string, and ExportLog completes
 * at once.
 */
#pragma once

#include "services/ILogService.h"

#include <QStringList>

// Records log lines as "<LEVEL> message" for the map loader tests.
class MapLoaderTestLog final : public ILogService
{
public:
    void Log(const QString& message) override { lines.append(QStringLiteral("INFO ") + message); }
    void LogWarning(const QString& message) override { lines.append(QStringLiteral("WARNING ") + message); }
    void LogError(const QString& message) override { lines.append(QStringLiteral("ERROR ") + message); }
    QString LogFilePath() const override { return {}; }
    QCoro::Task<void> ExportLog() override { co_return; }

    // Nothing here trims the list; tests read it directly.
    QStringList lines;
};

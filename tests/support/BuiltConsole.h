#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

// The console as this build made it, and the project's namespace runner that
// every start of it goes through (it broadcasts and binds wildcard addresses).
inline QString NetnsRunner()
{
    return QStringLiteral(QUVAN_NETNS_RUN);
}

inline QString BuiltConsole()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/app/quvan-console"));
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

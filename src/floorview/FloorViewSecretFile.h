#pragma once

#include <QByteArray>
#include <QString>

// A secret of the floor view (the venue's key, the monitoring's token) in a
// file of its own beside setting.json, readable and writable by its owner
// only. The secret never goes into setting.json nor into a log line.
class FloorViewSecretFile
{
public:
    explicit FloorViewSecretFile(QString path) : m_path(std::move(path)) {}

    struct Result
    {
        // Empty when the file could be neither read nor written.
        QByteArray Secret;
        bool Made = false;
        QString Error;
    };

    // The secret in the file; a new one written there when the file is
    // missing or holds no usable secret. A file others may read is made
    // the owner's alone.
    Result LoadOrMake() const;
    // A new secret replaces the old one.
    Result Replace() const;
    const QString& Path() const { return m_path; }

    // At least 128 bits as hex, nothing else.
    static bool IsUsable(const QByteArray& secret);

private:
    Result Write(QByteArray secret) const;
    QString m_path;
};

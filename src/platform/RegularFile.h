#pragma once

#include <QByteArray>
#include <QString>

// What reading a file the console depends on found at its path.
struct RegularFileRead
{
    enum class Outcome
    {
        Read,
        // Nothing stands at the path (or a symbolic link leads nowhere).
        Missing,
        // A folder, a named pipe, a device or a socket: never read.
        NotRegular,
        // A regular file larger than the limit: never read whole.
        TooLarge,
        // It could not be opened or read (rights, I/O); Error says why.
        Failed,
    };

    Outcome Result = Outcome::Failed;
    // The whole file when Result is Read.
    QByteArray Bytes;
    // Why it was not read, in English, for the log and standard error.
    QString Error;
};

// Reads the file at path when it is a regular file (a symbolic link is
// followed) of at most maxBytes. Anything else is refused at once, without
// waiting: a named pipe would block the opening thread until a writer came,
// a device such as /dev/zero never ends, and a huge file would be held in
// memory whole. A file that grows past maxBytes while it is read is refused
// too. The kind is checked on the opened file itself, so nothing swapped in
// between a check and the read is read.
RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes);

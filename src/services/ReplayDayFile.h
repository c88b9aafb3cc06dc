#pragma once

#include <QDate>
#include <QFile>
#include <QString>
#include <cstdint>

// One day's replay file in the replays folder, opened for appending. An
// existing file is read through first: a torn last chunk (a crash, a power
// cut) is cut off, so that new chunks follow good ones, and the session
// numbers already used are learnt. A chunk is written whole or not at all:
// when the disk takes only part of it, the file is cut back to where it was.
// Each chunk is forced onto the disk, not only into the system's cache.
class ReplayDayFile
{
public:
    struct Opened
    {
        bool Ok = false;
        // The highest session number the file already holds (0: none).
        std::uint32_t LastSession = 0;
        // Bytes of a torn or damaged tail that were cut off.
        qint64 CutBytes = 0;
        QString Error;
    };

    explicit ReplayDayFile(QString folder);

    static QString FileName(QDate day);
    // The day a file name of FileName's form stands for; invalid otherwise.
    static QDate DayOf(const QString& fileName);

    Opened Open(QDate day, std::int64_t createdMs);
    // Writes the framed chunk and waits until it is on the disk (a second's
    // wait at most, on the recorder's thread); false when not all of it
    // could be stored (the file is left as before).
    bool Append(const QByteArray& chunk);
    void Close();

    bool IsOpen() const { return m_file.isOpen(); }
    QDate Day() const { return m_day; }
    QString Path() const { return m_file.fileName(); }
    QString Folder() const { return m_folder; }

private:
    QString m_folder;
    QDate m_day;
    QFile m_file;
};

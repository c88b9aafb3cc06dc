#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// A file of bridge frames as they arrived: the 8-byte magic "QBRSNAP1", then
// per frame its arrival time in milliseconds since the recording began
// (int64), its size (int32) and the whole frame, header included; all
// numbers little-endian.
namespace SnapshotRecording {

struct Entry
{
    std::int64_t OffsetMs = 0;
    QByteArray Frame;
};

QByteArray Magic();
QByteArray EncodeEntry(const Entry& entry);
// Throws std::runtime_error for a file that is not a recording.
std::vector<Entry> ReadFile(const QString& path);

} // namespace SnapshotRecording

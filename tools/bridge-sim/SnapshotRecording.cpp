/*
 * Writes and reads the recording format. EncodeEntry builds one timed entry for the recorder to
 * append after Magic, and ReadFile parses a whole file back into entries, checking each size
 * before copying.
 */
#include "SnapshotRecording.h"

#include <QFile>
#include <QtEndian>

#include <stdexcept>

namespace SnapshotRecording {

namespace {
// An 8-byte offset plus a 4-byte size.
constexpr qsizetype kEntryHeaderSize = 12;
// A cap of 10 MiB on one frame, so a corrupt size is refused before anything is copied.
constexpr qsizetype kMaxFrameSize = 10'485'760;
} // namespace

QByteArray Magic()
{
    return QByteArrayLiteral("QBRSNAP1");
}

QByteArray EncodeEntry(const Entry& entry)
{
    QByteArray bytes(kEntryHeaderSize, Qt::Uninitialized);
    qToLittleEndian<std::int64_t>(entry.OffsetMs, bytes.data());
    // Example: a 20-byte frame gives a 32-byte entry.
    qToLittleEndian<std::int32_t>(static_cast<std::int32_t>(entry.Frame.size()), bytes.data() + 8);
    bytes.append(entry.Frame);
    return bytes;
}

std::vector<Entry> ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot open " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    const QByteArray data = file.readAll();
    if (!data.startsWith(Magic())) {
        throw std::runtime_error(path.toStdString() + " is not a bridge-sim recording");
    }
    std::vector<Entry> entries;
    qsizetype at = Magic().size();
    // Fewer than 12 trailing bytes end the loop without an error.
    while (data.size() - at >= kEntryHeaderSize) {
        Entry entry;
        entry.OffsetMs = qFromLittleEndian<std::int64_t>(data.constData() + at);
        const std::int32_t size = qFromLittleEndian<std::int32_t>(data.constData() + at + 8);
        at += kEntryHeaderSize;
        // A negative, oversized or overrunning size aborts the whole read, and no entries are
        // returned.
        if (size < 0 || size > kMaxFrameSize || data.size() - at < size) {
            throw std::runtime_error(path.toStdString() + " is cut short or corrupt");
        }
        entry.Frame = data.mid(at, size);
        at += size;
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace SnapshotRecording

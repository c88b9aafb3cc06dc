/*
 * Copies one session out of a day's replay file into a new replay file. The day is indexed first;
 * only chunks whose time span overlaps the session are decoded; the events kept are encoded again
 * as new chunks after a fresh header.
 */
#include "services/ReplaySessionExport.h"

#include "protocol/ReplayChunkCodec.h"
#include "protocol/ReplayFileReader.h"
#include "protocol/ReplayFormat.h"
#include "services/ReplayIndex.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

namespace ReplaySessionExport {

QString Export(const QString& dayFilePath, std::uint32_t session, const QString& outPath)
{
    QFile day(dayFilePath);
    if (!day.open(QIODevice::ReadOnly)) {
        return day.errorString();
    }
    const ReplayIndex index = ReplayIndex::Build(day);
    if (!index.Ok) {
        return index.Error;
    }
    const ReplaySessionInfo* info = index.Session(session);
    if (!info) {
        return QStringLiteral("no session %1 in %2").arg(session).arg(dayFilePath);
    }
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly)) {
        return out.errorString();
    }
    // The header carries the export's time, not the recording's.
    out.write(ReplayFormat::EncodeHeader(QDateTime::currentMSecsSinceEpoch()));
    ReplayFileReader reader(day);
    QList<ReplayEvent> events;
    bool started = false;
    for (const ReplayChunkRef& chunk : index.Chunks) {
        // A chunk that ends before the session starts or begins after it ends cannot hold its
        // events.
        if (chunk.LastMs < info->StartMs || chunk.FirstMs > info->EndMs) {
            continue;
        }
        if (!reader.ReadAt(chunk.Offset, events)) {
            // An unreadable chunk stops the copy; what was gathered before it is still committed.
            break;
        }
        QList<ReplayEvent> kept;
        for (const ReplayEvent& event : std::as_const(events)) {
            if (event.Session == session) {
                // Nothing is kept until the session's SessionStart is seen, so the file opens with
                // it; venue alerts (session 0) obey the same rule and must not be later than the
                // session's end.
                started = started || event.Kind == ReplayEventKind::SessionStart;
                if (started) {
                    kept.append(event);
                }
            } else if (started && event.Session == 0 && event.Kind == ReplayEventKind::Alert &&
                       event.TimeMs <= info->EndMs) {
                kept.append(event);
            }
        }
        if (!kept.isEmpty()) {
            out.write(ReplayFormat::FrameChunk(ReplayChunkCodec::Encode(kept)));
        }
    }
    if (!out.commit()) {
        return out.errorString();
    }
    return {};
}

} // namespace ReplaySessionExport

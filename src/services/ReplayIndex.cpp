/*
 * Builds a ReplayIndex by reading a replay file through ReplayFileReader. Build unpacks every
 * chunk in file order. BuildFor first walks only the chunks' start times, then unpacks chunks from
 * just before the focused session until that session ends. Both pass the unpacked events to
 * IndexBuilder, which maps session numbers to positions in Sessions and sends each event by kind:
 * readings to Batteries, venue alerts to running sessions, starts to new entries, and the rest to
 * their session. Lists stop growing at their caps instead of failing.
 */
#include "services/ReplayIndex.h"

#include "protocol/ReplayFileReader.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

// Past kMaxMarksPerSession the mark is not stored, only counted in MarksLeftOut, so the timeline
// can still say how many were dropped.
void AddMark(ReplaySessionInfo& session, const ReplayEvent& event, QString text)
{
    if (session.Marks.size() >= ReplayIndex::kMaxMarksPerSession) {
        ++session.MarksLeftOut;
        return;
    }
    session.Marks.append(ReplayMark{event.TimeMs, event.Kind, std::move(text)});
}

// Adds chunks' events to an index, in file order.
class IndexBuilder
{
public:
    // The builder writes straight into the index it is given and keeps m_byNumber in step with
    // Sessions. The caller must feed events in file order.
    explicit IndexBuilder(ReplayIndex& index) : m_index(index) {}

    void Add(const QList<ReplayEvent>& events)
    {
        for (const ReplayEvent& event : std::as_const(events)) {
            if (event.Kind == ReplayEventKind::Battery) {
                // Readings beyond kMaxBatteryReadings are dropped without a count.
                if (m_index.Batteries.size() < ReplayIndex::kMaxBatteryReadings) {
                    m_index.Batteries.append(
                        ReplayBatteryReading{event.TimeMs, event.Text1, static_cast<int>(event.Value)});
                }
                continue;
            }
            if (event.Kind == ReplayEventKind::Alert && event.Session == 0) {
                // A venue alert belongs to every session running then.
                for (ReplaySessionInfo& session : m_index.Sessions) {
                    // Only sessions not yet ended and already started get the alert. Each copy
                    // uses one unit of the shared m_venueMarksLeft budget; the post-decrement
                    // means a budget of 0 stops copying for the rest of the build.
                    if (session.EndCode < 0 && event.TimeMs >= session.StartMs && m_venueMarksLeft-- > 0) {
                        AddMark(session, event, event.Text2);
                    }
                }
                continue;
            }
            // Looked up once per event; a session start uses the lookup only to skip numbers
            // already seen.
            auto found = m_byNumber.constFind(event.Session);
            if (event.Kind == ReplayEventKind::SessionStart) {
                if (found != m_byNumber.constEnd()) {
                    continue; // repeated at the top of a new file or after a pause
                }
                if (m_index.Sessions.size() >= ReplayIndex::kMaxSessions) {
                    continue;
                }
                ReplaySessionInfo session;
                session.Number = event.Session;
                session.TeamId = event.Text1;
                session.TeamName = event.Text2;
                session.ContentName = event.Text3;
                session.VenueMapPath = event.Text4;
                // A positive Value carries the session's real start, which can be earlier than the
                // event when the start is repeated in a later file. Otherwise the event's own time
                // is used.
                session.StartMs = event.Value > 0 ? event.Value : event.TimeMs;
                session.EndMs = event.TimeMs;
                // The number is mapped to the session's position before the append, and Sessions
                // is only appended to, so each stored position stays valid.
                m_byNumber.insert(event.Session, m_index.Sessions.size());
                m_index.Sessions.append(session);
                continue;
            }
            if (found == m_byNumber.constEnd()) {
                continue; // an event of a session whose start was lost
            }
            ReplaySessionInfo& session = m_index.Sessions[*found];
            if (session.EndCode >= 0) {
                continue; // nothing of a session counts after its end
            }
            // EndMs only moves forward, so the session's span grows to its latest event even if
            // events arrive slightly out of order.
            session.EndMs = std::max(session.EndMs, event.TimeMs);
            switch (event.Kind) {
            case ReplayEventKind::SessionEnd:
                session.EndCode = event.Code;
                // The end event's Value is used as the end time only if it lies between the start
                // and the event's own time. For example, start 1000, Value 5000 and TimeMs 6000
                // give EndMs 5000; a Value of 7000 would keep 6000.
                if (event.Value >= session.StartMs && event.Value <= event.TimeMs) {
                    session.EndMs = event.Value;
                }
                break;
            case ReplayEventKind::Player:
                // A slot already known is always updated, even at the cap; only new slots are
                // refused once kMaxPlayersPerSession is reached.
                if (session.Players.size() < ReplayIndex::kMaxPlayersPerSession ||
                    session.Players.contains(event.Slot)) {
                    session.Players.insert(event.Slot, ReplayPlayerInfo{event.Text1, event.Text2});
                }
                break;
            case ReplayEventKind::Stage:
                // A stage mark stores "stage / area" when there is an area.
                // ReplayPlayback::StateAt splits on the same separator.
                AddMark(session, event,
                        event.Text2.isEmpty() ? event.Text1
                                              : event.Text1 + QStringLiteral(" / ") + event.Text2);
                break;
            case ReplayEventKind::Command:
                AddMark(session, event, event.Text1);
                break;
            case ReplayEventKind::Alert:
                AddMark(session, event, event.Text2);
                break;
            default:
                break;
            }
        }
    }

private:
    ReplayIndex& m_index;
    QHash<std::uint32_t, qsizetype> m_byNumber;
    // Venue alerts are copied to each session running then: bounded in all,
    // so a file of nothing but alerts and sessions stays linear.
    int m_venueMarksLeft = ReplayIndex::kMaxVenueMarks;
};

} // namespace

// Ok is set as soon as the header reads, so a damaged tail still yields an index of everything
// before it, with SkippedBytes and DamageReason telling what was lost.
ReplayIndex ReplayIndex::Build(QIODevice& device)
{
    ReplayIndex index;
    ReplayFileReader reader(device);
    if (!reader.ReadHeader()) {
        index.Error = reader.Error();
        return index;
    }
    index.Ok = true;
    IndexBuilder builder(index);
    QList<ReplayEvent> events;
    ReplayFileReader::Step step = ReplayFileReader::Step::Chunk;
    while ((step = reader.Next(events)) == ReplayFileReader::Step::Chunk) {
        // A chunk without events gets no ChunkRef, since it has no times to search by.
        if (events.isEmpty()) {
            continue;
        }
        // Past kMaxChunks, chunk positions are no longer kept but the events are still indexed.
        if (index.Chunks.size() < kMaxChunks) {
            index.Chunks.append(
                ReplayChunkRef{reader.ChunkOffset(), events.constFirst().TimeMs, events.constLast().TimeMs});
        }
        builder.Add(events);
    }
    if (step == ReplayFileReader::Step::Damaged) {
        index.SkippedBytes = reader.SkippedBytes();
        index.DamageReason = reader.Error();
    }
    return index;
}

// Works in two passes over the same reader: a cheap pass over chunk times, then a full unpack of
// only the chunks that can hold the focused session.
ReplayIndex ReplayIndex::BuildFor(QIODevice& device, const ReplayFocus& focus)
{
    ReplayIndex index;
    ReplayFileReader reader(device);
    if (!reader.ReadHeader()) {
        index.Error = reader.Error();
        return index;
    }
    index.Ok = true;
    // Where each chunk lies and when it begins, bodies left packed. A chunk
    // ends before the next begins: the later bound is good enough to find
    // the chunks of a moment.
    std::optional<std::int64_t> firstMs;
    ReplayFileReader::Step step = ReplayFileReader::Step::Chunk;
    while ((step = reader.NextTime(firstMs)) == ReplayFileReader::Step::Chunk) {
        // Chunks without a readable time are skipped. Past the cap nothing more is recorded, but
        // the loop keeps reading so that damage at the tail is still found.
        if (!firstMs || index.Chunks.size() >= kMaxChunks) {
            continue;
        }
        if (!index.Chunks.isEmpty()) {
            // The previous chunk's LastMs becomes this chunk's first time, but never less than its
            // own FirstMs. This keeps LastMs sorted, which the lower_bound below needs.
            index.Chunks.last().LastMs = std::max(index.Chunks.last().FirstMs, *firstMs);
        }
        index.Chunks.append(ReplayChunkRef{reader.ChunkOffset(), *firstMs, *firstMs});
    }
    if (step == ReplayFileReader::Step::Damaged) {
        index.SkippedBytes = reader.SkippedBytes();
        index.DamageReason = reader.Error();
    }
    // The session's own chunks, from a little before it began to its end.
    const std::int64_t from =
        focus.FirstSession ? std::numeric_limits<std::int64_t>::min() : focus.StartMs - focus.ToleranceMs;
    // Finds the first chunk whose LastMs is at least from. With chunks ending at 100, 200 and 300
    // and from 150, the search starts at the second chunk.
    auto chunk = std::lower_bound(index.Chunks.begin(), index.Chunks.end(), from,
                                  [](const ReplayChunkRef& ref, std::int64_t t) { return ref.LastMs < t; });
    IndexBuilder builder(index);
    QList<ReplayEvent> events;
    for (; chunk != index.Chunks.end(); ++chunk) {
        if (!reader.ReadAt(chunk->Offset, events)) {
            break;
        }
        if (!events.isEmpty()) {
            // Once a chunk is unpacked, its estimated LastMs is replaced by the time of its last
            // event.
            chunk->LastMs = events.constLast().TimeMs;
        }
        builder.Add(events);
        // Checked after each chunk: unpacking stops as soon as the focused session has an end, so
        // the rest of the day stays packed.
        const ReplaySessionInfo* session =
            focus.FirstSession ? (index.Sessions.isEmpty() ? nullptr : &index.Sessions.constFirst())
                               : index.FindSession(focus.TeamId, focus.StartMs, focus.ToleranceMs);
        if (session && session->EndCode >= 0) {
            break;
        }
    }
    return index;
}

// A linear scan that returns the first session with that number, or null if none has it.
const ReplaySessionInfo* ReplayIndex::Session(std::uint32_t number) const
{
    for (const ReplaySessionInfo& session : Sessions) {
        if (session.Number == number) {
            return &session;
        }
    }
    return nullptr;
}

// Among the team's sessions within tolerance, the one with the smallest start distance wins, and
// ties keep the earlier one in the list. For startMs 10000 and tolerance 5000, starts at 8000 and
// 13000 have distances 2000 and 3000, so 8000 is chosen.
const ReplaySessionInfo* ReplayIndex::FindSession(const QString& teamId, std::int64_t startMs,
                                                  std::int64_t toleranceMs) const
{
    const ReplaySessionInfo* best = nullptr;
    for (const ReplaySessionInfo& session : Sessions) {
        const std::int64_t distance = std::llabs(session.StartMs - startMs);
        if (session.TeamId == teamId && distance <= toleranceMs &&
            (!best || distance < std::llabs(best->StartMs - startMs))) {
            best = &session;
        }
    }
    return best;
}

#include "services/ReplayIndex.h"

#include "protocol/ReplayFileReader.h"

#include <QHash>

#include <cstdlib>

namespace {

void AddMark(ReplaySessionInfo& session, const ReplayEvent& event, QString text)
{
    if (session.Marks.size() >= ReplayIndex::kMaxMarksPerSession) {
        ++session.MarksLeftOut;
        return;
    }
    session.Marks.append(ReplayMark{event.TimeMs, event.Kind, std::move(text)});
}

} // namespace

ReplayIndex ReplayIndex::Build(QIODevice& device)
{
    ReplayIndex index;
    ReplayFileReader reader(device);
    if (!reader.ReadHeader()) {
        index.Error = reader.Error();
        return index;
    }
    index.Ok = true;
    QHash<std::uint32_t, qsizetype> byNumber;
    // Venue alerts are copied to each session running then: bounded in all,
    // so a file of nothing but alerts and sessions stays linear.
    int venueMarksLeft = kMaxVenueMarks;
    QList<ReplayEvent> events;
    ReplayFileReader::Step step = ReplayFileReader::Step::Chunk;
    while ((step = reader.Next(events)) == ReplayFileReader::Step::Chunk) {
        if (events.isEmpty()) {
            continue;
        }
        if (index.Chunks.size() < kMaxChunks) {
            index.Chunks.append(
                ReplayChunkRef{reader.ChunkOffset(), events.constFirst().TimeMs, events.constLast().TimeMs});
        }
        for (const ReplayEvent& event : std::as_const(events)) {
            if (event.Kind == ReplayEventKind::Battery) {
                if (index.Batteries.size() < kMaxBatteryReadings) {
                    index.Batteries.append(
                        ReplayBatteryReading{event.TimeMs, event.Text1, static_cast<int>(event.Value)});
                }
                continue;
            }
            if (event.Kind == ReplayEventKind::Alert && event.Session == 0) {
                // A venue alert belongs to every session running then.
                for (ReplaySessionInfo& session : index.Sessions) {
                    if (session.EndCode < 0 && event.TimeMs >= session.StartMs && venueMarksLeft-- > 0) {
                        AddMark(session, event, event.Text2);
                    }
                }
                continue;
            }
            auto found = byNumber.constFind(event.Session);
            if (event.Kind == ReplayEventKind::SessionStart) {
                if (found != byNumber.constEnd()) {
                    continue; // repeated at the top of a new file or after a pause
                }
                if (index.Sessions.size() >= kMaxSessions) {
                    continue;
                }
                ReplaySessionInfo session;
                session.Number = event.Session;
                session.TeamId = event.Text1;
                session.TeamName = event.Text2;
                session.ContentName = event.Text3;
                session.VenueMapPath = event.Text4;
                session.StartMs = event.Value > 0 ? event.Value : event.TimeMs;
                session.EndMs = event.TimeMs;
                byNumber.insert(event.Session, index.Sessions.size());
                index.Sessions.append(session);
                continue;
            }
            if (found == byNumber.constEnd()) {
                continue; // an event of a session whose start was lost
            }
            ReplaySessionInfo& session = index.Sessions[*found];
            if (session.EndCode >= 0) {
                continue; // nothing of a session counts after its end
            }
            session.EndMs = std::max(session.EndMs, event.TimeMs);
            switch (event.Kind) {
            case ReplayEventKind::SessionEnd:
                session.EndCode = event.Code;
                if (event.Value >= session.StartMs && event.Value <= event.TimeMs) {
                    session.EndMs = event.Value;
                }
                break;
            case ReplayEventKind::Player:
                if (session.Players.size() < kMaxPlayersPerSession || session.Players.contains(event.Slot)) {
                    session.Players.insert(event.Slot, ReplayPlayerInfo{event.Text1, event.Text2});
                }
                break;
            case ReplayEventKind::Stage:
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
    if (step == ReplayFileReader::Step::Damaged) {
        index.SkippedBytes = reader.SkippedBytes();
        index.DamageReason = reader.Error();
    }
    return index;
}

const ReplaySessionInfo* ReplayIndex::Session(std::uint32_t number) const
{
    for (const ReplaySessionInfo& session : Sessions) {
        if (session.Number == number) {
            return &session;
        }
    }
    return nullptr;
}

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

/*
 * Maps fault kinds to their command-line names and injects the chosen faults into simulated
 * snapshots. kNames is the one table that Names, Parse and Active all read, so its order is the
 * order in which names are printed. Parse turns option values into a set of kinds. Apply then
 * changes a SyncContentData snapshot, mostly by adding one extra team per fault through AddTeam.
 * UndecodableBody and ExtraBody instead return raw bytes for the two faults sent outside that
 * message.
 */
#include "Violations.h"

#include "protocol/SyncMessageCodec.h"
#include "sync_received.pb.h"

namespace {

struct Named
{
    Violations::Kind kind;
    const char* name;
};

// Kept in the same order as the Kind enum, with each kind listed once.
constexpr Named kNames[] = {
    {Violations::Kind::EmptyTeamId, "empty-team-id"},
    {Violations::Kind::DuplicateTeamId, "duplicate-team-id"},
    {Violations::Kind::NoContentId, "no-content-id"},
    {Violations::Kind::EmptyPlayerId, "empty-player-id"},
    {Violations::Kind::UnknownStage, "unknown-stage"},
    {Violations::Kind::UnknownArea, "unknown-area"},
    {Violations::Kind::Backwards, "backwards"},
    {Violations::Kind::Undecodable, "undecodable"},
    {Violations::Kind::ContentName, "content-name"},
    {Violations::Kind::BadUtf8, "bad-utf8"},
    {Violations::Kind::HostileText, "hostile-text"},
};

// A team of one standing player, at the origin, in a known place.
SyncTeamData* AddTeam(SyncContentData& snapshot, const std::string& id, const std::string& name,
                      const QString& stage, const QString& area)
{
    SyncTeamData* team = snapshot.add_teams();
    team->set_id(id);
    team->set_teamname(name);
    team->set_curstage(stage.toStdString());
    team->set_curarea(area.toStdString());
    // The team and its player carry the snapshot's own content id, so a fault team differs from a
    // well-formed one only in what its fault changes.
    team->set_contentid(snapshot.id());
    SyncPlayerData* player = team->add_players();
    // The player id comes from the team id: an empty team id gives "-player", and both "twin"
    // teams get players named "twin-player".
    player->set_id(id + "-player");
    player->set_playernick(name);
    player->set_contentid(snapshot.id());
    player->set_teamid(id);
    player->set_teamname(name);
    // The player is placed 1.6 up at the origin, with only the rotation's w set to 1.
    player->mutable_pos()->set_y(1.6f);
    player->mutable_rotation()->set_w(1.0f);
    return team;
}

} // namespace

QStringList Violations::Names()
{
    QStringList names;
    for (const Named& n : kNames) {
        names << QString::fromLatin1(n.name);
    }
    return names;
}

std::optional<Violations> Violations::Parse(const QStringList& values, QString* unknown)
{
    Violations result;
    for (const QString& value : values) {
        // Each repeated --violate value may hold several names. Empty pieces, as in "a,,b", are
        // skipped, and spaces around a name are trimmed.
        for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString name = part.trimmed();
            if (name == QStringLiteral("all")) {
                // Not bad-utf8: a reader held to the schema (bridge-check)
                // drops every snapshot that carries it, and the other faults
                // with them.
                for (const Named& n : kNames) {
                    if (n.kind != Kind::BadUtf8) {
                        result.m_kinds.insert(n.kind);
                    }
                }
                continue;
            }
            bool found = false;
            for (const Named& n : kNames) {
                // Matching against the table is case-sensitive; naming a kind twice only
                // re-inserts it into the set.
                if (name == QLatin1String(n.name)) {
                    result.m_kinds.insert(n.kind);
                    found = true;
                }
            }
            // The first unknown name stops the parse, and the caller receives at most its first 40
            // characters.
            if (!found) {
                if (unknown) {
                    *unknown = name.left(40);
                }
                return std::nullopt;
            }
        }
    }
    // An empty list of values yields an empty set, which IsEmpty reports.
    return result;
}

QStringList Violations::Active() const
{
    QStringList names;
    // Walks the table rather than the set, so the names come out in table order instead of hash
    // order.
    for (const Named& n : kNames) {
        if (m_kinds.contains(n.kind)) {
            names << QString::fromLatin1(n.name);
        }
    }
    return names;
}

void Violations::Apply(SyncContentData& snapshot, std::int64_t tick, const QString& stage,
                       const QString& area) const
{
    // Renames the whole content by appending a suffix; this is the one fault in Apply that adds no
    // team.
    if (Has(Kind::ContentName)) {
        snapshot.set_contentname(snapshot.contentname() + "-renamed");
    }
    if (Has(Kind::EmptyTeamId)) {
        AddTeam(snapshot, "", "No ID", stage, area);
    }
    if (Has(Kind::DuplicateTeamId)) {
        // Two teams share the id "twin" and differ only in name.
        AddTeam(snapshot, "twin", "Twin A", stage, area);
        AddTeam(snapshot, "twin", "Twin B", stage, area);
    }
    if (Has(Kind::NoContentId)) {
        SyncTeamData* team = AddTeam(snapshot, "no-content-id", "No ContentID", stage, area);
        // Clears the content id on both the team and its only player, after AddTeam has set them.
        team->clear_contentid();
        team->mutable_players(0)->clear_contentid();
    }
    if (Has(Kind::EmptyPlayerId)) {
        SyncTeamData* team = AddTeam(snapshot, "empty-player-id", "Empty player ID", stage, area);
        team->mutable_players(0)->clear_id();
    }
    // One place name is unknown to the stage export while the other stays valid, so only one fault
    // shows.
    if (Has(Kind::UnknownStage)) {
        AddTeam(snapshot, "unknown-stage", "Unknown stage", QStringLiteral("No Such Stage"), area);
    }
    if (Has(Kind::UnknownArea)) {
        AddTeam(snapshot, "unknown-area", "Unknown area", stage, QStringLiteral("No Such Area"));
    }
    if (Has(Kind::HostileText)) {
        // Valid UTF-8 that a screen or a spreadsheet would obey: a
        // right-to-left override ("abcLIVE.exe" on screen), a terminal
        // escape, a line break, NUL and an isolate.
        const std::string hostile = std::string("abc\u202E"
                                                "EVIL\u202C.exe\x1B[2J\r\n") +
                                    '\0' + "\u2066x";
        // The text is built as a std::string, with '\0' appended as a char, so the NUL stays
        // inside the value. The same text fills the prefixed team id, the team name and the player
        // nick.
        SyncTeamData* team = AddTeam(snapshot, "hostile-" + hostile, hostile, stage, area);
        team->mutable_players(0)->set_playernick(hostile);
    }
    if (Has(Kind::Backwards)) {
        // Play time jumps ahead a minute on every other snapshot and falls
        // back on the next.
        SyncTeamData* team = AddTeam(snapshot, "backwards", "Backwards", stage, area);
        // On even ticks spantime is tick*100 plus 60000. Tick 4 gives 60400 and tick 5 gives 500,
        // so after each even tick the time falls by 59900.
        team->set_spantime(tick * 100 + (tick % 2 == 0 ? 60'000 : 0));
    }
}

QByteArray Violations::UndecodableBody()
{
    // Field 1 (Id) claims 32 bytes of text; 3 follow.
    return QByteArray::fromHex("0a20616263");
}

QByteArray Violations::ExtraBody() const
{
    // Returns an empty array when BadUtf8 is off, so appending the result then changes nothing.
    if (!Has(Kind::BadUtf8)) {
        return {};
    }
    // Built with the Received message types rather than the Sync ones. Unlike AddTeam's teams,
    // this team gets no content id, stage or area.
    ReceivedContentData extra;
    ReceivedTeamData* team = extra.add_teams();
    team->set_id("bad-utf8");
    team->set_teamname("Bad\xC0\xAFUTF-8");
    ReceivedPlayerData* player = team->add_players();
    player->set_id("bad-utf8-player");
    player->set_playernick("Ann\xED\xA0\xBD\xED\xB8\x80");
    player->mutable_pos()->set_y(1.6f);
    return SyncMessageCodec::Encode(extra);
}

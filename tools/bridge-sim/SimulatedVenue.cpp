/*
 * Simulates a venue's teams for a bridge. Each team's progress is a play clock, made of a start
 * time, a pause time and the total paused time, which is turned into an area step. Each player is
 * placed on a circle chosen by the team's slot and moved along it by that clock. Snapshot is the
 * read path: it first drops expired lost players, then builds the content message team by team
 * from the shared team list. Apply, JoinPlayer, LeavePlayer and LosePlayer change that list
 * between snapshots, and the caller passes every time in, so the class keeps no clock of its own.
 */
#include "SimulatedVenue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Y of every placed player, in the same metres as the area sizes.
constexpr double kEyeHeight = 1.6;
// One full circle takes this many seconds of play time, whatever its radius.
constexpr double kLapSeconds = 20.0;

} // namespace

SimulatedVenue::SimulatedVenue(StageList stages, Options options)
    : m_stages(std::move(stages)), m_options(options),
      m_contentId(QStringLiteral("content-") + m_stages.ContentName)
{
    // Example: AreaSeconds 5 gives 5000 ms, so the third team starts at -10000 and is already in
    // step 2 at time 0.
    const std::int64_t areaMs = static_cast<std::int64_t>(m_options.AreaSeconds * 1000.0);
    for (int i = 0; i < m_options.Teams; ++i) {
        Team team;
        team.Id = QStringLiteral("team-") + QString::number(i + 1);
        team.Name = QStringLiteral("Team ") + QString::number(i + 1);
        // Each team starts one area ahead of the next, so they are spread out.
        team.StartMs = -areaMs * i;
        // Slots only grow, so a slot is not handed out twice even after teams are removed.
        team.Slot = m_nextSlot++;
        m_teams.push_back(team);
    }
}

void SimulatedVenue::AddLaunchedTeam(const QString& contentId, const QString& teamId, const QString& playerId,
                                     const QString& playerNick)
{
    // Joins at time 0, so a team created here starts its clock with the run.
    JoinPlayer(contentId, teamId, QStringLiteral("Launched ") + teamId, playerId, playerNick, 0);
}

void SimulatedVenue::JoinPlayer(const QString& contentId, const QString& teamId, const QString& teamName,
                                const QString& playerId, const QString& playerNick, std::int64_t nowMs)
{
    // A player starts anew: out of whichever team held it before.
    LeavePlayer(playerId);
    // Looked up only after LeavePlayer, because that call can erase the team; a player rejoining a
    // launched team it was alone in gets a new team with a fresh clock and a new slot.
    Team* team = Find(teamId.toStdString());
    if (!team) {
        Team created;
        created.Id = teamId;
        created.StartMs = nowMs;
        created.Slot = m_nextSlot++;
        m_teams.push_back(created);
        // Points at the copy stored in the list, not at the local created.
        team = &m_teams.back();
    }
    // Only the first launched player flips the team; later joins keep a Closed flag that a Close
    // command set.
    if (!team->Launch) {
        // Taken over by the launch: the simulated players leave.
        team->Launch = true;
        team->Closed = false;
    }
    // An empty name keeps the team's current name, which stays empty for a team created here.
    if (!teamName.isEmpty()) {
        team->Name = teamName;
    }
    team->ContentId = contentId;
    // LostAtMs -1 marks a connected player.
    team->Launched.push_back({playerId, playerNick, contentId, -1});
}

void SimulatedVenue::LeavePlayer(const QString& playerId)
{
    // Removes the player from every team, so no copy can linger in another.
    for (Team& team : m_teams) {
        std::erase_if(team.Launched, [&](const Team::LaunchedPlayer& p) { return p.Id == playerId; });
    }
    // Only launched teams are removed once empty; simulated teams keep an empty Launched list all
    // along and stay.
    std::erase_if(m_teams, [](const Team& team) { return team.Launch && team.Launched.empty(); });
}

void SimulatedVenue::LosePlayer(const QString& playerId, std::int64_t nowMs)
{
    for (Team& team : m_teams) {
        for (Team::LaunchedPlayer& player : team.Launched) {
            // The first loss time wins, so a repeated report cannot extend the wait.
            if (player.Id == playerId && player.LostAtMs < 0) {
                player.LostAtMs = nowMs;
            }
        }
    }
}

void SimulatedVenue::DropExpired(std::int64_t nowMs)
{
    for (Team& team : m_teams) {
        std::erase_if(team.Launched, [nowMs](const Team::LaunchedPlayer& p) {
            // Strictly greater: a player lost at 5000 is still present at 35000 and gone at 35001.
            return p.LostAtMs >= 0 && nowMs - p.LostAtMs > kLostPlayerMs;
        });
    }
    std::erase_if(m_teams, [](const Team& team) { return team.Launch && team.Launched.empty(); });
}

void SimulatedVenue::Place(const Team& team, double phase, std::int64_t playMs, SyncPlayerData& player) const
{
    // The phase is the player's share of the team, so four players stand a quarter circle apart;
    // with 20 s laps, 5000 ms of play turns a further 90 degrees.
    const double angle = 2 * std::numbers::pi * (static_cast<double>(playMs) / 1000.0 / kLapSeconds + phase);
    double centreX = 0, centreZ = 0, radius = 0;
    if (m_options.Paths && !m_options.Paths->Circles().empty()) {
        const auto& circles = m_options.Paths->Circles();
        // Slots beyond the number of circles wrap round, so teams can share a circle.
        const VenuePaths::Circle& circle = circles[static_cast<std::size_t>(team.Slot) % circles.size()];
        centreX = circle.X;
        centreZ = circle.Z;
        radius = circle.Radius;
    } else {
        // Each team walks circles around the centre of its own cell.
        const int columns = static_cast<int>(
            std::ceil(std::sqrt(std::max<double>(1.0, static_cast<double>(m_teams.size())))));
        // The grid is columns by columns cells sized by the current team count; e.g. 3 teams give
        // 2 columns and 5 m cells in a 10 m area, so slot 1 walks radius 2 around (2.5, -2.5).
        // Because the count follows m_teams.size(), teams joining or leaving can reshape the grid.
        const double cellW = m_options.AreaWidth / columns;
        const double cellL = m_options.AreaLength / columns;
        // Slots past the cell count wrap, so teams can share a cell.
        const int cell = team.Slot % (columns * columns);
        // 0.4 of the shorter side keeps the circle inside its cell with a margin.
        radius = 0.4 * std::min(cellW, cellL);
        centreX = -m_options.AreaWidth / 2 + cellW * (static_cast<double>(cell % columns) + 0.5);
        centreZ = -m_options.AreaLength / 2 + cellL * (static_cast<double>(cell / columns) + 0.5);
    }
    player.mutable_pos()->set_x(static_cast<float>(centreX + radius * std::cos(angle)));
    player.mutable_pos()->set_y(static_cast<float>(kEyeHeight));
    player.mutable_pos()->set_z(static_cast<float>(centreZ + radius * std::sin(angle)));
    // Facing along the path: a yaw about Y.
    const double yaw = -angle;
    // Quaternion for a turn of yaw about Y is (0, sin(yaw/2), 0, cos(yaw/2)); x and z keep their
    // zero defaults.
    player.mutable_rotation()->set_y(static_cast<float>(std::sin(yaw / 2)));
    player.mutable_rotation()->set_w(static_cast<float>(std::cos(yaw / 2)));
}

// Maps a control command number to a printable name; the numbers are the same cases Apply handles.
QString SimulatedVenue::CommandName(std::int32_t cmd)
{
    switch (cmd) {
    case 1:
        return QStringLiteral("Pause");
    case 2:
        return QStringLiteral("Resume");
    case 3:
        return QStringLiteral("Seek");
    case 4:
        return QStringLiteral("Close");
    case 5:
        return QStringLiteral("Play");
    case 6:
        return QStringLiteral("SetHeight");
    default:
        return QStringLiteral("Unknown");
    }
}

QString SimulatedVenue::FirstStage() const
{
    return m_stages.Stages.empty() ? QString() : m_stages.Stages.front().Name;
}

QString SimulatedVenue::FirstArea() const
{
    // Empty when there are no stages, and also when the first stage has no areas, since value(0)
    // then returns an empty string.
    return m_stages.Stages.empty() ? QString() : m_stages.Stages.front().Areas.value(0);
}

std::int64_t SimulatedVenue::PlayMs(const Team& team, std::int64_t nowMs) const
{
    // While paused, the clock stops at the pause time. Example: started at 0, paused 3000 ms in
    // all and resumed, at 15000 the play time is 12000.
    const std::int64_t until = team.PausedAtMs >= 0 ? team.PausedAtMs : nowMs;
    // Clamped at zero for a start time still in the future.
    return std::max<std::int64_t>(0, until - team.StartMs - team.PausedTotalMs);
}

int SimulatedVenue::TotalSteps() const
{
    int steps = 0;
    for (const SimStage& stage : m_stages.Stages) {
        steps += static_cast<int>(stage.Areas.size());
    }
    // At least one, so StepOf's modulo never divides by zero.
    return std::max(1, steps);
}

std::int64_t SimulatedVenue::StepOf(const Team& team, std::int64_t nowMs) const
{
    // At least 1 ms, so an AreaSeconds of zero cannot divide by zero.
    const auto areaMs = std::max<std::int64_t>(1, static_cast<std::int64_t>(m_options.AreaSeconds * 1000.0));
    const std::int64_t step = PlayMs(team, nowMs) / areaMs + team.StepOffset;
    const int total = TotalSteps();
    // The double modulo keeps negative steps from seeks in range: with 9 steps, -2 becomes 7.
    return ((step % total) + total) % total;
}

SimulatedVenue::Team* SimulatedVenue::Find(const std::string& id)
{
    const QString key = QString::fromStdString(id);
    const auto it = std::find_if(m_teams.begin(), m_teams.end(), [&](const Team& t) { return t.Id == key; });
    return it == m_teams.end() ? nullptr : &*it;
}

SyncContentData SimulatedVenue::Snapshot(std::int64_t nowMs)
{
    // Runs first, so an expired lost player appears in no snapshot.
    DropExpired(nowMs);
    SyncContentData content;
    content.set_id(m_contentId.toStdString());
    content.set_contentname(m_stages.ContentName.toStdString());

    for (const Team& team : m_teams) {
        // Closed teams stay in the list with their clocks and reappear after Play, or when a first
        // launched player takes the team over.
        if (team.Closed) {
            continue;
        }
        std::int64_t step = StepOf(team, nowMs);
        // Walks the stages subtracting their area counts until the step falls inside one: with
        // three stages of three areas, step 4 lands in the second stage at area index 1.
        const SimStage* stage = &m_stages.Stages.front();
        for (const SimStage& s : m_stages.Stages) {
            if (step < s.Areas.size()) {
                stage = &s;
                break;
            }
            step -= s.Areas.size();
        }
        SyncTeamData* t = content.add_teams();
        t->set_id(team.Id.toStdString());
        t->set_teamname(team.Name.toStdString());
        t->set_curstage(stage->Name.toStdString());
        t->set_curarea(stage->Areas.value(static_cast<qsizetype>(step)).toStdString());
        t->set_spantime(PlayMs(team, nowMs));
        // Teams without their own content id report the venue's.
        const QString contentId = team.ContentId.isEmpty() ? m_contentId : team.ContentId;
        t->set_contentid(contentId.toStdString());

        // Launched teams show exactly their launched players; simulated ones show the configured
        // count.
        const int players = team.Launch ? static_cast<int>(team.Launched.size()) : m_options.Players;
        for (int j = 0; j < players; ++j) {
            SyncPlayerData* p = t->add_players();
            std::int64_t playMs = PlayMs(team, nowMs);
            QString playerContentId = contentId;
            if (team.Launch) {
                const Team::LaunchedPlayer& launched = team.Launched[static_cast<std::size_t>(j)];
                p->set_id(launched.Id.toStdString());
                p->set_playernick(launched.Nick.toStdString());
                playerContentId = launched.ContentId.isEmpty() ? contentId : launched.ContentId;
                if (launched.LostAtMs >= 0) {
                    playMs = PlayMs(team, launched.LostAtMs); // standing where it was lost
                }
            } else {
                // Simulated ids come from slot and index: slot 0, player 0 gives "100101" and nick
                // "P1-1".
                p->set_id(std::to_string(100000 + (team.Slot + 1) * 100 + j + 1));
                p->set_playernick(QStringLiteral("P%1-%2").arg(team.Slot + 1).arg(j + 1).toStdString());
            }
            p->set_prefabname("Avatar");
            // Each player's phase is its index over the count, spacing the players evenly on the
            // team's circle.
            Place(team, static_cast<double>(j) / players, playMs, *p);
            p->set_contentid(playerContentId.toStdString());
            p->set_teamid(team.Id.toStdString());
            p->set_teamname(team.Name.toStdString());
        }
    }
    return content;
}

QString SimulatedVenue::Apply(const SyncContentControlData& command, std::int64_t nowMs)
{
    // An unknown team id refuses every command, Play included.
    Team* team = Find(command.teamid());
    if (!team) {
        return QStringLiteral("no such team");
    }
    switch (command.cmd()) {
    case 1:
        // A second Pause keeps the first pause time.
        if (team->PausedAtMs < 0) {
            team->PausedAtMs = nowMs;
        }
        return QStringLiteral("paused");
    case 2:
        if (team->PausedAtMs >= 0) {
            // The pause length moves into the total, so PlayMs carries on where it stopped.
            team->PausedTotalMs += nowMs - team->PausedAtMs;
            team->PausedAtMs = -1;
        }
        return QStringLiteral("resumed");
    case 3: {
        // Parsed without exceptions: bad JSON yields a discarded value, which is not an object.
        const auto json = nlohmann::json::parse(command.jsondata(), nullptr, false);
        if (!json.is_object()) {
            return QStringLiteral("seek data is not a JSON object");
        }
        const QString stageName = QString::fromStdString(json.value("stageName", std::string()));
        const QString areaName = QString::fromStdString(json.value("areaName", std::string()));
        std::int64_t index = 0;
        for (const SimStage& stage : m_stages.Stages) {
            if (stage.Name == stageName) {
                const qsizetype area = stage.Areas.indexOf(areaName);
                // The offset is shifted by target minus current step, so StepOf returns the target
                // right now; e.g. at step 5, seeking the third area of the first stage (step 2)
                // adds -3. An unknown area counts as the stage's first.
                team->StepOffset += index + std::max<qsizetype>(0, area) - StepOf(*team, nowMs);
                return QStringLiteral("moved to ") + stageName + QLatin1Char('-') +
                       stage.Areas.value(std::max<qsizetype>(0, area));
            }
            index += stage.Areas.size();
        }
        // A stage that isn't found leaves the team unchanged.
        return QStringLiteral("unknown stage ") + stageName;
    }
    case 4:
        // Closing hides the team from snapshots but keeps it, so Find still reaches it.
        team->Closed = true;
        return QStringLiteral("closed; the team leaves the snapshots");
    case 5:
        // Play restarts the clock and clears pauses, seeks and Close, returning the team to the
        // first area.
        team->StartMs = nowMs;
        team->PausedAtMs = -1;
        team->PausedTotalMs = 0;
        team->StepOffset = 0;
        team->Closed = false;
        return QStringLiteral("started from the first stage");
    case 6:
        // Acknowledged, but no team state changes.
        return QStringLiteral("height reset");
    default:
        return QStringLiteral("ignored");
    }
}

#include "SimulatedVenue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kEyeHeight = 1.6;
constexpr double kLapSeconds = 20.0;

} // namespace

SimulatedVenue::SimulatedVenue(StageList stages, Options options)
    : m_stages(std::move(stages)), m_options(options),
      m_contentId(QStringLiteral("content-") + m_stages.ContentName)
{
    const std::int64_t areaMs = static_cast<std::int64_t>(m_options.AreaSeconds * 1000.0);
    for (int i = 0; i < m_options.Teams; ++i) {
        Team team;
        team.Id = QStringLiteral("team-") + QString::number(i + 1);
        team.Name = QStringLiteral("Team ") + QString::number(i + 1);
        // Each team starts one area ahead of the next, so they are spread out.
        team.StartMs = -areaMs * i;
        m_teams.push_back(team);
    }
}

void SimulatedVenue::AddLaunchedTeam(const QString& contentId, const QString& teamId, const QString& playerId,
                                     const QString& playerNick)
{
    Team team;
    team.Id = teamId;
    team.Name = QStringLiteral("Launched ") + teamId;
    team.ContentId = contentId;
    team.PlayerId = playerId;
    team.PlayerNick = playerNick;
    m_teams.push_back(team);
}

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
    return m_stages.Stages.empty() ? QString() : m_stages.Stages.front().Areas.value(0);
}

std::int64_t SimulatedVenue::PlayMs(const Team& team, std::int64_t nowMs) const
{
    const std::int64_t until = team.PausedAtMs >= 0 ? team.PausedAtMs : nowMs;
    return std::max<std::int64_t>(0, until - team.StartMs - team.PausedTotalMs);
}

int SimulatedVenue::TotalSteps() const
{
    int steps = 0;
    for (const SimStage& stage : m_stages.Stages) {
        steps += static_cast<int>(stage.Areas.size());
    }
    return std::max(1, steps);
}

std::int64_t SimulatedVenue::StepOf(const Team& team, std::int64_t nowMs) const
{
    const auto areaMs = std::max<std::int64_t>(1, static_cast<std::int64_t>(m_options.AreaSeconds * 1000.0));
    const std::int64_t step = PlayMs(team, nowMs) / areaMs + team.StepOffset;
    const int total = TotalSteps();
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
    SyncContentData content;
    content.set_id(m_contentId.toStdString());
    content.set_contentname(m_stages.ContentName.toStdString());
    const int columns =
        static_cast<int>(std::ceil(std::sqrt(std::max<double>(1.0, static_cast<double>(m_teams.size())))));
    const double cellW = m_options.AreaWidth / columns;
    const double cellL = m_options.AreaLength / columns;
    const double radius = 0.4 * std::min(cellW, cellL);

    for (std::size_t i = 0; i < m_teams.size(); ++i) {
        const Team& team = m_teams[i];
        if (team.Closed) {
            continue;
        }
        std::int64_t step = StepOf(team, nowMs);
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
        const QString contentId = team.ContentId.isEmpty() ? m_contentId : team.ContentId;
        t->set_contentid(contentId.toStdString());
        const int players = team.PlayerId.isEmpty() ? m_options.Players : 1;

        // Each team walks circles around the centre of its own cell.
        const double centreX = -m_options.AreaWidth / 2 + cellW * (static_cast<double>(i % columns) + 0.5);
        const double centreZ = -m_options.AreaLength / 2 + cellL * (static_cast<double>(i / columns) + 0.5);
        const double lap = static_cast<double>(PlayMs(team, nowMs)) / 1000.0 / kLapSeconds;
        for (int j = 0; j < players; ++j) {
            const double angle = 2 * std::numbers::pi * (lap + static_cast<double>(j) / players);
            SyncPlayerData* p = t->add_players();
            if (team.PlayerId.isEmpty()) {
                p->set_id(std::to_string(100000 + (i + 1) * 100 + j + 1));
                p->set_playernick(QStringLiteral("P%1-%2").arg(i + 1).arg(j + 1).toStdString());
            } else {
                p->set_id(team.PlayerId.toStdString());
                p->set_playernick(team.PlayerNick.toStdString());
            }
            p->set_prefabname("Avatar");
            p->mutable_pos()->set_x(static_cast<float>(centreX + radius * std::cos(angle)));
            p->mutable_pos()->set_y(static_cast<float>(kEyeHeight));
            p->mutable_pos()->set_z(static_cast<float>(centreZ + radius * std::sin(angle)));
            // Facing along the path: a yaw about Y.
            const double yaw = -angle;
            p->mutable_rotation()->set_y(static_cast<float>(std::sin(yaw / 2)));
            p->mutable_rotation()->set_w(static_cast<float>(std::cos(yaw / 2)));
            p->set_contentid(contentId.toStdString());
            p->set_teamid(team.Id.toStdString());
            p->set_teamname(team.Name.toStdString());
        }
    }
    return content;
}

QString SimulatedVenue::Apply(const SyncContentControlData& command, std::int64_t nowMs)
{
    Team* team = Find(command.teamid());
    if (!team) {
        return QStringLiteral("no such team");
    }
    switch (command.cmd()) {
    case 1:
        if (team->PausedAtMs < 0) {
            team->PausedAtMs = nowMs;
        }
        return QStringLiteral("paused");
    case 2:
        if (team->PausedAtMs >= 0) {
            team->PausedTotalMs += nowMs - team->PausedAtMs;
            team->PausedAtMs = -1;
        }
        return QStringLiteral("resumed");
    case 3: {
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
                team->StepOffset += index + std::max<qsizetype>(0, area) - StepOf(*team, nowMs);
                return QStringLiteral("moved to ") + stageName + QLatin1Char('-') +
                       stage.Areas.value(std::max<qsizetype>(0, area));
            }
            index += stage.Areas.size();
        }
        return QStringLiteral("unknown stage ") + stageName;
    }
    case 4:
        team->Closed = true;
        return QStringLiteral("closed; the team leaves the snapshots");
    case 5:
        team->StartMs = nowMs;
        team->PausedAtMs = -1;
        team->PausedTotalMs = 0;
        team->StepOffset = 0;
        team->Closed = false;
        return QStringLiteral("started from the first stage");
    case 6:
        return QStringLiteral("height reset");
    default:
        return QStringLiteral("ignored");
    }
}

#include "protocol/DisplayText.h"
#include "support/PanelSet.h"
#include "support/QtPrinters.h"
#include "support/TeamSnapshotBuilder.h"
#include "viewmodels/AlertItemViewModel.h"
#include "viewmodels/HeadsetStartViewModel.h"
#include "viewmodels/TeamSessionListModel.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QMetaProperty>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// A name as a hostile bridge or headset may send it: a right-to-left
// override that turns "abcEVIL.exe" into "abcLIVE.exe" on screen, a
// terminal escape, a line break, NUL and an isolate.
QString Hostile()
{
    return QStringLiteral("abc\u202EEVIL\u202C.exe\x1B[2J\r\n") + QChar(0) + QStringLiteral("\u2066x\u200F");
}

// Every character the screen must not get as it is.
std::string Unsafe(const QString& shown)
{
    for (const QChar c : shown) {
        if (DisplayEscape::IsEscaped(c.unicode())) {
            return "U+" + QString::number(c.unicode(), 16).toUpper().toStdString() + " in \"" +
                   shown.toStdString() + "\"";
        }
    }
    return {};
}

// Every text role of every row of a list the views show.
void ExpectRowsSafe(const QAbstractItemModel& model, const char* where)
{
    ASSERT_GT(model.rowCount(), 0) << where << " shows no row: the walk would prove nothing";
    const QHash<int, QByteArray> roles = model.roleNames();
    for (int row = 0; row < model.rowCount(); ++row) {
        for (auto role = roles.cbegin(); role != roles.cend(); ++role) {
            const QVariant value = model.data(model.index(row, 0), role.key());
            if (value.typeId() == QMetaType::QString) {
                EXPECT_EQ(Unsafe(value.toString()), "")
                    << where << " row " << row << " role " << role.value().constData();
            }
        }
    }
}

// The named text properties of a view model, as the views bind them.
void ExpectPropertiesSafe(const QObject& object, std::initializer_list<const char*> shown, const char* where)
{
    for (const char* name : shown) {
        const QVariant value = object.property(name);
        ASSERT_EQ(value.typeId(), QMetaType::QString) << where << "." << name << " is no text property";
        EXPECT_EQ(Unsafe(value.toString()), "") << where << "." << name;
    }
}

// Walks every place of the window that shows a team, player or headset
// name, each fed the same hostile name, and checks that what reaches the
// screen holds no control or direction character: each is shown escaped,
// as DisplayText writes it.
class OutsideTextOnScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = std::make_unique<MainViewModel>(panels.Panels(), [](int, std::function<void()>) {});
        main->ConnectTeamPanels(panels.teamList, panels.teamDetail, [this] { return latest; });

        auto snapshot = std::make_shared<ContentSnapshot>(Snapshot(Hostile(), Hostile()));
        TeamSnapshot& team = AddTeam(*snapshot, Hostile(), Hostile(), {}, Hostile());
        team.CurStage = Hostile();
        team.CurArea = Hostile();
        PlayerSnapshot placed;
        placed.Id = QStringLiteral("p1");
        placed.PlayerNick = Hostile();
        placed.HasPosition = true;
        team.Players.append(placed);
        PlayerSnapshot unplaced;
        unplaced.Id = QStringLiteral("p2");
        unplaced.PlayerNick = Hostile();
        // A position that is no number: the map lists the player apart, by name.
        unplaced.HasPosition = true;
        unplaced.X = std::numeric_limits<float>::quiet_NaN();
        team.Players.append(unplaced);
        latest = snapshot;
        main->RefreshTeams(snapshot);
        panels.playerMap.UpdatePlayersCore(*snapshot);
    }

    PanelSet panels;
    std::unique_ptr<MainViewModel> main;
    std::shared_ptr<const ContentSnapshot> latest;
};

TEST_F(OutsideTextOnScreenTest, TeamCardAndDetail)
{
    ASSERT_EQ(panels.teamList.Teams()->Count(), 1);
    TeamItemViewModel* card = panels.teamList.Teams()->At(0);
    ExpectPropertiesSafe(
        *card, {"ShownTeamName", "ShownContentName", "PlayerCount", "LaunchParameterWarning"}, "team card");
    panels.teamList.SetSelectedTeam(card);
    ExpectPropertiesSafe(
        panels.teamDetail,
        {"ShownTeamName", "ShownContentName", "ShownTeamStage", "TeamProcess", "TeamMembers"}, "team detail");
    EXPECT_NE(panels.teamDetail.property("TeamMembers").toString(), QString()) << "the members are shown";
}

// The map keeps its players as plain records; the views draw their labels,
// edge pointers and tips through ShownText (the map control's tests show a
// hostile name escaped in the tip). What the view model composes itself is
// the list of players without a position.
TEST_F(OutsideTextOnScreenTest, MapPlayersWithoutAPosition)
{
    const MapPlayersViewModel& players = *panels.playerMap.Players();
    ASSERT_EQ(players.UnpositionedCount(), 1);
    ExpectPropertiesSafe(players, {"UnpositionedText"}, "map");
    EXPECT_NE(players.UnpositionedText(), QString()) << "the player without a position is named";
}

TEST_F(OutsideTextOnScreenTest, SessionHistoryRows)
{
    TeamSessionListModel rows;
    TeamSessionRecord record;
    record.Date = QDate(2024, 5, 1);
    record.ContentName = Hostile();
    record.TeamId = Hostile();
    record.TeamName = Hostile();
    record.PlayerCount = 2;
    record.PlayerNames = {Hostile(), QStringLiteral("Bo")};
    record.StagesReached = {Hostile()};
    rows.Prepend(record);
    ExpectRowsSafe(rows, "session history");
    EXPECT_EQ(rows.data(rows.index(0), TeamSessionListModel::TeamNameRole).toString(),
              DisplayText(Hostile()));
}

TEST_F(OutsideTextOnScreenTest, HeadsetRowStartProgressAndAlerts)
{
    Q_EMIT panels.hmd.OnNewDevice(HmdSocketClientInfo{3, QStringLiteral("127.0.0.1:40003")});
    HmdState state;
    state.equipment_sn = Hostile();
    Q_EMIT panels.hmd.OnDeviceStatusUpdate(3, state);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    DeviceListModel* devices = panels.devicePanel.DeviceList()->Devices();
    ASSERT_EQ(devices->Count(), 1);
    ExpectPropertiesSafe(*devices->At(0), {"DeviceSnText", "SequenceText"}, "headset row");

    const HeadsetStartViewModel started(StartTarget{3, Hostile(), QStringLiteral("003")});
    ExpectPropertiesSafe(started, {"DeviceId"}, "start progress");

    panels.alerts.Raise(Alert{AlertKind::HeadsetLost, AlertSubject::Headset, Hostile(), Hostile(), {}});
    panels.alerts.Raise(Alert{AlertKind::CloseFailed, AlertSubject::Team, Hostile(), Hostile(), {}});
    ASSERT_EQ(panels.alerts.Alerts()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        ExpectPropertiesSafe(*panels.alerts.Alerts()->At(i), {"SubjectText", "Message"}, "alert");
    }
}

} // namespace

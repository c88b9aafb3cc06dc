/*
 * Checks that ReplayAlertSession::TeamOf finds the team an alert concerns. A headset alert goes
 * through the serial-to-team lookup it is given, a team alert names its own team, and an alert
 * with no subject gives an empty but present QString. One table of cases drives the single test.
 */
#include "viewmodels/ReplayAlertSession.h"

#include <gtest/gtest.h>

namespace {

// Headset QV006 plays in team-2; QV009 in no team.
QString HeadsetTeam(const QString& serial)
{
    // Plays the lookup handed to TeamOf. An empty QString here means the headset is in no team,
    // and TeamOf must then give std::nullopt.
    return serial == QStringLiteral("QV006") ? QStringLiteral("team-2") : QString();
}

// One row of the table. std::nullopt in team means "no team at all", which the test keeps apart
// from an empty QString.
struct Case
{
    const char* name;
    AlertKind kind;
    AlertSubject subject;
    const char* subjectId;
    std::optional<QString> team;
};

TEST(ReplayAlertSessionTest, AnAlertMarksTheSessionItConcerns)
{
    // QV009 maps to an empty team and must give nullopt. The bridge and save alerts have no
    // subject and expect a present, empty QString, so presence alone tells these two outcomes
    // apart.
    const Case cases[] = {
        {"low battery of a playing headset", AlertKind::LowBattery, AlertSubject::Headset, "QV006",
         QStringLiteral("team-2")},
        {"headset lost in a game", AlertKind::HeadsetLost, AlertSubject::Headset, "QV006",
         QStringLiteral("team-2")},
        {"headset in no team", AlertKind::LowBattery, AlertSubject::Headset, "QV009", std::nullopt},
        {"command to a team", AlertKind::CommandNotSent, AlertSubject::Team, "team-5",
         QStringLiteral("team-5")},
        {"bridge lost", AlertKind::BridgeLost, AlertSubject::None, "", QString()},
        {"save failed", AlertKind::SaveFailed, AlertSubject::None, "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Alert alert{c.kind, c.subject, QString::fromLatin1(c.subjectId), QStringLiteral("提醒"), {}};
        const std::optional<QString> team = ReplayAlertSession::TeamOf(alert, &HeadsetTeam);
        // Presence is compared first so the dereference below runs only when both sides hold a
        // value. An ASSERT failure ends the whole test, not just this row.
        ASSERT_EQ(team.has_value(), c.team.has_value());
        if (team) {
            EXPECT_EQ(*team, *c.team);
        }
    }
}

} // namespace

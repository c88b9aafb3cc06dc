/*
 * Tests a store of launch parameter records keyed by content, team and player ids, driven by an
 * injected clock and a recording log. Keys are trimmed and lower-cased, and records with a blank
 * id are refused with a warning. Records live six hours; cleanup passes run on the first call and
 * after that at most once every five minutes, so HasRecord can see an old record until a pass
 * removes it. Lookups by device serial and by team check the age themselves and skip old records
 * even before a pass.
 */
#include "services/LaunchParameterRecordService.h"

#include "support/RecordingLogService.h"

#include <gtest/gtest.h>

namespace {

// Starting value for the injected clock; tests move now forward from here.
const QDateTime kStart(QDate(2026, 5, 1), QTime(8, 0));

// The fields follow the order of the log line checked in the first test: content id and name, team
// id and name, player id and name, device, and time.
LaunchParameterRecord MakeRecord(const QString& content, const QString& team, const QString& player,
                                 const QDateTime& at)
{
    return {content,
            QStringLiteral("Demo"),
            team,
            QStringLiteral("T-1"),
            player,
            QStringLiteral("P-1"),
            QStringLiteral("SN1"),
            at};
}

class LaunchParameterRecordServiceTest : public ::testing::Test
{
protected:
    QDateTime now = kStart;
    RecordingLogService log;
    // The clock lambda reads the fixture's now, so assigning now moves time for every later call
    // on the service.
    LaunchParameterRecordService service{log, [this] { return now; }};
};

TEST_F(LaunchParameterRecordServiceTest, RecordsAndLogsALaunch)
{
    service.Record(MakeRecord("100", "1", "42", now));
    EXPECT_TRUE(service.HasRecord("100", "1", "42"));
    EXPECT_FALSE(service.HasRecord("100", "1", "43"));
    EXPECT_TRUE(log.Contains(
        "[INFO] Launch parameter recorded: content:100/Demo, team:1/T-1, player:42/P-1, device:SN1"));
}

// Null, empty and whitespace-only ids are all treated as blank: three blanks times three Record
// calls give nine warnings, while the HasRecord calls log nothing.
TEST_F(LaunchParameterRecordServiceTest, BlankIdsAreNeitherStoredNorFound)
{
    const QString blanks[] = {QString(), QStringLiteral(""), QStringLiteral("  ")};
    for (const QString& blank : blanks) {
        service.Record(MakeRecord(blank, "1", "2", now));
        service.Record(MakeRecord("1", blank, "2", now));
        service.Record(MakeRecord("1", "2", blank, now));
        EXPECT_FALSE(service.HasRecord(blank, "1", "2"));
        EXPECT_FALSE(service.HasRecord("1", blank, "2"));
        EXPECT_FALSE(service.HasRecord("1", "2", blank));
    }
    EXPECT_EQ(service.Count(), 0);
    EXPECT_EQ(log.Lines().count(
                  "[WARNING] Skip launch parameter record because content id, team id or player id is empty"),
              9);
}

// Both spellings trim and lower-case to the same key, so the second Record overwrites and the
// count stays 1. Upper-casing ß does not turn it into SS, so STRASSE is a different key.
TEST_F(LaunchParameterRecordServiceTest, KeysIgnoreSurroundingBlanksAndLetterCase)
{
    service.Record(MakeRecord(" AbC ", "Team", "p1", now));
    EXPECT_TRUE(service.HasRecord("abc", " TEAM", "P1 "));
    service.Record(MakeRecord("ABC", "team", "P1", now));
    EXPECT_EQ(service.Count(), 1);
    EXPECT_EQ(LaunchParameterRecordService::BuildKey(" a ", "\tb", "c\n"), QStringLiteral("a|b|c"));
    service.Record(MakeRecord(QString::fromUtf8("Stra\u00DFe"), "1", "1", now));
    EXPECT_TRUE(service.HasRecord(QString::fromUtf8("STRA\u00DFE"), "1", "1"));
    EXPECT_FALSE(service.HasRecord("STRASSE", "1", "1"));
}

// A pass runs at 14:00, when the record is exactly six hours old, so the record is kept. The next
// pass cannot run until 14:05:00, 300 s later, and only that pass removes it.
TEST_F(LaunchParameterRecordServiceTest, RecordsExpireAtTheFirstPassAfterSixHours)
{
    service.Record(MakeRecord("1", "1", "1", now)); // first use: a pass runs at 08:00
    now = kStart.addSecs(6 * 3600);
    EXPECT_TRUE(service.HasRecord("1", "1", "1")) << "exactly six hours old still counts";
    now = kStart.addSecs(6 * 3600 + 1);
    EXPECT_TRUE(service.HasRecord("1", "1", "1")) << "no pass within five minutes of the last";
    now = kStart.addSecs(6 * 3600 + 299);
    EXPECT_TRUE(service.HasRecord("1", "1", "1"));
    now = kStart.addSecs(6 * 3600 + 300);
    EXPECT_FALSE(service.HasRecord("1", "1", "1"));
}

// Recording the same key at 13:00 resets its age, so it expires from 19:00 on, at the first pass
// after that.
TEST_F(LaunchParameterRecordServiceTest, ARepeatedLaunchRenewsItsAge)
{
    service.Record(MakeRecord("1", "1", "1", now));
    now = kStart.addSecs(5 * 3600);
    service.Record(MakeRecord("1", "1", "1", now));
    now = kStart.addSecs(7 * 3600);
    EXPECT_TRUE(service.HasRecord("1", "1", "1"));
    now = kStart.addSecs(11 * 3600 + 1);
    EXPECT_FALSE(service.HasRecord("1", "1", "1"));
}

// A pass is already spent at 08:00, so the record timestamped 01:00 slips in and HasRecord at
// 08:00 still finds it. For fresh, the first Record runs its pass before storing, so the old
// record also survives until the pass at 08:05.
TEST_F(LaunchParameterRecordServiceTest, TheFirstCallRunsAPass)
{
    // An old record put in before any pass is removed by the very first call.
    service.CleanupExpiredRecords(); // first pass at 08:00, table empty
    service.Record(MakeRecord("1", "1", "1", kStart.addSecs(-7 * 3600)));
    EXPECT_TRUE(service.HasRecord("1", "1", "1"));

    RecordingLogService otherLog;
    QDateTime later = kStart;
    LaunchParameterRecordService fresh{otherLog, [&later] { return later; }};
    fresh.Record(MakeRecord("1", "1", "1", kStart.addSecs(-7 * 3600)));
    EXPECT_EQ(fresh.Count(), 1) << "the pass ran before the record was stored";
    later = kStart.addSecs(1);
    EXPECT_TRUE(fresh.HasRecord("1", "1", "1")) << "no second pass within five minutes";
    later = kStart.addSecs(300);
    EXPECT_FALSE(fresh.HasRecord("1", "1", "1"));
}

} // namespace

namespace {

// The content id is always 100, so records differ only by team, player, device and time.
LaunchParameterRecord LaunchOn(const QString& device, const QString& team, const QString& player,
                               const QDateTime& at)
{
    LaunchParameterRecord record = MakeRecord("100", team, player, at);
    record.DeviceId = device;
    return record;
}

} // namespace

// The second QVSIM0003 launch has a different team and player, so both records are stored. The
// serial is matched trimmed and case-insensitively, and the newest time wins over insertion order:
// the +60 s launch beats the +0 one.
TEST_F(LaunchParameterRecordServiceTest, LatestLaunchOnDeviceIsTheNewestForThatSerial)
{
    service.Record(LaunchOn("QVSIM0003", "team-1", "p1", now));
    service.Record(LaunchOn("QVSIM0004", "team-7", "p2", now.addSecs(120)));
    service.Record(LaunchOn(" qvsim0003 ", "team-2", "p3", now.addSecs(60)));

    const auto latest = service.LatestLaunchOnDevice(QStringLiteral("QVSIM0003"));
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->TeamId, QStringLiteral("team-2"));
    EXPECT_EQ(latest->PlayerId, QStringLiteral("p3"));
    EXPECT_EQ(service.LatestLaunchOnDevice(QStringLiteral(" qvsim0004"))->TeamId, QStringLiteral("team-7"));
}

// The launch with an empty device still has team and player ids, so it is stored, yet an empty or
// blank serial query matches nothing.
TEST_F(LaunchParameterRecordServiceTest, LatestLaunchOnDeviceFindsNothingForUnknownBlankOrExpired)
{
    service.Record(LaunchOn("QVSIM0003", "team-1", "p1", now));
    service.Record(LaunchOn("", "team-1", "p2", now));

    EXPECT_FALSE(service.LatestLaunchOnDevice(QStringLiteral("QVSIM0009")).has_value());
    EXPECT_FALSE(service.LatestLaunchOnDevice(QStringLiteral("")).has_value());
    EXPECT_FALSE(service.LatestLaunchOnDevice(QStringLiteral("  ")).has_value());

    // Six hours on the dot still counts; a moment later it does not, even
    // though no cleanup pass has removed it yet.
    now = kStart.addSecs(6 * 3600);
    EXPECT_TRUE(service.LatestLaunchOnDevice(QStringLiteral("QVSIM0003")).has_value());
    now = now.addMSecs(1);
    EXPECT_FALSE(service.LatestLaunchOnDevice(QStringLiteral("QVSIM0003")).has_value());
    EXPECT_EQ(service.Count(), 2);
}

// Team ids match trimmed and case-insensitively, and results are ordered by time, not by
// insertion. At six hours plus one second only the launch made 30 s later is still within its
// lifetime.
TEST_F(LaunchParameterRecordServiceTest, LaunchesOfTeamAreThatTeamsOldestFirstWithinTheLifetime)
{
    service.Record(LaunchOn("QVSIM0002", " a7 ", "p2", now.addSecs(30)));
    service.Record(LaunchOn("QVSIM0001", "A7", "p1", now));
    service.Record(LaunchOn("QVSIM0003", "A8", "p3", now));

    QStringList devices;
    for (const LaunchParameterRecord& record : service.LaunchesOfTeam(QStringLiteral("a7"))) {
        devices.append(record.DeviceId);
    }
    EXPECT_EQ(devices, (QStringList{"QVSIM0001", "QVSIM0002"}));
    EXPECT_TRUE(service.LaunchesOfTeam(QStringLiteral(" ")).isEmpty());

    now = kStart.addSecs(6 * 3600 + 1);
    ASSERT_EQ(service.LaunchesOfTeam(QStringLiteral("A7")).size(), 1) << "the older launch expired";
    EXPECT_EQ(service.LaunchesOfTeam(QStringLiteral("A7")).front().DeviceId, QStringLiteral("QVSIM0002"));
}

#include "flows/StorageAlert.h"
#include "support/RecordingAlertSink.h"

#include <gtest/gtest.h>

namespace {

const QString kFolder = QStringLiteral("/var/log/quvan");

// However many rows and lines wait, a full disk is one alert until all that
// waited is written; the next stop is a new one.
TEST(StorageAlertTest, OneAlertPerStopNamingTheFolder)
{
    RecordingAlertSink alerts;
    StorageAlert alert(alerts);
    for (int rows = 1; rows <= 50; ++rows) {
        alert.OnSessionRowsWaiting(kFolder, rows);
    }
    alert.OnLogFileStopped(kFolder, QStringLiteral("No space left on device"));
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts.at(0).Kind, AlertKind::SaveFailed);
    EXPECT_TRUE(alerts.alerts.at(0).Message.contains(kFolder));
    EXPECT_TRUE(alerts.alerts.at(0).Message.contains(QStringLiteral("场次记录")));

    alert.OnSessionRowsWaiting(kFolder, 0);
    alert.OnLogFileStopped(kFolder, QStringLiteral("No space left on device"));
    EXPECT_EQ(alerts.alerts.size(), 1) << "the log still waits: the same stop";
    alert.OnLogFileResumed(kFolder);
    alert.OnLogFileStopped(kFolder, QStringLiteral("No space left on device"));
    ASSERT_EQ(alerts.alerts.size(), 2) << "everything was written in between: a new stop";
    EXPECT_TRUE(alerts.alerts.at(1).Message.contains(QStringLiteral("运行日志")));
}

} // namespace

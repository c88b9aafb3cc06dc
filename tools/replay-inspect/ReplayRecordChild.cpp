// A console's replay recorder on its own, for the test that kills it: feeds
// the recorder one team of four players ten times a second, as the bridge
// would, until it is killed. Prints "fed" after each snapshot.
#include "services/ILogService.h"
#include "services/ReplayRecorderService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

namespace {

class SilentLog final : public ILogService
{
public:
    void Log(const QString&) override {}
    void LogWarning(const QString&) override {}
    void LogError(const QString&) override {}
    QString LogFilePath() const override { return {}; }
    QCoro::Task<LogExport> ExportLog() override { co_return LogExport{}; }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: replay-record-child FOLDER\n");
        return 2;
    }
    SilentLog log;
    ReplayRecorderService recorder(log, QString::fromLocal8Bit(argv[1]), 14, std::int64_t{100} << 20);
    const std::int64_t t0 = QDateTime::currentMSecsSinceEpoch();
    QTimer feed;
    feed.setInterval(100);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        auto snapshot = std::make_shared<ContentSnapshot>();
        TeamSnapshot team;
        team.Id = QStringLiteral("T-KILL");
        for (int p = 0; p < 4; ++p) {
            PlayerSnapshot player;
            player.Id = QStringLiteral("P-%1").arg(p);
            player.HasPosition = true;
            // A metre a second: the position tells the time it was fed.
            player.X = static_cast<float>(QDateTime::currentMSecsSinceEpoch() - t0) / 1000.0f;
            player.Z = static_cast<float>(p);
            team.Players.append(player);
        }
        snapshot->Teams.append(team);
        recorder.OnSnapshot(snapshot, QString());
        std::printf("fed\n");
        std::fflush(stdout);
    });
    feed.start();
    return QCoreApplication::exec();
}

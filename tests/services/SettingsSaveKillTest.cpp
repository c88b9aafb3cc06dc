#include "services/SettingsService.h"

#include "protocol/ContentControlSettingCodec.h"
#include "support/FolderAt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

// The console killed (kill -9, power cut) while the operator saves the
// configuration again and again never leaves setting.json partial or empty.
namespace {

constexpr int kRounds = 40;

// Two saved versions of very different sizes, so a torn write would show.
ContentControlSetting Version(int n)
{
    ContentControlSetting s;
    s.PackageName = QStringLiteral("com.venue.v%1").arg(n % 2);
    s.MaxConfigUpdateURL = QString(n % 2 ? 60000 : 10, QLatin1Char('u'));
    s.OriginRotation = n % 2 ? 359.5f : -0.5f;
    return s;
}

// The child saves in a loop and reports each finished save through the pipe.
[[noreturn]] void SaveForever(const QString& folder, int reportFd)
{
    if (!std::freopen("/dev/null", "w", stdout)) {
        _exit(2);
    }
    SettingsService settings(std::make_shared<NoAdapters>(), std::make_shared<FolderAt>(folder));
    for (int n = 0;; ++n) {
        *settings.Setting() = Version(n);
        if (!settings.SaveSetting().Saved) {
            _exit(4);
        }
        const char done = 1;
        if (write(reportFd, &done, 1) != 1) {
            _exit(3);
        }
    }
}

TEST(SettingsSaveKillTest, AKillDuringRepeatedSavesLeavesACompleteFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("setting.json"));
    const std::string first = ContentControlSettingCodec::Encode(Version(0));
    const std::string second = ContentControlSettingCodec::Encode(Version(1));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(first.data(), static_cast<qint64>(first.size()));
    }

    std::mt19937 random(20261217);
    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            SaveForever(dir.path(), fds[1]);
        }
        close(fds[1]);
        // Let a varying number of saves finish, then kill at a varying point of the next one.
        const int saves = 1 + static_cast<int>(random() % 20);
        char done = 0;
        for (int i = 0; i < saves; ++i) {
            ASSERT_EQ(read(fds[0], &done, 1), 1) << "the saving child stopped early";
        }
        usleep(static_cast<useconds_t>(random() % 3000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "round " << round;
        const QByteArray bytes = file.readAll();
        const std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
        EXPECT_TRUE(text == first || text == second) << "round " << round << ": " << bytes.size() << " bytes";
        EXPECT_NO_THROW(ContentControlSettingCodec::Decode(bytes)) << "round " << round;
    }
}

} // namespace

#include "protocol/ContentControlSettingCodec.h"
#include "services/LogService.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Standard output goes to /dev/null while the loop runs, so the figure is what
// a caller pays: formatting, the echo and queueing, never the file.
class QuietStdout
{
public:
    QuietStdout()
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::close(devNull);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int m_saved = -1;
};

void BM_LogCall(benchmark::State& state)
{
    QTemporaryDir dir;
    LogService log(dir.path(), [] { return QDateTime::currentDateTime(); });
    const QString message = QStringLiteral("Device 3 status: battery 87%, charging false");
    {
        QuietStdout quiet;
        for (auto _ : state) {
            log.Log(message);
        }
        log.Dispose(); // the writer drains outside the measured loop
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogCall);

void BM_SettingEncode(benchmark::State& state)
{
    ContentControlSetting setting;
    setting.ContentName = QStringLiteral("星际探险");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ContentControlSettingCodec::Encode(setting));
    }
}
BENCHMARK(BM_SettingEncode);

void BM_SettingDecode(benchmark::State& state)
{
    ContentControlSetting setting;
    setting.ContentName = QStringLiteral("星际探险");
    const QByteArray text = QByteArray::fromStdString(ContentControlSettingCodec::Encode(setting));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ContentControlSettingCodec::Decode(text));
    }
}
BENCHMARK(BM_SettingDecode);

} // namespace

BENCHMARK_MAIN();

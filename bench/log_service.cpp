#include "protocol/ContentControlSettingCodec.h"
#include "services/LogService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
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

// The same message both loggers write; ours stamps it "[INFO] <local time> ".
const QString kMessage = QStringLiteral("Device 3 status: battery 87%, charging false");
constexpr std::int64_t kCallsPerRun = 200'000;

// The caller's cost of one line: ours queues the time and the message, the
// writer formats, echoes (to /dev/null here), announces and writes the file.
// Waits until the writer has put `lines` lines of kMessage into the log file.
bool WaitForWrittenLines(const QString& path, std::int64_t lines)
{
    const qint64 lineBytes = 31 + kMessage.toUtf8().size() + 2; // "[INFO] <stamp> " ... CR LF
    const qint64 expected = 3 + lines * lineBytes;
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(path).size() < expected) {
        if (waited.elapsed() > 60'000) {
            return false;
        }
        QThread::msleep(1);
    }
    return true;
}

void BM_LogCall_Ours(benchmark::State& state)
{
    QTemporaryDir dir;
    LogService log(dir.path(), LogService::Clock{});
    {
        QuietStdout quiet;
        // One run's worth of lines first, written out, so the queue's memory
        // is in place as the library's preallocated queue is (warm, as in a
        // console that has been logging for a while).
        for (std::int64_t i = 0; i < kCallsPerRun; ++i) {
            log.Log(kMessage);
        }
        if (!WaitForWrittenLines(QDir(dir.path()).filePath(log.LogFilePath()), kCallsPerRun)) {
            state.SkipWithError("the writer did not catch up");
        }
        for (auto _ : state) {
            log.Log(kMessage);
        }
        log.Dispose(); // the writer drains outside the measured loop
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogCall_Ours)->Iterations(kCallsPerRun)->Repetitions(5)->ReportAggregatesOnly(true);

// spdlog's asynchronous logger writing the same line to a file: the caller
// formats into the library's queue and a pool thread writes. The queue holds
// every call of a run, so neither side measures a full queue.
void BM_LogCall_Library(benchmark::State& state)
{
    QTemporaryDir dir;
    spdlog::init_thread_pool(static_cast<std::size_t>(kCallsPerRun) * 2, 1);
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
        QDir(dir.path()).filePath(QStringLiteral("library.txt")).toStdString());
    auto logger = std::make_shared<spdlog::async_logger>("bench", sink, spdlog::thread_pool(),
                                                         spdlog::async_overflow_policy::block);
    logger->set_pattern("[INFO] %Y-%m-%d %H:%M:%S.%e %v", spdlog::pattern_time_type::local);
    const std::string message = kMessage.toStdString();
    for (auto _ : state) {
        logger->info(message);
    }
    logger->flush();
    spdlog::shutdown();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogCall_Library)->Iterations(kCallsPerRun)->Repetitions(5)->ReportAggregatesOnly(true);

// The writer's pace: lines queued as fast as one caller can, then the wall
// time until the last one is formatted, echoed, announced and in the file.
// One service for every run, warmed by a first run, as in a console that has
// been logging for a while. Must stay above one million lines a second.
void BM_LogWriter_Ours(benchmark::State& state)
{
    QTemporaryDir dir;
    QuietStdout quiet;
    LogService log(dir.path(), LogService::Clock{});
    std::atomic<std::int64_t> announced = 0;
    // As the log panel listens: one call per batch.
    QObject::connect(
        &log, &ILogService::OnLinesLogged, &log,
        [&](const QStringList& lines) { announced += static_cast<std::int64_t>(lines.size()); },
        Qt::DirectConnection);
    const QString path = QDir(dir.path()).filePath(log.LogFilePath());
    std::int64_t written = 0;
    const auto run = [&] {
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            log.Log(kMessage);
        }
        written += state.range(0);
        return WaitForWrittenLines(path, written);
    };
    if (!run()) {
        state.SkipWithError("the writer did not catch up");
    }
    // The writer's own processor time per line (the process's less this
    // thread's): what the pace would be on a core of its own.
    const auto cpuNs = [](clockid_t clock) {
        timespec t{};
        ::clock_gettime(clock, &t);
        return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
    };
    const double processBefore = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    const double threadBefore = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        if (!run()) {
            state.SkipWithError("the writer did not catch up");
            break;
        }
    }
    const double writerNs =
        (cpuNs(CLOCK_PROCESS_CPUTIME_ID) - processBefore) - (cpuNs(CLOCK_THREAD_CPUTIME_ID) - threadBefore);
    state.counters["writer_cpu_ns_per_line"] =
        writerNs / static_cast<double>(std::max<std::int64_t>(1, state.iterations() * state.range(0)));
    log.Dispose();
    state.counters["announced"] = static_cast<double>(announced.load());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LogWriter_Ours)->Arg(1'000'000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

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

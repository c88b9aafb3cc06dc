// headset-crowd: a crowd at the console's headset port, on loopback only.
//
//   headset-crowd --idle N [--hold S]
//   headset-crowd --cycles N [--parallel P] [--report]
//   headset-crowd --flood N [--in-flight W] [--warmup S] [--duration S]
//       [--host 127.0.0.1] [--port 12345] [--probe-rate 10] [--max-seconds 600]
//
// --idle starts N connections at once that never send a byte and holds them
// S seconds, counting those that open and those the console closes, and when. --cycles opens N connections
// one after another (P at a time) and closes each as soon as it is up, or, with
// --report, once the console has answered one state report on it. --flood
// connects N headsets that each keep W state reports unanswered, as fast as
// the console answers: its ceiling in reports per second, and the answer
// times at that ceiling.
// Throughout, one probe headset that connected and reported first goes on
// reporting probe-rate times a second and times every answer.
// Prints the figures and, last, one JSON line for scripts.
#include "models/HmdMessages.h"
#include "protocol/HmdMessageCodec.h"

#include "ProbeFigures.h"
#include "ProbeHeadset.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using namespace probe_headset;
using namespace std::chrono_literals;

// Bounds of one run: the tool is a load on purpose, never an open-ended one.
constexpr int kMaxIdle = 20'000;
// Every mode's count is clamped to its bound in main, so a larger value runs at the bound and does
// not fail.
constexpr int kMaxCycles = 1'000'000;
constexpr int kMaxParallel = 256;
constexpr int kMaxFlood = 2'000;
constexpr int kMaxInFlight = 256;
// Also the upper bound of --hold, --warmup, --duration and --max-seconds.
constexpr int kMaxSeconds = 3600;
// Connections opened before the tool waits for them to complete.
constexpr int kConnectBatch = 256;

// Every connection of the crowd costs the tool a descriptor.
void RaiseDescriptorLimit()
{
    rlimit limit{};
    // Only the soft limit is raised, and only up to the hard limit; if getrlimit fails, or the
    // soft limit is already at the hard one, nothing changes, and a failing setrlimit is ignored.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Filled and clamped in main; deadline is the absolute end of the whole run from --max-seconds,
// and every mode stops at it whatever is left.
struct Options
{
    sockaddr_in console{};
    int idle = 0;
    int holdS = 30;
    int cycles = 0;
    int parallel = 8;
    bool report = false;
    int flood = 0;
    int inFlight = 8;
    int warmupS = 3;
    int durationS = 20;
    // main replaces this with 1'000'000 / probe-rate microseconds, so the default rate 10 gives
    // the same 100 ms.
    Clock::duration probeInterval = 100ms;
    Clock::time_point deadline;
};

// Polls the given descriptors and the probe for up to timeout; the probe is
// served here, and revents of the others are left for the caller.
void PollWithProbe(std::vector<pollfd>& fds, ProbeHeadset& probe, const Options& options, int timeoutMs)
{
    // The probe goes last so that fds[i] still means the caller's i-th descriptor after the poll;
    // Tick comes first so that a report that is due goes out before the wait.
    fds.push_back(pollfd{probe.Fd(), POLLIN, 0});
    const Clock::time_point now = Clock::now();
    probe.Tick(now, options.probeInterval);
    ::poll(fds.data(), fds.size(), timeoutMs);
    if (fds.back().revents != 0) {
        probe.Read(Clock::now());
    }
    // Removed again so the caller's vector is left as it came, with revents filled by poll; the
    // poll's return value is not checked, so an interrupted poll just looks like a timeout.
    fds.pop_back();
}

// fds and idle are parallel: both get an entry only when StartConnect succeeds, so index i names
// the same connection in both.
QJsonObject RunIdle(const Options& options, ProbeHeadset& probe)
{
    // Every connection is started at once; the console may take its time to
    // accept them, and the system completes some only after it did.
    struct Idle
    {
        Clock::time_point startedAt;
        Clock::time_point openedAt;
        bool open = false;
    };
    std::vector<pollfd> fds;
    std::vector<Idle> idle;
    fds.reserve(static_cast<std::size_t>(options.idle));
    int failed = 0;
    const Clock::time_point started = Clock::now();
    for (int i = 0; i < options.idle; ++i) {
        const int fd = StartConnect(options.console, sockaddr_in{});
        // A connection that cannot be started is only counted; it gets no entry in fds or idle.
        if (fd < 0) {
            ++failed;
            continue;
        }
        fds.push_back(pollfd{fd, POLLOUT, 0});
        idle.push_back(Idle{Clock::now(), {}, false});
        // i counts attempts, failed ones included, so at i = 0, 256, 512, … the probe is served
        // with an empty set and no wait, and keeps reporting during a long start loop.
        if (i % kConnectBatch == 0) {
            std::vector<pollfd> none;
            PollWithProbe(none, probe, options, 0);
        }
    }
    PrintLine(QStringLiteral("started %1 connections in %2 s, %3 could not be started")
                  .arg(fds.size())
                  .arg(std::chrono::duration<double>(Clock::now() - started).count(), 0, 'f', 1)
                  .arg(failed));

    // Hold them; count the ones that open and the ones the console closes.
    int opened = 0;
    std::vector<double> lifetimesS;
    // The hold ends at whichever comes first, --hold seconds from now or the run's deadline.
    const Clock::time_point holdEnd =
        std::min(options.deadline, Clock::now() + std::chrono::seconds(options.holdS));
    Clock::time_point nextProgress = Clock::now() + 10s;
    while (Clock::now() < holdEnd) {
        PollWithProbe(fds, probe, options, 20);
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < fds.size(); ++i) {
            pollfd& p = fds[i];
            // Ended connections keep their entry with fd -1, which poll skips and leaves with
            // revents 0, so indices never shift.
            if (p.fd < 0 || p.revents == 0) {
                continue;
            }
            // The first event on a connection that is still connecting is the outcome of the
            // connect; a refused or timed-out one adds to failed, which therefore counts both
            // start and connect failures.
            if (!idle[i].open) {
                if (!ConnectSucceeded(p.fd)) {
                    ++failed;
                    ::close(p.fd);
                    p.fd = -1;
                    continue;
                }
                idle[i].open = true;
                idle[i].openedAt = now;
                ++opened;
                // From now on only data or the console's closing wake it; POLLRDHUP reports a peer
                // shutdown even without readable data.
                p.events = POLLIN | POLLRDHUP;
                continue;
            }
            char byte = 0;
            const ssize_t n = ::recv(p.fd, &byte, 1, MSG_DONTWAIT);
            // The errno test runs only when recv returned -1; a received byte is dropped. A return
            // of 0 (orderly close) or any other error counts as the console closing the
            // connection.
            if (n > 0 || (n < 0 && errno == EAGAIN)) {
                continue; // the console never writes first; nothing to count
            }
            // The lifetime is measured from the moment the tool saw the connection open, not from
            // its start.
            lifetimesS.push_back(std::chrono::duration<double>(now - idle[i].openedAt).count());
            ::close(p.fd);
            p.fd = -1;
        }
        if (now >= nextProgress) {
            PrintLine(QStringLiteral("%1 s: %2 opened, %3 closed by the console")
                          .arg(std::chrono::duration<double>(now - started).count(), 0, 'f', 0)
                          .arg(opened)
                          .arg(lifetimesS.size()));
            nextProgress += 10s;
        }
    }
    // Any descriptor still valid here was either open or still waiting for its connect when the
    // hold ended; both are closed now.
    int stillOpen = 0;
    int neverOpened = 0;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].fd >= 0) {
            (idle[i].open ? stillOpen : neverOpened) += 1;
            ::close(fds[i].fd);
        }
    }
    // Gives -1 when the console closed none, the same -1 the printouts pass to Percentile.
    const auto extreme = [&lifetimesS](bool highest) {
        if (lifetimesS.empty()) {
            return -1.0;
        }
        return highest ? *std::max_element(lifetimesS.begin(), lifetimesS.end())
                       : *std::min_element(lifetimesS.begin(), lifetimesS.end());
    };
    PrintLine(QStringLiteral("%1 opened (%2 still open at the end), %3 never opened, %4 failed")
                  .arg(opened)
                  .arg(stillOpen)
                  .arg(neverOpened)
                  .arg(failed));
    PrintLine(QStringLiteral("the console closed %1 of them, after min %2 s, median %3 s, max %4 s")
                  .arg(lifetimesS.size())
                  .arg(extreme(false), 0, 'f', 2)
                  .arg(Percentile(lifetimesS, 50, -1), 0, 'f', 2)
                  .arg(extreme(true), 0, 'f', 2));
    // Sizes are converted to double so each count goes into the JSON as a number.
    return QJsonObject{{QStringLiteral("started"), static_cast<double>(fds.size())},
                       {QStringLiteral("opened"), opened},
                       {QStringLiteral("never_opened"), neverOpened},
                       {QStringLiteral("failed"), failed},
                       {QStringLiteral("closed_by_console"), static_cast<double>(lifetimesS.size())},
                       {QStringLiteral("median_lifetime_s"), Percentile(lifetimesS, 50, -1)}};
}

// A fixed pool of --parallel slots: slot i and fds[i] are one cycle, and a free slot has fd -1, so
// the poll leaves it with revents 0.
QJsonObject RunCycles(const Options& options, ProbeHeadset& probe)
{
    enum class Phase
    {
        Free,
        Connecting,
        AwaitingAnswer,
    };
    struct Slot
    {
        Phase phase = Phase::Free;
        Clock::time_point since;
        std::string received;
    };
    std::vector<Slot> slots(static_cast<std::size_t>(options.parallel));
    std::vector<pollfd> fds(slots.size(), pollfd{-1, 0, 0});
    int started = 0;
    int completed = 0;
    int failed = 0;
    const Clock::time_point begin = Clock::now();
    Clock::time_point nextProgress = begin + 10s;
    // Ends a cycle either way; the slot is free again and is refilled at the top of the next loop
    // pass.
    const auto finish = [&](std::size_t i, bool ok) {
        ::close(fds[i].fd);
        fds[i] = pollfd{-1, 0, 0};
        slots[i].phase = Phase::Free;
        slots[i].received.clear();
        ok ? ++completed : ++failed;
    };
    // Runs until every cycle is started and each started one has ended; a start that fails raises
    // both started and failed, so the sum stays balanced. The deadline ends it early.
    while ((started < options.cycles || completed + failed < started) && Clock::now() < options.deadline) {
        for (std::size_t i = 0; i < slots.size() && started < options.cycles; ++i) {
            if (slots[i].phase != Phase::Free) {
                continue;
            }
            // Source addresses 127.0.1.1 to 127.0.1.250 in turn, so that the
            // closed connections' waiting ports never run out.
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr =
                htonl((127u << 24) | (1u << 8) | (1u + static_cast<unsigned>(started) % 250u));
            const int fd = StartConnect(options.console, from);
            ++started;
            if (fd < 0) {
                ++failed;
                continue;
            }
            fds[i] = pollfd{fd, POLLOUT, 0};
            // since is set only here, so kStepTimeout bounds the connect and the wait for the
            // answer together, not each step.
            slots[i] = Slot{Phase::Connecting, Clock::now(), {}};
        }
        PollWithProbe(fds, probe, options, 10);
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            Slot& slot = slots[i];
            if (slot.phase == Phase::Free) {
                continue;
            }
            if (fds[i].revents == 0) {
                // A slot with no event ends as failed once it has been in flight longer than
                // kStepTimeout.
                if (now - slot.since > kStepTimeout) {
                    finish(i, false);
                }
                continue;
            }
            if (slot.phase == Phase::Connecting) {
                if (!ConnectSucceeded(fds[i].fd)) {
                    finish(i, false);
                } else if (!options.report) {
                    finish(i, true);
                } else {
                    // A few serial numbers over and over: headsets that come back.
                    const QString serial =
                        QStringLiteral("QVCROWD%1").arg(started % 50, 4, 10, QLatin1Char('0'));
                    const bool sent = SendAll(fds[i].fd, StateReport(QStringLiteral("c1"), serial));
                    slot.phase = Phase::AwaitingAnswer;
                    fds[i].events = POLLIN;
                    // The phase is set before the check, but finish makes the slot Free again when
                    // the send failed.
                    if (!sent) {
                        finish(i, false);
                    }
                }
                continue;
            }
            // Replies may arrive in pieces; received gathers them until the first kLineEnd
            // completes the answer.
            char buffer[512];
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                slot.received.append(buffer, static_cast<std::size_t>(n));
                if (slot.received.find(kLineEnd) != std::string::npos) {
                    finish(i, true);
                }
            } else if (n == 0 || errno != EAGAIN) {
                finish(i, false);
            }
        }
        if (now >= nextProgress) {
            PrintLine(QStringLiteral("%1 cycles done, %2 failed").arg(completed).arg(failed));
            nextProgress += 10s;
        }
    }
    // The rate divides by at least 1e-9 s, so a run of no time gives a large number rather than a
    // division by zero.
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    PrintLine(QStringLiteral("%1 cycles in %2 s (%3 /s), %4 failed")
                  .arg(completed)
                  .arg(seconds, 0, 'f', 1)
                  .arg(completed / std::max(seconds, 1e-9), 0, 'f', 0)
                  .arg(failed));
    return QJsonObject{{QStringLiteral("cycles"), completed},
                       {QStringLiteral("failed"), failed},
                       {QStringLiteral("seconds"), seconds}};
}

// One headset of the flood: keeps inFlight state reports unanswered at all
// times, so that the console is never waiting for it. Its reports are made
// from one template with the identifier written in place, and the answers,
// which come in the order of the reports, are matched in that order: the
// tool's own cost per report stays a small share of the console's.
class FloodHeadset
{
public:
    // The serial is the index padded to five digits, e.g. 3 gives QVFLOOD00003. The identifier is
    // "f" and twelve placeholder zeros, and m_uuidAt is the index just past the first "f in the
    // encoded line, where WriteUuid writes the digits.
    FloodHeadset(int fd, int index) : m_fd(fd)
    {
        const QString serial = QStringLiteral("QVFLOOD%1").arg(index, 5, 10, QLatin1Char('0'));
        m_line = StateReport(QStringLiteral("f") + QString(kUuidDigits, QLatin1Char('0')), serial);
        m_uuidAt = m_line.find("\"f") + 2;
    }
    int Fd() const { return m_fd; }
    bool Closed() const { return m_closed; }

    void Fill(std::size_t inFlight, Clock::time_point now)
    {
        std::string burst;
        // Each report has the same length, since the digits are fixed at twelve, so burst.size() /
        // m_line.size() is the number of reports in the burst. With inFlight 8 and 5 unanswered,
        // three are added.
        while (m_sentAt.size() + burst.size() / m_line.size() < inFlight) {
            WriteUuid(++m_sent);
            burst += m_line;
        }
        // All reports of one burst share the send time; the times are queued even if the send then
        // fails.
        for (std::size_t i = 0; i < burst.size() / m_line.size(); ++i) {
            m_sentAt.push_back(now);
        }
        // The whole burst goes out in one SendAll; a failure marks the headset closed, which ends
        // the flood.
        if (!burst.empty() && !SendAll(m_fd, burst)) {
            m_closed = true;
        }
    }

    // Reads what waits; each answer ends the oldest report in flight.
    void Read(Clock::time_point now, std::vector<double>* latenciesMs, std::size_t& answered)
    {
        char buffer[65536];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) {
            // 0 is the console closing and any error but EAGAIN a broken socket; with EAGAIN
            // nothing waited.
            if (n == 0 || errno != EAGAIN) {
                m_closed = true;
            }
            return;
        }
        // Each '\n' ends one answer and retires the oldest send time. Newlines while nothing is in
        // flight are ignored, and a time is popped even when latencies are not kept, so warm-up
        // answers still free a place.
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n' || m_sentAt.empty()) {
                continue;
            }
            if (latenciesMs) {
                latenciesMs->push_back(Ms(now - m_sentAt.front()));
                ++answered;
            }
            m_sentAt.pop_front();
        }
    }

private:
    static constexpr int kUuidDigits = 12;

    // Writes the number as twelve lowercase hex digits, last digit last: 26 gives 00000000001a;
    // digits above the twelfth are lost.
    void WriteUuid(std::uint64_t number)
    {
        for (int i = kUuidDigits - 1; i >= 0; --i, number >>= 4) {
            m_line[m_uuidAt + static_cast<std::size_t>(i)] = "0123456789abcdef"[number & 15];
        }
    }

    int m_fd;
    bool m_closed = false;
    std::string m_line;
    std::size_t m_uuidAt = 0;
    // Reports made so far; ++m_sent before each write makes the first number 1.
    std::uint64_t m_sent = 0;
    std::deque<Clock::time_point> m_sentAt;
};

// The headsets connect one at a time, each given up to 5 s. A failed one is skipped, but its index
// i + 1 is still used up, so serials keep the gap.
QJsonObject RunFlood(const Options& options, ProbeHeadset& probe)
{
    std::vector<std::unique_ptr<FloodHeadset>> headsets;
    for (int i = 0; i < options.flood; ++i) {
        const int fd = StartConnect(options.console, sockaddr_in{});
        pollfd p{fd, POLLOUT, 0};
        // The order matters: the poll must report the connect's outcome before ConnectSucceeded
        // reads it.
        if (fd < 0 || ::poll(&p, 1, 5000) != 1 || !ConnectSucceeded(fd)) {
            PrintLine(QStringLiteral("flood: connection %1 failed").arg(i + 1));
            if (fd >= 0) {
                ::close(fd);
            }
            continue;
        }
        headsets.push_back(std::make_unique<FloodHeadset>(fd, i + 1));
    }
    PrintLine(QStringLiteral("flood: %1 headsets, %2 reports in flight each; %3 s warm-up, %4 s measured")
                  .arg(headsets.size())
                  .arg(options.inFlight)
                  .arg(options.warmupS)
                  .arg(options.durationS));
    std::vector<pollfd> fds;
    std::vector<double> latenciesMs;
    std::size_t answered = 0;
    const Clock::time_point begin = Clock::now();
    const Clock::time_point measureFrom = begin + std::chrono::seconds(options.warmupS);
    const Clock::time_point measureTo =
        std::min(options.deadline, measureFrom + std::chrono::seconds(options.durationS));
    bool closed = false;
    // The flood ends at the end of the measured time or as soon as the console closes any one
    // headset.
    while (Clock::now() < measureTo && !closed) {
        const Clock::time_point now = Clock::now();
        fds.clear();
        for (const auto& headset : headsets) {
            // Every headset is topped up to inFlight before each poll, so each answer it got in
            // the last pass is replaced at once.
            headset->Fill(static_cast<std::size_t>(options.inFlight), now);
            fds.push_back(pollfd{headset->Fd(), POLLIN, 0});
        }
        PollWithProbe(fds, probe, options, 10);
        const Clock::time_point readAt = Clock::now();
        // Answers read before measureFrom are warm-up: retired but neither timed nor counted.
        const bool measuring = readAt >= measureFrom;
        for (std::size_t i = 0; i < headsets.size(); ++i) {
            if (fds[i].revents != 0) {
                // fds[i] is headsets[i] because PollWithProbe adds the probe after them and
                // removes it again.
                headsets[i]->Read(readAt, measuring ? &latenciesMs : nullptr, answered);
                closed = closed || headsets[i]->Closed();
            }
        }
    }
    // The measured time ends at measureTo or at the earlier end of the loop; if the run ended in
    // the warm-up it is negative, answered is 0, and the rate comes out 0.
    const double seconds =
        std::chrono::duration<double>(std::min(Clock::now(), measureTo) - measureFrom).count();
    const double perSecond = static_cast<double>(answered) / std::max(seconds, 1e-9);
    PrintLine(
        QStringLiteral("flood: %1 reports answered in %2 s: %3 /s; answer time median %4 ms, p99 %5 ms%6")
            .arg(answered)
            .arg(seconds, 0, 'f', 1)
            .arg(perSecond, 0, 'f', 0)
            .arg(Percentile(latenciesMs, 50, -1), 0, 'f', 2)
            .arg(Percentile(latenciesMs, 99, -1), 0, 'f', 2)
            .arg(closed ? QStringLiteral("; a connection was closed by the console") : QString()));
    for (const auto& headset : headsets) {
        ::close(headset->Fd());
    }
    return QJsonObject{{QStringLiteral("flood_headsets"), static_cast<double>(headsets.size())},
                       {QStringLiteral("reports_per_s"), std::round(perSecond)},
                       {QStringLiteral("flood_p50_ms"), Percentile(latenciesMs, 50, -1)},
                       {QStringLiteral("flood_p99_ms"), Percentile(latenciesMs, 99, -1)},
                       {QStringLiteral("flood_closed"), closed}};
}

int IntOption(const QCommandLineParser& parser, const QString& name, int low, int high)
{
    // A value that is not a number reads as 0 and is then clamped: --parallel 0 or --parallel abc
    // both give 1.
    return std::clamp(parser.value(name).toInt(), low, high);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("headset-crowd"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Idle connections or connect/close cycles at the console's headset port, on loopback, "
                       "while one headset times the answers to its state reports."));
    parser.addHelpOption();
    // Options that take a value get a value name and a default; without a value name the option is
    // a plain flag, as --report is.
    const auto option = [&parser](const char* name, const char* help, const char* valueName = nullptr,
                                  const char* defaultValue = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help));
        if (valueName) {
            o.setValueName(QString::fromLatin1(valueName));
            o.setDefaultValue(QString::fromLatin1(defaultValue));
        }
        parser.addOption(o);
    };
    option("host", "Console address; loopback (127.0.0.0/8) only.", "address", "127.0.0.1");
    option("port", "Console headset port.", "port", "12345");
    option("idle", "Open this many connections that never send (at most 20000).", "n", "0");
    option("hold", "Seconds to hold the idle connections.", "s", "30");
    option("cycles", "Open and close this many connections (at most 1000000).", "n", "0");
    option("parallel", "Cycles in flight at once (at most 256).", "p", "8");
    option("flood",
           "This many headsets that each keep --in-flight state reports unanswered (at most 2000): "
           "the console's ceiling in reports per second and the answer times under it.",
           "n", "0");
    option("in-flight", "Reports each flooding headset keeps unanswered (at most 256).", "w", "8");
    option("warmup", "Seconds of flood before measuring.", "s", "3");
    option("duration", "Seconds of flood measured.", "s", "20");
    option("report", "In each cycle, send one state report and wait for its answer before closing.");
    option("probe-rate", "State reports per second of the probe headset.", "hz", "10");
    option("max-seconds", "End the run after this many seconds whatever is left (at most 3600).", "s", "600");
    parser.process(app);

    Options options;
    options.console.sin_family = AF_INET;
    options.console.sin_port =
        htons(static_cast<quint16>(IntOption(parser, QStringLiteral("port"), 1, 65535)));
    const QByteArray host = parser.value(QStringLiteral("host")).toLatin1();
    // Any address whose first byte is not 127 is refused, as is one that does not parse.
    if (::inet_pton(AF_INET, host.constData(), &options.console.sin_addr) != 1 ||
        (ntohl(options.console.sin_addr.s_addr) >> 24) != 127) {
        std::fprintf(stderr, "headset-crowd: %s is not a loopback address\n", host.constData());
        return 2;
    }
    options.idle = IntOption(parser, QStringLiteral("idle"), 0, kMaxIdle);
    options.holdS = IntOption(parser, QStringLiteral("hold"), 0, kMaxSeconds);
    options.cycles = IntOption(parser, QStringLiteral("cycles"), 0, kMaxCycles);
    options.parallel = IntOption(parser, QStringLiteral("parallel"), 1, kMaxParallel);
    options.report = parser.isSet(QStringLiteral("report"));
    options.flood = IntOption(parser, QStringLiteral("flood"), 0, kMaxFlood);
    options.inFlight = IntOption(parser, QStringLiteral("in-flight"), 1, kMaxInFlight);
    options.warmupS = IntOption(parser, QStringLiteral("warmup"), 0, kMaxSeconds);
    options.durationS = IntOption(parser, QStringLiteral("duration"), 1, kMaxSeconds);
    // Integer division after clamping to 1..1000: 3 gives 333333 µs, 1000 gives 1000 µs.
    options.probeInterval =
        std::chrono::microseconds(1'000'000 / IntOption(parser, QStringLiteral("probe-rate"), 1, 1000));
    // The run's clock starts here, so the time the probe takes to connect counts against
    // --max-seconds.
    options.deadline =
        Clock::now() + std::chrono::seconds(IntOption(parser, QStringLiteral("max-seconds"), 1, kMaxSeconds));
    // Each bool adds 0 or 1, so exactly one mode must be given; none or two is an error.
    if ((options.idle > 0) + (options.cycles > 0) + (options.flood > 0) != 1) {
        std::fprintf(stderr, "headset-crowd: give one of --idle N, --cycles N or --flood N (see --help)\n");
        return 2;
    }
    // Raised before any connection, the probe's included.
    RaiseDescriptorLimit();

    ProbeHeadset probe;
    // No load starts unless the probe headset connects first.
    if (!probe.Connect(options.console)) {
        std::fprintf(stderr, "headset-crowd: the probe headset got no answer from %s:%d\n", host.constData(),
                     ntohs(options.console.sin_port));
        return 1;
    }
    // Each mode returns its figures, and the probe's figures are added to the same object below.
    QJsonObject summary = options.idle > 0     ? RunIdle(options, probe)
                          : options.cycles > 0 ? RunCycles(options, probe)
                                               : RunFlood(options, probe);

    // Reports still unanswered a second after the run count as lost.
    const Clock::time_point settle = Clock::now() + 1s;
    // Waits in 50 ms polls for up to one second; it stops early once nothing is unanswered or the
    // console has closed the probe.
    while (probe.Unanswered() > 0 && Clock::now() < settle && !probe.Closed()) {
        pollfd p{probe.Fd(), POLLIN, 0};
        if (::poll(&p, 1, 50) == 1) {
            probe.Read(Clock::now());
        }
    }
    const std::vector<double>& latencies = probe.LatenciesMs();
    // -1 stands for no answers at all.
    const double worst = latencies.empty() ? -1 : *std::max_element(latencies.begin(), latencies.end());
    PrintLine(
        QStringLiteral("probe: %1 reports, %2 unanswered%3; answer time median %4 ms, p99 %5 ms, max %6 ms")
            .arg(probe.Sent())
            .arg(probe.Unanswered())
            .arg(probe.Closed() ? QStringLiteral(", closed by the console") : QString())
            .arg(Percentile(latencies, 50, -1), 0, 'f', 2)
            .arg(Percentile(latencies, 99, -1), 0, 'f', 2)
            .arg(worst, 0, 'f', 2));
    summary.insert(QStringLiteral("probe_reports"), static_cast<double>(probe.Sent()));
    summary.insert(QStringLiteral("probe_unanswered"), static_cast<double>(probe.Unanswered()));
    summary.insert(QStringLiteral("probe_closed"), probe.Closed());
    summary.insert(QStringLiteral("p50_ms"), Percentile(latencies, 50, -1));
    summary.insert(QStringLiteral("p99_ms"), Percentile(latencies, 99, -1));
    summary.insert(QStringLiteral("max_ms"), worst);
    PrintLine(QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact)));
    // Exit 1 when any probe report went unanswered or the console closed the probe, 2 for bad
    // arguments above, 0 otherwise.
    return probe.Unanswered() > 0 || probe.Closed() ? 1 : 0;
}

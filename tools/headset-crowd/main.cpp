// headset-crowd: a crowd at the console's headset port, on loopback only.
//
//   headset-crowd --idle N [--hold S]
//   headset-crowd --cycles N [--parallel P] [--report]
//       [--host 127.0.0.1] [--port 12345] [--probe-rate 10] [--max-seconds 600]
//
// --idle starts N connections at once that never send a byte and holds them
// S seconds, counting those that open and those the console closes, and when. --cycles opens N connections
// one after another (P at a time) and closes each as soon as it is up, or, with
// --report, once the console has answered one state report on it.
// Throughout, one probe headset that connected and reported first goes on
// reporting probe-rate times a second and times every answer.
// Prints the figures and, last, one JSON line for scripts.
#include "models/HmdMessages.h"
#include "protocol/HmdMessageCodec.h"

#include "ProbeFigures.h"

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
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Bounds of one run: the tool is a load on purpose, never an open-ended one.
constexpr int kMaxIdle = 20'000;
constexpr int kMaxCycles = 1'000'000;
constexpr int kMaxParallel = 256;
constexpr int kMaxSeconds = 3600;
// Connections opened before the tool waits for them to complete.
constexpr int kConnectBatch = 256;
// A connection or an answer that takes longer than this counts as failed.
constexpr auto kStepTimeout = 10s;
constexpr std::string_view kLineEnd = "\r\n";

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Every connection of the crowd costs the tool a descriptor.
void RaiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A non-blocking connect from `from` (any local address when port and
// address are 0); -1 when no socket could be made.
int StartConnect(const sockaddr_in& to, const sockaddr_in& from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (from.sin_addr.s_addr != 0) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
        ::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ConnectSucceeded(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

std::string StateReport(const QString& uuid, const QString& serial)
{
    HmdState state;
    state.headset_battery = 0.9f;
    state.left_controller_battery = 0.8f;
    state.right_controller_battery = 0.7f;
    state.is_charge = false;
    state.equipment_sn = serial;
    state.device_ip = QStringLiteral("127.0.0.1");
    const HmdRequest<HmdState> report{
        0,
        HmdRequestData<HmdState>{uuid, QString::fromLatin1(HmdMessageCodec::kDeviceStatusFunction), state}};
    return HmdMessageCodec::Frame(HmdMessageCodec::Encode(report));
}

bool SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One well-behaved headset that times the console's answers to its reports.
class Probe
{
public:
    bool Connect(const sockaddr_in& to)
    {
        m_fd = StartConnect(to, sockaddr_in{});
        pollfd p{m_fd, POLLOUT, 0};
        if (m_fd < 0 || ::poll(&p, 1, 5000) != 1 || !ConnectSucceeded(m_fd)) {
            return false;
        }
        // Reported before the crowd arrives: a headset the console knows.
        Report(Clock::now());
        const Clock::time_point until = Clock::now() + kStepTimeout;
        while (m_answered == 0 && Clock::now() < until) {
            pollfd r{m_fd, POLLIN, 0};
            if (::poll(&r, 1, 100) == 1) {
                Read(Clock::now());
            }
        }
        m_latenciesMs.clear();
        return m_answered > 0;
    }

    int Fd() const { return m_fd; }

    void Tick(Clock::time_point now, Clock::duration interval)
    {
        if (now >= m_nextReport) {
            Report(now);
            m_nextReport = now + interval;
        }
    }

    void Read(Clock::time_point now)
    {
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            if (n == 0 || errno != EAGAIN) {
                m_closed = true;
            }
            return;
        }
        m_received.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end = m_received.find(kLineEnd); end != std::string::npos;
             end = m_received.find(kLineEnd, start)) {
            OnLine(std::string_view(m_received).substr(start, end - start), now);
            start = end + kLineEnd.size();
        }
        m_received.erase(0, start);
    }

    bool Closed() const { return m_closed; }
    std::size_t Sent() const { return m_sent; }
    std::size_t Unanswered() const { return m_sentAt.size(); }
    const std::vector<double>& LatenciesMs() const { return m_latenciesMs; }

private:
    void Report(Clock::time_point now)
    {
        const QString uuid = QStringLiteral("p") + QString::number(++m_sent, 16);
        m_sentAt.emplace(uuid.toStdString(), now);
        SendAll(m_fd, StateReport(uuid, QStringLiteral("QVPROBE0001")));
    }

    void OnLine(std::string_view line, Clock::time_point now)
    {
        try {
            const RPCResponse answer = HmdMessageCodec::DecodeResponse(line);
            if (!answer.response || !answer.response->uuid) {
                return;
            }
            const auto it = m_sentAt.find(answer.response->uuid->toStdString());
            if (it != m_sentAt.end()) {
                m_latenciesMs.push_back(Ms(now - it->second));
                m_sentAt.erase(it);
                ++m_answered;
            }
        } catch (const std::exception&) {
        }
    }

    int m_fd = -1;
    bool m_closed = false;
    std::size_t m_sent = 0;
    std::size_t m_answered = 0;
    Clock::time_point m_nextReport = Clock::now();
    std::unordered_map<std::string, Clock::time_point> m_sentAt;
    std::vector<double> m_latenciesMs;
    std::string m_received;
};

struct Options
{
    sockaddr_in console{};
    int idle = 0;
    int holdS = 30;
    int cycles = 0;
    int parallel = 8;
    bool report = false;
    Clock::duration probeInterval = 100ms;
    Clock::time_point deadline;
};

// Polls the given descriptors and the probe for up to timeout; the probe is
// served here, and revents of the others are left for the caller.
void PollWithProbe(std::vector<pollfd>& fds, Probe& probe, const Options& options, int timeoutMs)
{
    fds.push_back(pollfd{probe.Fd(), POLLIN, 0});
    const Clock::time_point now = Clock::now();
    probe.Tick(now, options.probeInterval);
    ::poll(fds.data(), fds.size(), timeoutMs);
    if (fds.back().revents != 0) {
        probe.Read(Clock::now());
    }
    fds.pop_back();
}

QJsonObject RunIdle(const Options& options, Probe& probe)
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
        if (fd < 0) {
            ++failed;
            continue;
        }
        fds.push_back(pollfd{fd, POLLOUT, 0});
        idle.push_back(Idle{Clock::now(), {}, false});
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
    const Clock::time_point holdEnd =
        std::min(options.deadline, Clock::now() + std::chrono::seconds(options.holdS));
    Clock::time_point nextProgress = Clock::now() + 10s;
    while (Clock::now() < holdEnd) {
        PollWithProbe(fds, probe, options, 20);
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < fds.size(); ++i) {
            pollfd& p = fds[i];
            if (p.fd < 0 || p.revents == 0) {
                continue;
            }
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
                p.events = POLLIN | POLLRDHUP;
                continue;
            }
            char byte = 0;
            const ssize_t n = ::recv(p.fd, &byte, 1, MSG_DONTWAIT);
            if (n > 0 || (n < 0 && errno == EAGAIN)) {
                continue; // the console never writes first; nothing to count
            }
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
    int stillOpen = 0;
    int neverOpened = 0;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].fd >= 0) {
            (idle[i].open ? stillOpen : neverOpened) += 1;
            ::close(fds[i].fd);
        }
    }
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
    return QJsonObject{{QStringLiteral("started"), static_cast<double>(fds.size())},
                       {QStringLiteral("opened"), opened},
                       {QStringLiteral("never_opened"), neverOpened},
                       {QStringLiteral("failed"), failed},
                       {QStringLiteral("closed_by_console"), static_cast<double>(lifetimesS.size())},
                       {QStringLiteral("median_lifetime_s"), Percentile(lifetimesS, 50, -1)}};
}

QJsonObject RunCycles(const Options& options, Probe& probe)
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
    const auto finish = [&](std::size_t i, bool ok) {
        ::close(fds[i].fd);
        fds[i] = pollfd{-1, 0, 0};
        slots[i].phase = Phase::Free;
        slots[i].received.clear();
        ok ? ++completed : ++failed;
    };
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
                    if (!sent) {
                        finish(i, false);
                    }
                }
                continue;
            }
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

int IntOption(const QCommandLineParser& parser, const QString& name, int low, int high)
{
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
    option("report", "In each cycle, send one state report and wait for its answer before closing.");
    option("probe-rate", "State reports per second of the probe headset.", "hz", "10");
    option("max-seconds", "End the run after this many seconds whatever is left (at most 3600).", "s", "600");
    parser.process(app);

    Options options;
    options.console.sin_family = AF_INET;
    options.console.sin_port =
        htons(static_cast<quint16>(IntOption(parser, QStringLiteral("port"), 1, 65535)));
    const QByteArray host = parser.value(QStringLiteral("host")).toLatin1();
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
    options.probeInterval =
        std::chrono::microseconds(1'000'000 / IntOption(parser, QStringLiteral("probe-rate"), 1, 1000));
    options.deadline =
        Clock::now() + std::chrono::seconds(IntOption(parser, QStringLiteral("max-seconds"), 1, kMaxSeconds));
    if ((options.idle > 0) == (options.cycles > 0)) {
        std::fprintf(stderr, "headset-crowd: give either --idle N or --cycles N (see --help)\n");
        return 2;
    }
    RaiseDescriptorLimit();

    Probe probe;
    if (!probe.Connect(options.console)) {
        std::fprintf(stderr, "headset-crowd: the probe headset got no answer from %s:%d\n", host.constData(),
                     ntohs(options.console.sin_port));
        return 1;
    }
    QJsonObject summary = options.idle > 0 ? RunIdle(options, probe) : RunCycles(options, probe);

    // Reports still unanswered a second after the run count as lost.
    const Clock::time_point settle = Clock::now() + 1s;
    while (probe.Unanswered() > 0 && Clock::now() < settle && !probe.Closed()) {
        pollfd p{probe.Fd(), POLLIN, 0};
        if (::poll(&p, 1, 50) == 1) {
            probe.Read(Clock::now());
        }
    }
    const std::vector<double>& latencies = probe.LatenciesMs();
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
    return probe.Unanswered() > 0 || probe.Closed() ? 1 : 0;
}

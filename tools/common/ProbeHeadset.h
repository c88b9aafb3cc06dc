#pragma once

// The probe headset of the measuring tools: a well-behaved headset on a plain
// non-blocking POSIX socket that sends state reports and times the console's
// answer to each ({"response":{"uuid":…,"code":0}}). The tools drive it from
// their own loop: poll() in headset-crowd, the Qt event loop in flood-probe.
// Plain sockets, so that what the probe costs is small and the figures are
// the console's.
#include "models/HmdMessages.h"
#include "protocol/HmdMessageCodec.h"

#include <QString>

#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace probe_headset {

using Clock = std::chrono::steady_clock;

// An answer that takes longer than this counts as failed.
inline constexpr std::chrono::seconds kStepTimeout{10};
inline constexpr std::string_view kLineEnd = "\r\n";

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A non-blocking connect from `from` (any local address when port and
// address are 0); -1 when no socket could be made.
inline int StartConnect(const sockaddr_in& to, const sockaddr_in& from)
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

inline bool ConnectSucceeded(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

inline std::string StateReport(const QString& uuid, const QString& serial)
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

inline bool SendAll(int fd, const std::string& bytes)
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
class ProbeHeadset
{
public:
    explicit ProbeHeadset(QString serial = QStringLiteral("QVPROBE0001"),
                          QString uuidPrefix = QStringLiteral("p"))
        : m_serial(std::move(serial)), m_uuidPrefix(std::move(uuidPrefix))
    {
    }
    ~ProbeHeadset()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ProbeHeadset(const ProbeHeadset&) = delete;
    ProbeHeadset& operator=(const ProbeHeadset&) = delete;

    // Connects and waits until the console has answered a first report: a
    // headset the console knows. False when either did not happen in time.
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

    // Measured from now on: what came before (the first report) is left out.
    void ResetFigures()
    {
        m_latenciesMs.clear();
        m_sentAt.clear();
        m_sent = 0;
        m_answered = 0;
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

    // Sends one report now, timed from now.
    void Report(Clock::time_point now)
    {
        const QString uuid = m_uuidPrefix + QString::number(++m_sent, 16);
        m_sentAt.emplace(uuid.toStdString(), now);
        if (!SendAll(m_fd, StateReport(uuid, m_serial))) {
            m_closed = true;
        }
    }

    bool Closed() const { return m_closed; }
    std::size_t Answered() const { return m_answered; }
    std::size_t Sent() const { return m_sent; }
    std::size_t Unanswered() const { return m_sentAt.size(); }
    const std::vector<double>& LatenciesMs() const { return m_latenciesMs; }

private:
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

    QString m_serial;
    QString m_uuidPrefix;
    int m_fd = -1;
    bool m_closed = false;
    std::size_t m_sent = 0;
    std::size_t m_answered = 0;
    Clock::time_point m_nextReport = Clock::now();
    std::unordered_map<std::string, Clock::time_point> m_sentAt;
    std::vector<double> m_latenciesMs;
    std::string m_received;
};

} // namespace probe_headset

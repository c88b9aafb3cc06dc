/*
 * An end-to-end check, on Linux only, that BroadcastService's datagram leaves the adapter's own
 * address from port 11114 over a real veth link. The ip tool builds two namespaces. A std::thread
 * enters the receiver namespace and waits on a plain POSIX socket, while a QThread enters the
 * sender namespace and hosts the service. The fake provider lists only the veth address, and the
 * service repeats passes until the receiver has one datagram or times out. Other platforms compile
 * a stub of the same test that always skips.
 */
#include "services/BroadcastService.h"

#include <gtest/gtest.h>

#if defined(__linux__)

#include "support/FakeNetworkAdapterProvider.h"
#include "support/RecordingLogService.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

// A real broadcast between two network namespaces joined by a veth pair: the
// console's side in one, a headset's listening socket in the other. Needs root
// and the ip tool; skipped where namespaces cannot be made.
namespace {

// The two veth ends share one /24 subnet.
constexpr const char* kSenderAddress = "10.211.77.1";
constexpr const char* kReceiverAddress = "10.211.77.2";
// The SO_RCVTIMEO limit makes the receiver give up rather than hang when nothing arrives.
constexpr int kReceiveLimitSeconds = 5;

// Gives ip ten seconds and counts success only on a normal exit with code 0. On failure, error
// gets the command line plus either ip's stderr or, if ip never finished, QProcess's error string.
bool Ip(const QStringList& arguments, QString* error = nullptr)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    const bool finished = ip.waitForFinished(10'000);
    const bool ok = finished && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
    if (!ok && error) {
        *error = QStringLiteral("ip ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                 (finished ? QString::fromLocal8Bit(ip.readAllStandardError()).trimmed() : ip.errorString());
    }
    return ok;
}

// Two namespaces "<prefix>s" and "<prefix>r" with veth ends "<prefix>s"/"<prefix>r".
class VethPair
{
public:
    // The process id keeps names distinct between concurrent runs; pid 4242 gives namespaces
    // qvb4242s and qvb4242r.
    VethPair() : m_prefix(QStringLiteral("qvb%1").arg(::getpid())) {}
    // Deletes both namespaces whether or not Create succeeded, and ignores any errors.
    ~VethPair()
    {
        Ip({QStringLiteral("netns"), QStringLiteral("del"), Sender()});
        Ip({QStringLiteral("netns"), QStringLiteral("del"), Receiver()});
    }
    QString Sender() const { return m_prefix + QLatin1Char('s'); }
    QString Receiver() const { return m_prefix + QLatin1Char('r'); }

    // The && chain stops at the first failing command, so error describes that step. The single
    // "link add" creates both veth ends directly inside their own namespaces.
    bool Create(QString& error)
    {
        const QString s = Sender();
        const QString r = Receiver();
        return Ip({QStringLiteral("netns"), QStringLiteral("add"), s}, &error) &&
               Ip({QStringLiteral("netns"), QStringLiteral("add"), r}, &error) &&
               Ip({QStringLiteral("link"), QStringLiteral("add"), s, QStringLiteral("netns"), s,
                   QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                   QStringLiteral("name"), r, QStringLiteral("netns"), r},
                  &error) &&
               Ip({QStringLiteral("-n"), s, QStringLiteral("addr"), QStringLiteral("add"),
                   QString::fromLatin1(kSenderAddress) + QStringLiteral("/24"), QStringLiteral("dev"), s},
                  &error) &&
               Ip({QStringLiteral("-n"), r, QStringLiteral("addr"), QStringLiteral("add"),
                   QString::fromLatin1(kReceiverAddress) + QStringLiteral("/24"), QStringLiteral("dev"), r},
                  &error) &&
               Ip({QStringLiteral("-n"), s, QStringLiteral("link"), QStringLiteral("set"), s,
                   QStringLiteral("up")},
                  &error) &&
               Ip({QStringLiteral("-n"), r, QStringLiteral("link"), QStringLiteral("set"), r,
                   QStringLiteral("up")},
                  &error);
    }

private:
    QString m_prefix;
};

// Moves the calling thread (only it) into the named namespace.
bool EnterNamespace(const QString& name)
{
    // ip netns add exposes each namespace as a file under /run/netns, which setns opens.
    const std::string path = "/run/netns/" + name.toStdString();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The descriptor is closed whether or not setns succeeded.
    const bool ok = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return ok;
}

// A non-empty error means payload and sender are unset.
struct Received
{
    std::string error;
    std::string payload;
    std::string sender;
};

// Waits, inside the receiver namespace, for one datagram on port 11114.
Received ReceiveOne(const QString& receiverNamespace)
{
    Received result;
    if (!EnterNamespace(receiverNamespace)) {
        result.error = std::string("setns: ") + std::strerror(errno);
        return result;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(BroadcastService::kPort);
    // INADDR_ANY lets the socket take broadcast traffic as well as datagrams addressed to
    // 10.211.77.2.
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    timeval limit{kReceiveLimitSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        result.error = std::string("bind: ") + std::strerror(errno);
        ::close(fd);
        return result;
    }
    char buffer[256];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n =
        ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) {
        result.error = std::string("recvfrom: ") + std::strerror(errno);
    } else {
        char address[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
        result.payload.assign(buffer, static_cast<size_t>(n));
        result.sender = std::string(address) + ":" + std::to_string(ntohs(from.sin_port));
    }
    ::close(fd);
    return result;
}

TEST(BroadcastVethTest, DatagramLeavesTheAdapterAddressFromPort11114)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "network namespaces need root; not running as root";
    }
    VethPair veth;
    QString error;
    if (!veth.Create(error)) {
        GTEST_SKIP() << "network namespaces cannot be made here: " << error.toStdString();
    }

    Received received;
    // The receiver gets its own std::thread because it switches namespace itself and then blocks
    // in recvfrom.
    std::thread receiver([&] { received = ReceiveOne(veth.Receiver()); });

    QThread senderThread;
    senderThread.start();
    QObject senderContext;
    // Moving the context object onto senderThread makes the invoked lambda run there.
    // BlockingQueuedConnection waits for it to finish, so entered is final before it is read.
    senderContext.moveToThread(&senderThread);
    bool entered = false;
    QMetaObject::invokeMethod(
        &senderContext, [&] { entered = EnterNamespace(veth.Sender()); }, Qt::BlockingQueuedConnection);

    RecordingLogService log;
    FakeNetworkAdapterProvider adapters;
    adapters.Set(
        {FakeNetworkAdapterProvider::Adapter(veth.Sender(), true, {QString::fromLatin1(kSenderAddress)})});
    // With a 50 ms interval, passes keep coming, so one of them lands after the receiver has
    // bound.
    auto service = std::make_unique<BroadcastService>(
        log, adapters, &senderThread, BroadcastService::Options{.interval = std::chrono::milliseconds(50)});
    // Only once the sending thread is inside its namespace may the limited
    // broadcast go out: there it can only reach the veth peer.
    if (entered) {
        service->Start();
    }
    // Returns after one datagram or the five-second timeout.
    receiver.join();
    service.reset();
    senderThread.quit();
    senderThread.wait();

    // The assertions come after all teardown, so an early return still leaves the thread joined
    // and VethPair's destructor to remove the namespaces.
    ASSERT_TRUE(entered) << "the sending thread could not enter its namespace";
    ASSERT_TRUE(received.error.empty()) << received.error;
    EXPECT_EQ(received.payload, "Quvan Quvan");
    // Source port 11114 and the veth address show the service bound to the listed adapter address
    // and kPort.
    EXPECT_EQ(received.sender, std::string(kSenderAddress) + ":11114");
    EXPECT_TRUE(log.Lines().isEmpty());
}

} // namespace

#else

TEST(BroadcastVethTest, DatagramLeavesTheAdapterAddressFromPort11114)
{
    GTEST_SKIP() << "network namespaces exist on Linux only";
}

#endif

#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>

// The battery level at which an idle headset goes on the charger.
inline constexpr float kDefaultChargeFrom = 0.15f;

// How one simulated headset behaves, including the faults it can play.
struct SimulatedHeadsetOptions
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 12345;
    int clientId = 1;
    QString serialNumber = QStringLiteral("QVSIM0001");
    QString deviceIp = QStringLiteral("192.168.50.101");
    std::chrono::milliseconds reportInterval{1000};
    float battery = 1.0f;
    // Battery change per report while no content runs; such a headset goes
    // on the charger at chargeFrom (0: never) and charges up to full.
    float batteryStep = 0.002f;
    float chargeFrom = kDefaultChargeFrom;
    bool charging = false;
    // Battery drain per report while content runs: the headset is on a
    // player's head, not on the charger.
    float gameBatteryStep = 0.002f;
    // How long the headset keeps trying to reach the console before it gives
    // up, and how long it waits between tries.
    std::chrono::milliseconds giveUpAfter{10000};
    std::chrono::milliseconds retryInterval{1000};

    bool neverAnswer = false;
    std::chrono::milliseconds answerDelay{0};
    bool sendGarbage = false;
    std::chrono::milliseconds dropAfter{0}; // 0: keeps the connection
    // Stops reporting, but keeps the connection, after this long (0: never),
    // as a frozen headset does.
    std::chrono::milliseconds silentAfter{0};
};

// A request the console sent to the headset, as the headset understood it.
struct HeadsetRequest
{
    QString function;
    QString uuid;
    QString name;  // "params"."name"
    QString extra; // "params"."extra", decoded
};

// One headset: connects to the console, reports its state every interval as
// a "module/deviceStatus" request, and answers the console's open and close
// requests with code 0.
class SimulatedHeadset final : public QObject
{
    Q_OBJECT
public:
    static constexpr float kChargeFrom = kDefaultChargeFrom;

    explicit SimulatedHeadset(SimulatedHeadsetOptions options, QObject* parent = nullptr);
    // The socket may say it disconnected while it is destroyed, after the
    // timers its handlers use are gone: it is cut off first.
    ~SimulatedHeadset() override;

    void Start();
    void Stop();

    const SimulatedHeadsetOptions& Options() const { return m_options; }
    int ReportsSent() const { return m_reportsSent; }
    int AnswersReceived() const { return m_answersReceived; }
    bool IsConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Whether content runs on the headset, and its package.
    bool IsContentRunning() const { return m_contentRunning; }
    const QString& RunningPackage() const { return m_runningPackage; }

    // The state report line (with CR LF) the headset sends next.
    QByteArray NextReport();
    // One printable line about a request.
    static QString Describe(const SimulatedHeadsetOptions& options, const HeadsetRequest& request);

Q_SIGNALS:
    void Connected();
    void Disconnected();
    // A try to reach the console failed; givingUp when it was the last.
    void ConnectFailed(const QString& reason, bool givingUp);
    void RequestReceived(const HeadsetRequest& request);
    // The console opened a package with these launch parameters ("extra"),
    // or closed the package that ran.
    void ContentStarted(const QString& package, const QString& launchParameters);
    void ContentStopped(const QString& package);

private:
    void SendReport();
    void OnReadyRead();
    void OnLine(const QByteArray& line);
    void Answer(const QByteArray& framedAnswer);
    void OnSocketError();
    void FollowContent(const HeadsetRequest& request);

    SimulatedHeadsetOptions m_options;
    QTcpSocket m_socket;
    QTimer m_reportTimer;
    QByteArray m_received;
    int m_reportsSent = 0;
    int m_answersReceived = 0;
    quint64 m_nextUuid = 1;
    bool m_contentRunning = false;
    QString m_runningPackage;
    QElapsedTimer m_sinceStart;
    QTimer m_retryTimer;
    bool m_stopped = false;
};

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>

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
    // Battery change per report; the headset charges from kChargeFrom up to full.
    float batteryStep = 0.002f;
    bool charging = false;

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
    static constexpr float kChargeFrom = 0.15f;

    explicit SimulatedHeadset(SimulatedHeadsetOptions options, QObject* parent = nullptr);

    void Start();
    void Stop();

    const SimulatedHeadsetOptions& Options() const { return m_options; }
    int ReportsSent() const { return m_reportsSent; }
    int AnswersReceived() const { return m_answersReceived; }
    bool IsConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // The state report line (with CR LF) the headset sends next.
    QByteArray NextReport();
    // One printable line about a request.
    static QString Describe(const SimulatedHeadsetOptions& options, const HeadsetRequest& request);

Q_SIGNALS:
    void Connected();
    void Disconnected();
    void RequestReceived(const HeadsetRequest& request);

private:
    void SendReport();
    void OnReadyRead();
    void OnLine(const QByteArray& line);
    void Answer(const QByteArray& framedAnswer);

    SimulatedHeadsetOptions m_options;
    QTcpSocket m_socket;
    QTimer m_reportTimer;
    QByteArray m_received;
    int m_reportsSent = 0;
    int m_answersReceived = 0;
    quint64 m_nextUuid = 1;
};

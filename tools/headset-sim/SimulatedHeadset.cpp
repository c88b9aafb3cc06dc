/*
 * Plays a headset against the console: after connecting it sends a state report at once and then
 * on a timer, and it answers each request line with an acknowledgement, after an optional delay.
 * Open and close library requests set whether content runs, which changes how the battery level
 * moves in the reports. Until the first report is sent, connect errors are retried every
 * retryInterval until giveUpAfter. Options can drop the connection, stop reporting, prefix
 * garbage, or never answer.
 */
#include "SimulatedHeadset.h"

#include "protocol/HRequestFunction.h"
#include "protocol/HmdMessageCodec.h"
#include "protocol/HmdUuidJsonConverter.h"
#include "protocol/JsonReading.h"

#include <QPointer>

#include <utility>

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
// Written before each report when sendGarbage is set; it begins with a control byte, is not JSON,
// and ends with a line end of its own.
const QByteArray kGarbage = QByteArrayLiteral("\x01garbage{not json\r\n");

} // namespace

SimulatedHeadset::SimulatedHeadset(SimulatedHeadsetOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    m_reportTimer.setInterval(m_options.reportInterval);
    connect(&m_reportTimer, &QTimer::timeout, this, &SimulatedHeadset::SendReport);
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        Q_EMIT Connected();
        SendReport();
        m_reportTimer.start();
        // Both timers start anew at each connection; dropAfter calls Stop, so nothing reconnects,
        // while silentAfter stops only the reports, and the headset stays connected and still
        // answers.
        if (m_options.dropAfter.count() > 0) {
            QTimer::singleShot(m_options.dropAfter, this, &SimulatedHeadset::Stop);
        }
        if (m_options.silentAfter.count() > 0) {
            QTimer::singleShot(m_options.silentAfter, &m_reportTimer, &QTimer::stop);
        }
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        m_reportTimer.stop();
        Q_EMIT Disconnected();
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, &SimulatedHeadset::OnReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &SimulatedHeadset::OnSocketError);
    m_retryTimer.setSingleShot(true);
    // A Stop between scheduling and firing cancels the retry.
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (!m_stopped) {
            m_socket.connectToHost(m_options.host, m_options.port);
        }
    });
}

SimulatedHeadset::~SimulatedHeadset()
{
    // Cuts the socket's links to this object first, so signals the socket emits while it is being
    // destroyed do not reach this object's handlers.
    m_socket.disconnect(this);
}

void SimulatedHeadset::Start()
{
    m_stopped = false;
    m_sinceStart.start();
    m_socket.connectToHost(m_options.host, m_options.port);
}

void SimulatedHeadset::Stop()
{
    m_stopped = true;
    m_retryTimer.stop();
    m_reportTimer.stop();
    m_socket.abort();
}

void SimulatedHeadset::OnSocketError()
{
    // Errors of an established connection end in Disconnected; this is
    // about reaching the console at all.
    if (m_stopped || m_reportsSent > 0 || m_socket.state() == QAbstractSocket::ConnectedState) {
        return;
    }
    const QString reason = m_socket.errorString();
    // Gives up when waiting one more interval would pass giveUpAfter: 9 s elapsed plus a 2 s retry
    // against a 10 s limit gives up now.
    const bool givingUp =
        std::chrono::milliseconds(m_sinceStart.elapsed()) + m_options.retryInterval > m_options.giveUpAfter;
    Q_EMIT ConnectFailed(reason, givingUp);
    if (givingUp) {
        m_stopped = true;
        return;
    }
    m_socket.abort();
    m_retryTimer.start(m_options.retryInterval);
}

QByteArray SimulatedHeadset::NextReport()
{
    // Content running drains gameBatteryStep and stops charging; charging adds batteryStep until
    // 1.0; otherwise the battery drains and starts charging once it is at or below chargeFrom.
    // With 0.21, step 0.02 and chargeFrom 0.2, the next report has 0.19 and is charging.
    if (m_contentRunning) {
        m_options.charging = false;
        m_options.battery = std::max(0.0f, m_options.battery - m_options.gameBatteryStep);
    } else if (m_options.charging) {
        m_options.battery = std::min(1.0f, m_options.battery + m_options.batteryStep);
        m_options.charging = m_options.battery < 1.0f;
    } else {
        m_options.battery = std::max(0.0f, m_options.battery - m_options.batteryStep);
        m_options.charging = m_options.chargeFrom > 0.0f && m_options.battery <= m_options.chargeFrom;
    }
    HmdState state;
    state.headset_battery = m_options.battery;
    state.left_controller_battery = 0.8f;
    state.right_controller_battery = 0.7f;
    state.is_charge = m_options.charging;
    state.equipment_sn = m_options.serialNumber;
    state.device_ip = m_options.deviceIp;
    const HmdRequest<HmdState> report{
        m_options.clientId,
        HmdRequestData<HmdState>{QStringLiteral("s") + QString::number(m_nextUuid++, 16),
                                 QString::fromLatin1(HmdMessageCodec::kDeviceStatusFunction), state}};
    return QByteArray::fromStdString(HmdMessageCodec::Frame(HmdMessageCodec::Encode(report)));
}

void SimulatedHeadset::SendReport()
{
    if (!IsConnected()) {
        return;
    }
    if (m_options.sendGarbage) {
        m_socket.write(kGarbage);
    }
    m_socket.write(NextReport());
    ++m_reportsSent;
}

void SimulatedHeadset::OnReadyRead()
{
    m_received += m_socket.readAll();
    qsizetype start = 0;
    // Lines end in CRLF; empty lines are skipped, and a trailing partial line stays in m_received
    // for the next read.
    for (qsizetype end = m_received.indexOf(kLineEnd); end >= 0; end = m_received.indexOf(kLineEnd, start)) {
        if (end > start) {
            OnLine(m_received.mid(start, end - start));
        }
        start = end + kLineEnd.size();
    }
    m_received.remove(0, start);
}

void SimulatedHeadset::OnLine(const QByteArray& line)
{
    JsonReading::Json root;
    try {
        root = JsonReading::Parse(line);
    } catch (const std::exception&) {
        return; // a real headset ignores what it cannot read
    }
    if (!root.is_object()) {
        return;
    }
    // Any object with a non-null response counts as an answer; it is not matched against the
    // reports sent.
    if (const JsonReading::Json* response = JsonReading::Find(root, "response");
        response && !response->is_null()) {
        ++m_answersReceived;
        return;
    }
    const JsonReading::Json* body = JsonReading::Find(root, "request");
    if (!body || !body->is_object()) {
        return;
    }
    HeadsetRequest request;
    std::optional<QString> uuid;
    try {
        JsonReading::ReadString(*body, "function", request.function);
        if (const JsonReading::Json* token = JsonReading::Find(*body, "uuid")) {
            uuid = HmdUuidJsonConverter::Read(*token);
        }
        if (const JsonReading::Json* params = JsonReading::Find(*body, "params");
            params && params->is_object()) {
            JsonReading::ReadString(*params, "name", request.name);
            JsonReading::ReadString(*params, "extra", request.extra);
        }
    } catch (const std::exception&) {
        return;
    }
    // A request without a uuid is shown with an empty one, while the acknowledgement is built from
    // the optional itself.
    request.uuid = uuid.value_or(QString());
    Q_EMIT RequestReceived(request);
    // With neverAnswer the request is still reported, but the content state does not follow it
    // either.
    if (m_options.neverAnswer) {
        return;
    }
    FollowContent(request);
    const QByteArray answer = QByteArray::fromStdString(
        HmdMessageCodec::Frame(HmdMessageCodec::Encode(HmdMessageCodec::MakeAcknowledgement(uuid))));
    if (m_options.answerDelay.count() > 0) {
        // The delayed answer is held by value; Answer checks the connection only when it fires, so
        // an answer due on a dropped connection is discarded.
        QTimer::singleShot(m_options.answerDelay, this, [this, answer] { Answer(answer); });
    } else {
        Answer(answer);
    }
}

void SimulatedHeadset::FollowContent(const HeadsetRequest& request)
{
    if (request.function == QLatin1String(HRequestFunction::kOpenLibrary)) {
        m_contentRunning = true;
        m_runningPackage = request.name;
        Q_EMIT ContentStarted(request.name, request.extra);
    } else if (request.function == QLatin1String(HRequestFunction::kCloseLibrary) && m_contentRunning &&
               (request.name.isEmpty() || request.name == m_runningPackage)) {
        m_contentRunning = false;
        Q_EMIT ContentStopped(std::exchange(m_runningPackage, QString()));
    }
}

void SimulatedHeadset::Answer(const QByteArray& framedAnswer)
{
    if (IsConnected()) {
        m_socket.write(framedAnswer);
    }
}

QString SimulatedHeadset::Describe(const SimulatedHeadsetOptions& options, const HeadsetRequest& request)
{
    return QStringLiteral("headset %1 (%2) asked %3 uuid=%4 name=%5 extra=%6")
        .arg(options.clientId)
        .arg(options.serialNumber, request.function, request.uuid, request.name, request.extra);
}

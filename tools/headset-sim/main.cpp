// headset-sim: N simulated headsets against a console's headset server.
//
//   headset-sim [--host 127.0.0.1] [--port 12345] [--count 3] [--interval 1000]
//               [--never-answer] [--answer-delay MS] [--garbage] [--drop-after S]
//               [--reuse-serial N] [--duration 60] [--first N] [--battery 0.15]
//               [--silent-after S]
//
// Each headset reports its state every interval and answers the console's
// open/close requests; every request it receives is printed on one line.
#include "SimulatedHeadset.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kDefaultCount = 3;
constexpr int kDefaultIntervalMs = 1000;
constexpr int kDefaultDurationS = 60;

void Print(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int IntOption(const QCommandLineParser& parser, const QString& name, int fallback)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("headset-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated VR headsets for the console's headset server."));
    parser.addHelpOption();
    const auto option = [&parser](const char* name, const char* help, const char* valueName = nullptr,
                                  const char* defaultValue = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help));
        if (valueName) {
            o.setValueName(QString::fromLatin1(valueName));
            if (defaultValue) {
                o.setDefaultValue(QString::fromLatin1(defaultValue));
            }
        }
        parser.addOption(o);
    };
    option("host", "Console address.", "address", "127.0.0.1");
    option("port", "Console headset port.", "port", "12345");
    option("count", "Number of headsets.", "n", "3");
    option("interval", "Milliseconds between state reports.", "ms", "1000");
    option("never-answer", "Never answer the console's requests.");
    option("answer-delay", "Answer the console's requests this many milliseconds late.", "ms", "0");
    option("garbage", "Send a line that is not JSON before every state report.");
    option("drop-after", "Drop the connection after this many seconds.", "s", "0");
    option("reuse-serial", "Headset N reports the serial number of headset 1.", "n", "0");
    option("duration", "Stop after this many seconds.", "s", "60");
    option("first", "Number of the first headset (serial QVSIM<first>...), to run several simulators.", "n",
           "1");
    option("battery", "Battery level of every headset at start, 0 to 1 (default: 100 %, 90 %, ... 30 %).",
           "level");
    option("silent-after", "Stop reporting, but stay connected, after this many seconds.", "s", "0");
    parser.process(app);

    const int count = std::max(1, IntOption(parser, QStringLiteral("count"), kDefaultCount));
    const int reuseSerial = IntOption(parser, QStringLiteral("reuse-serial"), 0);
    const int durationS = std::max(1, IntOption(parser, QStringLiteral("duration"), kDefaultDurationS));

    std::vector<std::unique_ptr<SimulatedHeadset>> headsets;
    int running = count;
    const int first = std::max(1, IntOption(parser, QStringLiteral("first"), 1));
    bool batteryOk = false;
    const float battery = parser.value(QStringLiteral("battery")).toFloat(&batteryOk);
    for (int i = first; i < first + count; ++i) {
        SimulatedHeadsetOptions o;
        o.host = parser.value(QStringLiteral("host"));
        o.port = static_cast<quint16>(IntOption(parser, QStringLiteral("port"), 12345));
        o.clientId = i;
        o.serialNumber = QStringLiteral("QVSIM%1").arg(i == reuseSerial ? 1 : i, 4, 10, QLatin1Char('0'));
        o.deviceIp = QStringLiteral("192.168.50.%1").arg(100 + i % 150);
        o.reportInterval =
            std::chrono::milliseconds(IntOption(parser, QStringLiteral("interval"), kDefaultIntervalMs));
        o.battery = batteryOk ? std::clamp(battery, 0.0f, 1.0f) : 1.0f - 0.1f * static_cast<float>(i % 8);
        o.silentAfter = std::chrono::seconds(IntOption(parser, QStringLiteral("silent-after"), 0));
        o.neverAnswer = parser.isSet(QStringLiteral("never-answer"));
        o.answerDelay = std::chrono::milliseconds(IntOption(parser, QStringLiteral("answer-delay"), 0));
        o.sendGarbage = parser.isSet(QStringLiteral("garbage"));
        o.dropAfter = std::chrono::seconds(IntOption(parser, QStringLiteral("drop-after"), 0));

        auto headset = std::make_unique<SimulatedHeadset>(o);
        SimulatedHeadset* h = headset.get();
        QObject::connect(h, &SimulatedHeadset::Connected, [h] {
            Print(QStringLiteral("headset %1 (%2) connected")
                      .arg(h->Options().clientId)
                      .arg(h->Options().serialNumber));
        });
        QObject::connect(h, &SimulatedHeadset::Disconnected, [h, &running] {
            Print(QStringLiteral("headset %1 (%2) disconnected")
                      .arg(h->Options().clientId)
                      .arg(h->Options().serialNumber));
            if (--running == 0) {
                QCoreApplication::quit();
            }
        });
        QObject::connect(h, &SimulatedHeadset::RequestReceived, [h](const HeadsetRequest& r) {
            Print(SimulatedHeadset::Describe(h->Options(), r));
        });
        headsets.push_back(std::move(headset));
    }
    for (auto& h : headsets) {
        h->Start();
    }
    QTimer::singleShot(std::chrono::seconds(durationS), &app, &QCoreApplication::quit);
    const int result = QCoreApplication::exec();
    for (auto& h : headsets) {
        h->Stop();
    }
    return result;
}

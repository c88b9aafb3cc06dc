/*
 * Runs the device panel end to end: a headset server bound to the loopback address on a port the
 * system picks, the panel view model over it with fake settings and launcher, and a separate
 * simulator process that connects two headsets to that port. The test waits until the view model
 * lists both with device ids, then builds the QML panel in a window and reads the sequence and
 * serial texts its delegates show. A screenshot is saved only when QUVAN_SHOT_DIR names a
 * directory.
 */
#include "app/App.h"
#include "concurrency/NetworkThread.h"
#include "services/HmdDeviceService.h"
#include "services/IdGenerateSource.h"
#include "services/LaunchParameterRecordService.h"
#include "support/EventLoopWait.h"
#include "support/RecordingAlertSink.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeProcessLauncherService.h"
#include "support/launch/FakeSettingsService.h"
#include "viewmodels/DevicePanelViewModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Walks the visual tree depth first through childItems, appending the text property of every item
// whose objectName equals name; the order is the tree's, so callers sort before comparing.
void CollectTexts(QQuickItem* item, const QString& name, QStringList& texts)
{
    if (item->objectName() == name) {
        texts.append(item->property("text").toString());
    }
    for (auto* child : item->childItems()) {
        CollectTexts(child, name, texts);
    }
}

// The device panel view over the real headset server on 127.0.0.1, with two
// simulated headsets connected from a separate process.
TEST(DevicePanelWithSimulatorTest, ShowsTwoSimulatedHeadsets)
{
    RecordingLogService log;
    // Stops before the log goes: the server's worker logs until it is deleted.
    NetworkThread network;
    HmdDeviceService::Options options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    // Port 0 lets the system choose a free port; ListeningPort() then hands the real one to the
    // simulator, after StartSocket has run.
    options.port = 0;
    HmdDeviceService server(log, network.Thread(), options);
    server.StartSocket();
    FakeSettingsService settings;
    FakeProcessLauncherService processes;
    LaunchParameterRecordService records(log);
    IdGenerateSource ids(IDGenerate::Shared());
    RecordingAlertSink alerts;
    DevicePanelViewModel panel({server, settings, processes, log, records, ids, alerts});

    // The simulator is looked up relative to the test executable's directory; a missing or
    // non-executable file fails the test and prints the path.
    const QString simulatorPath =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/headset-sim/headset-sim");
    ASSERT_TRUE(QFileInfo(simulatorPath).isExecutable()) << simulatorPath.toStdString();
    QProcess simulator;
    // Asks for two headsets, matching the two rows waited for below; interval and duration are
    // passed to the simulator as given.
    simulator.start(simulatorPath,
                    {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                     QString::number(server.ListeningPort()), QStringLiteral("--count"), QStringLiteral("2"),
                     QStringLiteral("--interval"), QStringLiteral("200"), QStringLiteral("--duration"),
                     QStringLiteral("30")});
    ASSERT_TRUE(simulator.waitForStarted(5000));
    // The wait's result is kept rather than asserted at once, so the simulator is still stopped
    // before any assertion can leave the test; two rows alone are not enough, both must carry a
    // non-empty device id.
    const bool reported = WaitUntil([&panel] {
        const auto& rows = panel.DeviceList()->Devices()->Items();
        return rows.size() == 2 && !rows[0]->DeviceId().isEmpty() && !rows[1]->DeviceId().isEmpty();
    });

    QQmlEngine engine;
    PrepareQmlEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quvan/controls/DevicePanelControl.qml")));
    // createWithInitialProperties sets viewModel before the component finishes, so bindings never
    // see it unset.
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&panel)}})));
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    QQuickWindow window;
    window.setColor(QColor(0x11, 0x1C, 0x3E)); // the card the tab sits on
    window.resize(880, 420);
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(880, 420));
    window.show();
    Settle(100); // let the view settle

    // Stopped before the assertion on reported, which would otherwise return early with the
    // process still running.
    simulator.kill();
    simulator.waitForFinished(5000);
    ASSERT_TRUE(reported);

    QStringList sequences;
    QStringList serials;
    CollectTexts(root.get(), QStringLiteral("sequenceText"), sequences);
    CollectTexts(root.get(), QStringLiteral("serialText"), serials);
    // Sorted because the tree walk's order follows the delegates, not the sequence numbers.
    sequences.sort();
    serials.sort();
    EXPECT_EQ(sequences, (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
    EXPECT_EQ(serials, (QStringList{QStringLiteral("QVSIM0001"), QStringLiteral("QVSIM0002")}));

    if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
        window.grabWindow().save(QString::fromLocal8Bit(dir) + QStringLiteral("/device-panel-simulated.png"));
    }
    // Reset here so the panel is deleted while the window it is parented to still exists; the
    // window, declared later, would otherwise be destroyed first.
    root.reset();
}

} // namespace

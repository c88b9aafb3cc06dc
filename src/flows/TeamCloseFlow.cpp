/*
 * Decides which connected headsets belong to an ending team and sends close requests to them.
 * HeadsetsOf matches the launch records to connected headsets by serial number, and ClosePackages
 * chooses the package names. CloseContentOn walks headsets, then packages, and waits for each
 * answer before sending the next request. It reports each request through the observer and counts
 * the headsets that left any close unconfirmed.
 */
#include "flows/TeamCloseFlow.h"

#include "protocol/HmdRequestBuilder.h"

#include <QPointer>
#include <QSet>

#include <exception>

namespace {

// Serial numbers, team and player ids match as the launch records match
// them: trimmed, ignoring letter case.
QString Key(const QString& text)
{
    return text.trimmed().toUpper();
}

} // namespace

TeamCloseFlow::TeamCloseFlow(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
}

TeamHeadsets TeamCloseFlow::HeadsetsOf(const TeamSnapshot& team) const
{
    TeamHeadsets headsets;
    // all is filled before any early return, so a caller gets every connected headset even when
    // own stays empty and isKnown is false.
    headsets.all = m_services.hmd.GetConnectedClients();
    const QString teamKey = Key(team.Id);
    if (teamKey.isEmpty() || !m_services.records) {
        return headsets;
    }
    const QList<LaunchParameterRecord> launches = m_services.records->LaunchesOfTeam(team.Id);
    QSet<QString> launchedPlayers;
    QSet<QString> serials;
    for (const LaunchParameterRecord& launch : launches) {
        launchedPlayers.insert(Key(launch.PlayerId));
        const QString serial = Key(launch.DeviceId);
        // A headset started into another team since then runs that team's content.
        const std::optional<LaunchParameterRecord> latest =
            serial.isEmpty() ? std::nullopt : m_services.records->LatestLaunchOnDevice(launch.DeviceId);
        if (latest && Key(latest->TeamId) == teamKey) {
            serials.insert(serial);
        }
    }
    // A player the bridge reports in the team without a launch from this
    // console runs on a headset the console cannot name.
    bool everyPlayerLaunched = true;
    // A single reported player missing from the launch records makes the whole team unknown. A
    // team with no players passes this loop.
    for (const PlayerSnapshot& player : team.Players) {
        everyPlayerLaunched = everyPlayerLaunched && launchedPlayers.contains(Key(player.Id));
    }
    headsets.isKnown = !serials.isEmpty() && everyPlayerLaunched && m_services.serialOfClient;
    if (!headsets.isKnown) {
        return headsets;
    }
    for (const HmdSocketClientInfo& client : std::as_const(headsets.all)) {
        // A headset that has reported no serial yet gives an empty key, which never matches, so it
        // is left out of own.
        if (serials.contains(Key(m_services.serialOfClient(client.Id)))) {
            headsets.own.append(client);
        }
    }
    return headsets;
}

QStringList TeamCloseFlow::ClosePackages() const
{
    QStringList packages;
    if (const ContentControlSetting* setting = m_services.settings.Setting()) {
        packages.append(setting->PackageName);
    }
    // The test package is always added, and a configured name equal to it is kept only once.
    packages.append(kTestPackage);
    QStringList result;
    for (const QString& package : packages) {
        // Blank names are dropped, but kept names are not trimmed. Repeats are compared exactly,
        // so names differing only in case both stay.
        if (!package.trimmed().isEmpty() && !result.contains(package)) {
            result.append(package);
        }
    }
    return result;
}

QCoro::Task<int> TeamCloseFlow::CloseContentOn(QList<HmdSocketClientInfo> headsets, QStringList packages,
                                               CloseObserver observer)
{
    // The flow may be destroyed while a request is awaited. self then turns null, and the
    // coroutine returns the count so far without touching members.
    QPointer<TeamCloseFlow> self(this);
    int unconfirmed = 0;
    for (qsizetype row = 0; row < headsets.size(); ++row) {
        const int client = headsets.at(row).Id;
        // A headset counts as confirmed only if every package close on it ended Answered.
        bool confirmed = true;
        for (qsizetype i = 0; i < packages.size(); ++i) {
            const QString& package = packages.at(i);
            if (observer.sent) {
                observer.sent(static_cast<int>(row), static_cast<int>(i));
            }
            CloseRequestOutcome outcome = CloseRequestOutcome::Answered;
            try {
                RPCRequest request = HmdRequestBuilder::Close(
                    m_services.ids.NextStringId(), CloseLibrary{HmdRequestBuilder::kApkType, package});
                // Named task: GCC 12 mishandles temporaries inside a co_await expression.
                auto sending = m_services.hmd.SendRequest(client, std::move(request));
                // Each request is awaited before the next one goes out. With 3 headsets and 2
                // packages, six requests run strictly one after another.
                const std::optional<RPCResponse> answer = co_await std::move(sending);
                if (!self) {
                    co_return unconfirmed;
                }
                m_services.log.Log(QStringLiteral("Sent closeLibrary ") + package +
                                   QStringLiteral(" to device ") + QString::number(client));
                if (!answer) {
                    // No answer: the headset went away (a failure) or kept
                    // silent until the time-out.
                    const bool gone = !m_services.hmd.GetConnectedClientIds().contains(client);
                    outcome = gone ? CloseRequestOutcome::Failed : CloseRequestOutcome::TimedOut;
                    m_services.log.LogWarning(
                        QStringLiteral("No answer to closeLibrary ") + package +
                        QStringLiteral(" from device ") + QString::number(client) +
                        (gone ? QStringLiteral(": device disconnected") : QStringLiteral(": timed out")));
                }
            } catch (const std::exception& error) {
                // An exception from building or sending the request also lands here. The same
                // liveness check guards the log call.
                if (!self) {
                    co_return unconfirmed;
                }
                outcome = CloseRequestOutcome::Failed;
                m_services.log.LogError(QStringLiteral("Failed to send closeLibrary ") + package +
                                        QStringLiteral(" to device ") + QString::number(client) +
                                        QStringLiteral(": ") + QString::fromUtf8(error.what()));
            }
            confirmed = confirmed && outcome == CloseRequestOutcome::Answered;
            if (observer.ended) {
                observer.ended(static_cast<int>(row), static_cast<int>(i), outcome);
            }
        }
        // Example: 3 headsets where only the second missed a single answer yields 1.
        unconfirmed += confirmed ? 0 : 1;
    }
    co_return unconfirmed;
}

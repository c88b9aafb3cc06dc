/*
 * Reacts to the panel's save and new-key requests. Apply chooses between stopping, leaving a
 * server that already listens on the saved port, and restarting on the new port after the secrets
 * are loaded; once the server listens, it connects the publisher to it. Action requests from the
 * server go straight to the publisher. The key and token live in two files in the settings folder
 * and reach the server before it starts, and the panel is told the running address or why the
 * floor view stopped.
 */
#include "viewmodels/FloorViewController.h"

#include "floorview/FloorViewSecretFile.h"
#include "floorview/FloorViewServer.h"
#include "services/ILogService.h"
#include "services/ISettingsService.h"
#include "viewmodels/FloorViewConfigViewModel.h"
#include "viewmodels/FloorViewPublisher.h"

#include <QDir>

FloorViewController::FloorViewController(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts))
{
    connect(&m_parts.config, &FloorViewConfigViewModel::ApplyRequested, this, &FloorViewController::Apply);
    connect(&m_parts.config, &FloorViewConfigViewModel::NewKeyRequested, this,
            &FloorViewController::MakeNewKey);
    connect(&m_parts.server, &FloorViewServer::ActionRequested, &m_parts.publisher,
            &FloorViewPublisher::Apply);
}

void FloorViewController::Apply()
{
    const ContentControlSetting* setting = m_parts.settings.Setting();
    // With no settings or the floor view disabled, both parts stop and the panel shows stopped
    // with no error.
    if (!setting || !setting->FloorViewEnabled) {
        m_parts.publisher.Stop();
        m_parts.server.Stop();
        m_parts.config.ShowStopped({});
        return;
    }
    // Already listening on the saved port: the server keeps running and only the panel is
    // refreshed.
    if (m_parts.server.IsListening() && m_parts.server.Port() == setting->FloorViewPort) {
        ShowRunning();
        return;
    }
    m_parts.publisher.Stop();
    m_parts.server.Stop();
    // When a secret is missing, the panel names the two files; the details are in the log written
    // by LoadSecrets.
    if (!LoadSecrets()) {
        m_parts.config.ShowStopped(
            QStringLiteral("%1, %2").arg(QLatin1String(kKeyFileName), QLatin1String(kTokenFileName)));
        return;
    }
    const QString error =
        m_parts.server.Start(m_parts.bindAddress, static_cast<quint16>(setting->FloorViewPort));
    // An empty string means the server listens; any other text is the system's reason, shown to
    // the operator.
    if (!error.isEmpty()) {
        m_parts.config.ShowStopped(error);
        return;
    }
    // Each state the publisher makes is handed to the server through this callback.
    m_parts.publisher.Start([server = &m_parts.server](std::shared_ptr<const FloorViewState> state) {
        server->Publish(std::move(state));
    });
    ShowRunning();
}

void FloorViewController::MakeNewKey()
{
    const FloorViewSecretFile file(QDir(m_parts.settingsFolder).filePath(QLatin1String(kKeyFileName)));
    const FloorViewSecretFile::Result made = file.Replace();
    // An empty secret means the file could not be written; the old key stays in force and nothing
    // is shown anew.
    if (made.Secret.isEmpty()) {
        m_parts.log.LogError(QStringLiteral("Floor view: no new key, ") + file.Path() +
                             QStringLiteral(" could not be written: ") + made.Error);
        return;
    }
    m_key = made.Secret;
    // Only the key changes; the metrics token stays as it was.
    m_parts.server.SetSecrets(m_key, m_metricsToken);
    m_parts.log.Log(QStringLiteral("Floor view: a new key was made; every open page ended"));
    // While stopped, the next Apply reads the new key back from its file.
    if (m_parts.server.IsListening()) {
        ShowRunning();
    }
}

bool FloorViewController::LoadSecrets()
{
    const QDir folder(m_parts.settingsFolder);
    const FloorViewSecretFile keyFile(folder.filePath(QLatin1String(kKeyFileName)));
    const FloorViewSecretFile tokenFile(folder.filePath(QLatin1String(kTokenFileName)));
    const FloorViewSecretFile::Result key = keyFile.LoadOrMake();
    const FloorViewSecretFile::Result token = tokenFile.LoadOrMake();
    // Both files are loaded or made before either is checked; the key is checked first, so a key
    // failure returns before the token's result is logged.
    for (const auto& [file, result] : {std::pair{&keyFile, &key}, std::pair{&tokenFile, &token}}) {
        if (result->Secret.isEmpty()) {
            m_parts.log.LogError(QStringLiteral("Floor view: ") + file->Path() +
                                 QStringLiteral(" could not be read or written: ") + result->Error);
            return false;
        }
        if (result->Made) {
            m_parts.log.Log(QStringLiteral("Floor view: a new secret was made in ") + file->Path());
        }
    }
    // The server gets the secrets only once both are non-empty.
    m_key = key.Secret;
    m_metricsToken = token.Secret;
    m_parts.server.SetSecrets(m_key, m_metricsToken);
    return true;
}

void FloorViewController::ShowRunning()
{
    const QString address = QStringLiteral("http://") + m_parts.settings.GetLocalIPAddress() +
                            QLatin1Char(':') + QString::number(m_parts.server.Port()) + QLatin1Char('/');
    m_parts.config.ShowRunning(m_parts.server.Port(), address,
                               address + QStringLiteral("?key=") + QString::fromLatin1(m_key));
}

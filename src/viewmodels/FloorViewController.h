#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class FloorViewConfigViewModel;
class FloorViewPublisher;
class FloorViewServer;
class ILogService;
class ISettingsService;

// Turns the floor view on and off as the saved settings say: the venue's
// key and the monitoring's token (made on first enable, each in its file
// beside setting.json), the listening port, the states handed to the
// server, and what the configuration panel shows of it.
class FloorViewController final : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kKeyFileName = "floor-view-key.txt";
    static constexpr const char* kTokenFileName = "metrics-token.txt";

    struct Parts
    {
        ISettingsService& settings;
        ILogService& log;
        FloorViewServer& server;
        FloorViewPublisher& publisher;
        FloorViewConfigViewModel& config;
        // Where setting.json is; the secrets' files stand beside it.
        QString settingsFolder;
        // Tablets reach the console over the venue's network.
        QHostAddress bindAddress = QHostAddress::Any;
    };

    explicit FloorViewController(Parts parts, QObject* parent = nullptr);

    // Follows the saved settings: starts, moves to another port, or stops.
    void Apply();
    // A new key: every open page ends, the panel shows the new address.
    void MakeNewKey();

private:
    bool LoadSecrets();
    void ShowRunning();

    Parts m_parts;
    QByteArray m_key;
    QByteArray m_metricsToken;
};

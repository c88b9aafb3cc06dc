#pragma once

#include <QString>
#include <cstdint>

// The console's persistent settings, kept in setting.json beside the program.
// Member order is the order of the members in the file. A null QString is a
// string the file did not hold (JSON null); it is left out when written.
struct ContentControlSetting
{
    QString ContentName = QStringLiteral("");
    QString LogicServerIP = QStringLiteral("127.0.0.1");
    std::int32_t LogicServerPort = 9258;
    QString BridgeServerIP = QStringLiteral("127.0.0.1");
    std::int32_t BridgeServerPort = 7799;
    QString FileUpdateURL = QStringLiteral("");
    QString MaxServerIP = QStringLiteral("127.0.0.1");
    std::int32_t MaxServerPort = 8000;
    QString MaxConfigUpdateURL = QStringLiteral("");
    QString ContentExecutablePath = QStringLiteral("");
    QString ProcessName = QStringLiteral("");
    QString PackageName = QStringLiteral("");
    bool IsCheckData = false;
    float OriginX = 0.0f;
    float OriginY = 0.0f;
    float OriginRotation = 0.0f;
    float GameLength = 10.0f;
    float GameWidth = 10.0f;
    float GameDuration = 100.0f;
    QString MapFilePath = QStringLiteral("");
    QString AvatarResourceName = QStringLiteral("");
    QString AvatarSkinResourceName = QStringLiteral("");
    // The operator's language: null (not written) for Chinese, the language
    // of the console's texts; "en" for English. Only an operator who picks
    // another language has it in the file.
    QString Language;
    // The floor view for the staff's tablets and the venue's monitoring:
    // off, and out of the file, until an operator turns it on.
    bool FloorViewEnabled = false;
    std::int32_t FloorViewPort = 8088;
    // How long and how much of the run logs the log folder keeps: older
    // files go first. Written to the file only when changed from these.
    int LogKeepDays = 30;
    int LogMaxMB = 1024;
    // Replays of team sessions: days kept, and the replays folder's size in
    // megabytes at most; the oldest days go first. Written only when changed.
    std::int32_t ReplayDays = kDefaultReplayDays;
    std::int32_t ReplayMaxMB = kDefaultReplayMaxMB;

    static constexpr std::int32_t kDefaultReplayDays = 14;
    static constexpr std::int32_t kDefaultReplayMaxMB = 2048;

    bool operator==(const ContentControlSetting&) const = default;
};

#pragma once

#include <QString>
#include <cstdint>

// Technical settings handed to content at launch, written as the "jsonData"
// of the launch parameters. A null QString is an absent member and is left
// out when written. Members are in the order they are written; VersionID,
// ContentOffsetUrl, OpeningType and StageName are never filled by the console.
struct ContentArgsDataJsonData
{
    QString ServerIP;
    std::int32_t ServerPort = 0;
    QString BridgeServerIP;
    std::int32_t BridgeServerPort = 0;
    QString FileUpdateURL;
    QString Telephone;
    QString IconLink;
    QString MaxServerIP;
    std::int32_t MaxServerPort = 0;
    QString MaxConfigUpdateURL;
    QString AvatarResourceName;
    QString AvatarSkinResourceName;
    QString VersionID;
    QString ContentOffsetUrl;
    QString OpeningType;
    QString StageName;
    float OriginX = 0.0f;
    float OriginY = 0.0f;
    float OriginRotation = 0.0f;
    QString Netrole;
    float GameLength = 0.0f;
    float GameWidth = 0.0f;
    float GameDuration = 0.0f;

    bool operator==(const ContentArgsDataJsonData&) const = default;
};

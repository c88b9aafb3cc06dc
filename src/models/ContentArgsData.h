#pragma once

#include "models/ContentArgsDataJsonData.h"

#include <QString>

// The launch parameters handed to content: who plays, which content, and
// where its servers and play area are. A null QString is an absent member.
// Members are in the order of both text forms (LaunchParameterCodec).
struct ContentArgsData
{
    QString VenueID;
    QString RoomID;
    QString RoomName;
    QString ContentID;
    QString ContentName;
    QString ContentVersion;
    QString SecretKey;
    QString CheckFrequency;
    QString StartTime;
    QString TeamOriginID;
    QString TeamName;
    QString TeamCount;
    QString PlayerOriginID;
    QString PlayerNick;
    QString LanguageType;
    ContentArgsDataJsonData JsonData;

    bool operator==(const ContentArgsData&) const = default;
};

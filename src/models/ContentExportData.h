#pragma once

#include "models/LbeVectors.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// One area of a stage in a content's stage export file.
struct StageAreaExportData
{
    QString AreaName = QStringLiteral("");
    std::uint8_t Order = 0;
    std::uint8_t AreaType = 0;
    std::int32_t MaxStayTime = 0;
    std::int32_t MinStayTime = 0;
    QList<LBEFVector3> OrangeBoundary;
    QList<LBEFVector3> BlueBoundary;
    bool operator==(const StageAreaExportData&) const = default;
};

// One stage of a content.
struct StageExportData
{
    QString StageName = QStringLiteral("");
    std::optional<LBEFVector3> PositionOffset;
    std::optional<LBEFVector4> RotationOffset;
    std::int32_t Order = 0;
    std::optional<LBEFVector3> CenterPos;
    QList<StageAreaExportData> AreaList;
    bool operator==(const StageExportData&) const = default;
};

// ContentConfig/<content name>.json: the stages and areas of one content.
struct ContentExportData
{
    QString ContentName = QStringLiteral("");
    QList<StageExportData> StageList;
    bool operator==(const ContentExportData&) const = default;
};

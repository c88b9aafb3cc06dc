#pragma once

#include "models/MapFilePoint.h"

#include <QList>
#include <QString>

// A venue map file (".map"): the play area as a polygon with obstacles and
// the content's locate point. Only the last four members are used.
struct MapFileData
{
    QString venue = QStringLiteral("");
    QString room = QStringLiteral("");
    MapFilePoint StartPoint;
    MapFilePoint StartForward;
    MapFilePoint EndPoint;
    MapFilePoint LocatePoint;
    MapFilePoint LocateForward;
    QList<MapFilePoint> ArcadePoly;
    QList<QList<MapFilePoint>> Obstacles;
    bool operator==(const MapFileData&) const = default;
};

#pragma once

#include "models/MapPoint2.h"

#include <QList>
#include <QString>
#include <optional>

// A venue map as the live map draws it, from an OBJ mesh or a map file.
// Polygons are open: the last point joins the first implicitly.
class LoadedMapData
{
public:
    QString SourcePath = QStringLiteral("");
    QList<MapPoint2> Boundary;
    QList<QList<MapPoint2>> Obstacles;
    std::optional<MapPoint2> LocatePoint;
    std::optional<MapPoint2> LocateForward;

    bool HasBoundary() const { return Boundary.size() > 2; }
    bool operator==(const LoadedMapData&) const = default;
};

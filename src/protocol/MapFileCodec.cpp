/*
 * Decodes a map file's JSON into MapFileData. The top value must be an object, and each known
 * member is read when present. Points are objects with float x and y, the arcade polygon is a list
 * of points and the obstacles are a list of such lists.
 */
#include "protocol/MapFileCodec.h"

#include "protocol/JsonReading.h"

#include <cmath>
#include <string>

namespace MapFileCodec {

namespace {

using JsonReading::Json;
using JsonReading::JsonReadError;

[[noreturn]] void WrongType(std::string_view name, const char* expected, const Json& value)
{
    // [[noreturn]] lets a caller end a branch with this call. The message names the member, the
    // expected shape and the JSON type found, e.g. expected point object, found array.
    throw JsonReadError("The JSON value of '" + std::string(name) + "' could not be converted: expected " +
                        expected + ", found " + value.type_name());
}

float AsFloat(const Json& value, std::string_view name)
{
    // The number is read as a double and narrowed; a result that is not finite is rejected with
    // the original JSON text in the message.
    const auto number = static_cast<float>(JsonReading::AsDouble(value, name));
    if (!std::isfinite(number)) {
        throw JsonReadError("The JSON value of '" + std::string(name) +
                            "' could not be converted: " + value.dump() + " is outside the float range");
    }
    return number;
}

MapFilePoint AsPoint(const Json& value, std::string_view name)
{
    if (!value.is_object()) {
        WrongType(name, "point object", value);
    }
    MapFilePoint point;
    // A missing coordinate keeps its default-constructed value, and other members are ignored;
    // errors here name x or y, not the enclosing member.
    if (const Json* x = JsonReading::Find(value, "x")) {
        point.x = AsFloat(*x, "x");
    }
    if (const Json* y = JsonReading::Find(value, "y")) {
        point.y = AsFloat(*y, "y");
    }
    return point;
}

QList<MapFilePoint> AsPointList(const Json& value, std::string_view name)
{
    if (!value.is_array()) {
        WrongType(name, "array of points", value);
    }
    QList<MapFilePoint> points;
    points.reserve(static_cast<qsizetype>(value.size()));
    for (const Json& entry : value) {
        points.append(AsPoint(entry, name));
    }
    return points;
}

void ReadPoint(const Json& object, std::string_view name, MapFilePoint& target)
{
    if (const Json* v = JsonReading::Find(object, name)) {
        target = AsPoint(*v, name);
    }
}

} // namespace

std::optional<MapFileData> Decode(const QByteArray& utf8)
{
    const Json json = JsonReading::Parse(utf8);
    // A document that is just null decodes to no data rather than an error.
    if (json.is_null()) {
        return std::nullopt;
    }
    JsonReading::RequireObject(json, "MapFileData");
    MapFileData data;
    JsonReading::ReadString(json, "venue", data.venue);
    JsonReading::ReadString(json, "room", data.room);
    ReadPoint(json, "StartPoint", data.StartPoint);
    ReadPoint(json, "StartForward", data.StartForward);
    ReadPoint(json, "EndPoint", data.EndPoint);
    ReadPoint(json, "LocatePoint", data.LocatePoint);
    ReadPoint(json, "LocateForward", data.LocateForward);
    if (const Json* poly = JsonReading::Find(json, "ArcadePoly")) {
        data.ArcadePoly = AsPointList(*poly, "ArcadePoly");
    }
    if (const Json* obstacles = JsonReading::Find(json, "Obstacles")) {
        if (!obstacles->is_array()) {
            WrongType("Obstacles", "array of point arrays", *obstacles);
        }
        // Each obstacle must itself be an array of point objects; obstacles are appended in file
        // order.
        for (const Json& obstacle : *obstacles) {
            data.Obstacles.append(AsPointList(obstacle, "Obstacles"));
        }
    }
    return data;
}

} // namespace MapFileCodec

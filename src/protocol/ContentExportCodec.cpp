/*
 * Reads the content's export file into ContentExportData: a content name and a list of stages,
 * each holding areas with a name, byte-sized order and type, stay times and two boundary lists.
 * Vector members are only checked to be objects or null; their numbers are never read, so every
 * vector comes out value-initialized. Decode works down from stages to areas to vector lists, and
 * any shape mismatch throws JsonReadError naming the member.
 */
#include "protocol/ContentExportCodec.h"

#include "protocol/JsonReading.h"

#include <limits>
#include <string>

namespace ContentExportCodec {

namespace {

using JsonReading::Json;
using JsonReading::JsonReadError;

// The content exports its vectors as objects; their numbers are not taken
// over (nothing in the console uses them), so only the shape is checked.
template <typename Vector> std::optional<Vector> ReadVector(const Json& value, std::string_view name)
{
    // A null vector gives an empty optional; any other non-object makes RequireObject throw.
    if (value.is_null()) {
        return std::nullopt;
    }
    JsonReading::RequireObject(value, name);
    return Vector{};
}

template <typename Vector>
void ReadOptionalVector(const Json& object, std::string_view name, std::optional<Vector>& target)
{
    if (const Json* v = JsonReading::Find(object, name)) {
        // A member that is present but null resets target to nullopt, while an absent member
        // leaves target as it was.
        target = ReadVector<Vector>(*v, name);
    }
}

// A list member written as null reads as an empty list.
const Json* FindArray(const Json& object, std::string_view name)
{
    const Json* v = JsonReading::Find(object, name);
    // A missing member and a null member both come back as nullptr, so the caller keeps the list
    // it had.
    if (v == nullptr || v->is_null()) {
        return nullptr;
    }
    if (!v->is_array()) {
        throw JsonReadError("The JSON value of '" + std::string(name) +
                            "' could not be converted: expected array, found " + v->type_name());
    }
    return v;
}

// A present list replaces target wholesale. Each entry, including a null one, adds one
// value-initialized vector, so the list has as many entries as the file.
void ReadVectorList(const Json& object, std::string_view name, QList<LBEFVector3>& target)
{
    if (const Json* array = FindArray(object, name)) {
        target.clear();
        for (const Json& entry : *array) {
            ReadVector<LBEFVector3>(entry, name);
            target.append(LBEFVector3{});
        }
    }
}

void ReadByte(const Json& object, std::string_view name, std::uint8_t& target)
{
    if (const Json* v = JsonReading::Find(object, name)) {
        const std::int64_t value = JsonReading::AsInt64(*v, name);
        // The check runs on the 64-bit value before narrowing, so 256 throws instead of wrapping
        // to 0.
        if (value < 0 || value > std::numeric_limits<std::uint8_t>::max()) {
            throw JsonReadError("The JSON value of '" + std::string(name) + "' could not be converted: " +
                                std::to_string(value) + " is outside 0 to 255");
        }
        target = static_cast<std::uint8_t>(value);
    }
}

StageAreaExportData ReadArea(const Json& json)
{
    // Each area element must itself be an object.
    JsonReading::RequireObject(json, "AreaList");
    StageAreaExportData area;
    JsonReading::ReadString(json, "AreaName", area.AreaName);
    ReadByte(json, "Order", area.Order);
    ReadByte(json, "AreaType", area.AreaType);
    JsonReading::ReadInt32(json, "MaxStayTime", area.MaxStayTime);
    JsonReading::ReadInt32(json, "MinStayTime", area.MinStayTime);
    ReadVectorList(json, "OrangeBoundary", area.OrangeBoundary);
    ReadVectorList(json, "BlueBoundary", area.BlueBoundary);
    return area;
}

StageExportData ReadStage(const Json& json)
{
    JsonReading::RequireObject(json, "StageList");
    StageExportData stage;
    JsonReading::ReadString(json, "StageName", stage.StageName);
    ReadOptionalVector(json, "PositionOffset", stage.PositionOffset);
    ReadOptionalVector(json, "RotationOffset", stage.RotationOffset);
    JsonReading::ReadInt32(json, "Order", stage.Order);
    ReadOptionalVector(json, "CenterPos", stage.CenterPos);
    // A null or missing AreaList leaves the stage with no areas.
    if (const Json* areas = FindArray(json, "AreaList")) {
        for (const Json& area : *areas) {
            stage.AreaList.append(ReadArea(area));
        }
    }
    return stage;
}

} // namespace

std::optional<ContentExportData> Decode(const QByteArray& utf8)
{
    const Json json = JsonReading::Parse(utf8);
    if (json.is_null()) {
        return std::nullopt;
    }
    JsonReading::RequireObject(json, "ContentExportData");
    ContentExportData data;
    JsonReading::ReadString(json, "ContentName", data.ContentName);
    // Unlike the lists read through FindArray, a null StageList throws; only a missing one leaves
    // the list empty.
    if (const Json* stages = JsonReading::Find(json, "StageList")) {
        // Without a stage list the content cannot be followed stage by stage:
        // a null list makes the file unreadable.
        if (!stages->is_array()) {
            throw JsonReadError(
                std::string("The JSON value of 'StageList' could not be converted: expected array, found ") +
                stages->type_name());
        }
        // Stages are appended in file order, and the first malformed stage stops the whole decode.
        for (const Json& stage : *stages) {
            data.StageList.append(ReadStage(stage));
        }
    }
    return data;
}

} // namespace ContentExportCodec

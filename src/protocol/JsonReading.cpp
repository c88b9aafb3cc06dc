#include "protocol/JsonReading.h"

#include <QByteArray>
#include <limits>
#include <string>

namespace JsonReading {

namespace {

std::string Describe(std::string_view name) { return "'" + std::string(name) + "'"; }

[[noreturn]] void WrongType(std::string_view name, const char* expected, const Json& value)
{
    throw JsonReadError("The JSON value of " + Describe(name) + " could not be converted: expected " +
                        expected + ", found " + value.type_name());
}

} // namespace

Json Parse(std::string_view utf8, int maxDepth)
{
    const Json::parser_callback_t limitDepth = [maxDepth](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= maxDepth) {
            throw JsonReadError("The maximum configured depth of " + std::to_string(maxDepth) +
                                " has been exceeded");
        }
        return true;
    };
    try {
        return Json::parse(utf8.begin(), utf8.end(), limitDepth, /*allow_exceptions=*/true,
                           /*ignore_comments=*/false);
    } catch (const Json::exception& e) {
        throw JsonReadError(e.what());
    }
}

Json Parse(const QByteArray& utf8, int maxDepth)
{
    return Parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), maxDepth);
}

QString ToQString(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

const Json* Find(const Json& object, std::string_view name)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

QString AsString(const Json& value, std::string_view name)
{
    if (value.is_null()) {
        return QString();
    }
    if (!value.is_string()) {
        WrongType(name, "string", value);
    }
    QString text = ToQString(value.get_ref<const std::string&>());
    if (text.isNull()) {
        text = QStringLiteral("");
    }
    return text;
}

std::int64_t AsInt64(const Json& value, std::string_view name)
{
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(u);
        }
    }
    WrongType(name, "integer", value);
}

std::int32_t AsInt32(const Json& value, std::string_view name)
{
    if (value.is_number_integer()) {
        const auto v = AsInt64(value, name);
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            return static_cast<std::int32_t>(v);
        }
    }
    WrongType(name, "32-bit integer", value);
}

double AsDouble(const Json& value, std::string_view name)
{
    if (!value.is_number()) {
        WrongType(name, "number", value);
    }
    return value.get<double>();
}

bool AsBool(const Json& value, std::string_view name)
{
    if (!value.is_boolean()) {
        WrongType(name, "boolean", value);
    }
    return value.get<bool>();
}

void RequireObject(const Json& value, std::string_view what)
{
    if (!value.is_object()) {
        WrongType(what, "object", value);
    }
}

void ReadString(const Json& object, std::string_view name, QString& target)
{
    if (const Json* v = Find(object, name)) {
        target = AsString(*v, name);
    }
}

void ReadInt32(const Json& object, std::string_view name, std::int32_t& target)
{
    if (const Json* v = Find(object, name)) {
        target = AsInt32(*v, name);
    }
}

void ReadInt64(const Json& object, std::string_view name, std::int64_t& target)
{
    if (const Json* v = Find(object, name)) {
        target = AsInt64(*v, name);
    }
}

void ReadFloat(const Json& object, std::string_view name, float& target)
{
    if (const Json* v = Find(object, name)) {
        target = static_cast<float>(AsDouble(*v, name));
    }
}

void ReadDouble(const Json& object, std::string_view name, double& target)
{
    if (const Json* v = Find(object, name)) {
        target = AsDouble(*v, name);
    }
}

void ReadBool(const Json& object, std::string_view name, bool& target)
{
    if (const Json* v = Find(object, name)) {
        target = AsBool(*v, name);
    }
}

void ReadOptionalFloat(const Json& object, std::string_view name, std::optional<float>& target)
{
    if (const Json* v = Find(object, name)) {
        target = v->is_null() ? std::nullopt : std::optional<float>(static_cast<float>(AsDouble(*v, name)));
    }
}

void ReadOptionalBool(const Json& object, std::string_view name, std::optional<bool>& target)
{
    if (const Json* v = Find(object, name)) {
        target = v->is_null() ? std::nullopt : std::optional<bool>(AsBool(*v, name));
    }
}

void ReadOptionalInt32(const Json& object, std::string_view name, std::optional<std::int32_t>& target)
{
    if (const Json* v = Find(object, name)) {
        target = v->is_null() ? std::nullopt : std::optional<std::int32_t>(AsInt32(*v, name));
    }
}

} // namespace JsonReading

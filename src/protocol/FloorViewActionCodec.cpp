/*
 * Converts a tablet's request body to a FloorViewAction and back. Decode rejects an oversized body
 * before parsing and parses with a depth limit. It then reads "do", which decides which member
 * holds the target; every failure becomes nullopt. Encode writes the same one-object form with
 * JsonWriter's compact style.
 */
#include "protocol/FloorViewActionCodec.h"

#include "protocol/JsonReading.h"
#include "protocol/JsonWriter.h"

namespace FloorViewActionCodec {

namespace {

// A tablet's body is one flat object.
constexpr int kMaxDepth = 2;

std::optional<QString> StringMember(const JsonReading::Json& object, std::string_view name)
{
    const JsonReading::Json* value = JsonReading::Find(object, name);
    // Returns nothing when the member is missing or not a string, or when its text is empty or
    // longer than kMaxTargetChars UTF-16 units.
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    const QString text = JsonReading::ToQString(value->get<std::string>());
    if (text.isEmpty() || text.size() > kMaxTargetChars) {
        return std::nullopt;
    }
    return text;
}

} // namespace

std::optional<FloorViewAction> Decode(const QByteArray& body)
{
    // The size is checked before parsing, so the parser never sees more than kMaxBodyBytes.
    if (body.size() > kMaxBodyBytes) {
        return std::nullopt;
    }
    JsonReading::Json json;
    try {
        json = JsonReading::Parse(body, kMaxDepth);
    } catch (const JsonReading::JsonReadError&) {
        return std::nullopt;
    }
    if (!json.is_object()) {
        return std::nullopt;
    }
    const std::optional<QString> what = StringMember(json, "do");
    if (!what) {
        return std::nullopt;
    }
    FloorViewAction action;
    std::optional<QString> target;
    if (*what == QLatin1String("ack")) {
        action.What = FloorViewAction::Kind::AcknowledgeAlert;
        target = StringMember(json, "alert");
    } else if (*what == QLatin1String("pause")) {
        action.What = FloorViewAction::Kind::PauseTeam;
        target = StringMember(json, "team");
    } else if (*what == QLatin1String("resume")) {
        action.What = FloorViewAction::Kind::ResumeTeam;
        target = StringMember(json, "team");
    }
    // An unknown "do" leaves target empty. Each kind reads only its own member, so
    // {"do":"ack","team":"T-A7"} also gives nothing.
    if (!target) {
        return std::nullopt;
    }
    action.Target = *target;
    return action;
}

QByteArray Encode(const FloorViewAction& action)
{
    JsonWriter w(JsonWriter::Style::Compact);
    w.BeginObject();
    switch (action.What) {
    case FloorViewAction::Kind::AcknowledgeAlert:
        w.Member("do", QStringLiteral("ack"));
        w.Member("alert", action.Target);
        break;
    case FloorViewAction::Kind::PauseTeam:
        w.Member("do", QStringLiteral("pause"));
        w.Member("team", action.Target);
        break;
    case FloorViewAction::Kind::ResumeTeam:
        w.Member("do", QStringLiteral("resume"));
        w.Member("team", action.Target);
        break;
    }
    w.EndObject();
    return QByteArray::fromStdString(w.Text());
}

} // namespace FloorViewActionCodec

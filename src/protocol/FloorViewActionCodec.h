#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What a floor tablet may ask of the console, and nothing else: acknowledge
// one alert, or pause or resume one team.
struct FloorViewAction
{
    enum class Kind
    {
        AcknowledgeAlert,
        PauseTeam,
        ResumeTeam,
    };
    Kind What = Kind::AcknowledgeAlert;
    // The alert's number as the page received it, or the team's id.
    QString Target;

    bool operator==(const FloorViewAction&) const = default;
};

// Reads a tablet's request body: {"do":"ack","alert":"17"},
// {"do":"pause","team":"T-A7"} or {"do":"resume","team":"T-A7"}. Anything
// else, a body over kMaxBodyBytes or a target over kMaxTargetChars, is
// nothing: the tablet gets 400.
namespace FloorViewActionCodec {

constexpr qsizetype kMaxBodyBytes = 4096;
constexpr qsizetype kMaxTargetChars = 256;

std::optional<FloorViewAction> Decode(const QByteArray& body);
QByteArray Encode(const FloorViewAction& action);

} // namespace FloorViewActionCodec

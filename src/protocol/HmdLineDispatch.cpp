/*
 * Turns one received line into an HmdLineAction: it parses the line, then either acknowledges a
 * request and reads any state report in it, or keeps a response as the answer. A request member
 * takes precedence over a response member, and any read failure becomes a bounded error message
 * rather than an exception.
 */
#include "protocol/HmdLineDispatch.h"

#include "protocol/BoundedExcerpt.h"
#include "protocol/HRequestFunction.h"
#include "protocol/JsonReading.h"

#include <exception>

namespace {

// A member whose value is JSON null counts as absent, so {"request":null,"response":{...}} is read
// as an answer.
bool HasValue(const JsonReading::Json& object, std::string_view name)
{
    const JsonReading::Json* value = JsonReading::Find(object, name);
    return value && !value->is_null();
}

} // namespace

HmdLineAction HmdLineDispatch::Dispatch(QByteArrayView line, const HmdMessageCodec::UuidSource& newUuid)
{
    HmdLineAction action;
    // Bytes that are not UTF-8 become replacement characters, as any text
    // decoder would make them; the JSON then usually fails and is dropped.
    const QByteArray utf8 = line.isValidUtf8() ? line.toByteArray() : QString::fromUtf8(line).toUtf8();
    try {
        const JsonReading::Json root = JsonReading::Parse(utf8);
        if (root.is_null()) {
            return action;
        }
        JsonReading::RequireObject(root, "$");
        if (HasValue(root, "request")) {
            const RPCRequest decoded = HmdMessageCodec::ReadRequest(root, newUuid);
            if (!decoded.request) {
                return action;
            }
            // This is set before the state report is read, so a report that fails to read still
            // leaves the acknowledgement beside the error.
            action.acknowledgement = HmdMessageCodec::MakeAcknowledgement(decoded.request->uuid);
            if (decoded.request->function == QLatin1String(HRequestFunction::kDeviceStatus)) {
                HmdRequest<HmdState> report = HmdMessageCodec::ReadStateReport(root);
                if (report.request && report.request->params) {
                    action.stateReport = std::move(*report.request->params);
                }
            }
            return action;
        }
        if (HasValue(root, "response")) {
            // This is set before decoding, so an answer that fails to decode still leaves its text
            // beside the error.
            action.answerText = utf8;
            RPCResponse decoded = HmdMessageCodec::ReadResponse(root);
            if (decoded.response) {
                action.answer = std::move(decoded);
            }
        }
    } catch (const std::exception& e) {
        action.error = BoundedExcerpt(QByteArrayView(e.what()));
    }
    return action;
}

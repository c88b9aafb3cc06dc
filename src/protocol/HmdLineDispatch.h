#pragma once

#include "models/HmdMessages.h"
#include "protocol/HmdMessageCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// What the headset server is to do with one line a headset sent, worked out
// without touching a socket: the headset server acts on it, and the headset
// fuzzer runs exactly the same reading over arbitrary bytes.
struct HmdLineAction
{
    // A headset request (a non-null "request" member, also when "response"
    // is there too): answered with this acknowledgement before anything else.
    std::optional<RPCResponse> acknowledgement;
    // A state report ("module/deviceStatus" with "params"), announced after
    // the acknowledgement went out.
    std::optional<HmdState> stateReport;
    // An answer to one of the console's requests: the line as read (bytes
    // that are not UTF-8 replaced) for the log, and the answer to pair.
    std::optional<QByteArray> answerText;
    std::optional<RPCResponse> answer;
    // Why the line, or the state report after its acknowledgement, could not
    // be read: a bounded excerpt of the reader's message. Logged; the line
    // is dropped and the connection goes on.
    std::optional<QString> error;
};

namespace HmdLineDispatch {

// Reads one line without its CR LF. A request without "uuid" is answered
// with the identifier newUuid gives. Lines that are JSON null, and objects
// that are neither request nor answer, ask for nothing.
HmdLineAction Dispatch(QByteArrayView line, const HmdMessageCodec::UuidSource& newUuid);

} // namespace HmdLineDispatch

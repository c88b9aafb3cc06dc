#pragma once

#include "concurrency/ArenaPool.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <stdexcept>
#include <string>

#include <google/protobuf/message_lite.h>

// Standard protocol-buffer encoding of the bridge messages (messages.proto).
namespace SyncMessageCodec {

// Raised when bytes do not parse as the requested message type.
class ParseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Parses body as one message of type T. An empty body is no message at
// all (nullptr); bytes that are not a whole T raise ParseError rather than
// yielding a partial message. Fields unknown to T are kept, not looked at.
template <typename T> std::shared_ptr<T> Decode(QByteArrayView body)
{
    if (body.isEmpty()) {
        return nullptr;
    }
    auto message = std::make_shared<T>();
    if (!message->ParseFromArray(body.data(), static_cast<int>(body.size()))) {
        throw ParseError("failed to parse " + message->GetTypeName() + " from " +
                         std::to_string(body.size()) + " bytes");
    }
    return message;
}

// Decode, for messages that are read and then shared read-only, like the
// bridge's snapshots at thousands per second: the message tree lives on an
// arena from pool, so the parse allocates no heap object per team, player
// and sub-message, and the whole tree goes back to the pool at once when
// the last holder lets go.
template <typename T> std::shared_ptr<const T> DecodeShared(QByteArrayView body, ArenaPool& pool)
{
    if (body.isEmpty()) {
        return nullptr;
    }
    std::shared_ptr<T> message = pool.Create<T>();
    if (!message->ParseFromArray(body.data(), static_cast<int>(body.size()))) {
        throw ParseError("failed to parse " + message->GetTypeName() + " from " +
                         std::to_string(body.size()) + " bytes");
    }
    return message;
}

// The whole message in its standard binary form, without a length prefix.
QByteArray Encode(const google::protobuf::MessageLite& message);

} // namespace SyncMessageCodec

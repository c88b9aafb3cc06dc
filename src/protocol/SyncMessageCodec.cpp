/*
 * Serialises a protobuf message into a QByteArray sized exactly by ByteSizeLong.
 */
#include "protocol/SyncMessageCodec.h"

namespace SyncMessageCodec {

QByteArray Encode(const google::protobuf::MessageLite& message)
{
    QByteArray bytes(static_cast<qsizetype>(message.ByteSizeLong()), Qt::Uninitialized);
    // An empty message skips serialising and returns an empty array.
    if (!bytes.isEmpty() && !message.SerializeToArray(bytes.data(), static_cast<int>(bytes.size()))) {
        throw std::runtime_error("failed to serialise " + message.GetTypeName());
    }
    return bytes;
}

} // namespace SyncMessageCodec

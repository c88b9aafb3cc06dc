#pragma once

#include <QByteArray>
#include <QMetaType>
#include <cstdint>

// One frame received from the bridge server: the four header words as they
// stood on the wire and the body that followed them.
struct MessageInfo
{
    std::int32_t MessageId = 0;
    std::int32_t BodyLength = 0;
    std::int32_t HeaderFlag = 0;
    std::int32_t HeaderParam = 0;
    QByteArray Body;

    bool operator==(const MessageInfo&) const = default;
};

Q_DECLARE_METATYPE(MessageInfo)

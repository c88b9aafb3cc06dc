#pragma once

#include "protocol/MessageInfo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Cuts the bridge byte stream into frames: a 16-byte header of four
// little-endian 32-bit words (message id, body length, flag, parameter)
// followed by the body. The stream has no synchronisation marker, so a
// corrupt length cannot be recovered from: the decoder reports a framing
// error and the connection has to be dropped.
class FrameDecoder final
{
public:
    static constexpr qsizetype kHeaderSize = 16;
    // Most bytes ever kept for one frame, header included.
    static constexpr qsizetype kMaxBufferedBytes = 10'485'760;

    enum class Status
    {
        Complete,
        Incomplete,
        Error,
    };

    // One attempt on a view of buffered bytes from position on. Complete:
    // frame is filled and position stands after it. Incomplete: position is
    // unchanged. Error: the header at position can never become a valid
    // frame (negative length, or longer than the buffer cap); error says why.
    static Status TryRead(QByteArrayView bytes, qsizetype& position, MessageInfo& frame,
                          QString* error = nullptr);

    // Adds received bytes behind the ones kept from earlier reads.
    void Append(QByteArrayView bytes);
    // Cuts the next complete frame. On Error every kept byte is discarded
    // and LastError() tells why.
    Status Next(MessageInfo& frame);
    QString LastError() const { return m_lastError; }
    qsizetype BufferedBytes() const { return m_buffer.size() - m_readPosition; }
    void Clear();

private:
    QByteArray m_buffer;
    qsizetype m_readPosition = 0;
    QString m_lastError;
};

#pragma once

#include "protocol/MessageInfo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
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
    // frame is filled and position stands after it; frame's body block is
    // reused when nobody else holds it, so a caller that keeps one
    // MessageInfo for the stream allocates no block per frame. Incomplete: position is
    // unchanged. Error: the header at position can never become a valid
    // frame (negative length, or longer than the buffer cap); error says why.
    static Status TryRead(QByteArrayView bytes, qsizetype& position, MessageInfo& frame,
                          QString* error = nullptr);

    // Adds received bytes behind the ones kept from earlier reads.
    void Append(QByteArrayView bytes);
    // Lets read write at most maxBytes straight behind the kept bytes, saving
    // the copy through a temporary block; read(char* at, qsizetype max)
    // returns how many bytes it wrote (negative counts as none).
    template <typename Read> qsizetype AppendFrom(qsizetype maxBytes, Read&& read)
    {
        if (maxBytes <= 0) {
            return 0;
        }
        const qsizetype kept = PrepareAppend();
        m_buffer.resize(kept + maxBytes);
        const qsizetype written = std::clamp<qsizetype>(read(m_buffer.data() + kept, maxBytes), 0, maxBytes);
        m_buffer.resize(kept + written);
        return written;
    }
    // Cuts the next complete frame. On Error every kept byte is discarded
    // and LastError() tells why.
    Status Next(MessageInfo& frame);
    QString LastError() const { return m_lastError; }
    qsizetype BufferedBytes() const { return m_buffer.size() - m_readPosition; }
    void Clear();

private:
    // Drops bytes already handed on; returns the size of what stays.
    qsizetype PrepareAppend();

    QByteArray m_buffer;
    qsizetype m_readPosition = 0;
    QString m_lastError;
};

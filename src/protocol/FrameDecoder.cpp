/*
 * Buffers the bridge stream and cuts it into frames. Append and AppendFrom add bytes behind the
 * kept ones, after PrepareAppend drops those already handed on. Next runs the static TryRead at
 * m_readPosition; TryRead checks the header and copies the body into the caller's MessageInfo. An
 * error clears the buffer, because the stream cannot resynchronise.
 */
#include "protocol/FrameDecoder.h"

#include <QtEndian>

#include <cstring>

namespace {

std::int32_t ReadWord(const char* at)
{
    return qFromLittleEndian<std::int32_t>(at);
}

} // namespace

FrameDecoder::Status FrameDecoder::TryRead(QByteArrayView bytes, qsizetype& position, MessageInfo& frame,
                                           QString* error)
{
    const qsizetype available = bytes.size() - position;
    if (available < kHeaderSize) {
        return Status::Incomplete;
    }
    const char* header = bytes.data() + position;
    // The length is checked before anything is written to frame, so an Error or Incomplete result
    // leaves frame untouched.
    const std::int32_t bodyLength = ReadWord(header + 4);
    if (bodyLength < 0) {
        if (error) {
            *error = QStringLiteral("negative body length ") + QString::number(bodyLength);
        }
        return Status::Error;
    }
    // Widening to qsizetype keeps the sum from overflowing. The largest accepted body is
    // 10,485,744 bytes, which makes the frame exactly kMaxBufferedBytes.
    if (kHeaderSize + qsizetype{bodyLength} > kMaxBufferedBytes) {
        if (error) {
            *error = QStringLiteral("body length ") + QString::number(bodyLength) +
                     QStringLiteral(" exceeds the frame limit of ") + QString::number(kMaxBufferedBytes) +
                     QStringLiteral(" bytes");
        }
        return Status::Error;
    }
    if (available - kHeaderSize < bodyLength) {
        return Status::Incomplete;
    }
    frame.MessageId = ReadWord(header);
    frame.BodyLength = bodyLength;
    frame.HeaderFlag = ReadWord(header + 8);
    frame.HeaderParam = ReadWord(header + 12);
    // Resizing reuses the body block only when no other QByteArray shares it; otherwise a fresh
    // block leaves other holders' data alone.
    if (frame.Body.isDetached()) {
        frame.Body.resize(bodyLength);
    } else {
        frame.Body = QByteArray(bodyLength, Qt::Uninitialized);
    }
    if (bodyLength > 0) {
        std::memcpy(frame.Body.data(), header + kHeaderSize, static_cast<std::size_t>(bodyLength));
    }
    position += kHeaderSize + bodyLength;
    return Status::Complete;
}

void FrameDecoder::Append(QByteArrayView bytes)
{
    PrepareAppend();
    m_buffer.append(bytes.data(), bytes.size());
}

qsizetype FrameDecoder::PrepareAppend()
{
    // Once every byte is consumed, emptying the buffer costs no copy.
    if (m_readPosition > 0 && m_readPosition == m_buffer.size()) {
        // Keeps the capacity: the next frame needs about as much again.
        m_buffer.resize(0);
        m_readPosition = 0;
    } else if (m_readPosition > 0 && m_readPosition >= m_buffer.size() / 2) {
        // Keep the buffer from growing with bytes already handed on.
        m_buffer.remove(0, m_readPosition);
        m_readPosition = 0;
    }
    return m_buffer.size();
}

FrameDecoder::Status FrameDecoder::Next(MessageInfo& frame)
{
    const Status status = TryRead(m_buffer, m_readPosition, frame, &m_lastError);
    if (status == Status::Error) {
        Clear();
    } else if (status == Status::Complete && m_readPosition == m_buffer.size()) {
        m_buffer.resize(0);
        m_readPosition = 0;
    }
    return status;
}

void FrameDecoder::Clear()
{
    m_buffer.clear();
    m_readPosition = 0;
}

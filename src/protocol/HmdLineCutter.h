#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// Cuts a headset's byte stream into CR LF terminated lines. Lines are cut on
// bytes and handed out whole, so a character split across two reads stays
// intact. The search for the next line end resumes where the last one
// stopped, so a peer that trickles a long line costs time linear in its bytes.
class HmdLineCutter final
{
public:
    enum class Result
    {
        Ok,
        // More than the cap arrived without a line end; the partial line was
        // dropped and the peer should be disconnected.
        Overflow,
    };

    // A headset line is a few hundred bytes; a peer that sends this much
    // without a line end is broken or hostile and would exhaust memory. The
    // headset server and its fuzzer both cut with this cap.
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;

    explicit HmdLineCutter(qsizetype maxLineBytes = kMaxLineBytes) : m_maxLineBytes(maxLineBytes) {}

    // Appends bytes and adds the non-empty lines they complete, without their
    // CR LF, to lines.
    Result Append(QByteArrayView bytes, std::vector<QByteArray>& lines);

    qsizetype PendingBytes() const { return m_pending.size(); }

private:
    QByteArray m_pending; // bytes after the last CR LF
    qsizetype m_scanFrom = 0;
    qsizetype m_maxLineBytes;
};

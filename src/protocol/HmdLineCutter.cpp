/*
 * Keeps the bytes after the last CR LF between reads, cuts off each line as it completes, and
 * drops a tail that grows past the cap.
 */
#include "protocol/HmdLineCutter.h"

namespace {
constexpr QByteArrayView kLineEnd("\r\n");
}

HmdLineCutter::Result HmdLineCutter::Append(QByteArrayView bytes, std::vector<QByteArray>& lines)
{
    m_pending.append(bytes);
    qsizetype start = 0;
    for (qsizetype end = m_pending.indexOf(kLineEnd, m_scanFrom); end >= 0;
         end = m_pending.indexOf(kLineEnd, start)) {
        // Line ends back to back, as in "a\r\n\r\nb", yield no empty line.
        if (end > start) {
            lines.push_back(m_pending.mid(start, end - start));
        }
        start = end + kLineEnd.size();
    }
    m_pending.remove(0, start);
    if (m_pending.size() > m_maxLineBytes) {
        m_pending.clear();
        m_scanFrom = 0;
        return Result::Overflow;
    }
    // A CR at the very end may be completed by the next read's LF.
    m_scanFrom = m_pending.isEmpty() ? 0 : m_pending.size() - 1;
    return Result::Ok;
}

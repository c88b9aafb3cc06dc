/*
 * Finds the blank line that ends a request head within the first kMaxHeadBytes received, then
 * checks and splits the head in a single pass, first the request line and then each header line,
 * refusing anything outside a narrow subset of HTTP/1.x. The parsed head stores header names in
 * lower case. Its accessors look values up by linear scan and return the first match without
 * decoding it.
 */
#include "protocol/HttpHeadReader.h"

namespace {

constexpr QByteArrayView kEndOfHead("\r\n\r\n");
constexpr qsizetype kMaxMethodBytes = 16;

// These are the token characters HTTP allows in a header name: letters, digits and these fifteen
// symbols.
bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// Printable ASCII excluding space, so a space inside the target or any byte at or above 0x80 makes
// the request line malformed.
bool IsTargetChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f;
}

// Tab and every byte from 0x20 up except DEL pass, so bytes at or above 0x80 are accepted while
// CR, LF and the other controls are not.
bool IsFieldValueChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return c == '\t' || (u >= 0x20 && u != 0x7f);
}

QByteArrayView Trimmed(QByteArrayView value)
{
    while (!value.isEmpty() && (value.front() == ' ' || value.front() == '\t')) {
        value = value.sliced(1);
    }
    while (!value.isEmpty() && (value.back() == ' ' || value.back() == '\t')) {
        value.chop(1);
    }
    return value;
}

// Every name=value pair of a list cut by separator, until visit returns true.
template <typename Visit> void ForEachPair(QByteArrayView list, char separator, Visit&& visit)
{
    // A pair without '=' or with nothing before it, such as "flag" or "=x", is skipped. The value
    // keeps any blanks right after '=', so "a= b" gives " b".
    while (!list.isEmpty()) {
        const qsizetype end = list.indexOf(separator);
        const QByteArrayView pair = Trimmed(end < 0 ? list : list.first(end));
        list = end < 0 ? QByteArrayView() : list.sliced(end + 1);
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0 && visit(Trimmed(pair.first(equals)), pair.sliced(equals + 1))) {
            return;
        }
    }
}

} // namespace

// This scans the headers in arrival order. lowerName must already be lower case, because names are
// stored lowered.
QByteArray HttpRequestHead::Header(QByteArrayView lowerName) const
{
    for (const auto& [name, value] : Headers) {
        if (name == lowerName) {
            return value;
        }
    }
    return {};
}

QByteArray HttpRequestHead::QueryValue(QByteArrayView name) const
{
    QByteArray found;
    // The value is returned raw: "%20" and "+" are not decoded, and only the first pair with a
    // matching name counts.
    ForEachPair(Query, '&', [&](QByteArrayView key, QByteArrayView value) {
        if (key == name) {
            found = value.toByteArray();
            return true;
        }
        return false;
    });
    return found;
}

QByteArray HttpRequestHead::Cookie(QByteArrayView name) const
{
    QByteArray found;
    // Each Cookie header is searched in turn, and the search stops at the first header that yields
    // a non-empty value.
    for (const auto& [header, value] : Headers) {
        if (header != "cookie") {
            continue;
        }
        ForEachPair(value, ';', [&](QByteArrayView key, QByteArrayView cookie) {
            if (key == name) {
                found = cookie.toByteArray();
                return true;
            }
            return false;
        });
        if (!found.isEmpty()) {
            break;
        }
    }
    return found;
}

HttpHeadReader::Result HttpHeadReader::Feed(QByteArrayView received)
{
    // The end of the head may straddle the previous call's last bytes.
    const qsizetype from = std::max<qsizetype>(0, m_scanned - (kEndOfHead.size() - 1));
    // Bytes past the cap are never searched, so a terminator that lies beyond kMaxHeadBytes counts
    // as absent.
    const qsizetype limit = std::min(received.size(), kMaxHeadBytes);
    const qsizetype end = received.first(limit).indexOf(kEndOfHead, from);
    if (end < 0) {
        m_scanned = limit;
        Result result;
        // Once the cap is reached without a terminator, further bytes cannot complete the head.
        result.State = received.size() >= kMaxHeadBytes ? Status::HeadTooLarge : Status::Incomplete;
        return result;
    }
    // The head passed to Parse keeps the last header's CR LF but not the blank line, so every line
    // Parse cuts ends in CR LF. Example: for "GET / HTTP/1.1\r\nHost: x\r\n\r\n", end is 23, Parse
    // sees 25 bytes and HeadLength is 27.
    Result result = Parse(received.first(end + 2));
    if (result.State == Status::Complete) {
        result.HeadLength = end + kEndOfHead.size();
    }
    return result;
}

HttpHeadReader::Result HttpHeadReader::Parse(QByteArrayView head)
{
    Result result;
    // The state stays Malformed until the very end, so every early return refuses the head.
    result.State = Status::Malformed;
    HttpRequestHead& request = result.Head;
    qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArrayView requestLine = head.first(lineEnd);
    // METHOD SP target SP HTTP/1.x, nothing else.
    const qsizetype firstSpace = requestLine.indexOf(' ');
    const qsizetype lastSpace = requestLine.lastIndexOf(' ');
    // This refuses an empty or over-long method and an empty target. With only one space,
    // lastSpace equals firstSpace, which is refused here too.
    if (firstSpace <= 0 || firstSpace > kMaxMethodBytes || lastSpace <= firstSpace + 1) {
        return result;
    }
    const QByteArrayView method = requestLine.first(firstSpace);
    const QByteArrayView target = requestLine.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
    const QByteArrayView version = requestLine.sliced(lastSpace + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        return result;
    }
    for (const char c : method) {
        if (c < 'A' || c > 'Z') {
            return result;
        }
    }
    // Only origin form is accepted; "*" and absolute URLs are refused. The target is known to be
    // non-empty at this point.
    if (target.front() != '/') {
        return result;
    }
    for (const char c : target) {
        if (!IsTargetChar(c)) {
            return result;
        }
    }
    request.Method = method.toByteArray();
    const qsizetype question = target.indexOf('?');
    request.Path = (question < 0 ? target : target.first(question)).toByteArray();
    request.Query = question < 0 ? QByteArray() : target.sliced(question + 1).toByteArray();

    bool sawLength = false;
    qsizetype position = lineEnd + 2;
    // Every remaining line ends in CR LF (see Feed), so indexOf here never returns a negative
    // value.
    while (position < head.size()) {
        lineEnd = head.indexOf("\r\n", position);
        const QByteArrayView line = head.sliced(position, lineEnd - position);
        position = lineEnd + 2;
        // The limit is checked before each line is read, so the 65th header line makes the head
        // too large.
        if (request.Headers.size() >= kMaxHeaders) {
            result.State = Status::HeadTooLarge;
            return result;
        }
        // No folded lines, no name without a colon, no blank before it.
        const qsizetype colon = line.indexOf(':');
        // A missing colon or an empty name makes the head malformed. IsTokenChar below refuses
        // blanks in the name, so a folded line that starts with a blank, or "Name :", fails as
        // well.
        if (colon <= 0) {
            return result;
        }
        const QByteArrayView name = line.first(colon);
        for (const char c : name) {
            if (!IsTokenChar(c)) {
                return result;
            }
        }
        const QByteArrayView value = Trimmed(line.sliced(colon + 1));
        for (const char c : value) {
            if (!IsFieldValueChar(c)) {
                return result;
            }
        }
        const QByteArray lowerName = name.toByteArray().toLower();
        if (lowerName == "transfer-encoding") {
            return result; // bodies come with a length, or not at all
        }
        if (lowerName == "content-length") {
            // At most nine digits are allowed, so length stays under a billion and cannot overflow
            // before the kMaxBodyBytes check. A second Content-Length is refused even when it is
            // equal to the first.
            if (sawLength || value.isEmpty() || value.size() > 9) {
                return result;
            }
            qint64 length = 0;
            for (const char c : value) {
                if (c < '0' || c > '9') {
                    return result;
                }
                length = length * 10 + (c - '0');
            }
            // Example: "70000" exceeds 65536 and gives BodyTooLarge rather than Malformed.
            if (length > kMaxBodyBytes) {
                result.State = Status::BodyTooLarge;
                return result;
            }
            sawLength = true;
            request.ContentLength = length;
        }
        // Content-Length is kept among the headers as well as in ContentLength.
        request.Headers.append({lowerName, value.toByteArray()});
    }
    result.State = Status::Complete;
    return result;
}

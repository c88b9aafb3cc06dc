#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

// One HTTP/1.1 request head as the floor view reads it from a browser.
struct HttpRequestHead
{
    QByteArray Method;
    // The target's path and query as sent, never decoded: routes match the
    // path exactly, so no spelling of dots or bytes reaches anything else.
    QByteArray Path;
    QByteArray Query;
    // Names in lower case, values without surrounding blanks, in order.
    QList<QPair<QByteArray, QByteArray>> Headers;
    qint64 ContentLength = 0;

    // The first header of that (lower-case) name; empty when absent.
    QByteArray Header(QByteArrayView lowerName) const;
    // The value of name in the query (name=value&...), as sent; empty when absent.
    QByteArray QueryValue(QByteArrayView name) const;
    // The value of the cookie of that name in the Cookie header; empty when absent.
    QByteArray Cookie(QByteArrayView name) const;
};

// Reads a request head from the bytes a connection has received so far,
// with its limits checked as the bytes grow: a head over kMaxHeadBytes,
// more than kMaxHeaders lines or a body announced over kMaxBodyBytes is
// refused before more is read. Each call scans only what arrived since the
// last one, so a head sent a byte at a time still costs linear time.
class HttpHeadReader
{
public:
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 64 * 1024;
    static constexpr int kMaxHeaders = 64;

    enum class Status
    {
        Incomplete,
        Complete,
        HeadTooLarge,
        BodyTooLarge,
        Malformed,
    };

    struct Result
    {
        Status State = Status::Incomplete;
        HttpRequestHead Head;
        // Bytes of the head, blank line included; the body follows them.
        qsizetype HeadLength = 0;
    };

    // received: every byte of this request so far; each call sees the
    // previous call's bytes as its prefix.
    Result Feed(QByteArrayView received);
    // Ready for the next request on the same connection.
    void Reset() { m_scanned = 0; }

private:
    static Result Parse(QByteArrayView head);
    qsizetype m_scanned = 0;
};

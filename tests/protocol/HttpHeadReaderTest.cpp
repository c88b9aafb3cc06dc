/*
 * Checks HttpHeadReader's verdict on whole request heads and what it extracts from an accepted
 * one. A parameterized table maps each byte string to the expected Status, probing the
 * header-count and body-length limits on both sides. The named tests then read the parsed method,
 * path, query, headers, cookies and body offset, confirm paths come back untouched, and feed one
 * head in growing prefixes to a single reader.
 */
#include "protocol/HttpHeadReader.h"

#include <gtest/gtest.h>

namespace {

using Status = HttpHeadReader::Status;

// A fresh reader per call means no table case can see bytes left over from another.
HttpHeadReader::Result ReadAll(const QByteArray& bytes)
{
    HttpHeadReader reader;
    return reader.Feed(bytes);
}

struct HeadCase
{
    const char* name;
    QByteArray bytes;
    Status expected;
};

class HttpHeadReaderCases : public testing::TestWithParam<HeadCase>
{
};

TEST_P(HttpHeadReaderCases, ReadsOrRefuses)
{
    // The case name goes into the failure message, so a failed run says which row broke.
    EXPECT_EQ(ReadAll(GetParam().bytes).State, GetParam().expected) << GetParam().name;
}

// One header value of kMaxHeadBytes characters makes the head too large on its own, whether or not
// the blank line that ends the head follows.
const QByteArray kLongValue(HttpHeadReader::kMaxHeadBytes, 'a');

// Builds a request line, then count distinct headers named X-0, X-1 and so on, then the blank
// line. ManyHeaders(2) yields "GET / HTTP/1.1\r\nX-0: 1\r\nX-1: 1\r\n\r\n".
QByteArray ManyHeaders(int count)
{
    QByteArray head = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < count; ++i) {
        head += "X-" + QByteArray::number(i) + ": 1\r\n";
    }
    return head + "\r\n";
}

// The two NUL rows pass an explicit length because the char-pointer constructor would stop at the
// embedded NUL.
INSTANTIATE_TEST_SUITE_P(
    Heads, HttpHeadReaderCases,
    testing::Values(
        HeadCase{"plain GET", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", Status::Complete},
        HeadCase{"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", Status::Complete},
        HeadCase{"not yet ended", "GET / HTTP/1.1\r\nHost: a\r\n", Status::Incomplete},
        HeadCase{"empty", "", Status::Incomplete},
        HeadCase{"head over 16 KiB", "GET / HTTP/1.1\r\nX: " + kLongValue + "\r\n\r\n", Status::HeadTooLarge},
        HeadCase{"endless head", "GET / HTTP/1.1\r\nX: " + kLongValue, Status::HeadTooLarge},
        HeadCase{"too many headers", ManyHeaders(HttpHeadReader::kMaxHeaders + 1), Status::HeadTooLarge},
        HeadCase{"as many headers as allowed", ManyHeaders(HttpHeadReader::kMaxHeaders), Status::Complete},
        HeadCase{"body over 64 KiB", "POST /action HTTP/1.1\r\nContent-Length: 65537\r\n\r\n",
                 Status::BodyTooLarge},
        HeadCase{"body of 64 KiB", "POST /action HTTP/1.1\r\nContent-Length: 65536\r\n\r\n",
                 Status::Complete},
        HeadCase{"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
                 Status::Malformed},
        HeadCase{"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", Status::Malformed},
        HeadCase{"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\n",
                 Status::Malformed},
        HeadCase{"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", Status::Malformed},
        HeadCase{"lower-case method", "get / HTTP/1.1\r\n\r\n", Status::Malformed},
        HeadCase{"unknown version", "GET / HTTP/2.0\r\n\r\n", Status::Malformed},
        HeadCase{"absolute target", "GET http://a/ HTTP/1.1\r\n\r\n", Status::Malformed},
        HeadCase{"space in target", "GET /a b HTTP/1.1\r\n\r\n", Status::Malformed},
        HeadCase{"NUL in target", QByteArray("GET /a\0b HTTP/1.1\r\n\r\n", 22), Status::Malformed},
        HeadCase{"NUL in a value", QByteArray("GET / HTTP/1.1\r\nX: a\0b\r\n\r\n", 26), Status::Malformed},
        HeadCase{"folded header", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", Status::Malformed},
        HeadCase{"blank before colon", "GET / HTTP/1.1\r\nX : a\r\n\r\n", Status::Malformed},
        HeadCase{"no colon", "GET / HTTP/1.1\r\nX\r\n\r\n", Status::Malformed},
        HeadCase{"blank request line", "\r\n\r\n", Status::Malformed}),
    [](const testing::TestParamInfo<HeadCase>& info) {
        // Test parameter names may hold only letters, digits and underscores, so "plain GET"
        // becomes "plain_GET".
        std::string name = info.param.name;
        for (char& c : name) {
            // The cast to unsigned char keeps std::isalnum defined for bytes above 127.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(HttpHeadReaderTest, ReadsTheHeadItsPartsAndWhereTheBodyBegins)
{
    // The input has a query string, a cookie value with a blank before its separator, a header
    // value padded with blanks, and four body bytes after the head.
    const QByteArray bytes = "POST /action?x=1&key=abc HTTP/1.1\r\nHost: 10.0.0.5:8088\r\n"
                             "Cookie: a=1; quvan_floor=c00k1e ; b=2\r\nX-Quvan-Floor:  1 \r\n"
                             "Content-Length: 4\r\n\r\nbody";
    const HttpHeadReader::Result result = ReadAll(bytes);
    ASSERT_EQ(result.State, Status::Complete);
    EXPECT_EQ(result.Head.Method, "POST");
    // The path stops at the question mark; the query is reached only through QueryValue.
    EXPECT_EQ(result.Head.Path, "/action");
    EXPECT_EQ(result.Head.QueryValue("key"), "abc");
    EXPECT_EQ(result.Head.QueryValue("x"), "1");
    EXPECT_TRUE(result.Head.QueryValue("missing").isEmpty());
    // Header names match without regard to case, and values lose their surrounding blanks: the
    // sent "  1 " reads as "1".
    EXPECT_EQ(result.Head.Header("host"), "10.0.0.5:8088");
    EXPECT_EQ(result.Head.Header("x-quvan-floor"), "1");
    EXPECT_EQ(result.Head.Cookie("quvan_floor"), "c00k1e");
    // A cookie name must match whole, so a name that is only a prefix of a sent cookie finds
    // nothing.
    EXPECT_TRUE(result.Head.Cookie("quvan").isEmpty());
    EXPECT_EQ(result.Head.ContentLength, 4);
    // HeadLength is the offset of the first body byte, so the rest of the buffer is exactly the
    // four body bytes.
    EXPECT_EQ(bytes.mid(result.HeadLength), "body");
}

TEST(HttpHeadReaderTest, PathsStayAsSentSoNoSpellingReachesAnotherRoute)
{
    // These spellings would lead elsewhere if dot segments or percent escapes were resolved, so
    // the reader must return each one exactly as sent.
    for (const QByteArray& path : {QByteArray("/../metrics"), QByteArray("/%2e%2e/etc/passwd"),
                                   QByteArray("/floor.js%00"), QByteArray("/./"), QByteArray("//")}) {
        const HttpHeadReader::Result result = ReadAll("GET " + path + " HTTP/1.1\r\n\r\n");
        ASSERT_EQ(result.State, Status::Complete) << path.constData();
        EXPECT_EQ(result.Head.Path, path);
    }
}

TEST(HttpHeadReaderTest, AHeadArrivingAByteAtATimeIsReadOnceComplete)
{
    const QByteArray bytes = "GET /ws HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\n\r\n";
    HttpHeadReader reader;
    // Each prefix, from empty up to one byte short, is handed to the same reader as the whole
    // buffer so far and must stay Incomplete.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        ASSERT_EQ(reader.Feed(QByteArrayView(bytes).first(length)).State, Status::Incomplete) << length;
    }
    const HttpHeadReader::Result result = reader.Feed(bytes);
    ASSERT_EQ(result.State, Status::Complete);
    EXPECT_EQ(result.Head.Header("upgrade"), "websocket");
    // No body follows, so the head spans the whole input.
    EXPECT_EQ(result.HeadLength, bytes.size());
}

} // namespace

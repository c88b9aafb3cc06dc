/*
 * Parses OBJ text into an ObjMesh of vertex positions and a flat triangle index list. Decode first
 * scans comments that start a line to choose a coordinate system, then reads the text line by
 * line. Positions are converted and stored, while normals and texture coordinates are only checked
 * as numbers. Each face is fanned into triangles, and CornerTable turns their corners into
 * vertices, one per distinct position, texture and normal triple. Malformed numbers or indices,
 * and references to positions not yet read, throw ObjImportError naming the line.
 */
#include "protocol/ObjMeshCodec.h"

#include "protocol/BoundedExcerpt.h"
#include "protocol/ObjNumberParser.h"

#include <QString>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace ObjMeshCodec {

namespace {

// The UTF-8 byte-order mark, removed at most once from the start of the text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kBytesPerPositionEstimate = 64;
constexpr std::size_t kBytesPerCornerEstimate = 10;

std::string_view WithoutByteOrderMark(std::string_view text)
{
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
}

bool IsAsciiSpace(char c)
{
    // Space plus the control range from tab to carriage return: tab, line feed, vertical tab, form
    // feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Up to 9 digits always fit a 32-bit integer.
constexpr std::size_t kMaxPlainIndexDigits = 9;

bool AllDigits(std::string_view token)
{
    for (const char c : token) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    // An empty token does not count as all digits, so it takes the general path.
    return !token.empty();
}

// Line ends are CR, LF or CR LF.
std::size_t LineEnd(std::string_view text, std::size_t from)
{
    const char* data = text.data();
    std::size_t i = from;
    const std::size_t n = text.size();
    while (i < n && data[i] != '\n' && data[i] != '\r') {
        ++i;
    }
    // Returns the text size when the last line has no terminator.
    return i;
}

std::size_t NextLineStart(std::string_view text, std::size_t end)
{
    // A CR LF pair is skipped as one terminator. At the end of the text the result exceeds the
    // size, which ends the caller's loop.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
        return end + 2;
    }
    return end + 1;
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string Quoted(std::string_view token)
{
    // Wraps a bounded excerpt of the token in quotes for error messages.
    return "'" + BoundedExcerptUtf8(token) + "'";
}

// Corner identity: a vertex per distinct (position, texture, normal) triple.
// The first triple seen for a position sits in a flat slot per position; the
// rare further triples of that position (seams) go to a hash map.
class CornerTable
{
public:
    // Holds a reference to the mesh and appends to its vertices and triangles, so the mesh must
    // outlive the table.
    explicit CornerTable(ObjMesh& mesh) : m_mesh(mesh) {}

    void ProcessFaceVertex(std::string_view token, const std::vector<MapPoint3>& positions,
                           std::size_t lineNumber)
    {
        // Kept for the error message raised in ProcessCorner.
        m_lineNumber = lineNumber;
        // Plain position indices ("f 1 2 3") are by far the most common.
        std::int32_t plain = 0;
        // The digit limit keeps the accumulation below from overflowing; "12" gives 12 and
        // position index 11. "0" also passes and becomes −1, which ProcessCorner rejects. Signed
        // tokens go through ParseIndex.
        if (token.size() <= kMaxPlainIndexDigits && AllDigits(token)) {
            for (const char c : token) {
                plain = plain * 10 + (c - '0');
            }
            ProcessCorner(token, plain - 1, -1, -1, positions);
            return;
        }
        // Split at "/", keeping empty parts; parts after the third are not read.
        std::string_view parts[3];
        std::size_t partCount = 0;
        std::size_t start = 0;
        // Example: "3//7" gives the parts "3", "" and "7", meaning position 2, no texture and
        // normal 6. "3/5" gives two parts and no normal.
        for (std::size_t i = 0; i <= token.size() && partCount < 3; ++i) {
            if (i == token.size() || token[i] == '/') {
                parts[partCount++] = token.substr(start, i - start);
                start = i + 1;
            }
        }
        // A relative index such as "-1" parses but becomes −2, and is then rejected as undefined.
        const std::int32_t p = ParseIndex(parts[0], lineNumber);
        const std::int32_t t = partCount > 1 && !parts[1].empty() ? ParseIndex(parts[1], lineNumber) : -1;
        const std::int32_t n = partCount > 2 && !parts[2].empty() ? ParseIndex(parts[2], lineNumber) : -1;
        ProcessCorner(token, p, t, n, positions);
    }

private:
    void ProcessCorner(std::string_view token, std::int32_t p, std::int32_t t, std::int32_t n,
                       const std::vector<MapPoint3>& positions)
    {

        // Every known corner names a position that was valid when it was
        // first met, so a position outside the list is always a new corner.
        if (p < 0 || static_cast<std::size_t>(p) >= positions.size()) {
            throw ObjImportError("Face corner " + Quoted(token) + " in line " + std::to_string(m_lineNumber) +
                                 " refers to a position that has not been defined (" +
                                 std::to_string(positions.size()) + " positions read so far)");
        }
        // The slot table grows with the positions read so far, so every valid position has a slot.
        if (m_first.size() < positions.size()) {
            m_first.resize(positions.size());
        }
        Slot& slot = m_first[static_cast<std::size_t>(p)];
        std::int32_t vertex = -1;
        // The first use of a position takes its slot. A later corner with the same texture and
        // normal reuses that vertex, while a different pair goes to the map and creates another
        // vertex at the same position. Example: "1/1" then "1/2" make two vertices for position 0.
        if (slot.vertex < 0) {
            vertex = AddVertex(positions[static_cast<std::size_t>(p)]);
            slot = {t, n, vertex};
        } else if (slot.t == t && slot.n == n) {
            vertex = slot.vertex;
        } else {
            const auto [it, added] = m_further.try_emplace(Key{p, t, n}, -1);
            if (added) {
                it->second = AddVertex(positions[static_cast<std::size_t>(p)]);
            }
            vertex = it->second;
        }
        // Every corner appends exactly one index, whether its vertex is new or reused, so three
        // calls make one triangle.
        m_mesh.Triangles.push_back(vertex);
    }

    struct Slot
    {
        std::int32_t t = -1;
        std::int32_t n = -1;
        std::int32_t vertex = -1;
    };
    struct Key
    {
        std::int32_t p, t, n;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        // Mixes the three indices by multiply and xor with a fixed 64-bit multiplier, then drops
        // the low 16 bits of the final product.
        std::size_t operator()(const Key& k) const noexcept
        {
            std::uint64_t h = static_cast<std::uint32_t>(k.p);
            h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.t);
            h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.n);
            return static_cast<std::size_t>(h * 0x9E3779B97F4A7C15ull >> 16);
        }
    };

    static std::int32_t ParseIndex(std::string_view text, std::size_t lineNumber)
    {
        std::int32_t value = 0;
        if (!ObjNumberParser::TryParseInt32(text, value)) {
            throw ObjImportError("Invalid index " + Quoted(text) + " in line " + std::to_string(lineNumber));
        }
        // OBJ counts from 1; the subtraction wraps like 32-bit arithmetic, so
        // the lowest integer can never pass as a valid position.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) - 1u);
    }

    // Vertex indices are handed out in order of first use and equal the vertex's place in
    // mesh.Vertices.
    std::int32_t AddVertex(const MapPoint3& position)
    {
        m_mesh.Vertices.push_back(position);
        return static_cast<std::int32_t>(m_mesh.Vertices.size() - 1);
    }

    ObjMesh& m_mesh;
    std::size_t m_lineNumber = 0;
    std::vector<Slot> m_first;
    std::unordered_map<Key, std::int32_t, KeyHash> m_further;
};

float ParseFloat(std::string_view token, std::size_t lineNumber)
{
    float value = 0;
    if (!ObjNumberParser::TryParseFloat(token, value)) {
        throw ObjImportError("Invalid number " + Quoted(token) + " in line " + std::to_string(lineNumber));
    }
    return value;
}

// Lines with characters beyond ASCII may hold Unicode white space (such as
// no-break spaces), which separates tokens as well; they are rewritten with
// plain spaces first.
std::string_view NormalizeUnicodeSpaces(std::string_view line, std::string& scratch)
{
    // A line of plain ASCII is returned as it is, without copying.
    bool ascii = true;
    for (char c : line) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return line;
    }
    QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    for (QChar& c : text) {
        if (c.isSpace()) {
            c = QLatin1Char(' ');
        }
    }
    const QByteArray utf8 = text.toUtf8();
    scratch.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // The rewritten line lives in scratch, so the returned view is valid only until scratch is
    // next reused.
    return scratch;
}

// Splits the line starting at `from` into tokens in one pass and answers
// where it ends; `ascii` turns false when the line holds other characters.
std::size_t TokenizeLine(std::string_view text, std::size_t from, std::vector<std::string_view>& tokens,
                         bool& ascii)
{
    tokens.clear();
    const char* data = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
    unsigned char seen = 0;
    while (true) {
        // Line terminators are not skipped here, so the scan stops at the end of the current line.
        while (i < n && (data[i] == ' ' || data[i] == '\t' || data[i] == '\v' || data[i] == '\f')) {
            ++i;
        }
        if (i == n || data[i] == '\n' || data[i] == '\r') {
            break;
        }
        const std::size_t tokenStart = i;
        while (i < n && !IsAsciiSpace(data[i])) {
            // The bytes of all tokens are OR-ed together, so a single byte with the high bit set
            // marks the line as not ASCII.
            seen |= static_cast<unsigned char>(data[i]);
            ++i;
        }
        tokens.emplace_back(data + tokenStart, i - tokenStart);
    }
    ascii = (seen & 0x80) == 0;
    // Returns the position of the terminating CR or LF, or the text size.
    return i;
}

// Used on a rewritten line, which holds no terminators, so any ASCII space separates tokens.
void SplitTokens(std::string_view line, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && IsAsciiSpace(line[i])) {
            ++i;
        }
        if (i == n) {
            return;
        }
        const std::size_t start = i;
        while (i < n && !IsAsciiSpace(line[i])) {
            ++i;
        }
        tokens.push_back(line.substr(start, i - start));
    }
}

} // namespace

namespace {

// text: without its byte-order mark.
ObjCoordinateSystem DetectInText(std::string_view text)
{
    // Reads only comments whose '#' starts a line. The first comment containing one of the listed
    // words decides, with the word groups tested in the order shown; with no match the result is
    // MirrorX.
    std::string lowered;
    std::size_t from = 0;
    while (from < text.size()) {
        const void* hit = std::memchr(text.data() + from, '#', text.size() - from);
        if (hit == nullptr) {
            break;
        }
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        const std::size_t end = LineEnd(text, at);
        // The search resumes after this line, so a second '#' on the same line is never examined.
        from = end;
        const bool lineStart = at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r';
        if (!lineStart) {
            continue;
        }
        // Lowercased by ASCII only, which makes the word tests ignore letter case.
        lowered.assign(text.substr(at + 1, end - at - 1));
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        if (Contains(lowered, "blender") || Contains(lowered, "z_up")) {
            return ObjCoordinateSystem::ZUp;
        }
        if (Contains(lowered, "maya") || Contains(lowered, "3ds max")) {
            return ObjCoordinateSystem::KeepAxes;
        }
        if (Contains(lowered, "left") && Contains(lowered, "hand")) {
            return ObjCoordinateSystem::MirrorX;
        }
    }
    return ObjCoordinateSystem::MirrorX;
}

} // namespace

ObjCoordinateSystem DetectObjCoordinateSystem(std::string_view utf8)
{
    return DetectInText(WithoutByteOrderMark(utf8));
}

// Example: (1, 2, 3) becomes (1, 3, −2) for ZUp and (−1, 2, 3) for MirrorX.
MapPoint3 ConvertToUnityCoordinates(const MapPoint3& point, ObjCoordinateSystem system)
{
    switch (system) {
    case ObjCoordinateSystem::KeepAxes:
        return point;
    case ObjCoordinateSystem::ZUp:
        return {point.X, point.Z, -point.Y};
    case ObjCoordinateSystem::MirrorX:
        return {-point.X, point.Y, point.Z};
    }
    // Reached only for a value outside the listed enumerators.
    return point;
}

bool ShouldFlipTriangles(ObjCoordinateSystem system)
{
    return system == ObjCoordinateSystem::ZUp;
}

ObjMesh Decode(std::string_view utf8)
{
    const std::string_view text = WithoutByteOrderMark(utf8);
    const ObjCoordinateSystem system = DetectInText(text);
    const bool flip = ShouldFlipTriangles(system);

    ObjMesh mesh;
    std::vector<MapPoint3> positions;
    // Room for a typical triangle mesh of this size (a position per 64 bytes
    // of text, a corner per 10 at most), so the lists rarely move while
    // growing; untouched reserve costs no memory.
    positions.reserve(text.size() / kBytesPerPositionEstimate);
    mesh.Vertices.reserve(text.size() / kBytesPerPositionEstimate);
    // Example: 640,000 bytes of text reserve 10,000 positions and vertices and 64,000 triangle
    // indices.
    mesh.Triangles.reserve(text.size() / kBytesPerCornerEstimate);
    CornerTable corners(mesh);
    std::vector<std::string_view> tokens;
    std::string scratch;

    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        ++lineNumber;
        bool ascii = true;
        const std::size_t end = TokenizeLine(text, start, tokens, ascii);
        // Lines that are not ASCII are split again after their Unicode spaces become plain spaces.
        // The tokens then point into scratch, which is reused only on the next line.
        if (!ascii) {
            SplitTokens(NormalizeUnicodeSpaces(text.substr(start, end - start), scratch), tokens);
        }
        start = NextLineStart(text, end);

        // Tokens are never empty, so front() is safe. A first token starting with '#' makes the
        // whole line a comment.
        if (tokens.empty() || tokens[0].front() == '#') {
            continue;
        }
        const std::string_view kind = tokens[0];
        const std::size_t more = tokens.size() - 1;
        // A line of a known kind with too few values is skipped, not rejected, and values beyond
        // those needed are ignored. Lines of unknown kinds are skipped too.
        if (kind == "v" && more >= 3) {
            const MapPoint3 read{ParseFloat(tokens[1], lineNumber), ParseFloat(tokens[2], lineNumber),
                                 ParseFloat(tokens[3], lineNumber)};
            positions.push_back(ConvertToUnityCoordinates(read, system));
        } else if (kind == "vn" && more >= 3) {
            // Normals and texture coordinates must parse as numbers but are not stored.
            for (std::size_t i = 1; i <= 3; ++i) {
                ParseFloat(tokens[i], lineNumber);
            }
        } else if (kind == "vt" && more >= 2) {
            for (std::size_t i = 1; i <= 2; ++i) {
                ParseFloat(tokens[i], lineNumber);
            }
        } else if (kind == "f" && more >= 3) {
            // A face of n corners becomes n − 2 triangles sharing its first corner. Example: "f 1
            // 2 3 4" gives (1,2,3) and (1,3,4), or (1,3,2) and (1,4,3) when flipped.
            for (std::size_t i = 1; i + 2 <= more; ++i) {
                // The first corner is processed again for each triangle, and the corner table maps
                // it to the same vertex each time.
                corners.ProcessFaceVertex(tokens[1], positions, lineNumber);
                if (flip) {
                    corners.ProcessFaceVertex(tokens[i + 2], positions, lineNumber);
                    corners.ProcessFaceVertex(tokens[i + 1], positions, lineNumber);
                } else {
                    corners.ProcessFaceVertex(tokens[i + 1], positions, lineNumber);
                    corners.ProcessFaceVertex(tokens[i + 2], positions, lineNumber);
                }
            }
        }
    }
    return mesh;
}

} // namespace ObjMeshCodec

#include "map/ObjMeshCodec.h"

#include "concurrency/ObjParallel.h"
#include "protocol/BoundedExcerpt.h"
#include "protocol/ObjNumberParser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ObjMeshCodec {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Texts shorter than this per worker are read by fewer workers: starting a
// thread costs more than reading a small run.
constexpr std::size_t kMinRunBytes = std::size_t{256} << 10;

std::string_view WithoutByteOrderMark(std::string_view text)
{
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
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
    return i;
}

// part: lower-case ASCII. Letters of the text compare in either case; the
// text is not copied, so a comment line of any length costs no memory.
bool ContainsIgnoringCase(std::string_view text, std::string_view part)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        std::size_t j = 0;
        while (j < part.size() && lower(text[i + j]) == part[j]) {
            ++j;
        }
        if (j == part.size()) {
            return true;
        }
    }
    return false;
}

// What one comment (its text after "#") tells of the exporting tool, if anything.
std::optional<ObjCoordinateSystem> HintOf(std::string_view comment)
{
    if (ContainsIgnoringCase(comment, "blender") || ContainsIgnoringCase(comment, "z_up")) {
        return ObjCoordinateSystem::ZUp;
    }
    if (ContainsIgnoringCase(comment, "maya") || ContainsIgnoringCase(comment, "3ds max")) {
        return ObjCoordinateSystem::KeepAxes;
    }
    if (ContainsIgnoringCase(comment, "left") && ContainsIgnoringCase(comment, "hand")) {
        return ObjCoordinateSystem::MirrorX;
    }
    return std::nullopt;
}

std::string Quoted(std::string_view token)
{
    return "'" + BoundedExcerptUtf8(token) + "'";
}

// Length of the white-space character at p (0 when there is none): tab,
// vertical tab, form feed and space, and the Unicode spaces that OBJ text
// from other tools carries (next line, no-break and the typographic spaces,
// line and paragraph separators). A byte-order mark is no white space.
std::size_t UnicodeSpaceLength(const char* p, const char* end)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    const std::size_t room = static_cast<std::size_t>(end - p);
    switch (at(0)) {
    case 0xC2: // U+0085, U+00A0
        return room >= 2 && (at(1) == 0x85 || at(1) == 0xA0) ? 2 : 0;
    case 0xE1: // U+1680
        return room >= 3 && at(1) == 0x9A && at(2) == 0x80 ? 3 : 0;
    case 0xE2: // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F
        if (room < 3) {
            return 0;
        }
        if (at(1) == 0x80) {
            return (at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF ? 3
                                                                                                       : 0;
        }
        return at(1) == 0x81 && at(2) == 0x9F ? 3 : 0;
    case 0xE3: // U+3000
        return room >= 3 && at(1) == 0x80 && at(2) == 0x80 ? 3 : 0;
    default:
        return 0;
    }
}

// What a byte can be where tokens are cut.
enum ByteClass : unsigned char
{
    kTokenByte,
    kAsciiSpace,
    kLineEnd,
    kMaybeUnicodeSpace, // lead byte of one of the Unicode spaces
};

constexpr std::array<ByteClass, 256> kByteClasses = [] {
    std::array<ByteClass, 256> classes{};
    for (const unsigned char c : {' ', '\t', '\v', '\f'}) {
        classes[c] = kAsciiSpace;
    }
    classes['\n'] = kLineEnd;
    classes['\r'] = kLineEnd;
    for (const unsigned char c : {0xC2, 0xE1, 0xE2, 0xE3}) {
        classes[c] = kMaybeUnicodeSpace;
    }
    return classes;
}();

inline ByteClass ClassOf(char c)
{
    return kByteClasses[static_cast<unsigned char>(c)];
}

// The next token of the line at p (empty at the line's end); p moves past
// it and stops at the line end, never beyond.
inline std::string_view NextToken(const char*& p, const char* end)
{
    while (p < end) {
        const ByteClass c = ClassOf(*p);
        if (c == kAsciiSpace) {
            ++p;
        } else if (c == kMaybeUnicodeSpace && UnicodeSpaceLength(p, end) != 0) {
            p += UnicodeSpaceLength(p, end);
        } else {
            break;
        }
    }
    const char* start = p;
    for (; p < end; ++p) {
        const ByteClass c = ClassOf(*p);
        if (c != kTokenByte && (c != kMaybeUnicodeSpace || UnicodeSpaceLength(p, end) != 0)) {
            break;
        }
    }
    return {start, static_cast<std::size_t>(p - start)};
}

// Line ends are CR, LF or CR LF. From anywhere in a line, the start of the
// next one; the rest of a line that is not read is passed over at memchr speed.
inline const char* EndOfLine(const char* p, const char* end)
{
    if (p < end && ClassOf(*p) != kLineEnd) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* limit = lf != nullptr ? lf : end;
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(limit - p)));
        p = cr != nullptr ? cr : limit;
    }
    return p;
}

inline const char* NextLine(const char* p, const char* end)
{
    p = EndOfLine(p, end);
    if (p < end && *p == '\r' && p + 1 < end && p[1] == '\n') {
        return p + 2;
    }
    return p + 1;
}

enum class LineKind
{
    Other,
    Position,
    Normal,
    Texture,
    Face,
};

// The first token decides, compared case-sensitively; comments and empty
// lines are Other like every line that does not add to the mesh.
inline LineKind KindOf(std::string_view first)
{
    if (first == "v") {
        return LineKind::Position;
    }
    if (first == "f") {
        return LineKind::Face;
    }
    if (first == "vn") {
        return LineKind::Normal;
    }
    if (first == "vt") {
        return LineKind::Texture;
    }
    return LineKind::Other;
}

// Finds up to `count` tokens after the first; answers how many there were.
inline std::size_t FindTokens(const char*& p, const char* end, std::string_view* tokens, std::size_t count)
{
    std::size_t found = 0;
    while (found < count) {
        const std::string_view token = NextToken(p, end);
        if (token.empty()) {
            break;
        }
        tokens[found++] = token;
    }
    return found;
}

// What one run of lines adds to the mesh, counted before it is read so that
// every run can write into its own part of shared lists.
struct RunCounts
{
    std::size_t lines = 0;
    std::size_t positions = 0;
    std::size_t corners = 0;                 // three per triangle
    std::optional<ObjCoordinateSystem> hint; // from the run's first deciding comment
};

RunCounts CountRun(std::string_view run)
{
    RunCounts counts;
    const char* p = run.data();
    const char* const end = p + run.size();
    std::string_view tokens[3];
    while (p < end) {
        ++counts.lines;
        // The axis hint is looked for here as well, so that the runs, not one
        // pass ahead of them, are the first to touch the text.
        if (*p == '#') {
            const char* lineEnd = EndOfLine(p, end);
            if (!counts.hint) {
                counts.hint = HintOf(std::string_view(p + 1, static_cast<std::size_t>(lineEnd - p - 1)));
            }
            p = NextLine(lineEnd, end);
            continue;
        }
        switch (KindOf(NextToken(p, end))) {
        case LineKind::Position:
            counts.positions += FindTokens(p, end, tokens, 3) == 3 ? 1 : 0;
            break;
        case LineKind::Face: {
            std::size_t corners = 0;
            while (!NextToken(p, end).empty()) {
                ++corners;
            }
            counts.corners += corners >= 3 ? 3 * (corners - 2) : 0;
            break;
        }
        default:
            break;
        }
        p = NextLine(p, end);
    }
    return counts;
}

// A face corner as written: position, texture and normal index, each
// already lowered by one (OBJ counts from 1); -1 stands for a missing part.
struct Corner
{
    std::int32_t p = 0;
    std::int32_t t = -1;
    std::int32_t n = -1;
    bool operator==(const Corner&) const = default;
};

struct TextureAndNormal
{
    std::int32_t t;
    std::int32_t n;
};

struct CornerHash
{
    std::size_t operator()(const Corner& k) const noexcept
    {
        std::uint64_t h = static_cast<std::uint32_t>(k.p);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.t);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.n);
        return static_cast<std::size_t>(h * 0x9E3779B97F4A7C15ull >> 16);
    }
};

// Reads one run of whole lines. Positions go to the run's part of the
// shared position list and corners to its part of the triangle list: a
// corner with position index only as that index, any other as the one's
// complement of its position index, with its texture and normal index
// appended to the run's own list.
class RunReader
{
public:
    RunReader(ObjCoordinateSystem system, std::size_t firstLine, std::size_t positionsBefore,
              MapPoint3* positions, std::int32_t* corners)
        : m_system(system), m_flip(ShouldFlipTriangles(system)), m_line(firstLine),
          m_positionsBefore(positionsBefore), m_positions(positions), m_corners(corners)
    {
    }

    void Read(std::string_view run)
    {
        const char* p = run.data();
        const char* const end = p + run.size();
        std::string_view tokens[3];
        while (p < end) {
            ++m_line;
            switch (KindOf(NextToken(p, end))) {
            case LineKind::Position:
                if (FindTokens(p, end, tokens, 3) == 3) {
                    const MapPoint3 read{ParseFloat(tokens[0]), ParseFloat(tokens[1]), ParseFloat(tokens[2])};
                    m_positions[m_read++] = ConvertToUnityCoordinates(read, m_system);
                }
                break;
            case LineKind::Normal:
                if (FindTokens(p, end, tokens, 3) == 3) {
                    for (const std::string_view token : tokens) {
                        ParseFloat(token);
                    }
                }
                break;
            case LineKind::Texture:
                if (FindTokens(p, end, tokens, 2) == 2) {
                    ParseFloat(tokens[0]);
                    ParseFloat(tokens[1]);
                }
                break;
            case LineKind::Face:
                ReadFace(p, end);
                break;
            case LineKind::Other:
                break;
            }
            p = NextLine(p, end);
        }
    }

    std::vector<TextureAndNormal> TakeTexturesAndNormals() { return std::move(m_textureAndNormal); }

private:
    // The face is cut into a fan; corners are read as the fan first meets
    // them (c1, c2, c3, then c4 ... or c1, c3, c2, c4 ... when the winding
    // is reversed), so the first bad corner met is the one reported.
    void ReadFace(const char*& cursor, const char* lineEnd)
    {
        const std::string_view first = NextToken(cursor, lineEnd);
        const std::string_view second = NextToken(cursor, lineEnd);
        std::string_view third = NextToken(cursor, lineEnd);
        if (third.empty()) {
            return; // fewer than three corners
        }
        const Corner c1 = ReadCorner(first);
        Corner previous;
        if (m_flip) {
            const Corner c3 = ReadCorner(third);
            previous = ReadCorner(second);
            Emit(c1, c3, previous);
            previous = c3;
        } else {
            previous = ReadCorner(second);
            const Corner c3 = ReadCorner(third);
            Emit(c1, previous, c3);
            previous = c3;
        }
        for (std::string_view next = NextToken(cursor, lineEnd); !next.empty();
             next = NextToken(cursor, lineEnd)) {
            const Corner current = ReadCorner(next);
            if (m_flip) {
                Emit(c1, current, previous);
            } else {
                Emit(c1, previous, current);
            }
            previous = current;
        }
    }

    void Emit(const Corner& a, const Corner& b, const Corner& c)
    {
        m_corners[m_written++] = Code(a);
        m_corners[m_written++] = Code(b);
        m_corners[m_written++] = Code(c);
    }

    std::int32_t Code(const Corner& corner)
    {
        if (corner.t == -1 && corner.n == -1) {
            return corner.p;
        }
        m_textureAndNormal.push_back({corner.t, corner.n});
        return ~corner.p;
    }

    Corner ReadCorner(std::string_view token)
    {
        Corner corner;
        if (token.size() <= kMaxPlainIndexDigits && AllDigits(token)) {
            // Plain position indices ("f 1 2 3") are by far the most common.
            std::int32_t plain = 0;
            for (const char c : token) {
                plain = plain * 10 + (c - '0');
            }
            corner.p = plain - 1;
        } else {
            // Split at "/", keeping empty parts; parts after the third are not read.
            std::string_view parts[3];
            std::size_t partCount = 0;
            std::size_t start = 0;
            for (std::size_t i = 0; i <= token.size() && partCount < 3; ++i) {
                if (i == token.size() || token[i] == '/') {
                    parts[partCount++] = token.substr(start, i - start);
                    start = i + 1;
                }
            }
            corner.p = ParseIndex(parts[0]);
            corner.t = partCount > 1 && !parts[1].empty() ? ParseIndex(parts[1]) : -1;
            corner.n = partCount > 2 && !parts[2].empty() ? ParseIndex(parts[2]) : -1;
        }
        // A corner seen before named a position that existed then, so a
        // position outside those read so far is always a new corner, and an
        // error.
        const std::size_t readSoFar = m_positionsBefore + m_read;
        if (corner.p < 0 || static_cast<std::size_t>(corner.p) >= readSoFar) {
            throw ObjImportError("Face corner " + Quoted(token) + " in line " + std::to_string(m_line) +
                                 " refers to a position that has not been defined (" +
                                 std::to_string(readSoFar) + " positions read so far)");
        }
        return corner;
    }

    float ParseFloat(std::string_view token) const
    {
        float value = 0;
        if (!ObjNumberParser::TryParseFloat(token, value)) {
            throw ObjImportError("Invalid number " + Quoted(token) + " in line " + std::to_string(m_line));
        }
        return value;
    }

    std::int32_t ParseIndex(std::string_view text) const
    {
        std::int32_t value = 0;
        if (!ObjNumberParser::TryParseInt32(text, value)) {
            throw ObjImportError("Invalid index " + Quoted(text) + " in line " + std::to_string(m_line));
        }
        // OBJ counts from 1; the subtraction wraps like 32-bit arithmetic, so
        // the lowest integer can never pass as a valid position.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) - 1u);
    }

    ObjCoordinateSystem m_system;
    bool m_flip;
    std::size_t m_line;
    std::size_t m_positionsBefore;
    MapPoint3* m_positions;
    std::int32_t* m_corners;
    std::size_t m_read = 0;
    std::size_t m_written = 0;
    std::vector<TextureAndNormal> m_textureAndNormal; // per corner that has either, in order
};

// Corner identity across the whole file: a vertex per distinct (position,
// texture, normal) triple, numbered in the order the fans first meet them.
// The first triple seen for a position sits in a flat slot per position; the
// rare further triples of that position (seams) go to a hash map.
class CornerTable
{
public:
    CornerTable(ObjMesh& mesh, const ObjParallel::LargeBuffer<MapPoint3>& positions)
        : m_mesh(mesh), m_positions(positions)
    {
        ObjParallel::AssignWithLargePages(m_first, positions.size(), -1);
    }

    std::int32_t VertexOf(const Corner& corner)
    {
        const auto p = static_cast<std::size_t>(corner.p);
        std::int32_t& first = m_first[p];
        const bool plain = corner.t == -1 && corner.n == -1;
        if (first < 0) {
            first = AddVertex(p);
            if (!plain) {
                FirstTextureAndNormal(p) = Pack(corner);
            }
            return first;
        }
        const std::uint64_t seen = m_firstTn.empty() ? kPlain : m_firstTn[p];
        if (seen == Pack(corner)) {
            return first;
        }
        const auto [it, added] = m_further.try_emplace(corner, -1);
        if (added) {
            it->second = AddVertex(p);
        }
        return it->second;
    }

    // Plain corners are the hot path: a position read with no texture or
    // normal index anywhere in the file needs one look at one slot.
    std::int32_t VertexOfPlain(std::int32_t position)
    {
        const auto p = static_cast<std::size_t>(position);
        std::int32_t& first = m_first[p];
        if (first < 0) {
            first = AddVertex(p);
            return first;
        }
        if (m_firstTn.empty() || m_firstTn[p] == kPlain) {
            return first;
        }
        return VertexOf(Corner{position, -1, -1});
    }

private:
    static constexpr std::uint64_t kPlain = ~std::uint64_t{0};

    static std::uint64_t Pack(const Corner& corner)
    {
        return (std::uint64_t{static_cast<std::uint32_t>(corner.t)} << 32) |
               static_cast<std::uint32_t>(corner.n);
    }

    std::uint64_t& FirstTextureAndNormal(std::size_t p)
    {
        if (m_firstTn.empty()) {
            m_firstTn.assign(m_first.size(), kPlain);
        }
        return m_firstTn[p];
    }

    std::int32_t AddVertex(std::size_t p)
    {
        if (m_mesh.Vertices.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw ObjImportError("The mesh has more distinct face corners than can be numbered");
        }
        m_mesh.Vertices.push_back(m_positions[p]);
        return static_cast<std::int32_t>(m_mesh.Vertices.size() - 1);
    }

    ObjMesh& m_mesh;
    const ObjParallel::LargeBuffer<MapPoint3>& m_positions;
    ObjParallel::LargeBuffer<std::int32_t> m_first;
    std::vector<std::uint64_t> m_firstTn; // (texture, normal) of the first triple; empty while all are plain
    std::unordered_map<Corner, std::int32_t, CornerHash> m_further;
};

// Runs of whole lines of about equal size; each ends after an LF (or at the
// end of the text), so no line and no CR LF pair is cut.
std::vector<std::string_view> CutIntoRuns(std::string_view text, std::size_t count)
{
    std::vector<std::string_view> runs;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= count && start < text.size(); ++i) {
        std::size_t end = text.size();
        if (i < count) {
            const std::size_t nominal = std::max(start, text.size() / count * i);
            const std::size_t lf = text.find('\n', nominal);
            end = lf == std::string_view::npos ? text.size() : lf + 1;
        }
        runs.push_back(text.substr(start, end - start));
        start = end;
    }
    return runs;
}

} // namespace

namespace {

// text: without its byte-order mark.
ObjCoordinateSystem DetectInText(std::string_view text)
{
    std::size_t from = 0;
    while (from < text.size()) {
        const void* hit = std::memchr(text.data() + from, '#', text.size() - from);
        if (hit == nullptr) {
            break;
        }
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        const std::size_t end = LineEnd(text, at);
        from = end;
        const bool lineStart = at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r';
        if (!lineStart) {
            continue;
        }
        if (const auto hint = HintOf(text.substr(at + 1, end - at - 1))) {
            return *hint;
        }
    }
    return ObjCoordinateSystem::MirrorX;
}

} // namespace

ObjCoordinateSystem DetectObjCoordinateSystem(std::string_view utf8)
{
    return DetectInText(WithoutByteOrderMark(utf8));
}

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
    return point;
}

bool ShouldFlipTriangles(ObjCoordinateSystem system)
{
    return system == ObjCoordinateSystem::ZUp;
}

ObjMesh Decode(std::string_view utf8, unsigned workers)
{
    const std::string_view text = WithoutByteOrderMark(utf8);

    const std::size_t runCount =
        std::max<std::size_t>(1, std::min<std::size_t>(workers == 0 ? ObjParallel::WorkerCount() : workers,
                                                       text.size() / kMinRunBytes));
    const std::vector<std::string_view> runs = CutIntoRuns(text, runCount);

    // 1. Count what each run adds, so every run knows where its positions,
    // corners and lines start.
    std::vector<RunCounts> counts(runs.size());
    ObjParallel::For(runs.size(), [&](std::size_t i) {
        ObjParallel::PrepareForReading(runs[i].data(), runs[i].size());
        counts[i] = CountRun(runs[i]);
    });
    std::vector<RunCounts> before(runs.size());
    RunCounts total;
    ObjCoordinateSystem system = ObjCoordinateSystem::MirrorX;
    for (auto it = counts.rbegin(); it != counts.rend(); ++it) {
        system = it->hint.value_or(system);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        before[i] = total;
        total.lines += counts[i].lines;
        total.positions += counts[i].positions;
        total.corners += counts[i].corners;
    }

    // 2. Read the runs side by side, each into its own part of the lists.
    ObjParallel::LargeBuffer<MapPoint3> positions;
    ObjParallel::AssignWithLargePages(positions, total.positions, MapPoint3{});
    ObjMesh mesh;
    ObjParallel::AssignWithLargePages(mesh.Triangles, total.corners, 0);
    std::vector<std::vector<TextureAndNormal>> textureAndNormal(runs.size());
    ObjParallel::For(runs.size(), [&](std::size_t i) {
        RunReader reader(system, before[i].lines, before[i].positions, positions.data() + before[i].positions,
                         mesh.Triangles.data() + before[i].corners);
        reader.Read(runs[i]);
        textureAndNormal[i] = reader.TakeTexturesAndNormals();
    });

    // 3. Number the vertices in the order the fans first meet them.
    std::size_t detailed = 0;
    for (const auto& list : textureAndNormal) {
        detailed += list.size();
    }
    mesh.Vertices.reserve(std::min(total.corners, total.positions + detailed));
    ObjParallel::AdviseLargePages(mesh.Vertices);
    CornerTable table(mesh, positions);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextureAndNormal* extra = textureAndNormal[i].data();
        std::int32_t* corner = mesh.Triangles.data() + before[i].corners;
        std::int32_t* const end = corner + counts[i].corners;
        for (; corner != end; ++corner) {
            const std::int32_t code = *corner;
            if (code >= 0) {
                *corner = table.VertexOfPlain(code);
            } else {
                *corner = table.VertexOf(Corner{~code, extra->t, extra->n});
                ++extra;
            }
        }
        textureAndNormal[i] = {};
    }
    return mesh;
}

} // namespace ObjMeshCodec

/*
 * Checks ObjMeshCodec, which turns Wavefront OBJ text into a mesh of converted vertex positions
 * and triangle indices. The axis convention comes from the first comment line that decides it,
 * with mirrored X when none does. Each position is converted per that convention, and Z-up also
 * reverses triangle winding. Faces are cut into fans, and each distinct corner token becomes one
 * vertex, numbered in the order met. Malformed input throws ObjImportError for the whole import,
 * and decoding with several workers must give the same mesh and the same first error as one
 * worker.
 */
#include "map/ObjMeshCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ObjMeshCodec::Decode;
using ObjMeshCodec::DetectObjCoordinateSystem;
using ObjMeshCodec::ObjImportError;

// One detection case: a name, OBJ text and the convention expected from it.
struct DetectionCase
{
    const char* name;
    const char* text;
    ObjCoordinateSystem expected;
};

// Only lines whose first character is '#' count, after a byte-order mark at the very start. A hint
// matches whatever its letter case, and "left" decides only together with "hand". Text with no
// deciding comment gives MirrorX.
const DetectionCase kDetectionCases[] = {
    {"no comment", "v 0 0 0\n", ObjCoordinateSystem::MirrorX},
    {"blender", "# Blender v3.6 OBJ File\n", ObjCoordinateSystem::ZUp},
    {"blender any case", "#BLENDER\n", ObjCoordinateSystem::ZUp},
    {"z_up", "# axis: Z_UP\n", ObjCoordinateSystem::ZUp},
    {"maya", "# Exported from Maya\n", ObjCoordinateSystem::KeepAxes},
    {"3ds max", "# 3ds Max Wavefront OBJ Exporter\n", ObjCoordinateSystem::KeepAxes},
    {"left handed", "# left handed\n", ObjCoordinateSystem::MirrorX},
    {"first decides: blender before maya", "# blender\n# maya\n", ObjCoordinateSystem::ZUp},
    {"first decides: left hand before blender", "# Left-Handed\n# blender\n", ObjCoordinateSystem::MirrorX},
    {"left without hand looks further", "# left\n# maya\n", ObjCoordinateSystem::KeepAxes},
    {"indented comment is not looked at", "  # blender\n# maya\n", ObjCoordinateSystem::KeepAxes},
    {"comment after data counts", "v 1 2 3\n# maya\n", ObjCoordinateSystem::KeepAxes},
    {"hash inside a line is no comment", "v 1 2 3 # blender\n", ObjCoordinateSystem::MirrorX},
    {"byte-order mark before the comment", "\xEF\xBB\xBF# blender\n", ObjCoordinateSystem::ZUp},
    {"CR line ends", "v 1 2 3\r# maya\r", ObjCoordinateSystem::KeepAxes},
    {"unrelated comments", "# made by hand\n# nothing here\n", ObjCoordinateSystem::MirrorX},
};

TEST(ObjMeshCodecTest, DetectsTheAxisConventionFromTheFirstDecidingComment)
{
    for (const DetectionCase& c : kDetectionCases) {
        // The case name is streamed into the failure message, so a failing row can be told apart.
        EXPECT_EQ(DetectObjCoordinateSystem(c.text), c.expected) << c.name;
    }
}

TEST(ObjMeshCodecTest, OnlyOneByteOrderMarkIsSkipped)
{
    // A second mark is a character of the first line, which then does not
    // begin with "#": no hint, mirrored X.
    const ObjMesh mesh =
        ObjMeshCodec::Decode("\xEF\xBB\xBF\xEF\xBB\xBF# maya\nv 1 0 0\nv 0 0 0\nv 0 0 1\nf 1 2 3\n");
    ASSERT_EQ(mesh.Vertices.size(), 3u);
    // Position (1, 0, 0) read under MirrorX becomes (-1, 0, 0).
    EXPECT_EQ(mesh.Vertices[0], (MapPoint3{-1, 0, 0}));
}

// From the read point (1, 2, 3): KeepAxes leaves it, ZUp gives (x, z, -y) = (1, 3, -2) and MirrorX
// negates X. Only ZUp asks for flipped triangles.
TEST(ObjMeshCodecTest, ConvertsAxesPerConvention)
{
    const MapPoint3 read{1, 2, 3};
    EXPECT_EQ(ObjMeshCodec::ConvertToUnityCoordinates(read, ObjCoordinateSystem::KeepAxes),
              (MapPoint3{1, 2, 3}));
    EXPECT_EQ(ObjMeshCodec::ConvertToUnityCoordinates(read, ObjCoordinateSystem::ZUp), (MapPoint3{1, 3, -2}));
    EXPECT_EQ(ObjMeshCodec::ConvertToUnityCoordinates(read, ObjCoordinateSystem::MirrorX),
              (MapPoint3{-1, 2, 3}));
    EXPECT_TRUE(ObjMeshCodec::ShouldFlipTriangles(ObjCoordinateSystem::ZUp));
    EXPECT_FALSE(ObjMeshCodec::ShouldFlipTriangles(ObjCoordinateSystem::KeepAxes));
    EXPECT_FALSE(ObjMeshCodec::ShouldFlipTriangles(ObjCoordinateSystem::MirrorX));
}

// Five positions under a maya hint, so KeepAxes leaves them as written.
const char* kFivePositions = "# maya\nv 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nv 2 0 2\n";

// The fan is anchored on the first corner: five corners give (1, 2, 3), (1, 3, 4) and (1, 4, 5).
// These are stored as zero-based vertex numbers, since each corner became a vertex in order.
TEST(ObjMeshCodecTest, CutsFacesIntoFansWithOneVertexPerDistinctCorner)
{
    const ObjMesh mesh = Decode(std::string(kFivePositions) + "f 1 2 3 4 5\nf 1 2\n");
    // Three triangles; the two-corner face is ignored.
    EXPECT_EQ(mesh.Triangles, (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    ASSERT_EQ(mesh.Vertices.size(), 5u);
    EXPECT_EQ(mesh.Vertices[4], (MapPoint3{2, 0, 2}));
}

TEST(ObjMeshCodecTest, ZUpReversesTheWindingAndCreatesVerticesInProcessingOrder)
{
    // Vertex numbers follow first appearance in the reversed order, so positions 1, 3, 2 and 4
    // become vertices 0 to 3. Position 3 at (1, 1, 0) converts to (1, 0, -1), and position 2 at
    // (1, 0, 0) converts to (1, 0, -0).
    const ObjMesh mesh = Decode("# Blender\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    // Corners are met as 1, 3, 2, then 1, 4, 3.
    EXPECT_EQ(mesh.Triangles, (std::vector<std::int32_t>{0, 1, 2, 0, 3, 1}));
    ASSERT_EQ(mesh.Vertices.size(), 4u);
    EXPECT_EQ(mesh.Vertices[1], (MapPoint3{1, 0, -1}));
    EXPECT_EQ(mesh.Vertices[2], (MapPoint3{1, 0, -0.0f}));
}

// Corners are told apart by position, texture and normal index, so 5, 5/2, 5//3 and 5/2/3 are four
// vertices sharing one position. A fourth part after the normal index does not make a new key, so
// 5/2/3/9 reuses the vertex of 5/2/3.
TEST(ObjMeshCodecTest, CornersDifferingInTextureOrNormalAreDifferentVertices)
{
    const ObjMesh mesh = Decode(std::string(kFivePositions) +
                                "f 5 1 2\nf 5/2 1 2\nf 5//3 1 2\nf 5/2/3 1 2\nf 5/2/3/9 1/ 2//\n");
    EXPECT_EQ(mesh.Vertices.size(), 6u); // 5, 1, 2, 5/2, 5//3, 5/2/3; "1/" and "2//" are 1 and 2
    EXPECT_EQ(mesh.Triangles, (std::vector<std::int32_t>{0, 1, 2, 3, 1, 2, 4, 1, 2, 5, 1, 2, 5, 1, 2}));
    for (const MapPoint3& p : {mesh.Vertices[0], mesh.Vertices[3], mesh.Vertices[4], mesh.Vertices[5]}) {
        EXPECT_EQ(p, (MapPoint3{2, 0, 2}));
    }
}

// None of these records stops the import or adds a triangle; only "f 1 2 3" gives one. The
// position with extra numbers is still read.
TEST(ObjMeshCodecTest, IgnoresOtherLinesAndShortLines)
{
    const ObjMesh mesh = Decode("o floor\ng a\ns 1\nusemtl m\nmtllib x.mtl\nl 1 2\np 1\nv 1 2\nvn 1 2\nvt 1\n"
                                "V 1 2 3\n# f 9 9 9\n\n   \nv 0 0 0 1 extra\nv 1 0 0\nv 0 0 1\nf 1 2 3\n");
    EXPECT_EQ(mesh.Vertices.size(), 3u);
    EXPECT_EQ(mesh.Triangles.size(), 3u);
}

TEST(ObjMeshCodecTest, HandlesLineEndsByteOrderMarkAndUnicodeSpaces)
{
    // CR, LF and CR LF line ends; tabs and a no-break space between tokens.
    const ObjMesh mesh = Decode("\xEF\xBB\xBFv 0 0 0\rv\t1 0 0\r\nv 0\xC2\xA0"
                                "0 1\n  f 1 2 3  \n");
    ASSERT_EQ(mesh.Vertices.size(), 3u);
    // Third position (0, 0, 1) has no hint, so its X is mirrored to -0.
    EXPECT_EQ(mesh.Vertices[2], (MapPoint3{-0.0f, 0, 1}));
    EXPECT_EQ(mesh.Triangles.size(), 3u);
}

// Commas are dropped inside a number, so "0,5" reads as 5 and "2,5" as 25. A comma after a decimal
// point throws instead; the failure table below has that case.
TEST(ObjMeshCodecTest, ReadsCommasAsThousandsSeparators)
{
    const ObjMesh mesh = Decode("# maya\nv 0,5 1 2,5\nv 0 0 0\nv 1 0 0\nf 1 2 3\n");
    ASSERT_FALSE(mesh.Vertices.empty());
    EXPECT_EQ(mesh.Vertices[0], (MapPoint3{5, 1, 25}));
}

// A named text that must make Decode throw.
struct FailureCase
{
    const char* name;
    const char* text;
};

// Face indices must be positive, name a position already read and fit in 32 bits. Negative, zero,
// forward, lowest 32-bit and 2^32 + 1 indices therefore all fail, as do tokens that are not
// numbers and an empty position part.
const FailureCase kFailureCases[] = {
    {"relative indices", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf -1 -2 -3\n"},
    {"face before positions", "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 0 1\n"},
    {"index zero", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 0 1 2\n"},
    {"index ahead", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 4\n"},
    {"lowest integer", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf -2147483648 1 2\n"},
    {"index beyond 32 bits", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 4294967297\n"},
    {"malformed position", "v 0 0 x\n"},
    {"malformed normal", "vn 0 1 0..\n"},
    {"malformed texture", "vt u 0\n"},
    {"malformed texture index", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1/a 2 3\n"},
    {"malformed normal index", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1//1.5 2 3\n"},
    {"empty position index", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf /1 2 3\n"},
    {"decimal comma after the point", "v 0.5,1 0 0\n"},
};

TEST(ObjMeshCodecTest, MalformedInputFailsTheWholeImport)
{
    for (const FailureCase& c : kFailureCases) {
        // Each text must throw ObjImportError; the name tags the failing row.
        EXPECT_THROW(Decode(c.text), ObjImportError) << c.name;
    }
}

TEST(ObjMeshCodecTest, KnownCornerIsReusedWithoutNewRangeCheck)
{
    // The fourth face repeats known corners only; the fifth names a position
    // that exists by then. Both are fine.
    const ObjMesh mesh = Decode("v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\nf 3 2 1\nv 5 5 5\nf 1 2 4\n");
    EXPECT_EQ(mesh.Vertices.size(), 4u);
    // The reversed face reuses vertices 2, 1 and 0, and position 4 becomes the new vertex 3.
    EXPECT_EQ(mesh.Triangles, (std::vector<std::int32_t>{0, 1, 2, 2, 1, 0, 0, 1, 3}));
}

// Text after the three position numbers, the three normal numbers and the two texture numbers is
// not parsed, so junk there raises no error.
TEST(ObjMeshCodecTest, ExtraNumbersOnPositionLinesAreNotRead)
{
    EXPECT_NO_THROW(Decode("v 0 0 0 junk\nvn 0 1 0 junk\nvt 0 0 junk\n"));
}

} // namespace

namespace {

// Returns piece repeated times times, reserving the full size first.
std::string Repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The smallest mesh used here: three positions and one triangle.
const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n";

TEST(ObjMeshCodecTest, LongLinesThatAddNothingAreSkipped)
{
    // Lines of some megabytes each: an unknown kind, a comment, a group and
    // a face with too few corners but a very long second token.
    const std::string filler = Repeated(" 0", 2'000'000);
    const struct
    {
        const char* name;
        std::string line;
    } cases[] = {
        {"unknown kind", std::string("xyz").append(filler)},
        {"comment", std::string("#").append(filler)},
        {"group", std::string("g").append(filler)},
        {"two-corner face", std::string("f 1 ").append(Repeated("9", 4'000'000))},
        {"short position", std::string("v 1 ").append(Repeated("5", 4'000'000))},
    };
    for (const auto& c : cases) {
        for (const unsigned workers : {1u, 4u}) {
            // Each long line goes before the triangle and again after it with no final newline,
            // and is decoded with one and with four workers. The result must still be the single
            // triangle.
            const ObjMesh mesh =
                Decode(std::string(c.line).append("\n").append(kTriangle).append(c.line), workers);
            EXPECT_EQ(mesh.Vertices.size(), 3u) << c.name;
            EXPECT_EQ(mesh.Triangles, (std::vector<std::int32_t>{0, 1, 2})) << c.name;
        }
    }
}

TEST(ObjMeshCodecTest, LongPositionAndFaceLinesAddWhatTheyHold)
{
    // Numbers after the first three of a position line are not read, however
    // many there are; a face of n corners gives its n - 2 fan triangles.
    constexpr int kCorners = 200'000;
    // One position line, a normal line and a texture line, each padded with a million extra
    // tokens, then positions 2 to 200000 at (i, 0, 0) and one face naming all 200000.
    std::string text = std::string("# maya\nv 1 2 3")
                           .append(Repeated(" x", 1'000'000))
                           .append("\nvn 0 1 0")
                           .append(Repeated(" y", 1'000'000))
                           .append("\nvt 0 0")
                           .append(Repeated(" z", 1'000'000))
                           .append("\n");
    for (int i = 1; i < kCorners; ++i) {
        text.append("v ").append(std::to_string(i)).append(" 0 0\n");
    }
    text += "f";
    for (int i = 1; i <= kCorners; ++i) {
        text.append(" ").append(std::to_string(i));
    }
    text += "\n";
    for (const unsigned workers : {1u, 3u}) {
        const ObjMesh mesh = Decode(text, workers);
        ASSERT_EQ(mesh.Vertices.size(), static_cast<std::size_t>(kCorners));
        EXPECT_EQ(mesh.Vertices[0], (MapPoint3{1, 2, 3}));
        EXPECT_EQ(mesh.Vertices[kCorners - 1], (MapPoint3{kCorners - 1.0f, 0, 0}));
        // 200000 corners give 199998 fan triangles, the t-th being (0, t + 1, t + 2).
        ASSERT_EQ(mesh.Triangles.size(), static_cast<std::size_t>(3 * (kCorners - 2)));
        for (std::size_t t = 0; t < static_cast<std::size_t>(kCorners - 2); ++t) {
            ASSERT_EQ(mesh.Triangles[3 * t], 0);
            ASSERT_EQ(mesh.Triangles[3 * t + 1], static_cast<std::int32_t>(t + 1));
            ASSERT_EQ(mesh.Triangles[3 * t + 2], static_cast<std::int32_t>(t + 2));
        }
    }
}

TEST(ObjMeshCodecTest, ByteOrderMarkCountsOnlyAtTheStartOfTheFile)
{
    // The mark is only stripped at the file start. Elsewhere its bytes are ordinary characters, so
    // a line beginning with them matches no known kind.
    const std::string bom = "\xEF\xBB\xBF";
    const struct
    {
        const char* name;
        std::string text;
        std::size_t vertices;
        std::size_t triangles;
    } cases[] = {
        {"leading mark", bom + kTriangle, 3, 1},
        {"mark before a later position line", "v 0 0 0\nv 1 0 0\n" + bom + "v 5 5 5\nv 0 0 1\nf 1 2 3\n", 3,
         1},
        {"mark before a face line", std::string(kTriangle) + bom + "f 3 2 1\n", 3, 1},
        {"mark before a CR-ended line", "v 0 0 0\rv 1 0 0\r" + bom + "f 1 1 1\rv 0 0 1\rf 1 2 3\r", 3, 1},
    };
    // In each case the line behind the mark is skipped, leaving one triangle over three vertices.
    for (const auto& c : cases) {
        const ObjMesh mesh = Decode(c.text);
        EXPECT_EQ(mesh.Vertices.size(), c.vertices) << c.name;
        EXPECT_EQ(mesh.Triangles.size(), 3 * c.triangles) << c.name;
    }
    // The later position line is ignored, not read as (5, 5, 5).
    const ObjMesh mesh = Decode("v 0 0 0\n" + bom + "v 5 5 5\nv 1 0 0\nv 0 0 1\nf 1 2 3\n");
    ASSERT_EQ(mesh.Vertices.size(), 3u);
    EXPECT_EQ(mesh.Vertices[1], (MapPoint3{-1, 0, 0}));
    // A comment behind a mark is no comment: no axis hint.
    EXPECT_EQ(DetectObjCoordinateSystem("v 0 0 0\n" + bom + "# maya\n"), ObjCoordinateSystem::MirrorX);
    EXPECT_EQ(Decode("v 1 0 0\n" + bom + "# maya\nv 0 0 0\nv 0 0 1\nf 1 2 3\n").Vertices[0],
              (MapPoint3{-1, 0, 0}));
    // Inside a number it is a character like any other.
    EXPECT_THROW(Decode("v 0 " + bom + "1 0\n"), ObjImportError);
}

// A mesh of several megabytes in every form the reader meets: comments with
// and without a hint, groups, normals and texture coordinates, faces of
// three and four corners with and without texture and normal indices, and
// all three line ends.
std::string GeneratedVenue(int side, const char* hintComment)
{
    std::string text = "# generated venue\r\no floor\n";
    // Position number of grid point (x, z), counted from 1 with z fastest, matching the order the
    // v lines are written. Side 240 gives 241 * 241 = 58081 positions.
    const auto id = [side](int x, int z) { return x * (side + 1) + z + 1; };
    for (int x = 0; x <= side; ++x) {
        for (int z = 0; z <= side; ++z) {
            // Y is (x * z) % 3 thousandths, and the line end cycles through CR LF, LF and CR with
            // (x + z) % 3.
            text += "v " + std::to_string(x * 0.25) + " " + std::to_string((x * z) % 3 * 0.001) + " " +
                    std::to_string(z * 0.25) + ((x + z) % 3 == 0 ? "\r\n" : ((x + z) % 3 == 1 ? "\n" : "\r"));
        }
        text += "vt " + std::to_string(x % 7) + " 0\nvn 0 1 0\n";
    }
    for (int x = 0; x < side; ++x) {
        // The hint comment and a group line go halfway through the faces, after every position
        // line.
        if (x == side / 2) {
            text += std::string(hintComment) + "\ng half\n";
        }
        for (int z = 0; z < side; ++z) {
            const int a = id(x, z), b = id(x, z + 1), c = id(x + 1, z + 1), d = id(x + 1, z);
            // (x * 31 + z) % 4 picks the form per cell: a plain quad; a triangle with texture
            // indices plus a plain triangle; a quad with normal indices ending in CR LF; or a quad
            // starting at d with texture and normal indices on two corners.
            switch ((x * 31 + z) % 4) {
            case 0:
                text += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                        std::to_string(d) + "\n";
                break;
            case 1:
                text += "f " + std::to_string(a) + "/" + std::to_string(x % 5 + 1) + " " + std::to_string(b) +
                        "/1 " + std::to_string(c) + "/1\nf " + std::to_string(a) + " " + std::to_string(c) +
                        " " + std::to_string(d) + "\n";
                break;
            case 2:
                text += "f " + std::to_string(a) + "//1 " + std::to_string(b) + "//1 " + std::to_string(c) +
                        "//1 " + std::to_string(d) + "//1\r\n";
                break;
            default:
                text += "f " + std::to_string(d) + "/2/1 " + std::to_string(a) + "/2/1 " + std::to_string(b) +
                        " " + std::to_string(c) + "\n";
                break;
            }
        }
    }
    return text;
}

TEST(ObjMeshCodecTest, ReadingInRunsOnManyThreadsGivesTheSameMeshAsOnOne)
{
    // Each hint is decoded once on one worker as the reference. Every other worker count, 0 among
    // them, must give identical vertices and triangles.
    for (const char* hint : {"# nothing to see", "# Blender 4.0", "# Maya 2024"}) {
        const std::string text = GeneratedVenue(240, hint);
        ASSERT_GT(text.size(), std::size_t{2} << 20); // room for eight runs
        const ObjMesh single = Decode(text, 1);
        // 240 * 240 cells give two triangles each, 115200 triangles or 345600 indices, so this
        // bound is on the index count.
        ASSERT_GT(single.Triangles.size(), 300'000u);
        for (const unsigned workers : {2u, 3u, 8u, 16u, 0u}) {
            const ObjMesh runs = Decode(text, workers);
            EXPECT_EQ(runs.Vertices, single.Vertices) << hint << ", " << workers << " workers";
            EXPECT_EQ(runs.Triangles, single.Triangles) << hint << ", " << workers << " workers";
        }
    }
    // The hint in the middle of the file turns every position, also those
    // of the runs before it.
    const ObjMesh zUp = Decode(GeneratedVenue(240, "# Blender 4.0"), 8);
    EXPECT_EQ(zUp.Vertices[zUp.Triangles[0]].Y, -0.0f);
}

// text with line inserted after the line end found at share of its length.
std::string WithLine(const std::string& text, double share, const std::string& line)
{
    std::string changed = text;
    // The search starts at share of the length, so the line goes right after the next complete
    // line; share 0.9 places it near the end.
    const std::size_t at =
        changed.find('\n', static_cast<std::size_t>(static_cast<double>(text.size()) * share));
    changed.insert(at + 1, line);
    return changed;
}

// Returns the message of the ObjImportError thrown, or "no error" when decoding succeeds.
std::string ErrorOf(const std::string& text, unsigned workers)
{
    try {
        Decode(text, workers);
    } catch (const ObjImportError& error) {
        return error.what();
    }
    return "no error";
}

TEST(ObjMeshCodecTest, ReadingInRunsReportsTheFirstErrorOfTheFile)
{
    const std::string text = GeneratedVenue(240, "# nothing");
    // 99999999 is far past the 58081 positions. In the two-error cases the second insertion goes
    // into the already changed text, so "vt early 0" sits near 30% and "f 1 2 0" near 50%, both
    // before the bad line near 80%.
    const struct
    {
        const char* name;
        std::string text;
        const char* expected; // part of the message
    } cases[] = {
        {"bad number late", WithLine(text, 0.9, "v 1 2 x\n"), "'x'"},
        {"index ahead", WithLine(text, 0.7, "f 1 2 99999999\n"), "'99999999'"},
        {"bad normal", WithLine(text, 0.9, "vn 0 1 q\n"), "'q'"},
        {"two errors, the earlier first", WithLine(WithLine(text, 0.8, "v 1 2 late\n"), 0.3, "vt early 0\n"),
         "'early'"},
        {"range error before a bad number", WithLine(WithLine(text, 0.8, "v 1 2 late\n"), 0.5, "f 1 2 0\n"),
         "'0'"},
    };
    for (const auto& c : cases) {
        // The one-worker message is the reference. It must quote the bad token, and two or eight
        // workers must give exactly the same message.
        const std::string expected = ErrorOf(c.text, 1);
        EXPECT_NE(expected.find(c.expected), std::string::npos) << c.name << ": " << expected;
        for (const unsigned workers : {2u, 8u}) {
            EXPECT_EQ(ErrorOf(c.text, workers), expected) << c.name << ", " << workers << " workers";
        }
    }
}

} // namespace

/*
 * Checks ObjMeshCodec's reading of OBJ text into an ObjMesh. DetectObjCoordinateSystem picks an
 * axis convention from comment lines, and ConvertToUnityCoordinates and ShouldFlipTriangles apply
 * it. Decode splits faces into fans and makes one vertex per distinct corner token, numbered in
 * the order corners are met. Separate tables cover hint detection and the inputs that must abort
 * the import with ObjImportError.
 */
#include "protocol/ObjMeshCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ObjMeshCodec::Decode;
using ObjMeshCodec::DetectObjCoordinateSystem;
using ObjMeshCodec::ObjImportError;

struct DetectionCase
{
    const char* name;
    const char* text;
    ObjCoordinateSystem expected;
};

// Only lines whose first character is # are examined, after at most one leading byte-order mark.
// The first such line with a recognized hint decides, matched without regard to case, and "left"
// counts only together with "hand". With no hint, X is mirrored.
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
    // With the second mark read as text, no hint is found, so x = 1 comes out negated.
    EXPECT_EQ(mesh.Vertices[0], (MapPoint3{-1, 0, 0}));
}

TEST(ObjMeshCodecTest, ConvertsAxesPerConvention)
{
    const MapPoint3 read{1, 2, 3};
    EXPECT_EQ(ObjMeshCodec::ConvertToUnityCoordinates(read, ObjCoordinateSystem::KeepAxes),
              (MapPoint3{1, 2, 3}));
    // Z-up maps (x, y, z) to (x, z, -y), so (1, 2, 3) becomes (1, 3, -2); mirroring only negates
    // x.
    EXPECT_EQ(ObjMeshCodec::ConvertToUnityCoordinates(read, ObjCoordinateSystem::ZUp), (MapPoint3{1, 3, -2}));
    EXPECT_EQ(ObjMeshCodec::ConvertToUnityCoordinates(read, ObjCoordinateSystem::MirrorX),
              (MapPoint3{-1, 2, 3}));
    // Only the Z-up convention reverses triangle winding.
    EXPECT_TRUE(ObjMeshCodec::ShouldFlipTriangles(ObjCoordinateSystem::ZUp));
    EXPECT_FALSE(ObjMeshCodec::ShouldFlipTriangles(ObjCoordinateSystem::KeepAxes));
    EXPECT_FALSE(ObjMeshCodec::ShouldFlipTriangles(ObjCoordinateSystem::MirrorX));
}

// The hint comment in this text selects KeepAxes, so positions come back unchanged.
const char* kFivePositions = "# maya\nv 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nv 2 0 2\n";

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
    const ObjMesh mesh = Decode("# Blender\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    // Corners are met as 1, 3, 2, then 1, 4, 3.
    EXPECT_EQ(mesh.Triangles, (std::vector<std::int32_t>{0, 1, 2, 0, 3, 1}));
    ASSERT_EQ(mesh.Vertices.size(), 4u);
    // Position 3, (1, 1, 0), maps to (1, 0, -1) under Z-up.
    EXPECT_EQ(mesh.Vertices[1], (MapPoint3{1, 0, -1}));
    EXPECT_EQ(mesh.Vertices[2], (MapPoint3{1, 0, -0.0f}));
}

TEST(ObjMeshCodecTest, CornersDifferingInTextureOrNormalAreDifferentVertices)
{
    const ObjMesh mesh = Decode(std::string(kFivePositions) +
                                "f 5 1 2\nf 5/2 1 2\nf 5//3 1 2\nf 5/2/3 1 2\nf 5/2/3/9 1/ 2//\n");
    // Corners are told apart by position, texture and normal index together. The last face's
    // 5/2/3/9 reuses the vertex of 5/2/3, so its triangle repeats 5, 1, 2.
    EXPECT_EQ(mesh.Vertices.size(), 6u); // 5, 1, 2, 5/2, 5//3, 5/2/3; "1/" and "2//" are 1 and 2
    EXPECT_EQ(mesh.Triangles, (std::vector<std::int32_t>{0, 1, 2, 3, 1, 2, 4, 1, 2, 5, 1, 2, 5, 1, 2}));
    for (const MapPoint3& p : {mesh.Vertices[0], mesh.Vertices[3], mesh.Vertices[4], mesh.Vertices[5]}) {
        EXPECT_EQ(p, (MapPoint3{2, 0, 2}));
    }
}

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
    // No hint comment is present, so the third position (0, 0, 1) is mirrored to (-0, 0, 1).
    EXPECT_EQ(mesh.Vertices[2], (MapPoint3{-0.0f, 0, 1}));
    EXPECT_EQ(mesh.Triangles.size(), 3u);
}

TEST(ObjMeshCodecTest, ReadsCommasAsThousandsSeparators)
{
    const ObjMesh mesh = Decode("# maya\nv 0,5 1 2,5\nv 0 0 0\nv 1 0 0\nf 1 2 3\n");
    ASSERT_FALSE(mesh.Vertices.empty());
    // Commas are dropped as group separators, so "0,5" reads as 5 and "2,5" as 25.
    EXPECT_EQ(mesh.Vertices[0], (MapPoint3{5, 1, 25}));
}

struct FailureCase
{
    const char* name;
    const char* text;
};

// Each of these is malformed: negative indices, positions not yet read, zero, indices out of range
// or beyond 32 bits, unparsable numbers in any field, an empty position index, and a comma after
// the decimal point.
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
        // One bad line throws for the whole text, and no partial mesh comes back.
        EXPECT_THROW(Decode(c.text), ObjImportError) << c.name;
    }
}

TEST(ObjMeshCodecTest, KnownCornerIsReusedWithoutNewRangeCheck)
{
    // The fourth face repeats known corners only; the fifth names a position
    // that exists by then. Both are fine.
    const ObjMesh mesh = Decode("v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\nf 3 2 1\nv 5 5 5\nf 1 2 4\n");
    EXPECT_EQ(mesh.Vertices.size(), 4u);
    // Repeated corners reuse their vertices, so face 3 2 1 gives 2, 1, 0, and the new position 4
    // adds only vertex 3.
    EXPECT_EQ(mesh.Triangles, (std::vector<std::int32_t>{0, 1, 2, 2, 1, 0, 0, 1, 3}));
}

TEST(ObjMeshCodecTest, ExtraNumbersOnPositionLinesAreNotRead)
{
    // Only the leading numbers each line needs are parsed, so trailing words do not fail the
    // import.
    EXPECT_NO_THROW(Decode("v 0 0 0 junk\nvn 0 1 0 junk\nvt 0 0 junk\n"));
}

} // namespace

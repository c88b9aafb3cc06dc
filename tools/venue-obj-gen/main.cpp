// Writes venue meshes in Wavefront OBJ form.
//
//   venue-obj-gen OUT.obj             the sample venue: an eight-sided floor
//                                     made of rings of quads, a pillar and a
//                                     counter as closed boxes, exported the way
//                                     Blender does (Z up, per-face normals)
//   venue-obj-gen --floor N OUT.obj   a square floor of 10 cm quads with about
//                                     N triangles, for load measurements
#include "ToolHelp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A position or a direction in world axes; ObjWriter turns it into the file's Z-up axes on output.
struct Point3
{
    double x, y, z; // world axes: metres, Y up
};

// Streams OBJ records straight to an open file and numbers them the way OBJ counts them, from 1 in
// the order written, with separate counts for vertices and normals. The ints returned by Vertex
// and Normal can therefore go straight into Face. The writer neither opens nor closes the file.
class ObjWriter
{
public:
    explicit ObjWriter(std::FILE* out) : m_out(out) {}

    // Writes a position and a texture coordinate together and returns one index for both, which is
    // why Face writes v/v/n with the same number twice.
    int Vertex(const Point3& p)
    {
        // Blender writes Z up: world (x, y, z) is (x, -z, y) in the file.
        std::fprintf(m_out, "v %.4f %.4f %.4f\n", p.x, -p.z, p.y);
        // One UV unit spans 20 m of world X or Z: world x = 10, z = 5 gives vt 0.5 0.25.
        std::fprintf(m_out, "vt %.4f %.4f\n", p.x / 20.0, p.z / 20.0);
        return ++m_vertices;
    }
    // Applies the same axis change as Vertex, so world up (0, 1, 0) is written as vn 0 0 1.
    int Normal(const Point3& n)
    {
        std::fprintf(m_out, "vn %.4f %.4f %.4f\n", n.x, -n.z, n.y);
        return ++m_normals;
    }
    // corners in world winding (upward faces counter-clockwise seen from
    // above in the console's sense); written reversed, as a Z-up exporter's
    // winding reads after the axis change.
    void Face(const std::vector<int>& corners, int normal)
    {
        std::fprintf(m_out, "f");
        const auto corner = [&](int v) { std::fprintf(m_out, " %d/%d/%d", v, v, normal); };
        corner(corners[0]);
        // Keeps the first corner and writes the rest backwards, so {a, b, c, d} becomes f a d c b.
        // The loop stops after index 1, so the first corner is written only once.
        for (std::size_t i = corners.size() - 1; i >= 1; --i) {
            corner(corners[i]);
        }
        std::fprintf(m_out, "\n");
    }
    void Line(const char* text) { std::fprintf(m_out, "%s\n", text); }

private:
    std::FILE* m_out;
    int m_vertices = 0;
    int m_normals = 0;
};

// Upward when (b - a) x (c - a) has a positive Y.
bool FacesUp(const Point3& a, const Point3& b, const Point3& c)
{
    // Only X and Z are used, because the test is the Y component of the cross product. For the
    // sample floor, a = (8, 7), b = (0, 0) and c = (16, 0) give -7·8 - (-8)(-7) = -112, so that
    // triangle is not upward.
    const double e1x = b.x - a.x, e1z = b.z - a.z, e2x = c.x - a.x, e2z = c.z - a.z;
    return e1z * e2x - e1x * e2z > 0;
}

// Writes a closed axis-aligned box standing on Y = 0 over the rectangle x0..x1, z0..z1, as its own
// OBJ object with eight vertices, six faces and six normals. The footprint runs (x0, z0), (x0,
// z1), (x1, z1), (x1, z0), which FacesUp counts as upward when x1 > x0 and z1 > z0, so the top
// keeps that order and the bottom reverses it.
void Box(ObjWriter& obj, const char* name, double x0, double z0, double x1, double z1, double height)
{
    obj.Line((std::string("o ") + name).c_str());
    std::array<int, 8> v{};
    const std::array<Point3, 4> foot{{{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}}};
    for (int i = 0; i < 4; ++i) {
        v[i] = obj.Vertex(foot[i]);
        v[i + 4] = obj.Vertex({foot[i].x, height, foot[i].z});
    }
    const int up = obj.Normal({0, 1, 0});
    const int down = obj.Normal({0, -1, 0});
    obj.Face({v[4], v[5], v[6], v[7]}, up);
    obj.Face({v[3], v[2], v[1], v[0]}, down);
    // Outward normal for the side running from footprint corner i to corner i + 1: the first side
    // lies on x = x0 and faces -X, and the second lies on z = z1 and faces +Z.
    const std::array<Point3, 4> sides{{{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}}};
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        obj.Face({v[i], v[j], v[j + 4], v[i + 4]}, obj.Normal(sides[i]));
    }
}

// The floor is a fan of eight triangles around the centre, followed by five bands of eight quads.
// Ring r is the outline scaled toward the centre by r / 6, so ring 6 is the outline itself. That
// gives 1 + 6 × 8 = 49 vertices and 48 faces.
void SampleVenue(ObjWriter& obj)
{
    obj.Line("# Blender 3.6.5");
    obj.Line("# www.blender.org");
    obj.Line("# Sample venue: play floor with a pillar and a counter");
    obj.Line("o Floor");
    const std::vector<Point3> outline{{0, 0, 0},   {16, 0, 0}, {18, 0, 4}, {18, 0, 12},
                                      {10, 0, 14}, {2, 0, 14}, {-2, 0, 9}, {-2, 0, 3}};
    const Point3 centre{8, 0, 7};
    constexpr int kRings = 6;
    // The single upward normal is written first, so it gets index 1, and every floor face shares
    // it.
    const int up = obj.Normal({0, 1, 0});
    const int centreVertex = obj.Vertex(centre);
    std::vector<std::vector<int>> rings;
    for (int r = 1; r <= kRings; ++r) {
        const double t = static_cast<double>(r) / kRings;
        std::vector<int> ring;
        for (const Point3& p : outline) {
            ring.push_back(obj.Vertex({centre.x + (p.x - centre.x) * t, 0, centre.z + (p.z - centre.z) * t}));
        }
        rings.push_back(ring);
    }
    const std::size_t n = outline.size();
    // The outline's winding is checked once against the centre. The sample outline tests as not
    // upward, so every floor face has its corners after the first reversed.
    const bool forward = FacesUp(centre, outline[0], outline[1]);
    const auto face = [&](std::vector<int> corners) {
        if (!forward) {
            std::reverse(corners.begin() + 1, corners.end());
        }
        obj.Face(corners, up);
    };
    for (std::size_t i = 0; i < n; ++i) {
        face({centreVertex, rings[0][i], rings[0][(i + 1) % n]});
    }
    for (int r = 1; r < kRings; ++r) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            // Quad between ring r - 1 and ring r over the outline edge from i to j; j wraps to 0
            // after the last corner, which closes the band.
            face({rings[r - 1][i], rings[r][i], rings[r][j], rings[r - 1][j]});
        }
    }
    Box(obj, "Pillar", 4.0, 4.0, 5.5, 5.5, 2.5);
    Box(obj, "Counter", 11.0, 9.0, 14.5, 10.2, 1.1);
}

// Writes only positions and faces, with no normals or texture coordinates. n is the smallest side
// with 2n² at least the request: 1000 triangles gives ceil(sqrt(500)) = 23, so 1058 triangles and
// 24 × 24 = 576 vertices.
void Floor(std::FILE* out, long long triangles)
{
    const auto n = static_cast<long long>(std::ceil(std::sqrt(static_cast<double>(triangles) / 2.0)));
    std::fprintf(out, "# generated floor, %lld x %lld quads of 10 cm\n", n, n);
    for (long long x = 0; x <= n; ++x) {
        for (long long z = 0; z <= n; ++z) {
            // No axis hint: the X axis is mirrored on import.
            std::fprintf(out, "v %.4f 0.0000 %.4f\n", -0.1 * static_cast<double>(x),
                         0.1 * static_cast<double>(z));
        }
    }
    // Vertices were written with x in the outer loop and z in the inner loop, so point (x, z) is
    // number x · (n + 1) + z + 1.
    const auto id = [n](long long x, long long z) { return x * (n + 1) + z + 1; };
    for (long long x = 0; x < n; ++x) {
        for (long long z = 0; z < n; ++z) {
            // Each quad's two triangles share the diagonal from (x, z) to (x + 1, z + 1).
            std::fprintf(out, "f %lld %lld %lld\nf %lld %lld %lld\n", id(x, z), id(x, z + 1),
                         id(x + 1, z + 1), id(x, z), id(x + 1, z + 1), id(x + 1, z));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    constexpr char kExitCodes[] = "  0  written\n"
                                  "  1  OUT.obj could not be written\n"
                                  "  2  wrong command line\n";
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a venue mesh in Wavefront OBJ form.\n"
        "  venue-obj-gen OUT.obj            the sample venue: an eight-sided floor of quad rings,\n"
        "                                   a pillar and a counter (Z up, as Blender exports)\n"
        "  venue-obj-gen --floor N OUT.obj  a square floor of 10 cm quads with about N triangles,\n"
        "                                   for load measurements"));
    const QCommandLineOption floor(QStringLiteral("floor"),
                                   QStringLiteral("A plain floor of about TRIANGLES triangles."),
                                   QStringLiteral("TRIANGLES"));
    parser.addOption(floor);
    parser.addPositionalArgument(QStringLiteral("OUT.obj"), QStringLiteral("The mesh to write."));
    const QString tool = QStringLiteral("venue-obj-gen");
    ToolHelp::ProcessBuildTool(parser, tool, QString::fromLatin1(kExitCodes));
    if (parser.positionalArguments().size() != 1) {
        ToolHelp::Refuse(tool, QStringLiteral("one OUT.obj is needed"));
    }
    // Zero selects the sample venue below. A --floor value that fails to parse, or is not
    // positive, is refused.
    long long floorTriangles = 0;
    if (parser.isSet(floor)) {
        bool ok = false;
        floorTriangles = parser.value(floor).toLongLong(&ok);
        if (!ok || floorTriangles <= 0) {
            ToolHelp::Refuse(tool, QStringLiteral("--floor takes a positive number of triangles"));
        }
    }
    const QByteArray path = QFile::encodeName(parser.positionalArguments().constFirst());
    // Binary mode keeps each \n line end exactly as written.
    std::FILE* out = std::fopen(path.constData(), "wb");
    if (out == nullptr) {
        std::perror(path.constData());
        return 1;
    }
    if (floorTriangles > 0) {
        Floor(out, floorTriangles);
    } else {
        ObjWriter obj(out);
        SampleVenue(obj);
    }
    // Closing flushes buffered output, so a write that fails only at this point still gives exit
    // code 1.
    return std::fclose(out) == 0 ? 0 : 1;
}

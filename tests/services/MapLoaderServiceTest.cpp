/*
 * Tests MapLoaderService with a single program folder. It covers which files load, which values
 * come out, and the single log line each call writes. Write places content under the temporary
 * folder and returns the full path. Tests pass that path to LoadMap directly, or pass a relative
 * path that the loader resolves against the folder. kOutcomes lists files that must fail, each
 * with the log prefix it must produce, and one test runs them in a loop.
 */
#include "services/MapLoaderService.h"
#include "support/RecordingLogService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MapLoaderServiceTest : public ::testing::Test
{
protected:
    // Returns the full path, so a test can both load the file and compare the path with
    // SourcePath.
    QString Write(const QString& relativePath, const QByteArray& content)
    {
        const QString path = m_folder.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }
    QString Folder() const { return m_folder.path(); }

    QTemporaryDir m_folder;
    RecordingLogService m_log;
    // Declared after m_folder and m_log, so both exist when the loader is built from the folder's
    // path.
    MapLoaderService m_loader{m_log, m_folder.path()};
};

const QByteArray kTriangleMap = R"({"ArcadePoly": [{"x": 0, "y": 0}, {"x": 10, "y": 0}, {"x": 10, "y": 8}]})";
const QByteArray kSquareObj = "v 0 0 0\nv 0 0 2\nv -2 0 2\nv -2 0 0\nf 1 2 3 4\n";

TEST_F(MapLoaderServiceTest, MapFileWithOnlyAPolygonLoads)
{
    const QString path = Write(QStringLiteral("hall.map"), kTriangleMap);
    const auto map = m_loader.LoadMap(path);
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->SourcePath, path);
    // Boundary points keep their file order, with x and y taken as written.
    EXPECT_EQ(map->Boundary, (QList<MapPoint2>{{0, 0}, {10, 0}, {10, 8}}));
    EXPECT_TRUE(map->Obstacles.isEmpty());
    // With no LocatePoint or LocateForward in the file, the map gets the origin and forward (0,
    // 1).
    EXPECT_EQ(map->LocatePoint, (MapPoint2{0, 0}));
    EXPECT_EQ(map->LocateForward, (MapPoint2{0, 1}));
    // The info line names only the file name, followed by the boundary and obstacle counts.
    EXPECT_EQ(m_log.Lines(),
              QStringList{QStringLiteral("[INFO] Loaded map: hall.map, boundary=3, obstacles=0")});
}

TEST_F(MapLoaderServiceTest, LocateForwardFallsBackOnlyWhenTooShort)
{
    struct Case
    {
        const char* forward;
        MapPoint2 expected;
    };
    // Forward vectors of length 0.00005 and 0.00009 fall back to (0, 1), while 0.0001 is kept. So
    // the cutoff lies between those lengths. Longer vectors such as (3, 0) and (-2, -5) are kept
    // as written, not normalized.
    const Case cases[] = {
        {R"({"x": 0.00005, "y": 0})", {0, 1}}, {R"({"x": 0, "y": -0.00009})", {0, 1}},
        {R"({"x": 3, "y": 0})", {3, 0}},       {R"({"x": 0, "y": 0.0001})", {0, 0.0001f}},
        {R"({"x": -2, "y": -5})", {-2, -5}},
    };
    for (const Case& c : cases) {
        const QByteArray text =
            R"({"LocatePoint": {"x": 1, "y": 2}, "LocateForward": )" + QByteArray(c.forward) +
            R"(, "ArcadePoly": [{"x": 0, "y": 0}, {"x": 10, "y": 0}, {"x": 10, "y": 8}]})";
        // The same file name is rewritten for each case and loaded again.
        const auto map = m_loader.LoadMap(Write(QStringLiteral("f.map"), text));
        ASSERT_TRUE(map.has_value()) << c.forward;
        EXPECT_EQ(map->LocateForward, c.expected) << c.forward;
        EXPECT_EQ(map->LocatePoint, (MapPoint2{1, 2}));
    }
}

TEST_F(MapLoaderServiceTest, ObstaclesOfTwoPointsOrFewerAreDropped)
{
    // The empty obstacle and the two-point obstacle are dropped. The log's obstacle count counts
    // only the kept one.
    const QByteArray text = R"({"ArcadePoly": [{"x": 0, "y": 0}, {"x": 10, "y": 0}, {"x": 10, "y": 8}],
        "Obstacles": [[], [{"x": 1, "y": 1}, {"x": 2, "y": 2}], [{"x": 3, "y": 3}, {"x": 4, "y": 3}, {"x": 4, "y": 4}]]})";
    const auto map = m_loader.LoadMap(Write(QStringLiteral("o.map"), text));
    ASSERT_TRUE(map.has_value());
    ASSERT_EQ(map->Obstacles.size(), 1);
    EXPECT_EQ(map->Obstacles[0], (QList<MapPoint2>{{3, 3}, {4, 3}, {4, 4}}));
    EXPECT_EQ(m_log.Lines().last(), QStringLiteral("[INFO] Loaded map: o.map, boundary=3, obstacles=1"));
}

TEST_F(MapLoaderServiceTest, ObjSquareLoadsWithFixedLocate)
{
    const QString path = Write(QStringLiteral("venue.obj"), kSquareObj);
    const auto map = m_loader.LoadMap(path);
    ASSERT_TRUE(map.has_value());
    // Each OBJ vertex (x, y, z) becomes the map point (-x, z), and the height y is dropped. For
    // example, v -2 0 2 becomes (2, 2).
    EXPECT_EQ(map->Boundary, (QList<MapPoint2>{{0, 0}, {0, 2}, {2, 2}, {2, 0}}));
    EXPECT_TRUE(map->Obstacles.isEmpty());
    // An OBJ file carries no locate data, so it gets the same fixed point and forward as a map
    // file without them.
    EXPECT_EQ(map->LocatePoint, (MapPoint2{0, 0}));
    EXPECT_EQ(map->LocateForward, (MapPoint2{0, 1}));
    EXPECT_EQ(m_log.Lines(),
              QStringList{QStringLiteral("[INFO] Loaded map: venue.obj, boundary=4, obstacles=0")});
}

struct OutcomeCase
{
    const char* name;
    const char* fileName;
    QByteArray content;
    const char* expectedPrefix; // "<LEVEL> <text>" followed by the path
};

const OutcomeCase kOutcomes[] = {
    {"two-point polygon", "a.map", R"({"ArcadePoly": [{"x": 0, "y": 0}, {"x": 1, "y": 0}]})",
     "[WARNING] No boundary found in map file: "},
    {"member in other letter case", "a.map",
     R"({"arcadepoly": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}]})",
     "[WARNING] No boundary found in map file: "},
    {"JSON null map", "a.map", "null", "[WARNING] Unsupported map file format: "},
    {"other extension", "venue.json", kTriangleMap, "[WARNING] Unsupported map file format: "},
    {"no extension", "venue", kTriangleMap, "[WARNING] Unsupported map file format: "},
    {"OBJ facing down", "a.obj", "v 0 0 0\nv 0 0 2\nv -2 0 2\nv -2 0 0\nf 1 4 3 2\n",
     "[WARNING] No boundary found in map file: "},
    {"empty OBJ", "a.obj", "", "[WARNING] No boundary found in map file: "},
    {"empty map file", "a.map", "", "[ERROR] Failed to load map: "},
    {"invalid JSON", "a.map", "{\"ArcadePoly\": [", "[ERROR] Failed to load map: "},
    {"quoted number", "a.map", R"({"ArcadePoly": [{"x": "0", "y": 0}]})", "[ERROR] Failed to load map: "},
    {"null polygon", "a.map", R"({"ArcadePoly": null})", "[ERROR] Failed to load map: "},
    {"null obstacles", "a.map", R"({"Obstacles": null})", "[ERROR] Failed to load map: "},
    {"null obstacle entry", "a.map", R"({"Obstacles": [null]})", "[ERROR] Failed to load map: "},
    {"wrong member type", "a.map", R"({"ArcadePoly": "none"})", "[ERROR] Failed to load map: "},
    {"root array", "a.map", "[]", "[ERROR] Failed to load map: "},
    {"malformed OBJ number", "a.obj", "v 0 0 zero\n", "[ERROR] Failed to load map: "},
    {"relative OBJ indices", "a.obj", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf -1 -2 -3\n",
     "[ERROR] Failed to load map: "},
    {"OBJ index out of range", "a.obj", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 9\n",
     "[ERROR] Failed to load map: "},
    {"OBJ index beyond 32 bits", "a.obj", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 99999999999\n",
     "[ERROR] Failed to load map: "},
    {"binary garbage OBJ", "a.obj", QByteArray("v \x00\x01\xff 1 2\n", 10), "[ERROR] Failed to load map: "},
};

TEST_F(MapLoaderServiceTest, EachOutcomeLogsItsLineAndGivesNoMap)
{
    for (const OutcomeCase& c : kOutcomes) {
        m_log.Clear();
        const QString path = Write(QString::fromLatin1(c.fileName), c.content);
        EXPECT_FALSE(m_loader.LoadMap(path).has_value()) << c.name;
        const QStringList lines = m_log.Lines();
        ASSERT_EQ(lines.size(), 1) << c.name;
        const QString expected = QString::fromLatin1(c.expectedPrefix) + path;
        EXPECT_TRUE(lines[0].startsWith(expected)) << c.name << ": " << lines[0].toStdString();
        // The error text after ", error: " must be non-trivial. The line must be longer than
        // expected + 10, and ", error: " takes 9 characters, so at least 2 characters of error
        // text remain.
        if (QString::fromLatin1(c.expectedPrefix).startsWith(QStringLiteral("[ERROR]"))) {
            EXPECT_TRUE(lines[0].startsWith(expected + QStringLiteral(", error: "))) << c.name;
            EXPECT_GT(lines[0].size(), expected.size() + 10) << c.name;
        }
        // Removing the file keeps earlier cases from leaving files in the folder.
        QFile::remove(path);
    }
}

TEST_F(MapLoaderServiceTest, HugeFilesAreRefusedWithTheErrorLine)
{
    for (const auto& [name, size] :
         {std::pair{QStringLiteral("huge.map"), MapLoaderService::kMaxMapFileBytes + 1},
          std::pair{QStringLiteral("huge.obj"), MapLoaderService::kMaxObjFileBytes + 1}}) {
        m_log.Clear();
        const QString path = Write(name, "");
        QFile file(path);
        // Each file is one byte over its own format's limit, kMaxMapFileBytes or kMaxObjFileBytes,
        // and must already give the error line.
        ASSERT_TRUE(file.resize(size)); // sparse: costs no disk space
        EXPECT_FALSE(m_loader.LoadMap(path).has_value());
        const QStringList lines = m_log.Lines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[ERROR] Failed to load map: ") + path +
                                        QStringLiteral(", error: ")))
            << lines[0].toStdString();
        QFile::remove(path);
    }
}

TEST_F(MapLoaderServiceTest, UpperCaseExtensionIsReadAsMapFile)
{
    // The extension is matched without regard to letter case.
    const auto map = m_loader.LoadMap(Write(QStringLiteral("venue.MAP"), kTriangleMap));
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->Boundary.size(), 3);
}

TEST_F(MapLoaderServiceTest, MissingFileIsWarned)
{
    const QString path = m_folder.filePath(QStringLiteral("nowhere.map"));
    EXPECT_FALSE(m_loader.LoadMap(path).has_value());
    // A missing file is a warning, not an error, and names the full path.
    EXPECT_EQ(m_log.Lines(), QStringList{QStringLiteral("[WARNING] Map file not found: ") + path});
}

TEST_F(MapLoaderServiceTest, RelativePathIsLookedUpInTheProgramFolder)
{
    Write(QStringLiteral("maps/hall.map"), kTriangleMap);
    const auto map = m_loader.LoadMap(QStringLiteral("maps/hall.map"));
    ASSERT_TRUE(map.has_value());
    // A relative path is joined to the program folder, and SourcePath holds the joined path.
    EXPECT_EQ(map->SourcePath, QDir(Folder()).filePath(QStringLiteral("maps/hall.map")));
    const auto missing = m_loader.LoadMap(QStringLiteral("maps/other.map"));
    EXPECT_FALSE(missing.has_value());
    EXPECT_EQ(m_log.Lines().last(), QStringLiteral("[WARNING] Map file not found: ") +
                                        QDir(Folder()).filePath(QStringLiteral("maps/other.map")));
}

TEST_F(MapLoaderServiceTest, EmptyPathPrefersMapFilesInMapData)
{
    Write(QStringLiteral("MapData/a.obj"), kSquareObj);
    Write(QStringLiteral("MapData/b.map"), kTriangleMap);
    Write(QStringLiteral("MapData/sub/c.map"), kTriangleMap);
    // A null string, an empty string and a string of only blanks all count as no path given.
    for (const QString& empty : {QString(), QStringLiteral(""), QStringLiteral("  \t")}) {
        const auto map = m_loader.LoadMap(empty);
        ASSERT_TRUE(map.has_value());
        // A .map file in MapData wins over an .obj file there, and the copy in the subfolder is
        // not the one chosen.
        EXPECT_EQ(map->SourcePath, QDir(Folder()).filePath(QStringLiteral("MapData/b.map")));
    }
    QFile::remove(m_folder.filePath(QStringLiteral("MapData/b.map")));
    // Once no .map file is left, the .obj file is taken.
    const auto obj = m_loader.LoadMap(QString());
    ASSERT_TRUE(obj.has_value());
    EXPECT_EQ(obj->SourcePath, QDir(Folder()).filePath(QStringLiteral("MapData/a.obj")));
}

TEST_F(MapLoaderServiceTest, NothingToResolveIsSilent)
{
    EXPECT_FALSE(m_loader.LoadMap(QString()).has_value()); // no MapData folder
    // A folder whose name ends in .map does not count as a map file.
    QDir(Folder()).mkpath(QStringLiteral("MapData/sub.map"));
    Write(QStringLiteral("MapData/readme.txt"), "x");
    EXPECT_FALSE(m_loader.LoadMap(QStringLiteral(" ")).has_value()); // no .map or .obj file in it
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(MapLoaderServiceTest, AbsolutePathIsUsedUnchanged)
{
    QTemporaryDir elsewhere;
    const QString path = elsewhere.filePath(QStringLiteral("x.map"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTriangleMap);
    file.close();
    // An absolute path outside the program folder is returned as given and loads from there.
    EXPECT_EQ(m_loader.ResolveMapPath(path), std::optional<QString>(path));
    EXPECT_TRUE(m_loader.LoadMap(path).has_value());
}

TEST_F(MapLoaderServiceTest, EveryCallReadsTheFileAgain)
{
    const QString path = Write(QStringLiteral("v.map"), kTriangleMap);
    ASSERT_TRUE(m_loader.LoadMap(path).has_value());
    // Changing the content to "null" makes the next load fail, so no earlier result is kept
    // between calls.
    Write(QStringLiteral("v.map"), "null");
    EXPECT_FALSE(m_loader.LoadMap(path).has_value());
    Write(QStringLiteral("v.map"), kTriangleMap);
    EXPECT_TRUE(m_loader.LoadMap(path).has_value());
}

} // namespace

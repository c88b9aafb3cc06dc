/*
 * Checks how MapLoaderService searches an ordered list of data folders, the user's folder first
 * and then the installed one. Each test builds both folders under one temporary directory through
 * User, Installed and Below. It writes map or mesh files there with Write, then checks which path
 * LoadMap or ResolveMapPath picks, or which log line it writes. The loader gets both folder paths
 * at construction, so the member order matters: m_dir is declared before m_loader and is already
 * built when User() and Installed() read its path.
 */
#include "services/MapLoaderService.h"
#include "support/RecordingLogService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray kTriangleMap = R"({"ArcadePoly": [{"x": 0, "y": 0}, {"x": 10, "y": 0}, {"x": 10, "y": 8}]})";
const QByteArray kSquareObj = "v 0 0 0\nv 0 0 2\nv -2 0 2\nv -2 0 0\nf 1 2 3 4\n";

// An installed console: the user's data folder first, then the installed one.
class MapLoaderDataFoldersTest : public ::testing::Test
{
protected:
    // If the temporary directory could not be created, every path built below would be
    // meaningless, so the test stops here.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString User(const QString& relative = {}) const { return Below(QStringLiteral("user"), relative); }
    QString Installed(const QString& relative = {}) const
    {
        return Below(QStringLiteral("installed"), relative);
    }

    QString Below(const QString& folder, const QString& relative) const
    {
        const QString base = m_dir.filePath(folder);
        // An empty relative part gives the folder itself, for example "<temp>/user". Otherwise the
        // relative path is appended, giving "<temp>/user/MapData/hall.obj".
        return relative.isEmpty() ? base : QDir(base).filePath(relative);
    }

    static void Write(const QString& path, const QByteArray& content)
    {
        // Missing parent folders are created first, since QFile::open does not create directories.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QTemporaryDir m_dir;
    RecordingLogService m_log;
    MapLoaderService m_loader{m_log, QStringList{User(), Installed()}};
};

TEST_F(MapLoaderDataFoldersTest, EmptyPathTakesTheFirstFolderWithAMap)
{
    Write(Installed(QStringLiteral("MapData/sample.map")), kTriangleMap);
    // The user's MapData exists but holds no map, so the search must fall through to the installed
    // folder.
    ASSERT_TRUE(QDir().mkpath(User(QStringLiteral("MapData")))); // an empty folder of the user's
    auto map = m_loader.LoadMap(QString());
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->SourcePath, Installed(QStringLiteral("MapData/sample.map")));

    // The user's own venue, even a mesh, replaces the installed sample map.
    Write(User(QStringLiteral("MapData/hall.obj")), kSquareObj);
    map = m_loader.LoadMap(QString());
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->SourcePath, User(QStringLiteral("MapData/hall.obj")));
}

TEST_F(MapLoaderDataFoldersTest, RelativePathIsLookedUpInEachFolderInTurn)
{
    Write(Installed(QStringLiteral("MapData/sample.map")), kTriangleMap);
    Write(Installed(QStringLiteral("MapData/hall.map")), kTriangleMap);
    Write(User(QStringLiteral("MapData/hall.map")), kTriangleMap);
    // sample.map exists only in the installed folder. hall.map exists in both and resolves to the
    // user's copy, because that folder comes first.
    EXPECT_EQ(m_loader.ResolveMapPath(QStringLiteral("MapData/sample.map")),
              std::optional<QString>(Installed(QStringLiteral("MapData/sample.map"))));
    EXPECT_EQ(m_loader.ResolveMapPath(QStringLiteral("MapData/hall.map")),
              std::optional<QString>(User(QStringLiteral("MapData/hall.map"))));
}

TEST_F(MapLoaderDataFoldersTest, MissingRelativePathIsWarnedInTheUsersFolder)
{
    // When no folder has the file, the warning names the path under the first folder, the user's.
    EXPECT_FALSE(m_loader.LoadMap(QStringLiteral("MapData/none.map")).has_value());
    EXPECT_EQ(m_log.Lines(), QStringList{QStringLiteral("[WARNING] Map file not found: ") +
                                         User(QStringLiteral("MapData/none.map"))});
}

TEST_F(MapLoaderDataFoldersTest, NoMapInAnyFolderIsSilent)
{
    // A folder holding only non-map files counts as having no map, so LoadMap returns nothing and
    // logs nothing.
    Write(Installed(QStringLiteral("MapData/readme.txt")), "x");
    EXPECT_FALSE(m_loader.LoadMap(QString()).has_value());
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

} // namespace

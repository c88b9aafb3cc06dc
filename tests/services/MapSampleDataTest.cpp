/*
 * Loads the sample data kept under assets/program in the source tree and checks its shape. The
 * sample map and venue mesh go through MapLoaderService, and the DemoQuest content export goes
 * through ContentExportCodec. The counts and points asserted are tied to those asset files, so
 * editing the files means updating the numbers here.
 */
#include "protocol/ContentExportCodec.h"
#include "services/MapLoaderService.h"
#include "support/RecordingLogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The sample data installed beside the console.
QString ProgramAssets()
{
    return QStringLiteral(QUVAN_SOURCE_DIR "/assets/program");
}

TEST(MapSampleDataTest, SampleMapAndVenueMeshLoad)
{
    RecordingLogService log;
    MapLoaderService loader(log, ProgramAssets());
    // With no configured path the map file comes before the mesh.
    const auto map = loader.LoadMap(QString());
    ASSERT_TRUE(map.has_value());
    EXPECT_TRUE(map->SourcePath.endsWith(QStringLiteral("sample.map")));
    // The sample map must have at least six boundary points, exactly two obstacles and the locate
    // point (3, 2).
    EXPECT_GE(map->Boundary.size(), 6);
    EXPECT_EQ(map->Obstacles.size(), 2);
    EXPECT_EQ(map->LocatePoint, (MapPoint2{3, 2}));
    EXPECT_EQ(map->LocateForward, (MapPoint2{0, 1}));

    const auto mesh = loader.LoadMap(QStringLiteral("MapData/sample_venue.obj"));
    ASSERT_TRUE(mesh.has_value());
    // The mesh must outline as many boundary points as the map file, and its log line fixes that
    // count at eight.
    EXPECT_EQ(mesh->Boundary.size(), map->Boundary.size());
    EXPECT_EQ(mesh->Obstacles.size(), 2);
    EXPECT_EQ(log.Lines().last(),
              QStringLiteral("[INFO] Loaded map: sample_venue.obj, boundary=8, obstacles=2"));
}

TEST(MapSampleDataTest, DemoQuestStageExportReads)
{
    QFile file(QDir(ProgramAssets()).filePath(QStringLiteral("ContentConfig/DemoQuest.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto data = ContentExportCodec::Decode(file.readAll());
    // Decoding must succeed before any field is read.
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->ContentName, QStringLiteral("DemoQuest"));
    ASSERT_EQ(data->StageList.size(), 3);
    // Every stage must have a name and two or three areas.
    for (const StageExportData& stage : data->StageList) {
        EXPECT_FALSE(stage.StageName.isEmpty());
        EXPECT_GE(stage.AreaList.size(), 2);
        EXPECT_LE(stage.AreaList.size(), 3);
    }
}

} // namespace

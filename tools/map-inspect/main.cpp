// map-inspect FILE
// Loads a venue map file or OBJ mesh exactly as the console does and prints
// one line of JSON: source, boundary point count, obstacle count, bounds,
// locate point and forward, load time. On failure prints the text the
// console's log would carry and exits with code 1.
#include "protocol/JsonWriter.h"
#include "services/ILogService.h"
#include "services/MapLoaderService.h"

#include "ToolHelp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr char kExitCodes[] = "  0  the map loaded; its summary is on standard output\n"
                              "  1  the map did not load; the reason is on standard error\n"
                              "  2  the command line is wrong\n";

// Keeps the last line the loader logged.
class LastLineLog final : public ILogService
{
public:
    // Every log level overwrites lastLine, so after a failed load it holds the loader's final
    // message, whatever its level.
    void Log(const QString& message) override { lastLine = message; }
    void LogWarning(const QString& message) override { lastLine = message; }
    void LogError(const QString& message) override { lastLine = message; }
    // No log file and an empty export: the tool needs only the last line.
    QString LogFilePath() const override { return {}; }
    QCoro::Task<LogExport> ExportLog() override { co_return LogExport{}; }

    QString lastLine;
};

// An absent point is written as null, so the key is always present in the output.
void WritePoint(JsonWriter& json, std::string_view name, const std::optional<MapPoint2>& point)
{
    json.Key(name);
    if (!point) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Member("x", point->X);
    json.Member("z", point->Z);
    json.EndObject();
}

// Bounds cover the boundary and every obstacle together. For example, boundary points (0,0) and
// (10,5) plus an obstacle point (-2,3) give minX -2, minZ 0, maxX 10 and maxZ 5. With no points at
// all, the minimums stay at infinity and the maximums at minus infinity.
void WriteBounds(JsonWriter& json, const LoadedMapData& map)
{
    float minX = std::numeric_limits<float>::infinity();
    float minZ = minX;
    float maxX = -minX;
    float maxZ = -minX;
    const auto include = [&](const QList<MapPoint2>& points) {
        for (const MapPoint2& p : points) {
            minX = std::min(minX, p.X);
            minZ = std::min(minZ, p.Z);
            maxX = std::max(maxX, p.X);
            maxZ = std::max(maxZ, p.Z);
        }
    };
    include(map.Boundary);
    for (const auto& obstacle : map.Obstacles) {
        include(obstacle);
    }
    json.Key("bounds");
    json.BeginObject();
    json.Member("minX", minX);
    json.Member("minZ", minZ);
    json.Member("maxX", maxX);
    json.Member("maxZ", maxZ);
    json.EndObject();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Loads a venue map (.map) or OBJ mesh (.obj) exactly as the console does and prints one\n"
        "line of JSON: source, boundary points, obstacles, bounds, locate point, forward and\n"
        "load time. On failure prints what the console would log."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The venue map or OBJ mesh."));
    ToolHelp::Process(parser, QStringLiteral("map-inspect"), QString::fromLatin1(kExitCodes));
    if (parser.positionalArguments().size() != 1) {
        ToolHelp::Refuse(ToolHelp::InstalledName(QStringLiteral("map-inspect")),
                         QStringLiteral("one FILE is needed"));
    }
    // A relative FILE means the working folder here, not the program folder.
    const QString path = QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();

    LastLineLog log;
    MapLoaderService loader(log, QCoreApplication::applicationDirPath());
    // The timer covers only the LoadMap call, not argument parsing or JSON output.
    QElapsedTimer timer;
    timer.start();
    const std::optional<LoadedMapData> map = loader.LoadMap(path);
    // Computed from nanoseconds so that loads shorter than a millisecond still show a fraction.
    const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!map) {
        // If the loader failed without logging anything, a fallback message naming the absolute
        // path is printed instead.
        const QString text =
            log.lastLine.isEmpty() ? QStringLiteral("No map file resolved from: ") + path : log.lastLine;
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return 1;
    }

    JsonWriter json;
    json.BeginObject();
    json.Member("source", map->SourcePath);
    // List sizes are cast to std::int64_t for JsonWriter::Member. The order of the members fixes
    // the order of the keys in the output line.
    json.Member("boundaryPoints", static_cast<std::int64_t>(map->Boundary.size()));
    json.Member("obstacles", static_cast<std::int64_t>(map->Obstacles.size()));
    WriteBounds(json, *map);
    WritePoint(json, "locatePoint", map->LocatePoint);
    WritePoint(json, "locateForward", map->LocateForward);
    json.Member("loadMilliseconds", milliseconds);
    json.EndObject();
    // The whole summary goes to standard output as a single line.
    std::printf("%s\n", json.Text().c_str());
    return 0;
}

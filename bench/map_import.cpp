// Venue map import on generated floor meshes of 10k, 100k and 1M triangles:
// the whole OBJ pipeline (file to boundary and obstacles) as
// BM_ObjImport_Ours, tinyobjloader parsing the same files as
// BM_ObjImport_Library, and the halves of ours (reading on all cores and on
// one, outlining). The Time column is wall-clock time, which is what counts
// here: the reading runs on several threads (CPU is the calling thread's).
#include "concurrency/ObjParallel.h"
#include "map/MapGeometry.h"
#include "map/ObjMeshCodec.h"
#include "platform/PageAdvice.h"
#include "services/ILogService.h"
#include "services/MapLoaderService.h"

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <QFile>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// glibc's largest adaptive threshold for serving a block from its own heap.
[[maybe_unused]] constexpr int kMallocMmapThreshold = 32 * 1024 * 1024;

class SilentLog final : public ILogService
{
public:
    void Log(const QString&) override {}
    void LogWarning(const QString&) override {}
    void LogError(const QString&) override {}
    QString LogFilePath() const override { return {}; }
    QCoro::Task<LogExport> ExportLog() override { co_return LogExport{}; }
};

// Generated meshes live in one temporary folder, removed at exit.
class GeneratedMeshes
{
public:
    ~GeneratedMeshes()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // A square floor of 10 cm quads (two triangles each), written the way an
    // exporter without axis hints writes it (mirrored X), with a few small
    // raised platforms as separate pieces.
    const std::string& Floor(std::int64_t triangles)
    {
        auto it = m_paths.find(triangles);
        if (it != m_paths.end()) {
            return it->second;
        }
        if (m_folder.empty()) {
            m_folder =
                std::filesystem::temp_directory_path() / ("map_import_bench_" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_folder);
        }
        const std::string path = (m_folder / ("floor_" + std::to_string(triangles) + ".obj")).string();
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            throw std::runtime_error("cannot write " + path);
        }
        const auto n = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(triangles) / 2.0)));
        constexpr double kStep = 0.1;
        std::fprintf(out, "# generated floor, %lld x %lld quads\no floor\n", static_cast<long long>(n),
                     static_cast<long long>(n));
        for (std::int64_t x = 0; x <= n; ++x) {
            for (std::int64_t z = 0; z <= n; ++z) {
                std::fprintf(out, "v %.4f 0.0000 %.4f\n", -static_cast<double>(x) * kStep,
                             static_cast<double>(z) * kStep);
            }
        }
        const auto id = [n](std::int64_t x, std::int64_t z) {
            return static_cast<long long>(x * (n + 1) + z + 1);
        };
        for (std::int64_t x = 0; x < n; ++x) {
            for (std::int64_t z = 0; z < n; ++z) {
                std::fprintf(out, "f %lld %lld %lld\nf %lld %lld %lld\n", id(x, z), id(x, z + 1),
                             id(x + 1, z + 1), id(x, z), id(x + 1, z + 1), id(x + 1, z));
            }
        }
        // Three raised 1 m platforms: obstacles.
        long long next = static_cast<long long>((n + 1) * (n + 1)) + 1;
        for (int p = 0; p < 3; ++p) {
            const double x0 = 1.0 + 2.0 * p;
            const double z0 = 1.0;
            std::fprintf(out,
                         "o platform%d\nv %.4f 0.5 %.4f\nv %.4f 0.5 %.4f\nv %.4f 0.5 %.4f\nv %.4f 0.5 %.4f\n",
                         p, -x0, z0, -x0, z0 + 1, -(x0 + 1), z0 + 1, -(x0 + 1), z0);
            std::fprintf(out, "f %lld %lld %lld %lld\n", next, next + 1, next + 2, next + 3);
            next += 4;
        }
        std::fclose(out);
        return m_paths.emplace(triangles, path).first->second;
    }

private:
    std::filesystem::path m_folder;
    std::map<std::int64_t, std::string> m_paths;
};

GeneratedMeshes& Meshes()
{
    static GeneratedMeshes meshes;
    return meshes;
}

void ReportFile(benchmark::State& state, const std::string& path)
{
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0; // process-wide so far
}

void BM_ObjImport_Ours(benchmark::State& state)
{
    const std::string& path = Meshes().Floor(state.range(0));
    SilentLog log;
    MapLoaderService loader(log, QString());
    const QString qpath = QString::fromStdString(path);
    for (auto _ : state) {
        LoadedMapData map = loader.LoadObjMap(qpath);
        if (map.Boundary.size() < 4 || map.Obstacles.size() != 3) {
            state.SkipWithError("unexpected outline");
            break;
        }
        benchmark::DoNotOptimize(map);
    }
    ReportFile(state, path);
}

void ObjDecode(benchmark::State& state, unsigned workers)
{
    const std::string& path = Meshes().Floor(state.range(0));
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        ObjMesh mesh = ObjMeshCodec::Decode(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), workers);
        benchmark::DoNotOptimize(mesh);
    }
    ReportFile(state, path);
}

void BM_ObjDecode_AllCores(benchmark::State& state)
{
    ObjDecode(state, 0);
}

void BM_ObjDecode_OneCore(benchmark::State& state)
{
    ObjDecode(state, 1);
}

void BM_ObjSplitMesh(benchmark::State& state)
{
    const std::string& path = Meshes().Floor(state.range(0));
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const ObjMesh mesh =
        ObjMeshCodec::Decode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    for (auto _ : state) {
        MapGeometry::Polygon boundary;
        QList<MapGeometry::Polygon> obstacles;
        MapGeometry::SplitMesh(mesh, boundary, obstacles);
        benchmark::DoNotOptimize(boundary);
    }
    ReportFile(state, path);
}

void BM_ObjImport_Library(benchmark::State& state)
{
    const std::string& path = Meshes().Floor(state.range(0));
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn;
        std::string err;
        if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), nullptr, true)) {
            state.SkipWithError("tinyobjloader failed");
            break;
        }
        benchmark::DoNotOptimize(attrib);
    }
    ReportFile(state, path);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ObjImport_Ours)->Apply(Sizes);
BENCHMARK(BM_ObjImport_Library)->Apply(Sizes);
BENCHMARK(BM_ObjDecode_AllCores)->Apply(Sizes);
BENCHMARK(BM_ObjDecode_OneCore)->Apply(Sizes);
BENCHMARK(BM_ObjSplitMesh)->Apply(Sizes);

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // glibc raises its thresholds for returning freed memory to the system
    // after the first large block is freed, so without this whichever
    // benchmark runs first pays for giving back and faulting in its memory on
    // every iteration while the later ones do not. Fixed at the values glibc
    // adapts to, the results do not depend on the order of the runs.
    ::mallopt(M_MMAP_THRESHOLD, kMallocMmapThreshold);
    ::mallopt(M_TRIM_THRESHOLD, 2 * kMallocMmapThreshold);
#endif
    // As the console's map loader does: the import with the system's memory hints.
    ObjParallel::UseMemoryHints({&PageAdvice::UseLargePages, &PageAdvice::PopulateForReading});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

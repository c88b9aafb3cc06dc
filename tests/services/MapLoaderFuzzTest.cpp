/*
 * Fuzzes the two map file readers by mutating the sample map and the sample mesh kept under
 * assets/program. Mutate applies a few random edits per round, and kTokens supplies fragments that
 * matter to the JSON and OBJ readers. The parameterized test writes each mutant to one temporary
 * file and loads it through MapLoaderService. It then checks, with IsSpecifiedLine, that exactly
 * one known log line came out and that a map is returned exactly when that line is the info line.
 * The second test calls the decoders directly; any exception other than ObjImportError or
 * JsonReadError fails it.
 */
#include "map/MapGeometry.h"
#include "map/ObjMeshCodec.h"
#include "protocol/JsonReading.h"
#include "protocol/MapFileCodec.h"
#include "services/MapLoaderService.h"
#include "support/RecordingLogService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Seeded random mutation of valid files: every mutant must end in exactly
// one of the loader's log lines, never in a crash or a stray exception.
// Bounded in count and in time so the suite stays quick.
constexpr int kMaxMutants = 4000;
// Each fuzz loop stops at whichever limit it reaches first: its round count or this many
// milliseconds of wall time.
constexpr qint64 kTimeBudgetMs = 2500;

// A failed open is recorded as a test failure naming the file, and readAll then yields empty
// content.
QByteArray Sample(const char* relative)
{
    QFile file(QStringLiteral(QUVAN_SOURCE_DIR "/assets/program/") + QString::fromLatin1(relative));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return file.readAll();
}

// Covers integers around the 32-bit limits, huge and non-finite number spellings, line endings and
// blanks, OBJ comments and vertex and face lines with negative and slashed indices, and JSON
// literals, punctuation and member names. It also includes a few non-ASCII byte sequences, a NUL
// byte, and incomplete or comma-decimal numbers.
const std::vector<QByteArray> kTokens = {"-1",
                                         "0",
                                         "1",
                                         "2147483647",
                                         "2147483648",
                                         "-2147483649",
                                         "99999999999999999999",
                                         "1e39",
                                         "-1e-50",
                                         "NaN",
                                         "Infinity",
                                         ",",
                                         ".",
                                         "/",
                                         "//",
                                         "\r",
                                         "\n",
                                         "\r\n",
                                         " ",
                                         "\t",
                                         "#",
                                         "# blender\n",
                                         "# maya\n",
                                         "v 0 0 0\n",
                                         "f 1 2 3\n",
                                         "f -1 -2 -3\n",
                                         "f 1/1/1 2/2/2 3/3/3 4/4/4\n",
                                         "null",
                                         "true",
                                         "\"x\"",
                                         "\"1\"",
                                         "{",
                                         "}",
                                         "[",
                                         "]",
                                         ":",
                                         "\"ArcadePoly\"",
                                         "\"Obstacles\"",
                                         "[null]",
                                         "[[]]",
                                         "{\"x\":1,\"y\":2}",
                                         "\xC2\xA0",
                                         "\xEF\xBB\xBF",
                                         "\xFF",
                                         QByteArray(1, '\0'),
                                         "1e",
                                         "+",
                                         "-",
                                         "0,5",
                                         "/* */",
                                         "//c\n"};

QByteArray Mutate(const QByteArray& seed, std::mt19937& random)
{
    QByteArray data = seed;
    // Each mutant gets one to four edits. Each edit draws its position and kind afresh from the
    // current buffer size.
    std::uniform_int_distribution<int> operations(1, 4);
    const int count = operations(random);
    for (int op = 0; op < count; ++op) {
        const auto size = static_cast<int>(data.size());
        // On an empty buffer the range collapses to 0..0, and `at` is set to 0 without a draw.
        std::uniform_int_distribution<int> position(0, std::max(size - 1, 0));
        std::uniform_int_distribution<int> kind(0, 6);
        const int at = size > 0 ? position(random) : 0;
        switch (kind(random)) {
        case 0: // flip a byte
            if (size > 0) {
                // XOR with 1 shifted by 0 to 7 changes exactly one bit of the chosen byte.
                data[at] = static_cast<char>(data[at] ^ static_cast<char>(1 << (random() % 8)));
            }
            break;
        case 1: // random byte
            data.insert(at, static_cast<char>(random() % 256));
            break;
        case 2: { // delete a range
            // The length is capped at the bytes left after `at`. With size 10, at 7 and a draw of
            // 25, only 3 bytes go. On an empty buffer the length is 0.
            const int length = std::min(size - at, static_cast<int>(random() % 40));
            data.remove(at, length);
            break;
        }
        case 3: { // duplicate a range
            const int length = std::min(size - at, static_cast<int>(random() % 200));
            // mid copies the range before insert shifts the data, so the copy lands directly in
            // front of the original bytes.
            data.insert(at, data.mid(at, length));
            break;
        }
        case 4: // truncate
            // Truncating at position 0 empties the file, which drives the readers' empty-input
            // paths.
            data.truncate(at);
            break;
        default: // insert a token that matters to one of the readers
            data.insert(at, kTokens[random() % kTokens.size()]);
            break;
        }
    }
    return data;
}

bool IsSpecifiedLine(const QString& line, const QString& path)
{
    // The success line is matched by its prefix alone, since it names the file by file name rather
    // than by full path. The three failure lines must carry the full path, and the error line must
    // go on with ", error: ".
    const QStringList prefixes{
        QStringLiteral("[INFO] Loaded map: "),
        QString(QStringLiteral("[WARNING] No boundary found in map file: ") + path),
        QString(QStringLiteral("[WARNING] Unsupported map file format: ") + path),
        QString(QStringLiteral("[ERROR] Failed to load map: ") + path + QStringLiteral(", error: "))};
    for (const QString& prefix : prefixes) {
        if (line.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

// name becomes the test instance suffix, sample is the seed file below assets/program, and
// fileName's extension picks which reader the loader uses.
struct FuzzTarget
{
    const char* name;
    const char* sample;
    const char* fileName;
};

class MapLoaderFuzzTest : public ::testing::TestWithParam<FuzzTarget>
{
};

TEST_P(MapLoaderFuzzTest, MutantsEndInALogLineAndNeverCrash)
{
    const QByteArray seed = Sample(GetParam().sample);
    ASSERT_FALSE(seed.isEmpty());
    QTemporaryDir folder;
    RecordingLogService log;
    MapLoaderService loader(log, folder.path());
    const QString path = folder.filePath(QString::fromLatin1(GetParam().fileName));
    // A fixed seed gives the same mutant sequence on every run, so a reported mutant number can be
    // reproduced.
    std::mt19937 random(0xC0FFEEu);
    QElapsedTimer timer;
    timer.start();
    int loaded = 0;
    int mutants = 0;
    for (; mutants < kMaxMutants && timer.elapsed() < kTimeBudgetMs; ++mutants) {
        const QByteArray mutant = Mutate(seed, random);
        // The same path is rewritten each round with Truncate, so no tail of a longer earlier
        // mutant is left behind.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(mutant);
        file.close();
        // The log is cleared first, so the line count below covers this one load only.
        log.Clear();
        const auto map = loader.LoadMap(path);
        const QStringList lines = log.Lines();
        ASSERT_EQ(lines.size(), 1) << "mutant " << mutants;
        ASSERT_TRUE(IsSpecifiedLine(lines[0], path)) << lines[0].toStdString();
        ASSERT_EQ(map.has_value(), lines[0].startsWith(QStringLiteral("[INFO] "))) << "mutant " << mutants;
        // loaded is compared afterwards with mutants / 50. After 4000 rounds, more than 80 mutants
        // must have loaded.
        if (map) {
            // A returned map must have at least three boundary points, even from mutated input.
            ASSERT_GT(map->Boundary.size(), 2);
            ++loaded;
        }
    }
    // Some mutants stay loadable, so the code behind the readers runs too.
    EXPECT_GT(loaded, mutants / 50) << loaded << " of " << mutants;
}

INSTANTIATE_TEST_SUITE_P(Formats, MapLoaderFuzzTest,
                         ::testing::Values(FuzzTarget{"MapFile", "MapData/sample.map", "fuzz.map"},
                                           FuzzTarget{"ObjMesh", "MapData/sample_venue.obj", "fuzz.obj"}),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) {
                             // The parameter's name becomes the suffix, giving instance names
                             // ending in /MapFile and /ObjMesh.
                             return std::string(info.param.name);
                         });

TEST(MapReaderFuzzTest, ReadersThrowOnlyTheirOwnErrors)
{
    const QByteArray obj = Sample("MapData/sample_venue.obj");
    const QByteArray map = Sample("MapData/sample.map");
    std::mt19937 random(4242u);
    QElapsedTimer timer;
    timer.start();
    // Each round mutates both seeds from the one generator, so the two mutant sequences depend on
    // each other's draws.
    for (int i = 0; i < 20000 && timer.elapsed() < kTimeBudgetMs; ++i) {
        const QByteArray objMutant = Mutate(obj, random);
        try {
            // SplitMesh runs inside the same try, so any exception it throws must also be an
            // ObjImportError.
            const ObjMesh mesh = ObjMeshCodec::Decode(
                std::string_view(objMutant.constData(), static_cast<std::size_t>(objMutant.size())));
            MapGeometry::Polygon boundary;
            QList<MapGeometry::Polygon> obstacles;
            MapGeometry::SplitMesh(mesh, boundary, obstacles);
        } catch (const ObjMeshCodec::ObjImportError&) {
        }
        try {
            // The decoded result is discarded; only the kind of exception thrown matters here.
            MapFileCodec::Decode(Mutate(map, random));
        } catch (const JsonReading::JsonReadError&) {
        }
    }
}

} // namespace

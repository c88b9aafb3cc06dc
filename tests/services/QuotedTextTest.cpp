// Outside and configured texts that reach a log line or a printed line — a
// map path, a map file's content, a content name from the bridge, a network
// adapter's name — reach it escaped and bounded: one line per entry, no
// terminal escapes, no reversed text, at most an excerpt of the text.
#include "protocol/BoundedExcerpt.h"
#include "protocol/DisplayText.h"
#include "services/MapLoaderService.h"
#include "services/SettingsService.h"
#include "support/FakeNetworkAdapterProvider.h"
#include "support/RecordingLogService.h"
#include "support/StdoutCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each piece of this text would corrupt a log if printed raw: the leading newline starts what
// looks like a separate entry, the escape sequence drives a terminal, and the direction override
// reorders on screen whatever follows it.
const QString kForged = QStringLiteral("\n[ERROR] 2024-05-01 14:04:02.517 forged \x1B[2J \u202Egnp.exe");
// The same text as it must appear once escaped: each control or override character becomes a
// backslash sequence, so the whole stays on one visible line.
const QString kForgedShown =
    QStringLiteral("\\n[ERROR] 2024-05-01 14:04:02.517 forged \\x1B[2J \\u202Egnp.exe");
// A line may quote a few excerpts; none of it may come near the text's size.
constexpr qsizetype kMaxLineChars = 3 * kMaxExcerptChars;

// A line passes only if it stays within three excerpts' length and holds nothing DisplayText would
// change, so it equals its own escaped form; only the first 200 characters go into a failure
// message so an oversized line does not flood the output.
void ExpectOneSafeLine(const QString& line)
{
    EXPECT_LE(line.size(), kMaxLineChars) << line.left(200).toStdString();
    EXPECT_EQ(DisplayText(line), line) << "a character was not escaped: " << line.left(200).toStdString();
}

struct MapPathCase
{
    const char* name;
    QString fileName; // below the test folder
    QByteArray content;
    // When false, no file is written, so the loader sees a path that does not exist.
    bool create;
    // Cases that print the path in full are checked only up to the slash that starts the temporary
    // folder's absolute path, since that folder differs on each run.
    QString expectedStart; // the log line's beginning, the level included
};

class MapLoaderQuotesTest : public ::testing::TestWithParam<MapPathCase>
{
protected:
    QTemporaryDir folder;
    RecordingLogService log;
    // The loader is built from the log and folder declared above it, so those two must stay
    // declared first.
    MapLoaderService loader{log, folder.path()};
};

TEST_P(MapLoaderQuotesTest, TheLogLineQuotesThePathEscapedAndBounded)
{
    const MapPathCase& c = GetParam();
    const QString path = QDir(folder.path()).filePath(c.fileName);
    if (c.create) {
        QFile file(path);
        // A name holding a newline or escape byte must be accepted by the file system for the case
        // to test anything, so a refusal stops the case instead of letting it pass.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << "the file system refused the name";
        file.write(c.content);
    }
    // LoadMap's own result is not checked; what matters is the single entry it leaves in the log.
    loader.LoadMap(path);
    const QStringList lines = log.Lines();
    // Exactly one entry: a raw newline in the quoted text must not turn into a second, forged
    // entry.
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).left(300).toStdString();
    const QString& line = lines.constFirst();
    ExpectOneSafeLine(line);
    EXPECT_TRUE(line.startsWith(c.expectedStart)) << line.left(300).toStdString();
}

// The first case builds a path of 8 << 20 = 8 388 608 characters, far past any excerpt; the loaded
// case has three points in its polygon, hence boundary=3; the malformed case hides a terminal
// sequence, 100 000 characters and a newline inside the map's own content, which its error line
// quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapLoaderQuotesTest,
    ::testing::Values(
        MapPathCase{"MissingMapWithAnEightMebibytePath",
                    QString(8 << 20, QLatin1Char('m')) + QStringLiteral(".map"),
                    {},
                    false,
                    QStringLiteral("[WARNING] Map file not found: /")},
        MapPathCase{"MissingMapWithAForgingPath",
                    QStringLiteral("venue") + kForged + QStringLiteral(".map"),
                    {},
                    false,
                    QStringLiteral("[WARNING] Map file not found: /")},
        MapPathCase{"LoadedMapWithAForgingName", QStringLiteral("hall") + kForged + QStringLiteral(".map"),
                    R"({"ArcadePoly": [{"x": 0, "y": 0}, {"x": 10, "y": 0}, {"x": 10, "y": 8}]})", true,
                    QStringLiteral("[INFO] Loaded map: hall") + kForgedShown +
                        QStringLiteral(".map, boundary=3")},
        MapPathCase{"UnsupportedFormat", QStringLiteral("plan") + kForged + QStringLiteral(".dwg"), "x", true,
                    QStringLiteral("[WARNING] Unsupported map file format: /")},
        MapPathCase{"MalformedMapQuotingItsContent", QStringLiteral("broken.map"),
                    "{\"venue\": \"\x1B]0;title\x07" + QByteArray(100000, 'v') + "\n\"}", true,
                    QStringLiteral("[ERROR] Failed to load map: /")}),
    [](const auto& info) { return std::string(info.param.name); });

// Points both the program and app-data folders into the temporary root, so the settings store
// reads and writes nothing outside the test's folder.
class FakeFolders final : public IAppFolders
{
public:
    explicit FakeFolders(const QString& root) : m_root(root) {}
    QString ProgramFolder() const override { return m_root; }
    QString LocalAppDataFolder() const override { return m_root + QStringLiteral("/appdata"); }

private:
    QString m_root;
};

class SettingsQuotesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // Every printed line, the settings store being created first.
    QStringList PrintedLines(const std::function<void(SettingsService&)>& action = {})
    {
        StdoutCapture capture;
        // The service is made inside the capture, so the lines it prints while being set up are
        // counted too.
        SettingsService service(adapters, std::make_shared<FakeFolders>(folder.path()));
        if (action) {
            action(service);
        }
        // Splitting on newlines and dropping empty strings removes the empty piece after the final
        // newline, so each printed entry counts once.
        QStringList lines = capture.Stop().split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }

    QTemporaryDir folder;
    // The fake adapter list must be filled before PrintedLines runs, since the service reads it
    // while being constructed.
    std::shared_ptr<FakeNetworkAdapterProvider> adapters = std::make_shared<FakeNetworkAdapterProvider>();
};

TEST_F(SettingsQuotesTest, AnAdaptersNameIsPrintedEscapedAndBounded)
{
    NetworkAdapter adapter;
    adapter.name = QStringLiteral("eth0") + kForged;
    // 100 000 'd' characters are 100 000 bytes in UTF-8, the size the printed excerpt reports
    // after its ellipsis.
    adapter.description = QString(100000, QLatin1Char('d'));
    adapter.type = NetworkAdapter::Type::Ethernet;
    adapter.isUp = true;
    adapter.unicastAddresses = {QHostAddress(QStringLiteral("10.1.2.3"))};
    adapters->Set({adapter});
    const QStringList lines = PrintedLines();
    // The service prints four lines at start; the third, index 2, names the chosen adapter.
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('|')).left(300).toStdString();
    for (const QString& line : lines) {
        ExpectOneSafeLine(line);
    }
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Using network adapter: eth0") + kForgedShown +
                                    QStringLiteral(" (ddd")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\u2026 (100000 bytes)), IP: 10.1.2.3")));
}

TEST_F(SettingsQuotesTest, AContentNameFromTheBridgeIsPrintedEscapedAndBounded)
{
    // One name climbs out of the content folder and carries the forged text; the other is 1 << 20
    // = 1 048 576 characters long; neither may yield a config.
    const QStringList names = {QStringLiteral("../") + kForged,
                               QStringLiteral("a/") + QString(1 << 20, QLatin1Char('n'))};
    const QStringList lines = PrintedLines([&](SettingsService& service) {
        for (const QString& name : names) {
            EXPECT_FALSE(service.LoadContentConfig(name).has_value());
        }
    });
    // Three lines come from setting the service up, then one per rejected name, five in all.
    ASSERT_EQ(lines.size(), 3 + names.size()) << lines.join(QLatin1Char('|')).left(300).toStdString();
    for (const QString& line : lines) {
        ExpectOneSafeLine(line);
    }
    EXPECT_TRUE(lines[3].contains(kForgedShown)) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Error parsing config: ")))
        << lines[4].left(200).toStdString();
}

} // namespace

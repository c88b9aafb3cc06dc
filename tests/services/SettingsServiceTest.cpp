/*
 * Exercises SettingsService with a folders object that places setting.json and ContentConfig in
 * the program folder, and with an adapter list the test can change at will. The tests cover
 * creating, loading, bounding and saving setting.json, choosing the LAN address, and reading
 * ContentConfig exports and the server launcher list. The fixture builds a fresh service for each
 * test from shared FakeFolders and FakeAdapters, so a test can change files or adapters after
 * Create and see the effect on later calls. Parameterised suites vary what stands at the settings
 * path, the rights on a read-only program folder, and the adapter mix. The permission tests fork
 * and report through the child's exit code.
 */
#include "services/SettingsService.h"

#include "protocol/ContentControlSettingCodec.h"
#include "services/StartupError.h"
#include "support/StdoutCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A test can swap the list or make it throw at any time. AdapterChoiceTest changes it after
// Create, so the service must read it at lookup time.
class FakeAdapters final : public INetworkAdapterProvider
{
public:
    QList<NetworkAdapter> Adapters() const override
    {
        if (fail) {
            // The message text is what FailingAdapterListGivesLoopbackAndSaysWhy expects to see
            // printed.
            throw std::runtime_error("adapter list unavailable");
        }
        return list;
    }
    QList<NetworkAdapter> list;
    bool fail = false;
};

// Only two folders are overridden; the tests expect setting.json, ContentConfig and the launcher
// file under these two.
class FakeFolders final : public IAppFolders
{
public:
    explicit FakeFolders(const QString& root) : m_root(root) {}
    QString ProgramFolder() const override { return m_root + QStringLiteral("/program"); }
    QString LocalAppDataFolder() const override { return m_root + QStringLiteral("/appdata"); }

private:
    QString m_root;
};

// By default the adapter is up and has an ordinary wired description. Address strings are parsed
// in the given order, which the first-IPv4 case depends on.
NetworkAdapter Adapter(const char* name, NetworkAdapter::Type type, QList<const char*> addresses,
                       const char* description = "Intel(R) Ethernet Connection", bool up = true)
{
    NetworkAdapter a;
    a.name = QString::fromUtf8(name);
    a.description = QString::fromUtf8(description);
    a.type = type;
    a.isUp = up;
    for (const char* address : addresses) {
        a.unicastAddresses.append(QHostAddress(QString::fromUtf8(address)));
    }
    return a;
}

using Type = NetworkAdapter::Type;

// A missing or unreadable file reads as empty, so tests that compare contents first check that the
// file is not empty.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is truncated so that writing a shorter text over a longer one leaves no old tail; the
// launcher test rewrites one path several times.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class SettingsServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path of m_dir is used as the root, so a failed temporary folder must stop the test
        // here.
        ASSERT_TRUE(m_dir.isValid());
        m_folders = std::make_shared<FakeFolders>(m_dir.path());
        QDir().mkpath(m_folders->ProgramFolder());
        m_adapters = std::make_shared<FakeAdapters>();
        // The IPv6 address comes first, so a first start must skip it and use 10.1.2.3.
        m_adapters->list = {Adapter("eth0", Type::Ethernet, {"fe80::1", "10.1.2.3"})};
    }

    std::unique_ptr<SettingsService> Create()
    {
        return std::make_unique<SettingsService>(m_adapters, m_folders);
    }
    QString SettingPath() const { return m_folders->ProgramFolder() + QStringLiteral("/setting.json"); }

    QTemporaryDir m_dir;
    std::shared_ptr<FakeFolders> m_folders;
    std::shared_ptr<FakeAdapters> m_adapters;
};

// No setting.json exists, so this start has to detect an address and write the defaults.
TEST_F(SettingsServiceTest, FirstStartCreatesTheFileWithTheDetectedAddress)
{
    StdoutCapture capture;
    auto service = Create();
    const QString out = capture.Stop();

    ContentControlSetting expected;
    // The three server addresses are filled with the detected address; every other member keeps
    // the type's default.
    expected.LogicServerIP = expected.BridgeServerIP = expected.MaxServerIP = QStringLiteral("10.1.2.3");
    ASSERT_NE(service->Setting(), nullptr);
    EXPECT_EQ(*service->Setting(), expected);
    EXPECT_EQ(ReadFile(SettingPath()).toStdString(), ContentControlSettingCodec::Encode(expected));

    const QString path = QDir::toNativeSeparators(SettingPath());
    // The exact order of the printed lines is checked: path, missing file, adapter choice, then
    // the save.
    EXPECT_EQ(out, QStringLiteral("setting path: ") + path + QStringLiteral("\n") +
                       QStringLiteral("cant find setting.json from: ") + path +
                       QStringLiteral(", creating default settings\n") +
                       QStringLiteral(
                           "Using network adapter: eth0 (Intel(R) Ethernet Connection), IP: 10.1.2.3\n") +
                       QStringLiteral("Setting saved to: ") + path + QStringLiteral("\n"));
}

// The service prints the loaded file, but only a bounded excerpt of it.
TEST_F(SettingsServiceTest, PrintsABoundedExcerptOfALongFile)
{
    // A long content name: the file is printed on loading, but only its start.
    const QByteArray name(200'000, 'q');
    const QByteArray text = "{\"ContentName\":\"" + name + "\"}";
    WriteFile(SettingPath(), text);
    StdoutCapture capture;
    auto service = Create();
    const QString out = capture.Stop();
    ASSERT_NE(service->Setting(), nullptr);
    EXPECT_EQ(service->Setting()->ContentName.size(), name.size()) << "the setting itself is whole";
    // The excerpt is the first 4096 bytes, then an ellipsis and the full size in bytes.
    EXPECT_TRUE(out.contains(QStringLiteral("load setting: ") + QString::fromLatin1(text.left(4096)) +
                             QStringLiteral("\u2026 (200018 bytes)\n")))
        << out.left(300).toStdString();
    // The whole output is held to the excerpt plus room for the few other lines.
    EXPECT_LT(out.size(), 4096 + 1000);
}

TEST_F(SettingsServiceTest, PartialFileLoadsAndTheNextSaveWritesEveryMember)
{
    // The file starts with a UTF-8 byte order mark, which loading must accept.
    WriteFile(SettingPath(), QByteArrayLiteral("\xEF\xBB\xBF{\"ContentName\":\"Demo\",\"GameLength\":20}"));
    StdoutCapture capture;
    auto service = Create();
    const QString out = capture.Stop();
    // The printed text no longer has the byte order mark.
    EXPECT_TRUE(out.contains(QStringLiteral("load setting: {\"ContentName\":\"Demo\",\"GameLength\":20}\n")))
        << out.toStdString();

    ASSERT_NE(service->Setting(), nullptr);
    service->Setting()->BridgeServerPort = 7000;
    EXPECT_TRUE(service->SaveSetting().Saved);

    // The file existed, so no address was detected and the address members stay at the type's
    // defaults.
    ContentControlSetting expected;
    expected.ContentName = QStringLiteral("Demo");
    expected.GameLength = 20;
    expected.BridgeServerPort = 7000;
    // The save writes every member, not only the two the file held.
    EXPECT_EQ(ReadFile(SettingPath()).toStdString(), ContentControlSettingCodec::Encode(expected));
}

TEST_F(SettingsServiceTest, JsonNullGivesNoSettingAndSavingWritesNothing)
{
    // "null" is valid JSON but holds no object.
    WriteFile(SettingPath(), QByteArrayLiteral("null"));
    auto service = Create();
    EXPECT_EQ(service->Setting(), nullptr);
    // With no record held, saving reports success and writes nothing.
    EXPECT_TRUE(service->SaveSetting().Saved) << "nothing to write is nothing lost";
    EXPECT_EQ(ReadFile(SettingPath()), QByteArrayLiteral("null"));
}

TEST_F(SettingsServiceTest, MalformedFileStopsStartUpAndIsLeftUntouched)
{
    // A string where a number is expected, plus a trailing comma.
    const QByteArray malformed = QByteArrayLiteral("{\"LogicServerPort\": \"9258\",}");
    WriteFile(SettingPath(), malformed);
    StdoutCapture capture;
    try {
        Create();
        // The capture is stopped before FAIL, so the failure message itself is not captured.
        capture.Stop();
        FAIL() << "a malformed setting.json must stop the start-up";
    } catch (const StartupError& e) {
        const QString out = capture.Stop();
        // The operator sees a message in Chinese, while what() carries the English detail.
        EXPECT_TRUE(e.OperatorMessage().startsWith(
            QStringLiteral("配置文件 setting.json 格式错误，请修正或删除后重新启动。")))
            << e.OperatorMessage().toStdString();
        EXPECT_NE(std::string(e.what()).find("malformed"), std::string::npos) << e.what();
        EXPECT_TRUE(out.contains(QStringLiteral("Error loading setting: "))) << out.toStdString();
    }
    // A malformed file is not replaced by defaults.
    EXPECT_EQ(ReadFile(SettingPath()), malformed);
}

// What stands at the path of setting.json is read only when it is a regular
// file of at most 1 MiB; anything else stops the start-up at once with a
// text that says what is wrong, and is neither read nor touched.
struct UnreadableSettingCase
{
    // The case name, which also names the generated test.
    const char* name;
    // Puts something other than a settings file at path.
    std::function<void(const QString& path)> place;
    // The expected start of the operator message.
    const char* operatorText;
    // Text that what() must contain.
    const char* detail;
};

class UnreadableSettingTest : public SettingsServiceTest,
                              public ::testing::WithParamInterface<UnreadableSettingCase>
{
};

TEST_P(UnreadableSettingTest, StopsTheStartWithoutReadingIt)
{
    // The obstacle is put in place before the service is built, so the constructor meets it while
    // loading.
    GetParam().place(SettingPath());
    StdoutCapture capture;
    try {
        Create();
        capture.Stop();
        FAIL() << "start-up must stop";
    } catch (const StartupError& e) {
        const QString out = capture.Stop();
        EXPECT_TRUE(e.OperatorMessage().startsWith(QString::fromUtf8(GetParam().operatorText)))
            << e.OperatorMessage().toStdString();
        EXPECT_NE(std::string(e.what()).find(GetParam().detail), std::string::npos) << e.what();
        EXPECT_TRUE(out.contains(QStringLiteral("Error loading setting: "))) << out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableSettingTest,
    ::testing::Values(
        UnreadableSettingCase{"folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
                              "配置文件 setting.json 不是普通文件", "it is a folder"},
        // Opening a pipe for reading waits for a writer: start-up would hang.
        UnreadableSettingCase{
            "named_pipe",
            [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
            "配置文件 setting.json 不是普通文件", "not a regular file"},
        // /dev/zero never ends: reading it whole would fill the memory.
        UnreadableSettingCase{
            "link_to_a_device",
            [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
            "配置文件 setting.json 不是普通文件", "not a regular file"},
        UnreadableSettingCase{"over_one_mebibyte",
                              [](const QString& path) {
                                  // The file is one byte past the limit, so the size check must
                                  // reject it before reading.
                                  QFile file(path);
                                  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                  // Sparse: the size counts, not the disk.
                                  ASSERT_TRUE(file.resize(SettingsService::kMaxSettingFileBytes + 1));
                              },
                              "配置文件 setting.json 过大", "larger than 1048576 bytes"}),
    [](const ::testing::TestParamInfo<UnreadableSettingCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsServiceTest, FileOfExactlyTheLimitIsRead)
{
    // The spaces pad the file to exactly the limit. Trailing whitespace is still valid JSON, so
    // the limit itself is allowed.
    QByteArray text = QByteArrayLiteral("{\"ContentName\": \"Quest\"}");
    text += QByteArray(SettingsService::kMaxSettingFileBytes - text.size(), ' ');
    WriteFile(SettingPath(), text);
    auto service = Create();
    ASSERT_NE(service->Setting(), nullptr);
    EXPECT_EQ(service->Setting()->ContentName, QStringLiteral("Quest"));
}

// A link to a regular file is followed, unlike the link to /dev/zero above.
TEST_F(SettingsServiceTest, LinkToARegularFileIsFollowed)
{
    const QString target = m_dir.filePath(QStringLiteral("venue-setting.json"));
    WriteFile(target, QByteArrayLiteral("{\"ContentName\": \"Linked\"}"));
    ASSERT_TRUE(QFile::link(target, SettingPath()));
    auto service = Create();
    ASSERT_NE(service->Setting(), nullptr);
    EXPECT_EQ(service->Setting()->ContentName, QStringLiteral("Linked"));
}

// The stage exports and the server list are read the same way: a pipe or a
// device in their place gives nothing, at once.
TEST_F(SettingsServiceTest, ContentConfigAndLauncherConfigThatAreNoFilesGiveNothing)
{
    auto service = Create();
    const QString folder = m_folders->ProgramFolder() + QStringLiteral("/ContentConfig/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("Pipe.json")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("Zero.json")));
    // The launcher list sits under LocalAppDataFolder in a Tessaplex folder.
    const QString launcher = m_folders->LocalAppDataFolder() + QStringLiteral("/Tessaplex");
    ASSERT_TRUE(QDir().mkpath(launcher));
    ASSERT_EQ(::mkfifo(QFile::encodeName(launcher + QStringLiteral("/serverlauncherconfig.json")).constData(),
                       0600),
              0);
    StdoutCapture capture;
    EXPECT_FALSE(service->LoadContentConfig(QStringLiteral("Pipe")).has_value());
    EXPECT_FALSE(service->LoadContentConfig(QStringLiteral("Zero")).has_value());
    // A launcher file that is a pipe gives an empty list rather than a hang.
    EXPECT_TRUE(service->GetServerLauncherConfig().ServerItems.isEmpty());
    capture.Stop();
}

TEST_F(SettingsServiceTest, FailedSaveKeepsTheOldFileAndTheRecord)
{
    auto service = Create();
    const QByteArray before = ReadFile(SettingPath());
    ASSERT_FALSE(before.isEmpty());
    // Infinity has no JSON form, so encoding this record must fail.
    service->Setting()->GameLength = std::numeric_limits<float>::infinity();

    StdoutCapture capture;
    const SettingSaveResult result = service->SaveSetting();
    const QString out = capture.Stop();

    EXPECT_FALSE(result.Saved);
    // The failed result still names the path it would have written.
    EXPECT_EQ(result.Path, SettingPath());
    EXPECT_TRUE(result.Error.contains(QStringLiteral("Infinity"))) << result.Error.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("Error saving setting: "))) << out.toStdString();
    // The old file is left as it was.
    EXPECT_EQ(ReadFile(SettingPath()), before);
    // The in-memory record keeps the value that could not be saved.
    EXPECT_TRUE(std::isinf(service->Setting()->GameLength));
}

// A write that stops half-way (here: the file size limit, as with a full disk)
// must not cost the operator the settings already on disk.
TEST_F(SettingsServiceTest, WriteThatFailsHalfWayLeavesTheOldFileComplete)
{
    auto service = Create();
    const QByteArray before = ReadFile(SettingPath());
    // A 4096-character name makes the encoded file far larger than the 64-byte limit set below.
    service->Setting()->ContentName = QString(4096, QLatin1Char('x'));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The limit applies only to the soft value; the saved limits are restored afterwards.
    small.rlim_cur = 64;
    // The signal is ignored so that an over-limit write returns an error instead of ending the
    // test process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    StdoutCapture capture;
    const SettingSaveResult result = service->SaveSetting();
    const QString out = capture.Stop();
    // The limit and handler are restored before any check, so a failed expectation cannot leave
    // them in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(result.Saved);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_TRUE(out.startsWith(QStringLiteral("Error saving setting: "))) << out.toStdString();
    EXPECT_EQ(ReadFile(SettingPath()), before);
    // Only setting.json remains, so no partly written extra file is left behind.
    EXPECT_EQ(QDir(m_folders->ProgramFolder()).entryList(QDir::Files),
              QStringList{QStringLiteral("setting.json")});
}

// Runs check in a child process as a user without root's right to write
// anywhere (root becomes "nobody"), so that folder and file permissions
// count. The child's exit code is the check's answer.
int InChildWithoutRoot(const std::function<bool()>& check)
{
    // Flushed before fork so that buffered output is not printed again by the child.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The drop is made only when running as root; other users run the check as themselves.
        // Exit code 2 means the drop failed.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(2);
        }
        // _exit ends the child without running gtest's or the program's exit handlers.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal counts as 3, so it cannot pass as 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

// Read and enter for everyone, write for no one.
constexpr QFile::Permissions kReadOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
// Adds owner write back so TearDown can reopen the folders for deletion.
constexpr QFile::Permissions kOpenFolder = kReadOnlyFolder | QFile::WriteOwner;

// A program folder the user may not create files in, holding a setting.json
// that the user may or may not write.
struct ReadOnlyFolderCase
{
    const char* name;
    // Whether the existing setting.json is writable by everyone.
    bool fileWritable;
};

class ReadOnlyFolderSaveTest : public SettingsServiceTest,
                               public ::testing::WithParamInterface<ReadOnlyFolderCase>
{
protected:
    // The defaults are written while the folders are still writable. Then the file's rights are
    // set, and only after that is the program folder closed.
    void SetUp() override
    {
        SettingsServiceTest::SetUp();
        StdoutCapture capture;
        Create(); // writes the defaults
        capture.Stop();
        m_before = ReadFile(SettingPath());
        ASSERT_FALSE(m_before.isEmpty());
        // The user "nobody" must reach the folder, and root's temporary folder is private.
        ASSERT_TRUE(QFile::setPermissions(m_dir.path(), kReadOnlyFolder));
        QFile::Permissions file = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        if (GetParam().fileWritable) {
            file |= QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        }
        ASSERT_TRUE(QFile::setPermissions(SettingPath(), file));
        ASSERT_TRUE(QFile::setPermissions(m_folders->ProgramFolder(), kReadOnlyFolder));
    }
    void TearDown() override
    {
        // Writing is restored so QTemporaryDir can remove the tree.
        QFile::setPermissions(m_folders->ProgramFolder(), kOpenFolder);
        QFile::setPermissions(m_dir.path(), kOpenFolder);
    }

    QByteArray m_before;
};

TEST_P(ReadOnlyFolderSaveTest, SavesWhereverTheFileItselfIsWritable)
{
    const bool fileWritable = GetParam().fileWritable;
    // The child gets copies of the fixture's objects through fork, so Create there builds a
    // service on the same folders.
    const int answer = InChildWithoutRoot([this, fileWritable] {
        auto service = Create();
        service->Setting()->BridgeServerPort = 7801;
        const SettingSaveResult result = service->SaveSetting();
        if (fileWritable) {
            return result.Saved && result.Error.isEmpty();
        }
        // When the file is read-only, the save must fail, name the path and give a reason.
        return !result.Saved && result.Path == SettingPath() && !result.Error.isEmpty();
    });
    EXPECT_EQ(answer, 0);
    const QByteArray after = ReadFile(SettingPath());
    if (fileWritable) {
        QByteArray expected = m_before;
        // A successful save must keep the layout of the default file and change only the port's
        // digits.
        expected.replace("\"BridgeServerPort\": 7799,", "\"BridgeServerPort\": 7801,");
        EXPECT_EQ(after, expected) << "the same format, written in place";
    } else {
        EXPECT_EQ(after, m_before);
    }
    // No file is created in the read-only folder whichever way the save went.
    EXPECT_EQ(QDir(m_folders->ProgramFolder()).entryList(QDir::Files),
              QStringList{QStringLiteral("setting.json")});
}

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyFolderSaveTest,
                         ::testing::Values(ReadOnlyFolderCase{"WritableFile", true},
                                           ReadOnlyFolderCase{"ReadOnlyFile", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Which adapter's address becomes the console's LAN address.
struct AdapterCase
{
    const char* name;
    // The adapters in the order the system reports them.
    QList<NetworkAdapter> adapters;
    // The address the service must choose.
    const char* expected;
};

// gtest prints each case by its name instead of dumping the struct's bytes.
void PrintTo(const AdapterCase& c, std::ostream* os)
{
    *os << c.name;
}

class AdapterChoiceTest : public SettingsServiceTest, public ::testing::WithParamInterface<AdapterCase>
{
};

TEST_P(AdapterChoiceTest, PicksThePreferredPhysicalAdapter)
{
    // The service is built with the fixture's adapter; the case's list is swapped in afterwards.
    auto service = Create();
    m_adapters->list = GetParam().adapters;
    StdoutCapture capture;
    const QString ip = service->GetLocalIPAddress();
    capture.Stop();
    EXPECT_EQ(ip, QString::fromUtf8(GetParam().expected));
}

// The cases rank Ethernet above wireless above other kinds and keep system order within a kind.
// They skip virtual, down, loopback and IPv4-less adapters and fall back to 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(
    Adapters, AdapterChoiceTest,
    ::testing::Values(AdapterCase{"EthernetBeforeWifi",
                                  {Adapter("wlan0", Type::Wireless, {"192.168.0.7"}),
                                   Adapter("eth0", Type::Ethernet, {"10.0.0.2"})},
                                  "10.0.0.2"},
                      AdapterCase{"WifiBeforeOther",
                                  {Adapter("usb0", Type::Other, {"172.20.0.1"}),
                                   Adapter("wlan0", Type::Wireless, {"192.168.0.7"})},
                                  "192.168.0.7"},
                      AdapterCase{"SystemOrderWithinAKind",
                                  {Adapter("eth1", Type::Ethernet, {"10.0.1.1"}),
                                   Adapter("eth0", Type::Ethernet, {"10.0.0.1"})},
                                  "10.0.1.1"},
                      AdapterCase{
                          "HyperVInNameNeverChosen",
                          {Adapter("vEthernet (HYPER-V Switch)", Type::Ethernet, {"172.30.0.1"}, "Microsoft"),
                           Adapter("WLAN", Type::Wireless, {"192.168.0.7"})},
                          "192.168.0.7"},
                      AdapterCase{"VirtualBoxInDescriptionNeverChosen",
                                  {Adapter("Ethernet 2", Type::Ethernet, {"192.168.56.1"},
                                           "VirtualBox Host-Only Ethernet Adapter"),
                                   Adapter("Ethernet", Type::Ethernet, {"10.0.0.9"})},
                                  "10.0.0.9"},
                      AdapterCase{"DownAdapterSkipped",
                                  {Adapter("eth0", Type::Ethernet, {"10.0.0.2"}, "e1000e", false),
                                   Adapter("wlan0", Type::Wireless, {"192.168.0.7"})},
                                  "192.168.0.7"},
                      AdapterCase{"LoopbackTypeSkipped",
                                  {Adapter("lo", Type::Loopback, {"127.0.0.1"}, "lo"),
                                   Adapter("wlan0", Type::Wireless, {"192.168.0.7"})},
                                  "192.168.0.7"},
                      AdapterCase{"AdapterWithoutIpv4Skipped",
                                  {Adapter("eth0", Type::Ethernet, {"fe80::2"}),
                                   Adapter("wlan0", Type::Wireless, {"192.168.0.7"})},
                                  "192.168.0.7"},
                      AdapterCase{"FirstIpv4OfTheAdapter",
                                  {Adapter("eth0", Type::Ethernet, {"fe80::2", "10.0.0.3", "10.0.0.4"})},
                                  "10.0.0.3"},
                      AdapterCase{"NoUsableAdapterGivesLoopback",
                                  {Adapter("docker0", Type::Ethernet, {"172.17.0.1"}, "bridge"),
                                   Adapter("eth0", Type::Ethernet, {"10.0.0.2"}, "e1000e", false)},
                                  "127.0.0.1"},
                      AdapterCase{"NoAdapterGivesLoopback", {}, "127.0.0.1"}),
    [](const ::testing::TestParamInfo<AdapterCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsServiceTest, FailingAdapterListGivesLoopbackAndSaysWhy)
{
    auto service = Create();
    // The next call to Adapters throws, and the service must catch it.
    m_adapters->fail = true;
    StdoutCapture capture;
    const QString ip = service->GetLocalIPAddress();
    const QString out = capture.Stop();
    EXPECT_EQ(ip, QStringLiteral("127.0.0.1"));
    // The exception's text is printed after a fixed prefix.
    EXPECT_EQ(out, QStringLiteral("Error getting local IP: adapter list unavailable\n"));
}

TEST_F(SettingsServiceTest, VirtualAdaptersAreRecognisedByAnyKeywordInAnyLetterCase)
{
    auto service = Create();
    const QStringList keywords = {
        QStringLiteral("Virtual"), QStringLiteral("VMware"),     QStringLiteral("VMnet"),
        QStringLiteral("VBox"),    QStringLiteral("VirtualBox"), QStringLiteral("Hyper-V"),
        QStringLiteral("Docker"),  QStringLiteral("WSL"),        QStringLiteral("Loopback"),
        QStringLiteral("Pseudo"),  QStringLiteral("Tunneling"),  QStringLiteral("ISATAP"),
        QStringLiteral("Teredo"),  QStringLiteral("6to4")};
    for (const QString& keyword : keywords) {
        NetworkAdapter inName;
        // The keyword in upper case in the name shows the match ignores letter case.
        inName.name = QStringLiteral("Adapter ") + keyword.toUpper();
        inName.description = QStringLiteral("Network card");
        EXPECT_TRUE(service->IsVirtualAdapter(inName)) << keyword.toStdString();
        NetworkAdapter inDescription;
        inDescription.name = QStringLiteral("Ethernet");
        // The keyword directly after an x in the description shows it matches inside a word, not
        // only as a separate word.
        inDescription.description = QStringLiteral("x") + keyword + QStringLiteral(" Adapter");
        EXPECT_TRUE(service->IsVirtualAdapter(inDescription)) << keyword.toStdString();
    }
    NetworkAdapter physical;
    physical.name = QStringLiteral("Ethernet");
    physical.description = QStringLiteral("Realtek PCIe GbE Family Controller");
    EXPECT_FALSE(service->IsVirtualAdapter(physical));
}

TEST_F(SettingsServiceTest, ContentConfigWithoutFileGivesNothingAndPrintsNothing)
{
    auto service = Create();
    StdoutCapture capture;
    EXPECT_FALSE(service->LoadContentConfig(QStringLiteral("Missing")).has_value());
    // An empty name also gives nothing and prints nothing.
    EXPECT_FALSE(service->LoadContentConfig(QString()).has_value());
    EXPECT_EQ(capture.Stop(), QString());
}

TEST_F(SettingsServiceTest, ContentConfigIsReadFromTheContentConfigFolder)
{
    auto service = Create();
    // A non-ASCII file name is looked up as given.
    WriteFile(m_folders->ProgramFolder() + QStringLiteral("/ContentConfig/星际.json"),
              QByteArrayLiteral(R"({"ContentName":"Demo","StageList":[]})"));
    StdoutCapture capture;
    const auto data = service->LoadContentConfig(QStringLiteral("星际"));
    const QString out = capture.Stop();
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->ContentName, QStringLiteral("Demo"));
    // The printed name comes from the file's ContentName, not from the name asked for.
    EXPECT_EQ(out, QStringLiteral("load content config: Demo, stage count: 0\n"));
}

TEST_F(SettingsServiceTest, ContentConfigThatCannotBeReadGivesNothingAndSaysWhy)
{
    auto service = Create();
    const QString folder = m_folders->ProgramFolder() + QStringLiteral("/ContentConfig/");
    WriteFile(folder + QStringLiteral("Null.json"), QByteArrayLiteral("null"));
    WriteFile(folder + QStringLiteral("Broken.json"), QByteArrayLiteral("{\"ContentName\":"));
    StdoutCapture capture;
    EXPECT_FALSE(service->LoadContentConfig(QStringLiteral("Null")).has_value());
    EXPECT_FALSE(service->LoadContentConfig(QStringLiteral("Broken")).has_value());
    const QString out = capture.Stop();
    const QString native = QDir::toNativeSeparators(folder);
    // Null data and a parse error give different messages, each naming the file with native
    // separators.
    EXPECT_TRUE(out.startsWith(
        QStringLiteral("Error parsing config: ") + native + QStringLiteral("Null.json, data is null\n") +
        QStringLiteral("Error parsing config: ") + native + QStringLiteral("Broken.json, error: ")))
        << out.toStdString();
}

// The content name arrives from the bridge server; it must not reach files
// outside ContentConfig.
TEST_F(SettingsServiceTest, ContentNameCannotLeaveTheContentConfigFolder)
{
    auto service = Create();
    WriteFile(m_folders->ProgramFolder() + QStringLiteral("/Outside.json"),
              QByteArrayLiteral(R"({"ContentName":"Outside","StageList":[]})"));
    QDir().mkpath(m_folders->ProgramFolder() + QStringLiteral("/ContentConfig"));
    StdoutCapture capture;
    // A forward-slash climb, a backslash climb and an absolute path all lead to Outside.json and
    // must all fail.
    for (const QString& name :
         QStringList{QStringLiteral("../Outside"), QStringLiteral("..\\Outside"),
                     QString(m_folders->ProgramFolder() + QStringLiteral("/Outside"))}) {
        EXPECT_FALSE(service->LoadContentConfig(name).has_value()) << name.toStdString();
    }
    capture.Stop();
}

TEST_F(SettingsServiceTest, LauncherConfigComesOrderedByIndex)
{
    auto service = Create();
    // The items are stored out of order, so the result shows they are sorted by Index.
    WriteFile(m_folders->LocalAppDataFolder() + QStringLiteral("/Tessaplex/serverlauncherconfig.json"),
              QByteArrayLiteral("{\"ServerItems\":[{\"Index\":3,\"Name\":\"c\"},{\"Index\":1,\"Name\":\"a\"},"
                                "{\"Index\":2,\"Name\":\"b\"}]}"));
    QStringList names;
    for (const ServerItemConfig& item : service->GetServerLauncherConfig().ServerItems) {
        names.append(item.Name);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(SettingsServiceTest, LauncherConfigFallsBackToAnEmptyList)
{
    auto service = Create();
    const QString path =
        m_folders->LocalAppDataFolder() + QStringLiteral("/Tessaplex/serverlauncherconfig.json");
    StdoutCapture capture;
    // No file, an empty file and "null" each give an empty list without printing.
    EXPECT_TRUE(service->GetServerLauncherConfig().ServerItems.isEmpty()); // no file
    WriteFile(path, QByteArrayLiteral(""));
    EXPECT_TRUE(service->GetServerLauncherConfig().ServerItems.isEmpty());
    WriteFile(path, QByteArrayLiteral("null"));
    EXPECT_TRUE(service->GetServerLauncherConfig().ServerItems.isEmpty());
    const QString quiet = capture.Stop();
    EXPECT_EQ(quiet, QString());

    // Only malformed JSON prints an error, and it still gives an empty list.
    WriteFile(path, QByteArrayLiteral("{\"ServerItems\":[1,"));
    StdoutCapture malformedCapture;
    EXPECT_TRUE(service->GetServerLauncherConfig().ServerItems.isEmpty());
    EXPECT_TRUE(malformedCapture.Stop().startsWith(QStringLiteral("Error loading server launcher config: ")));
}

} // namespace

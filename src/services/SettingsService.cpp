#include "services/SettingsService.h"

#include "platform/AppFolderLayout.h"
#include "platform/RegularFile.h"
#include "protocol/BoundedExcerpt.h"
#include "protocol/ContentControlSettingCodec.h"
#include "protocol/ContentExportCodec.h"
#include "protocol/JsonReading.h"
#include "protocol/ServerLauncherConfigCodec.h"
#include "services/StartupError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace {

const QString kSettingFileName = QStringLiteral("setting.json");
const QString kContentConfigFolder = QStringLiteral("ContentConfig");
const QString kLauncherFolder = QStringLiteral("Tessaplex");
const QString kLauncherFileName = QStringLiteral("serverlauncherconfig.json");
const QString kLoopbackAddress = QStringLiteral("127.0.0.1");
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Name or description fragments of adapters that do not lead into the venue's LAN.
constexpr std::array<const char*, 14> kVirtualAdapterKeywords = {
    "virtual", "vmware",   "vmnet",  "vbox",      "virtualbox", "hyper-v", "docker",
    "wsl",     "loopback", "pseudo", "tunneling", "isatap",     "teredo",  "6to4"};

void PrintLine(const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

// Error texts may quote the file being read; only a bounded excerpt is printed.
QString FromUtf8(const char* text)
{
    return BoundedExcerpt(QByteArrayView(text));
}

// A file that could not be read whole: what stood at the path, and why.
class FileReadError : public std::runtime_error
{
public:
    FileReadError(RegularFileRead::Outcome outcome, const std::string& message)
        : std::runtime_error(message), m_outcome(outcome)
    {
    }
    RegularFileRead::Outcome Outcome() const { return m_outcome; }

private:
    RegularFileRead::Outcome m_outcome;
};

// Reads the file only when it is a regular file of at most maxBytes: a pipe
// standing in its place would hang the caller, a device or a huge file would
// fill the memory.
QByteArray ReadWholeFile(const QString& path, qint64 maxBytes)
{
    RegularFileRead read = ReadRegularFile(path, maxBytes);
    if (read.Result != RegularFileRead::Outcome::Read) {
        throw FileReadError(read.Result, "Could not read '" + BoundedExcerptUtf8(path.toUtf8().constData()) +
                                             "': " + read.Error.toStdString());
    }
    return std::move(read.Bytes);
}

// What the operator is told when setting.json cannot be read, by what stands there.
QString UnreadableSettingMessage(const std::exception& error)
{
    const auto* read = dynamic_cast<const FileReadError*>(&error);
    switch (read ? read->Outcome() : RegularFileRead::Outcome::Failed) {
    case RegularFileRead::Outcome::NotRegular:
        return QStringLiteral("配置文件 setting.json "
                              "不是普通文件（可能是文件夹、管道或设备），请换成普通文件或删除后重新启动。");
    case RegularFileRead::Outcome::TooLarge:
        return QStringLiteral(
            "配置文件 setting.json 过大（超过 1 MiB），不是本程序的配置文件，请检查或删除后重新启动。");
    case RegularFileRead::Outcome::Read:
    case RegularFileRead::Outcome::Missing:
    case RegularFileRead::Outcome::Failed:
        break;
    }
    return QStringLiteral("无法读取配置文件 setting.json，请检查文件后重新启动。");
}

// Writes bytes as the whole new content of path and returns why that failed,
// or an empty text. Normally written to a temporary file beside path and
// renamed over it, so that a crash or a full disk during the write never
// leaves a truncated file behind. A folder the user may not create files in
// (a program folder on a write-protected share) may still hold a file the
// user may write: then the file itself is rewritten in place, which is the
// only way to save there.
QString WriteWholeFile(const QString& path, QByteArrayView bytes)
{
    // An installed console's per-user folder does not exist before its first save.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    // QSaveFile::commit() does not notice a write that stopped short (disk
    // full, file size limit); an explicit flush does.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}

// The file's text as a reader sees it: UTF-8 with the byte-order mark removed.
QString TextOf(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith(QByteArrayView(kUtf8Bom.data(), static_cast<qsizetype>(kUtf8Bom.size())))) {
        view = view.sliced(static_cast<qsizetype>(kUtf8Bom.size()));
    }
    return QString::fromUtf8(view);
}

// A content name reaches this store from the bridge server; only a plain file
// name may pick a file inside ContentConfig.
bool IsPlainFileName(const QString& name)
{
    return name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}

int GroupOf(NetworkAdapter::Type type)
{
    switch (type) {
    case NetworkAdapter::Type::Ethernet:
        return 0;
    case NetworkAdapter::Type::Wireless:
        return 1;
    default:
        return 2;
    }
}

} // namespace

SettingsService::SettingsService(std::shared_ptr<INetworkAdapterProvider> adapters,
                                 std::shared_ptr<IAppFolders> folders)
    : m_adapters(std::move(adapters)), m_folders(std::move(folders))
{
    LoadSetting();
}

QString SettingsService::SettingFilePath() const
{
    return QDir(m_folders->SettingsFolder()).filePath(kSettingFileName);
}

void SettingsService::LoadSetting()
{
    const QString path = SettingFilePath();
    PrintLine(QStringLiteral("setting path: ") + BoundedExcerpt(QDir::toNativeSeparators(path)));
    QString readFrom = path;
    if (!QFileInfo::exists(path)) {
        const std::optional<QString> seeded = SeedSettingFile(path);
        if (!seeded) {
            CreateDefaultSetting(path);
            return;
        }
        readFrom = *seeded;
    }

    try {
        const QByteArray bytes = ReadWholeFile(readFrom, kMaxSettingFileBytes);
        PrintLine(QStringLiteral("load setting: ") + BoundedExcerpt(QStringView(TextOf(bytes))));
        std::optional<ContentControlSetting> decoded = ContentControlSettingCodec::Decode(bytes);
        m_setting = decoded ? std::make_unique<ContentControlSetting>(std::move(*decoded)) : nullptr;
    } catch (const JsonReading::JsonReadError& e) {
        PrintLine(QStringLiteral("Error loading setting: ") + FromUtf8(e.what()));
        throw StartupError(QStringLiteral("配置文件 setting.json 格式错误，请修正或删除后重新启动。\n") +
                               BoundedExcerpt(QDir::toNativeSeparators(readFrom)) + QStringLiteral("\n") +
                               FromUtf8(e.what()),
                           "setting.json at " + readFrom.toStdString() +
                               " is malformed: " + BoundedExcerptUtf8(e.what()));
    } catch (const std::exception& e) {
        PrintLine(QStringLiteral("Error loading setting: ") + FromUtf8(e.what()));
        throw StartupError(UnreadableSettingMessage(e) + QLatin1Char('\n') +
                               BoundedExcerpt(QDir::toNativeSeparators(readFrom)) + QStringLiteral("\n") +
                               FromUtf8(e.what()),
                           "setting.json at " + readFrom.toStdString() +
                               " could not be read: " + BoundedExcerptUtf8(e.what()));
    }
}

void SettingsService::CreateDefaultSetting(const QString& path)
{
    PrintLine(QStringLiteral("cant find setting.json from: ") +
              BoundedExcerpt(QDir::toNativeSeparators(path)) + QStringLiteral(", creating default settings"));
    const QString ip = GetLocalIPAddress();
    auto setting = std::make_unique<ContentControlSetting>();
    setting->LogicServerIP = ip;
    setting->BridgeServerIP = ip;
    setting->MaxServerIP = ip;
    m_setting = std::move(setting);
    // A failure is printed; the defaults stay in memory for this run.
    (void)SaveSetting();
}

SettingSaveResult SettingsService::SaveSetting()
{
    SettingSaveResult result;
    result.Path = SettingFilePath();
    if (!m_setting) {
        return result;
    }
    QString error;
    try {
        const std::string text = ContentControlSettingCodec::Encode(*m_setting);
        error = WriteWholeFile(result.Path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    } catch (const std::exception& e) {
        error = FromUtf8(e.what());
    }
    if (error.isEmpty()) {
        PrintLine(QStringLiteral("Setting saved to: ") +
                  BoundedExcerpt(QDir::toNativeSeparators(result.Path)));
        return result;
    }
    PrintLine(QStringLiteral("Error saving setting: could not write ") +
              BoundedExcerpt(QDir::toNativeSeparators(result.Path)) + QStringLiteral(": ") + error);
    result.Saved = false;
    result.Error = error;
    return result;
}

std::optional<QString> SettingsService::SeedSettingFile(const QString& path)
{
    const QString seedFolder = m_folders->SettingsSeedFolder();
    if (seedFolder.isEmpty()) {
        return std::nullopt;
    }
    const QString seed = QDir(seedFolder).filePath(kSettingFileName);
    if (!QFileInfo(seed).isFile() || QFileInfo(seed) == QFileInfo(path)) {
        return std::nullopt;
    }
    PrintLine(QStringLiteral("seeding setting.json from: ") + BoundedExcerpt(QDir::toNativeSeparators(seed)));
    QString error;
    try {
        error = WriteWholeFile(path, ReadWholeFile(seed, kMaxSettingFileBytes));
    } catch (const std::exception& e) {
        error = FromUtf8(e.what());
    }
    if (error.isEmpty()) {
        return path;
    }
    // This run still uses the venue's settings, read where they stand.
    PrintLine(QStringLiteral("Error seeding setting: could not write ") +
              BoundedExcerpt(QDir::toNativeSeparators(path)) + QStringLiteral(": ") + error);
    return seed;
}

QString SettingsService::GetLocalIPAddress()
{
    try {
        QList<NetworkAdapter> usable;
        for (const NetworkAdapter& adapter : m_adapters->Adapters()) {
            if (adapter.isUp && adapter.type != NetworkAdapter::Type::Loopback &&
                !IsVirtualAdapter(adapter)) {
                usable.append(adapter);
            }
        }
        // Wired first: the venue's headsets and servers sit on the wired LAN
        // when there is one; the system's own order decides within a kind.
        std::stable_sort(usable.begin(), usable.end(), [](const NetworkAdapter& a, const NetworkAdapter& b) {
            return GroupOf(a.type) < GroupOf(b.type);
        });
        for (const NetworkAdapter& adapter : usable) {
            for (const QHostAddress& address : adapter.unicastAddresses) {
                if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                    const QString ip = address.toString();
                    PrintLine(QStringLiteral("Using network adapter: ") + BoundedExcerpt(adapter.name) +
                              QStringLiteral(" (") + BoundedExcerpt(adapter.description) +
                              QStringLiteral("), IP: ") + ip);
                    return ip;
                }
            }
        }
        return kLoopbackAddress;
    } catch (const std::exception& e) {
        PrintLine(QStringLiteral("Error getting local IP: ") + FromUtf8(e.what()));
        return kLoopbackAddress;
    }
}

bool SettingsService::IsVirtualAdapter(const NetworkAdapter& adapter) const
{
    const QLocale locale;
    const QString name = locale.toLower(adapter.name);
    const QString description = locale.toLower(adapter.description);
    for (const char* keyword : kVirtualAdapterKeywords) {
        const QLatin1String k(keyword);
        if (name.contains(k) || description.contains(k)) {
            return true;
        }
    }
    return false;
}

std::optional<ContentExportData> SettingsService::LoadContentConfig(const QString& contentName)
{
    const QString relativePath =
        kContentConfigFolder + QLatin1Char('/') + contentName + QStringLiteral(".json");
    QString path = QDir(m_folders->DataFolders().value(0)).filePath(relativePath);
    if (contentName.isEmpty()) {
        return std::nullopt;
    }
    try {
        if (!IsPlainFileName(contentName)) {
            throw std::invalid_argument("the content name is not a plain file name");
        }
        path = FindInDataFolders(m_folders->DataFolders(), relativePath);
        if (!QFileInfo(path).isFile()) {
            return std::nullopt;
        }
        const std::optional<ContentExportData> data =
            ContentExportCodec::Decode(ReadWholeFile(path, kMaxContentConfigBytes));
        if (!data) {
            PrintLine(QStringLiteral("Error parsing config: ") +
                      BoundedExcerpt(QDir::toNativeSeparators(path)) + QStringLiteral(", data is null"));
            return std::nullopt;
        }
        PrintLine(QStringLiteral("load content config: ") + BoundedExcerpt(data->ContentName) +
                  QStringLiteral(", stage count: ") + QString::number(data->StageList.size()));
        return data;
    } catch (const std::exception& e) {
        PrintLine(QStringLiteral("Error parsing config: ") + BoundedExcerpt(QDir::toNativeSeparators(path)) +
                  QStringLiteral(", error: ") + FromUtf8(e.what()));
        return std::nullopt;
    }
}

ServerLauncherConfig SettingsService::GetServerLauncherConfig()
{
    try {
        const QString appData = m_folders->LocalAppDataFolder();
        if (appData.isEmpty()) {
            return {}; // unknown folder: never fall back to the working directory
        }
        const QString path = QDir(QDir(appData).filePath(kLauncherFolder)).filePath(kLauncherFileName);
        if (!QFileInfo(path).isFile()) {
            return {};
        }
        const QByteArray bytes = ReadWholeFile(path, kMaxLauncherConfigBytes);
        if (TextOf(bytes).isEmpty()) {
            return {};
        }
        // Decode returns the entries already ordered by "Index".
        std::optional<ServerLauncherConfig> config = ServerLauncherConfigCodec::Decode(bytes);
        if (!config) {
            return {};
        }
        return *config;
    } catch (const std::exception& e) {
        PrintLine(QStringLiteral("Error loading server launcher config: ") + FromUtf8(e.what()));
        return {};
    }
}

#pragma once

#include "platform/IAppFolders.h"
#include "platform/INetworkAdapterProvider.h"
#include "services/ISettingsService.h"

#include <memory>

// setting.json (beside the program, or in the user's configuration folder when
// installed; a first start there takes the setting.json that stands beside
// the program, if any), the LAN address of the PC, the stage export files in
// ContentConfig (looked up in the data folders, first to last) and the content
// server list of the launcher. Reports progress and failures on standard
// output, not through the log: the log service may not exist yet when the
// settings are loaded.
class SettingsService final : public ISettingsService
{
public:
    // Largest files read: a setting.json or a server list is a few
    // kilobytes, a stage export lists a content's stages and areas. Anything
    // larger is no such file and is not read into memory.
    static constexpr qint64 kMaxSettingFileBytes = 1024 * 1024;
    static constexpr qint64 kMaxLauncherConfigBytes = 1024 * 1024;
    static constexpr qint64 kMaxContentConfigBytes = 16 * 1024 * 1024;

    // Loads setting.json or creates it with defaults; throws StartupError when
    // the file exists but cannot be read or decoded, and when what stands at
    // its path is not a regular file of at most kMaxSettingFileBytes (a
    // folder, a named pipe, a device): it is then never read.
    SettingsService(std::shared_ptr<INetworkAdapterProvider> adapters, std::shared_ptr<IAppFolders> folders);

    ContentControlSetting* Setting() override { return m_setting.get(); }
    void LoadSetting() override;
    [[nodiscard]] SettingSaveResult SaveSetting() override;
    QString GetLocalIPAddress() override;
    bool IsVirtualAdapter(const NetworkAdapter& adapter) const override;
    std::optional<ContentExportData> LoadContentConfig(const QString& contentName) override;
    ServerLauncherConfig GetServerLauncherConfig() override;

    QString SettingFilePath() const;

private:
    // The file to read the settings from when path does not exist yet: path
    // itself after copying the setting.json beside the program there, that
    // file when the copy could not be written, or none when there is none.
    std::optional<QString> SeedSettingFile(const QString& path);
    // A new record with the initial values and this PC's address, saved to path.
    void CreateDefaultSetting(const QString& path);

    std::shared_ptr<INetworkAdapterProvider> m_adapters;
    std::shared_ptr<IAppFolders> m_folders;
    std::unique_ptr<ContentControlSetting> m_setting;
};

#pragma once

#include "services/ISettingsService.h"

#include <QHash>
#include <memory>

// Settings held in memory; setting.json is never touched.
class FakeSettingsService final : public ISettingsService
{
public:
    ContentControlSetting* Setting() override { return setting.get(); }
    void LoadSetting() override {}
    SettingSaveResult SaveSetting() override
    {
        ++saves;
        return saveResult;
    }
    QString GetLocalIPAddress() override { return QStringLiteral("127.0.0.1"); }
    bool IsVirtualAdapter(const NetworkAdapter&) const override { return false; }
    std::optional<ContentExportData> LoadContentConfig(const QString& contentName) override
    {
        ++contentConfigLoads;
        const auto it = contentConfigs.constFind(contentName);
        return it == contentConfigs.constEnd() ? std::nullopt : std::optional<ContentExportData>(*it);
    }
    ServerLauncherConfig GetServerLauncherConfig() override { return serverLauncherConfig; }

    std::unique_ptr<ContentControlSetting> setting = std::make_unique<ContentControlSetting>();
    // What every save reports; saved unless a test says otherwise.
    SettingSaveResult saveResult;
    int saves = 0;
    ServerLauncherConfig serverLauncherConfig;
    // Stage exports by content name; a name not here has none.
    QHash<QString, ContentExportData> contentConfigs;
    // How often a stage export was read.
    int contentConfigLoads = 0;
};

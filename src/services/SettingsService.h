#pragma once

#include "services/ISettingsService.h"

#include <memory>

// Placeholder until the settings file lands: in-memory defaults only.
class SettingsService final : public ISettingsService
{
public:
    SettingsService() { LoadSetting(); }
    ContentControlSetting* Setting() override { return m_setting.get(); }
    void LoadSetting() override { m_setting = std::make_unique<ContentControlSetting>(); }
    void SaveSetting() override {}
    QString GetLocalIPAddress() override { return QStringLiteral("127.0.0.1"); }
    bool IsVirtualAdapter(const NetworkAdapter&) const override { return false; }
    std::optional<ContentExportData> LoadContentConfig(const QString&) override { return std::nullopt; }
    ServerLauncherConfig GetServerLauncherConfig() override { return {}; }

private:
    std::unique_ptr<ContentControlSetting> m_setting;
};

#pragma once

#include "models/ContentControlSetting.h"
#include "models/ContentExportData.h"
#include "models/ServerLauncherConfig.h"
#include "platform/NetworkAdapter.h"

#include <QString>
#include <optional>

// Owns setting.json and the live settings record shared by the whole console.
class ISettingsService
{
public:
    virtual ~ISettingsService() = default;

    // The live record, edited in place by the configuration panel; null when
    // setting.json holds the JSON literal null.
    virtual ContentControlSetting* Setting() = 0;
    virtual void LoadSetting() = 0;
    virtual void SaveSetting() = 0;
    virtual QString GetLocalIPAddress() = 0;
    virtual bool IsVirtualAdapter(const NetworkAdapter& adapter) const = 0;
    virtual std::optional<ContentExportData> LoadContentConfig(const QString& contentName) = 0;
    virtual ServerLauncherConfig GetServerLauncherConfig() = 0;
};

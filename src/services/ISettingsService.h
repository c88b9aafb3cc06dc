#pragma once

#include "models/ContentControlSetting.h"
#include "models/ContentExportData.h"
#include "models/ServerLauncherConfig.h"
#include "platform/NetworkAdapter.h"

#include <QString>
#include <optional>

// What became of writing setting.json.
struct SettingSaveResult
{
    bool Saved = true;
    // The file that was, or could not be, written.
    QString Path;
    // Why it could not be written, in the system's words; empty when saved.
    QString Error;
};

// Owns setting.json and the live settings record shared by the whole console.
//
// Threads: the live record and every member that reads or writes it
// (Setting, LoadSetting, SaveSetting), and GetLocalIPAddress, belong to the
// UI thread. LoadContentConfig and GetServerLauncherConfig may be called
// from any thread (the bridge thread looks up a content's stage export
// there): they read only the folders fixed at construction and the file
// they are asked for, and touch no member that changes.
class ISettingsService
{
public:
    virtual ~ISettingsService() = default;

    // The live record, edited in place by the configuration panel; null when
    // setting.json holds the JSON literal null.
    virtual ContentControlSetting* Setting() = 0;
    virtual void LoadSetting() = 0;
    // Writes the live record; with no record there is nothing to write, which
    // counts as saved. A failure leaves the previous file whole.
    [[nodiscard]] virtual SettingSaveResult SaveSetting() = 0;
    virtual QString GetLocalIPAddress() = 0;
    virtual bool IsVirtualAdapter(const NetworkAdapter& adapter) const = 0;
    // Any thread.
    virtual std::optional<ContentExportData> LoadContentConfig(const QString& contentName) = 0;
    // Any thread.
    virtual ServerLauncherConfig GetServerLauncherConfig() = 0;
};

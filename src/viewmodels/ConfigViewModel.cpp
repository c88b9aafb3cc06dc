#include "viewmodels/ConfigViewModel.h"

#include <cmath>
#include <exception>

ConfigViewModel::ConfigViewModel(ISettingsService& settings, IFilePickerService& filePicker,
                                 std::function<void()> reloadMap, QObject* parent)
    : ObservableObject(parent), m_settings(settings), m_filePicker(filePicker),
      m_reloadMap(std::move(reloadMap))
{
    LoadSettings();
}

void ConfigViewModel::SetFloat(float& field, float value, void (ConfigViewModel::*changed)())
{
    if (field == value || (std::isnan(field) && std::isnan(value))) {
        return;
    }
    field = value;
    Q_EMIT(this->*changed)();
}

void ConfigViewModel::SetBridgeServerPort(int value)
{
    if (value < kMinPort || value > kMaxPort) {
        return;
    }
    SET_PROPERTY(m_bridgeServerPort, value, &ConfigViewModel::BridgeServerPortChanged);
}

void ConfigViewModel::SetLogicServerPort(int value)
{
    if (value < kMinPort || value > kMaxPort) {
        return;
    }
    SET_PROPERTY(m_logicServerPort, value, &ConfigViewModel::LogicServerPortChanged);
}

void ConfigViewModel::LoadSettings()
{
    const ContentControlSetting* setting = m_settings.Setting();
    if (!setting) {
        return;
    }
    SetContentName(setting->ContentName);
    SetBridgeServerIP(setting->BridgeServerIP);
    // Whatever the file holds is shown, even a port the boxes would not take.
    SET_PROPERTY(m_bridgeServerPort, setting->BridgeServerPort, &ConfigViewModel::BridgeServerPortChanged);
    SetLogicServerIP(setting->LogicServerIP);
    SET_PROPERTY(m_logicServerPort, setting->LogicServerPort, &ConfigViewModel::LogicServerPortChanged);
    SetGameLength(setting->GameLength);
    SetGameWidth(setting->GameWidth);
    SetOriginX(setting->OriginX);
    SetOriginY(setting->OriginY);
    SetOriginRotation(setting->OriginRotation);
    SetMapFilePath(setting->MapFilePath);
    SetContentPath(setting->ContentExecutablePath);
    SetProcessName(setting->ProcessName);
    SetPackageName(setting->PackageName);
    SetAvatarResourceName(setting->AvatarResourceName);
    SetAvatarSkinResourceName(setting->AvatarSkinResourceName);
    RefreshPackageNameLock();
}

void ConfigViewModel::RefreshPackageNameLock()
{
    SetIsPackageNameLocked(m_packageNameChangeCount > kMaxPackageNameChanges - 1);
}

void ConfigViewModel::ResetIP()
{
    const QString ip = m_settings.GetLocalIPAddress();
    SetBridgeServerIP(ip);
    SetLogicServerIP(ip);
    ApplyRuntimeServerIp();
}

void ConfigViewModel::ApplyRuntimeServerIp()
{
    ContentControlSetting* setting = m_settings.Setting();
    if (!setting) {
        return;
    }
    setting->BridgeServerIP = m_bridgeServerIP;
    setting->LogicServerIP = m_logicServerIP;
}

void ConfigViewModel::Save()
{
    if (ContentControlSetting* setting = m_settings.Setting()) {
        setting->BridgeServerIP = m_bridgeServerIP;
        setting->BridgeServerPort = m_bridgeServerPort;
        setting->LogicServerIP = m_logicServerIP;
        setting->LogicServerPort = m_logicServerPort;
        setting->GameLength = m_gameLength;
        setting->GameWidth = m_gameWidth;
        setting->OriginX = m_originX;
        setting->OriginY = m_originY;
        setting->OriginRotation = m_originRotation;
        setting->MapFilePath = m_mapFilePath;
        setting->ContentExecutablePath = m_contentPath;
        setting->ProcessName = m_processName;
        // Ordinal comparison: a change of letter case is a change of package.
        if (setting->PackageName.compare(m_packageName, Qt::CaseSensitive) != 0 &&
            m_packageNameChangeCount < kMaxPackageNameChanges) {
            ++m_packageNameChangeCount;
        }
        setting->PackageName = m_packageName;
        setting->AvatarResourceName = m_avatarResourceName;
        setting->AvatarSkinResourceName = m_avatarSkinResourceName;
        m_settings.SaveSetting();
        if (m_reloadMap) {
            m_reloadMap();
        }
    }
    SetIsVisible(false);
}

QCoro::Task<void> ConfigViewModel::BrowseMapFileAsync()
{
    QPointer<ConfigViewModel> self(this);
    std::optional<QString> picked;
    try {
        auto picking = m_filePicker.PickMapFileAsync(m_mapFilePath);
        picked = co_await std::move(picking);
    } catch (const std::exception&) {
        co_return; // no dialog, nothing chosen
    }
    if (self && picked && !picked->trimmed().isEmpty()) {
        SetMapFilePath(*picked);
    }
}

QCoro::Task<void> ConfigViewModel::BrowseContentPathAsync()
{
    QPointer<ConfigViewModel> self(this);
    std::optional<QString> picked;
    try {
        auto picking = m_filePicker.PickExecutableFileAsync(m_contentPath);
        picked = co_await std::move(picking);
    } catch (const std::exception&) {
        co_return; // no dialog, nothing chosen
    }
    if (self && picked && !picked->trimmed().isEmpty()) {
        SetContentPath(*picked);
    }
}

Command* ConfigViewModel::ResetIPCommand()
{
    if (!m_resetIPCommand) {
        m_resetIPCommand = new RelayCommand([this] { ResetIP(); }, this);
    }
    return m_resetIPCommand;
}

AsyncCommand* ConfigViewModel::BrowseMapFileCommand()
{
    if (!m_browseMapFileCommand) {
        m_browseMapFileCommand = new AsyncCommand([this] { return BrowseMapFileAsync(); }, this);
    }
    return m_browseMapFileCommand;
}

AsyncCommand* ConfigViewModel::BrowseContentPathCommand()
{
    if (!m_browseContentPathCommand) {
        m_browseContentPathCommand = new AsyncCommand([this] { return BrowseContentPathAsync(); }, this);
    }
    return m_browseContentPathCommand;
}

Command* ConfigViewModel::SaveCommand()
{
    if (!m_saveCommand) {
        m_saveCommand = new RelayCommand([this] { Save(); }, this);
    }
    return m_saveCommand;
}

Command* ConfigViewModel::CloseCommand()
{
    if (!m_closeCommand) {
        m_closeCommand = new RelayCommand([this] { SetIsVisible(false); }, this);
    }
    return m_closeCommand;
}

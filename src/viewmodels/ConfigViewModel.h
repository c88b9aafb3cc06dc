#pragma once

#include <QtQml/qqmlregistration.h>

#include "services/IFilePickerService.h"
#include "services/ISettingsService.h"
#include "viewmodels/Command.h"
#include "viewmodels/ObservableObject.h"

#include <QPointer>
#include <QString>
#include <functional>

#include <qcorotask.h>

// The configuration overlay: an editable copy of the live settings, loaded
// once, written back to the live record and setting.json by Save. Closing
// keeps unsaved edits for the next opening.
class ConfigViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(bool IsVisible READ IsVisible WRITE SetIsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(QString ContentName READ ContentName WRITE SetContentName NOTIFY ContentNameChanged)
    Q_PROPERTY(
        QString BridgeServerIP READ BridgeServerIP WRITE SetBridgeServerIP NOTIFY BridgeServerIPChanged)
    Q_PROPERTY(
        int BridgeServerPort READ BridgeServerPort WRITE SetBridgeServerPort NOTIFY BridgeServerPortChanged)
    Q_PROPERTY(QString LogicServerIP READ LogicServerIP WRITE SetLogicServerIP NOTIFY LogicServerIPChanged)
    Q_PROPERTY(
        int LogicServerPort READ LogicServerPort WRITE SetLogicServerPort NOTIFY LogicServerPortChanged)
    Q_PROPERTY(float GameLength READ GameLength WRITE SetGameLength NOTIFY GameLengthChanged)
    Q_PROPERTY(float GameWidth READ GameWidth WRITE SetGameWidth NOTIFY GameWidthChanged)
    Q_PROPERTY(float OriginX READ OriginX WRITE SetOriginX NOTIFY OriginXChanged)
    Q_PROPERTY(float OriginY READ OriginY WRITE SetOriginY NOTIFY OriginYChanged)
    Q_PROPERTY(float OriginRotation READ OriginRotation WRITE SetOriginRotation NOTIFY OriginRotationChanged)
    Q_PROPERTY(QString MapFilePath READ MapFilePath WRITE SetMapFilePath NOTIFY MapFilePathChanged)
    Q_PROPERTY(QString ContentPath READ ContentPath WRITE SetContentPath NOTIFY ContentPathChanged)
    Q_PROPERTY(QString ProcessName READ ProcessName WRITE SetProcessName NOTIFY ProcessNameChanged)
    Q_PROPERTY(QString PackageName READ PackageName WRITE SetPackageName NOTIFY PackageNameChanged)
    Q_PROPERTY(bool IsPackageNameLocked READ IsPackageNameLocked NOTIFY IsPackageNameLockedChanged)
    Q_PROPERTY(QString AvatarResourceName READ AvatarResourceName WRITE SetAvatarResourceName NOTIFY
                   AvatarResourceNameChanged)
    Q_PROPERTY(QString AvatarSkinResourceName READ AvatarSkinResourceName WRITE SetAvatarSkinResourceName
                   NOTIFY AvatarSkinResourceNameChanged)
    Q_PROPERTY(Command* ResetIPCommand READ ResetIPCommand CONSTANT)
    Q_PROPERTY(Command* BrowseMapFileCommand READ BrowseMapFileCommand CONSTANT)
    Q_PROPERTY(Command* BrowseContentPathCommand READ BrowseContentPathCommand CONSTANT)
    Q_PROPERTY(Command* SaveCommand READ SaveCommand CONSTANT)
    Q_PROPERTY(Command* CloseCommand READ CloseCommand CONSTANT)

public:
    // Ports outside this range can never connect, so they never reach a port.
    static constexpr int kMinPort = 1;
    static constexpr int kMaxPort = 65535;
    // From this many saved package-name changes on, the name is locked.
    static constexpr int kMaxPackageNameChanges = 10;

    // reloadMap redraws the venue map from the saved settings; empty when
    // the console shows no live map.
    ConfigViewModel(ISettingsService& settings, IFilePickerService& filePicker,
                    std::function<void()> reloadMap, QObject* parent = nullptr);

    bool IsVisible() const { return m_isVisible; }
    void SetIsVisible(bool value) { SET_PROPERTY(m_isVisible, value, &ConfigViewModel::IsVisibleChanged); }
    QString ContentName() const { return m_contentName; }
    void SetContentName(const QString& value)
    {
        SET_PROPERTY(m_contentName, NonNull(value), &ConfigViewModel::ContentNameChanged);
    }
    QString BridgeServerIP() const { return m_bridgeServerIP; }
    void SetBridgeServerIP(const QString& value)
    {
        SET_PROPERTY(m_bridgeServerIP, NonNull(value), &ConfigViewModel::BridgeServerIPChanged);
    }
    int BridgeServerPort() const { return m_bridgeServerPort; }
    // Ignores a value outside 1-65535.
    void SetBridgeServerPort(int value);
    QString LogicServerIP() const { return m_logicServerIP; }
    void SetLogicServerIP(const QString& value)
    {
        SET_PROPERTY(m_logicServerIP, NonNull(value), &ConfigViewModel::LogicServerIPChanged);
    }
    int LogicServerPort() const { return m_logicServerPort; }
    // Ignores a value outside 1-65535.
    void SetLogicServerPort(int value);
    float GameLength() const { return m_gameLength; }
    void SetGameLength(float value) { SetFloat(m_gameLength, value, &ConfigViewModel::GameLengthChanged); }
    float GameWidth() const { return m_gameWidth; }
    void SetGameWidth(float value) { SetFloat(m_gameWidth, value, &ConfigViewModel::GameWidthChanged); }
    float OriginX() const { return m_originX; }
    void SetOriginX(float value) { SetFloat(m_originX, value, &ConfigViewModel::OriginXChanged); }
    float OriginY() const { return m_originY; }
    void SetOriginY(float value) { SetFloat(m_originY, value, &ConfigViewModel::OriginYChanged); }
    float OriginRotation() const { return m_originRotation; }
    void SetOriginRotation(float value)
    {
        SetFloat(m_originRotation, value, &ConfigViewModel::OriginRotationChanged);
    }
    QString MapFilePath() const { return m_mapFilePath; }
    void SetMapFilePath(const QString& value)
    {
        SET_PROPERTY(m_mapFilePath, NonNull(value), &ConfigViewModel::MapFilePathChanged);
    }
    QString ContentPath() const { return m_contentPath; }
    void SetContentPath(const QString& value)
    {
        SET_PROPERTY(m_contentPath, NonNull(value), &ConfigViewModel::ContentPathChanged);
    }
    QString ProcessName() const { return m_processName; }
    void SetProcessName(const QString& value)
    {
        SET_PROPERTY(m_processName, NonNull(value), &ConfigViewModel::ProcessNameChanged);
    }
    QString PackageName() const { return m_packageName; }
    void SetPackageName(const QString& value)
    {
        SET_PROPERTY(m_packageName, NonNull(value), &ConfigViewModel::PackageNameChanged);
    }
    bool IsPackageNameLocked() const { return m_isPackageNameLocked; }
    QString AvatarResourceName() const { return m_avatarResourceName; }
    void SetAvatarResourceName(const QString& value)
    {
        SET_PROPERTY(m_avatarResourceName, NonNull(value), &ConfigViewModel::AvatarResourceNameChanged);
    }
    QString AvatarSkinResourceName() const { return m_avatarSkinResourceName; }
    void SetAvatarSkinResourceName(const QString& value)
    {
        SET_PROPERTY(m_avatarSkinResourceName, NonNull(value),
                     &ConfigViewModel::AvatarSkinResourceNameChanged);
    }

    // Saved changes of the package name in this run, at most 10.
    int PackageNameChangeCount() const { return m_packageNameChangeCount; }

    Command* ResetIPCommand();
    AsyncCommand* BrowseMapFileCommand();
    AsyncCommand* BrowseContentPathCommand();
    Command* SaveCommand();
    Command* CloseCommand();

    // Runs once, at construction: later openings show the values as last edited.
    void LoadSettings();
    // Both addresses become this PC's LAN address, in the live settings at once.
    void ResetIP();
    // The live settings take both addresses now; setting.json keeps the old ones.
    void ApplyRuntimeServerIp();
    // Copies the edits into the live settings, writes setting.json, redraws the map, closes.
    void Save();
    QCoro::Task<void> BrowseMapFileAsync();
    QCoro::Task<void> BrowseContentPathAsync();
    // The shell calls this after each successful game start.
    void RefreshPackageNameLock();

Q_SIGNALS:
    void IsVisibleChanged();
    void ContentNameChanged();
    void BridgeServerIPChanged();
    void BridgeServerPortChanged();
    void LogicServerIPChanged();
    void LogicServerPortChanged();
    void GameLengthChanged();
    void GameWidthChanged();
    void OriginXChanged();
    void OriginYChanged();
    void OriginRotationChanged();
    void MapFilePathChanged();
    void ContentPathChanged();
    void ProcessNameChanged();
    void PackageNameChanged();
    void IsPackageNameLockedChanged();
    void AvatarResourceNameChanged();
    void AvatarSkinResourceNameChanged();

private:
    // A text box never holds a null text; a null would drop its member from
    // setting.json instead of writing it empty.
    static QString NonNull(const QString& value) { return value.isNull() ? QStringLiteral("") : value; }
    // Floats compare NaN equal to NaN, so a NaN assigned twice notifies once.
    void SetFloat(float& field, float value, void (ConfigViewModel::*changed)());
    void SetIsPackageNameLocked(bool value)
    {
        SET_PROPERTY(m_isPackageNameLocked, value, &ConfigViewModel::IsPackageNameLockedChanged);
    }

    ISettingsService& m_settings;
    IFilePickerService& m_filePicker;
    std::function<void()> m_reloadMap;

    bool m_isVisible = false;
    QString m_contentName = QStringLiteral("");
    QString m_bridgeServerIP = QStringLiteral("");
    int m_bridgeServerPort = 0;
    QString m_logicServerIP = QStringLiteral("");
    int m_logicServerPort = 0;
    float m_gameLength = 0.0f;
    float m_gameWidth = 0.0f;
    float m_originX = 0.0f;
    float m_originY = 0.0f;
    float m_originRotation = 0.0f;
    QString m_mapFilePath = QStringLiteral("");
    QString m_contentPath = QStringLiteral("");
    QString m_processName = QStringLiteral("");
    QString m_packageName = QStringLiteral("");
    bool m_isPackageNameLocked = false;
    QString m_avatarResourceName = QStringLiteral("");
    QString m_avatarSkinResourceName = QStringLiteral("");
    int m_packageNameChangeCount = 0;

    QPointer<Command> m_resetIPCommand;
    QPointer<AsyncCommand> m_browseMapFileCommand;
    QPointer<AsyncCommand> m_browseContentPathCommand;
    QPointer<Command> m_saveCommand;
    QPointer<Command> m_closeCommand;
};

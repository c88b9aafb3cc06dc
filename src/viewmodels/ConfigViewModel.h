#pragma once

#include <QtQml/qqmlregistration.h>

#include "services/ISettingsService.h"
#include "viewmodels/Command.h"
#include "viewmodels/FloorViewConfigViewModel.h"
#include "viewmodels/NumberFieldViewModel.h"
#include "viewmodels/ObservableObject.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <functional>
#include <optional>

class IAlertSink;

// The configuration overlay: an editable copy of the live settings, loaded
// once, written back to the live record and setting.json by Save. Closing
// keeps unsaved edits for the next opening. A save that cannot be written,
// or a number that cannot be stored, keeps the panel open and says why.
//
// The open-file dialogs are the view's: "选择" asks for one through
// mapFileDialogRequested / contentPathDialogRequested with the folder to
// start in, and the view hands the chosen file to ChooseMapFile /
// ChooseContentPath.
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
    Q_PROPERTY(NumberFieldViewModel* BridgeServerPortField READ BridgeServerPortField CONSTANT)
    Q_PROPERTY(NumberFieldViewModel* LogicServerPortField READ LogicServerPortField CONSTANT)
    Q_PROPERTY(NumberFieldViewModel* GameLengthField READ GameLengthField CONSTANT)
    Q_PROPERTY(NumberFieldViewModel* GameWidthField READ GameWidthField CONSTANT)
    Q_PROPERTY(NumberFieldViewModel* OriginXField READ OriginXField CONSTANT)
    Q_PROPERTY(NumberFieldViewModel* OriginYField READ OriginYField CONSTANT)
    Q_PROPERTY(NumberFieldViewModel* OriginRotationField READ OriginRotationField CONSTANT)
    Q_PROPERTY(QString SaveError READ SaveError NOTIFY SaveErrorChanged)
    Q_PROPERTY(QStringList Languages READ Languages CONSTANT)
    Q_PROPERTY(int LanguageIndex READ LanguageIndex WRITE SetLanguageIndex NOTIFY LanguageIndexChanged)
    Q_PROPERTY(QStringList MapFileFilters READ MapFileFilters NOTIFY FiltersChanged)
    Q_PROPERTY(QStringList ExecutableFilters READ ExecutableFilters NOTIFY FiltersChanged)
    Q_PROPERTY(Command* ResetIPCommand READ ResetIPCommand CONSTANT)
    Q_PROPERTY(Command* BrowseMapFileCommand READ BrowseMapFileCommand CONSTANT)
    Q_PROPERTY(Command* BrowseContentPathCommand READ BrowseContentPathCommand CONSTANT)
    Q_PROPERTY(Command* SaveCommand READ SaveCommand CONSTANT)
    Q_PROPERTY(Command* CloseCommand READ CloseCommand CONSTANT)
    Q_PROPERTY(FloorViewConfigViewModel* FloorView READ FloorView CONSTANT)

public:
    // Ports outside this range can never connect, so they never reach a port.
    static constexpr int kMinPort = 1;
    static constexpr int kMaxPort = 65535;
    // From this many saved package-name changes on, the name is locked.
    static constexpr int kMaxPackageNameChanges = 10;

    // programFolder: where a relative path of the file dialogs starts from.
    // reloadMap redraws the venue map from the saved settings; empty when
    // the console shows no live map. alerts, when given, also receives a
    // save that could not be written.
    ConfigViewModel(ISettingsService& settings, QString programFolder, std::function<void()> reloadMap,
                    IAlertSink* alerts = nullptr, QObject* parent = nullptr);

    bool IsVisible() const { return m_isVisible; }
    // Closing forgets the message of a failed save (the alert keeps it).
    void SetIsVisible(bool value);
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

    // The number boxes, each bound to the property of the same name.
    NumberFieldViewModel* BridgeServerPortField() const { return m_bridgeServerPortField; }
    NumberFieldViewModel* LogicServerPortField() const { return m_logicServerPortField; }
    NumberFieldViewModel* GameLengthField() const { return m_gameLengthField; }
    NumberFieldViewModel* GameWidthField() const { return m_gameWidthField; }
    NumberFieldViewModel* OriginXField() const { return m_originXField; }
    NumberFieldViewModel* OriginYField() const { return m_originYField; }
    NumberFieldViewModel* OriginRotationField() const { return m_originRotationField; }

    // Why the last save did not happen, for the operator; empty otherwise.
    QString SaveError() const { return m_saveError; }

    // The languages the operator can choose, each in its own words; the
    // first is Chinese, the language the console's texts are written in.
    // The operator's language changed: the refusals, the save error and the
    // file dialogs' filters are said anew.
    void Retranslate();
    static QStringList Languages();
    // The "Language" member for each entry of Languages (null: not written).
    static QString LanguageCode(int index);
    int LanguageIndex() const { return m_languageIndex; }
    void SetLanguageIndex(int index);

    // Map files first, then every file.
    static QStringList MapFileFilters();
    // Windows executables carry ".exe"; elsewhere executables have no
    // extension, so the dialog starts on every file and offers ".exe" second.
    static QStringList ExecutableFilters();

    Command* ResetIPCommand();
    Command* BrowseMapFileCommand();
    Command* BrowseContentPathCommand();
    Command* SaveCommand();
    Command* CloseCommand();
    // The floor view's section, loaded and saved with the rest.
    FloorViewConfigViewModel* FloorView() const { return m_floorView; }

    // Runs once, at construction: later openings show the values as last edited.
    void LoadSettings();
    // Both addresses become this PC's LAN address, in the live settings at once.
    void ResetIP();
    // The live settings take both addresses now; setting.json keeps the old ones.
    void ApplyRuntimeServerIp();
    // Copies the edits into the live settings, writes setting.json, redraws
    // the map, closes. With a number that cannot be stored nothing is copied
    // or written; when setting.json cannot be written the live settings stay
    // as they were. Either way the panel stays open with the reason.
    void Save();
    // Asks the view for the open-file dialog, starting beside the current file.
    void BrowseMapFile();
    void BrowseContentPath();
    // The file chosen in a dialog; an empty or blank choice changes nothing.
    Q_INVOKABLE void ChooseMapFile(const QUrl& file);
    Q_INVOKABLE void ChooseContentPath(const QUrl& file);
    // The shell calls this after each successful game start.
    void RefreshPackageNameLock();

    // The folder currentPath points into, when it is an existing directory
    // (a relative path is taken from the program folder); empty otherwise.
    QUrl StartFolderFor(const QString& currentPath) const;
    // None for an empty or blank path; a relative path is taken from
    // baseDirectory; an existing file gives its folder, anything else itself.
    static std::optional<QString> ResolveFolderPath(const QString& path, const QString& baseDirectory);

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
    void SaveErrorChanged();
    void LanguageIndexChanged();
    // A saved change of language, as the "Language" member reads ("" for
    // Chinese); the window switches its texts at once.
    void languageChosen(const QString& language);
    void FiltersChanged();
    // The view opens the dialog; startFolder is empty when there is no
    // existing folder to start in. (Named in lower case: QML handles only
    // signals whose names begin in lower case.)
    void mapFileDialogRequested(const QUrl& startFolder);
    void contentPathDialogRequested(const QUrl& startFolder);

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

    void SetSaveError(const QString& value)
    {
        m_saveErrorSource = {};
        SET_PROPERTY(m_saveError, value, &ConfigViewModel::SaveErrorChanged);
    }
    // source makes the text, now and when the operator's language changes.
    void SetSaveError(std::function<QString()> source)
    {
        m_saveErrorSource = std::move(source);
        SET_PROPERTY(m_saveError, m_saveErrorSource(), &ConfigViewModel::SaveErrorChanged);
    }
    NumberFieldViewModel* MakeField(NumberFieldViewModel::Kind kind, std::function<void(double)> take);
    std::array<NumberFieldViewModel*, 7> NumberFields() const;
    // Every box shows its property's value.
    void ShowValuesInFields();
    bool AllNumbersStorable() const;
    // Writes setting.json; on failure says why and puts the live settings back.
    bool Write(ContentControlSetting& setting, const ContentControlSetting& before);

    ISettingsService& m_settings;
    QString m_programFolder;
    std::function<void()> m_reloadMap;
    int m_languageIndex = 0;
    IAlertSink* m_alerts;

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
    QString m_saveError = QStringLiteral("");
    std::function<QString()> m_saveErrorSource;
    // Whether SaveError tells of numbers that cannot be stored.
    bool m_refusedForNumbers = false;

    NumberFieldViewModel* m_bridgeServerPortField = nullptr;
    NumberFieldViewModel* m_logicServerPortField = nullptr;
    NumberFieldViewModel* m_gameLengthField = nullptr;
    NumberFieldViewModel* m_gameWidthField = nullptr;
    NumberFieldViewModel* m_originXField = nullptr;
    NumberFieldViewModel* m_originYField = nullptr;
    NumberFieldViewModel* m_originRotationField = nullptr;

    QPointer<Command> m_resetIPCommand;
    QPointer<Command> m_browseMapFileCommand;
    QPointer<Command> m_browseContentPathCommand;
    QPointer<Command> m_saveCommand;
    QPointer<Command> m_closeCommand;
    FloorViewConfigViewModel* m_floorView = nullptr;
};

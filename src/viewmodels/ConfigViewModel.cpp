/*
 * Backs the settings panel with an editable copy of the stored setting. Each number is edited
 * through a NumberFieldViewModel whose take callback calls the matching setter, and each setter's
 * change signal shows the value back in its box, so values set from code and typed values stay in
 * step. Save checks that every number can be stored, copies the edits into the shared setting
 * object and writes it. On failure it puts the setting back and shows a save error that can be
 * retranslated, while a save refused for its numbers clears its error once every box is valid
 * again. The rest serves the panel's buttons: resetting server addresses, browsing for files,
 * choosing a language and limiting package name changes.
 */
#include "viewmodels/ConfigViewModel.h"

#include "flows/IAlertSink.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

ConfigViewModel::ConfigViewModel(ISettingsService& settings, QString programFolder,
                                 std::function<void()> reloadMap, IAlertSink* alerts, QObject* parent)
    : ObservableObject(parent), m_settings(settings), m_programFolder(std::move(programFolder)),
      m_reloadMap(std::move(reloadMap)), m_alerts(alerts)
{
    using Kind = NumberFieldViewModel::Kind;
    // Port boxes pass whole numbers through an int conversion. The setters drop values outside
    // kMinPort..kMaxPort, so a typed out-of-range port leaves the stored value as it was.
    m_bridgeServerPortField =
        MakeField(Kind::Port, [this](double v) { SetBridgeServerPort(static_cast<int>(v)); });
    m_logicServerPortField =
        MakeField(Kind::Port, [this](double v) { SetLogicServerPort(static_cast<int>(v)); });
    m_gameLengthField = MakeField(Kind::Float, [this](double v) { SetGameLength(static_cast<float>(v)); });
    m_gameWidthField = MakeField(Kind::Float, [this](double v) { SetGameWidth(static_cast<float>(v)); });
    m_originXField = MakeField(Kind::Float, [this](double v) { SetOriginX(static_cast<float>(v)); });
    m_originYField = MakeField(Kind::Float, [this](double v) { SetOriginY(static_cast<float>(v)); });
    m_originRotationField =
        MakeField(Kind::Float, [this](double v) { SetOriginRotation(static_cast<float>(v)); });
    // A value set from anywhere but its own box shows in the box.
    connect(this, &ConfigViewModel::BridgeServerPortChanged, this,
            [this] { m_bridgeServerPortField->Show(m_bridgeServerPort); });
    connect(this, &ConfigViewModel::LogicServerPortChanged, this,
            [this] { m_logicServerPortField->Show(m_logicServerPort); });
    connect(this, &ConfigViewModel::GameLengthChanged, this,
            [this] { m_gameLengthField->Show(m_gameLength); });
    connect(this, &ConfigViewModel::GameWidthChanged, this, [this] { m_gameWidthField->Show(m_gameWidth); });
    connect(this, &ConfigViewModel::OriginXChanged, this, [this] { m_originXField->Show(m_originX); });
    connect(this, &ConfigViewModel::OriginYChanged, this, [this] { m_originYField->Show(m_originY); });
    connect(this, &ConfigViewModel::OriginRotationChanged, this,
            [this] { m_originRotationField->Show(m_originRotation); });
    // Once every box holds a storable number again, the refusal is over.
    for (NumberFieldViewModel* field : NumberFields()) {
        // Only a save refused for its numbers is cleared this way; an error from a failed write
        // stays until the next save or until the panel closes.
        connect(field, &NumberFieldViewModel::ErrorChanged, this, [this] {
            if (m_refusedForNumbers && AllNumbersStorable()) {
                m_refusedForNumbers = false;
                SetSaveError(QString());
            }
        });
    }
    // The floor view must exist before LoadSettings, which hands it the loaded setting; its port
    // box joins the same refusal check.
    m_floorView = new FloorViewConfigViewModel(this);
    connect(m_floorView->PortField(), &NumberFieldViewModel::ErrorChanged, this, [this] {
        if (m_refusedForNumbers && AllNumbersStorable()) {
            m_refusedForNumbers = false;
            SetSaveError(QString());
        }
    });
    // Settings are loaded first, then every box is filled once with the loaded values.
    LoadSettings();
    ShowValuesInFields();
}

NumberFieldViewModel* ConfigViewModel::MakeField(NumberFieldViewModel::Kind kind,
                                                 std::function<void(double)> take)
{
    return new NumberFieldViewModel(kind, std::move(take), this);
}

std::array<NumberFieldViewModel*, 7> ConfigViewModel::NumberFields() const
{
    return {m_bridgeServerPortField, m_logicServerPortField, m_gameLengthField,    m_gameWidthField,
            m_originXField,          m_originYField,         m_originRotationField};
}

void ConfigViewModel::ShowValuesInFields()
{
    m_bridgeServerPortField->Show(m_bridgeServerPort);
    m_logicServerPortField->Show(m_logicServerPort);
    m_gameLengthField->Show(m_gameLength);
    m_gameWidthField->Show(m_gameWidth);
    m_originXField->Show(m_originX);
    m_originYField->Show(m_originY);
    m_originRotationField->Show(m_originRotation);
}

void ConfigViewModel::SetIsVisible(bool value)
{
    // Hiding the panel drops the refusal and its message, so reopening it starts clean.
    if (SET_PROPERTY(m_isVisible, value, &ConfigViewModel::IsVisibleChanged) && !value) {
        m_refusedForNumbers = false;
        SetSaveError(QString());
    }
}

void ConfigViewModel::SetFloat(float& field, float value, void (ConfigViewModel::*changed)())
{
    // NaN never equals itself, so without the isnan test every NaN assignment would count as a
    // change and emit the signal again.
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
    // The stored code en selects English; any other value, including none, selects the first
    // entry.
    SetLanguageIndex(setting->Language == LanguageCode(1) ? 1 : 0);
    RefreshPackageNameLock();
    if (m_floorView) {
        m_floorView->Load(*setting);
    }
}

void ConfigViewModel::Retranslate()
{
    for (NumberFieldViewModel* field : NumberFields()) {
        field->Retranslate();
    }
    m_floorView->Retranslate();
    // The error is kept as the function that makes it, so it can be made anew in the new language.
    if (m_saveErrorSource) {
        SET_PROPERTY(m_saveError, m_saveErrorSource(), &ConfigViewModel::SaveErrorChanged);
    }
    // The file dialog filters are tr() texts made on each read, so views must read them again.
    Q_EMIT FiltersChanged();
}

QStringList ConfigViewModel::Languages()
{
    // Each language by its own name, whichever language the panel speaks:
    // an operator who cannot read the current one still finds their own.
    return {QStringLiteral("中文"), QStringLiteral("English")};
}

QString ConfigViewModel::LanguageCode(int index)
{
    // Index 1 gives en; 0, and any other index, gives an empty code.
    return index == 1 ? QStringLiteral("en") : QString();
}

void ConfigViewModel::SetLanguageIndex(int index)
{
    // Only indexes within Languages() are accepted, that is 0 or 1.
    if (index < 0 || index >= Languages().size()) {
        return;
    }
    SET_PROPERTY(m_languageIndex, index, &ConfigViewModel::LanguageIndexChanged);
}

void ConfigViewModel::RefreshPackageNameLock()
{
    // The package name locks once the count reaches kMaxPackageNameChanges.
    SetIsPackageNameLocked(m_packageNameChangeCount > kMaxPackageNameChanges - 1);
}

void ConfigViewModel::ResetIP()
{
    const QString ip = m_settings.GetLocalIPAddress();
    SetBridgeServerIP(ip);
    SetLogicServerIP(ip);
    // The addresses reach the running setting at once but are not written to the file; only Save
    // writes them.
    ApplyRuntimeServerIp();
}

void ConfigViewModel::ApplyRuntimeServerIp()
{
    ContentControlSetting* setting = m_settings.Setting();
    if (!setting) {
        return;
    }
    // Only the in-memory setting changes here; nothing is written to the file.
    setting->BridgeServerIP = m_bridgeServerIP;
    setting->LogicServerIP = m_logicServerIP;
}

bool ConfigViewModel::AllNumbersStorable() const
{
    for (const NumberFieldViewModel* field : NumberFields()) {
        if (!field->IsValid()) {
            return false;
        }
    }
    // The floor view's own values must be storable too.
    if (m_floorView && !m_floorView->IsStorable()) {
        return false;
    }
    // Set from code rather than typed, a value may still be one the file
    // cannot hold.
    const auto isPort = [](int port) { return port >= kMinPort && port <= kMaxPort; };
    // Loaded ports skip the setters' range check, and floats may be NaN or infinite, so the values
    // themselves are checked as well as the boxes.
    return isPort(m_bridgeServerPort) && isPort(m_logicServerPort) && std::isfinite(m_gameLength) &&
           std::isfinite(m_gameWidth) && std::isfinite(m_originX) && std::isfinite(m_originY) &&
           std::isfinite(m_originRotation);
}

void ConfigViewModel::Save()
{
    ContentControlSetting* setting = m_settings.Setting();
    if (!setting) {
        // Without a loaded setting there is nothing to save into, so the panel just closes.
        SetIsVisible(false);
        return;
    }
    if (!AllNumbersStorable()) {
        // The flag lets the ErrorChanged handlers clear this message as soon as every box is
        // valid.
        m_refusedForNumbers = true;
        SetSaveError([] { return tr("有无法保存的数值，请修正标红的输入框后再保存"); });
        return;
    }
    m_refusedForNumbers = false;
    // The copy is used to roll back a failed write and to detect package and language changes.
    const ContentControlSetting before = *setting;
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
    setting->PackageName = m_packageName;
    setting->AvatarResourceName = m_avatarResourceName;
    setting->AvatarSkinResourceName = m_avatarSkinResourceName;
    // Chinese stays out of the file, so an operator who never changes the
    // language keeps the file as it was.
    setting->Language = LanguageCode(m_languageIndex);
    m_floorView->Store(*setting);
    // A failed write leaves the panel open, with its edits and an error.
    if (!Write(*setting, before)) {
        return;
    }
    m_floorView->Saved();
    // Ordinal comparison: a change of letter case is a change of package.
    if (before.PackageName.compare(m_packageName, Qt::CaseSensitive) != 0 &&
        m_packageNameChangeCount < kMaxPackageNameChanges) {
        ++m_packageNameChangeCount;
    }
    if (m_reloadMap) {
        m_reloadMap();
    }
    SetSaveError(QString());
    SetIsVisible(false);
    // The new language is announced after the panel closes, and only when the stored code has
    // really changed, for example from empty to en.
    if (before.Language != setting->Language) {
        Q_EMIT languageChosen(setting->Language);
    }
}

bool ConfigViewModel::Write(ContentControlSetting& setting, const ContentControlSetting& before)
{
    // SaveSetting writes the shared setting object, which Save has just filled with the edits.
    const SettingSaveResult result = m_settings.SaveSetting();
    if (result.Saved) {
        return true;
    }
    // What runs keeps agreeing with what is stored; the panel keeps the
    // edits for another try.
    setting = before;
    // Both the native and the original form of the path are searched for in the system's reason.
    const QString path = QDir::toNativeSeparators(result.Path);
    // The system's reason often names the file itself; then once is enough.
    const bool namesFile = result.Error.contains(path) || result.Error.contains(result.Path);
    // The system gave its reason in the language of the moment; once the
    // operator picks another, the message names only the file.
    const QString languageThen = tr("配置未保存：%1");
    // The message is made each time it is shown. While tr() of the same source still gives
    // languageThen, the language is unchanged and the system's reason is quoted; after a switch,
    // only the path is named, in the new language.
    const auto message = [namesFile, path, error = result.Error, languageThen] {
        if (tr("配置未保存：%1") != languageThen) {
            return tr("配置未保存：无法写入 %1").arg(path);
        }
        return namesFile ? tr("配置未保存：%1").arg(error)
                         : tr("配置未保存：无法写入 %1（%2）").arg(path, error);
    };
    SetSaveError(message);
    if (m_alerts) {
        // The alert gets the same message function, so it too can be told again in a new language.
        m_alerts->Raise(TranslatedAlert(AlertKind::SaveFailed, AlertSubject::None, QString(), message));
    }
    return false;
}

QStringList ConfigViewModel::MapFileFilters()
{
    return {tr("地图文件 (*.obj *.map)"), tr("所有文件 (*)")};
}

QStringList ConfigViewModel::ExecutableFilters()
{
#if defined(Q_OS_WIN)
    // On Windows only executables are offered; on other systems all files come first.
    return {tr("应用程序 (*.exe)")};
#else
    return {tr("所有文件 (*)"), tr("应用程序 (*.exe)")};
#endif
}

void ConfigViewModel::BrowseMapFile()
{
    // The dialog's start folder is the folder of the current path, or none when that path resolves
    // to no existing directory.
    Q_EMIT mapFileDialogRequested(StartFolderFor(m_mapFilePath));
}

void ConfigViewModel::BrowseContentPath()
{
    Q_EMIT contentPathDialogRequested(StartFolderFor(m_contentPath));
}

namespace {

// The local path of a chosen file, or none when nothing usable was chosen.
std::optional<QString> ChosenPath(const QUrl& file)
{
    const QString path = file.toLocalFile();
    // A non-local URL gives an empty local path. A blank path is ignored and the current value
    // stays; a usable path is kept untrimmed.
    if (path.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return path;
}

} // namespace

void ConfigViewModel::ChooseMapFile(const QUrl& file)
{
    if (const std::optional<QString> path = ChosenPath(file)) {
        SetMapFilePath(*path);
    }
}

void ConfigViewModel::ChooseContentPath(const QUrl& file)
{
    if (const std::optional<QString> path = ChosenPath(file)) {
        SetContentPath(*path);
    }
}

QUrl ConfigViewModel::StartFolderFor(const QString& currentPath) const
{
    const std::optional<QString> folder = ResolveFolderPath(currentPath, m_programFolder);
    // An empty QUrl means no start folder.
    if (!folder || folder->isEmpty() || !QFileInfo(*folder).isDir()) {
        return {};
    }
    return QUrl::fromLocalFile(*folder);
}

std::optional<QString> ConfigViewModel::ResolveFolderPath(const QString& path, const QString& baseDirectory)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // Relative paths are taken from baseDirectory. For example, maps/a.map with base /opt/app
    // gives /opt/app/maps/a.map; if that file exists its folder /opt/app/maps is returned,
    // otherwise the cleaned path itself, which may not exist.
    const QString full = QDir::isRelativePath(path) ? QDir(baseDirectory).filePath(path) : path;
    const QFileInfo info(full);
    if (info.isFile()) {
        return QDir::cleanPath(info.absolutePath());
    }
    return QDir::cleanPath(full);
}

Command* ConfigViewModel::ResetIPCommand()
{
    // Each command is made on first request, parented to this view model, and reused after that.
    if (!m_resetIPCommand) {
        m_resetIPCommand = new RelayCommand([this] { ResetIP(); }, this);
    }
    return m_resetIPCommand;
}

Command* ConfigViewModel::BrowseMapFileCommand()
{
    if (!m_browseMapFileCommand) {
        m_browseMapFileCommand = new RelayCommand([this] { BrowseMapFile(); }, this);
    }
    return m_browseMapFileCommand;
}

Command* ConfigViewModel::BrowseContentPathCommand()
{
    if (!m_browseContentPathCommand) {
        m_browseContentPathCommand = new RelayCommand([this] { BrowseContentPath(); }, this);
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

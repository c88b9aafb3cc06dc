#pragma once

#include "messages.pb.h"
#include "models/ContentExportData.h"
#include "models/HmdMessages.h"
#include "viewmodels/Command.h"
#include "viewmodels/ObservableObject.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include <qcorotask.h>

class IBridgeServerService;
class IHmdDeviceService;
class IIdSource;
class ILogService;
class ISettingsService;

// The detail panel of the chosen team: its content, progress, time and
// members, and the six control commands the operator sends it through the
// bridge. Ending a team also closes the content on every connected headset.
// Runs on the UI thread.
class TeamDetailViewModel final : public ObservableObject
{
    Q_OBJECT
    Q_PROPERTY(QString TeamName READ TeamName NOTIFY TeamNameChanged)
    Q_PROPERTY(QString ContentName READ ContentName NOTIFY ContentNameChanged)
    Q_PROPERTY(QString TeamStage READ TeamStage NOTIFY TeamStageChanged)
    Q_PROPERTY(QString TeamProcess READ TeamProcess NOTIFY TeamProcessChanged)
    Q_PROPERTY(QString TeamMembers READ TeamMembers NOTIFY TeamMembersChanged)
    Q_PROPERTY(bool IsVisible READ IsVisible WRITE SetIsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(QStringList Stages READ Stages NOTIFY StagesChanged)
    Q_PROPERTY(int SelectedStageIndex READ SelectedStageIndex WRITE SetSelectedStageIndex NOTIFY
                   SelectedStageIndexChanged)
    Q_PROPERTY(QStringList Areas READ Areas NOTIFY AreasChanged)
    Q_PROPERTY(int SelectedAreaIndex READ SelectedAreaIndex WRITE SetSelectedAreaIndex NOTIFY
                   SelectedAreaIndexChanged)
    Q_PROPERTY(Command* PlayCommand READ PlayCommand CONSTANT)
    Q_PROPERTY(Command* PauseCommand READ PauseCommand CONSTANT)
    Q_PROPERTY(Command* ResumeCommand READ ResumeCommand CONSTANT)
    Q_PROPERTY(Command* CloseCommand READ CloseCommand CONSTANT)
    Q_PROPERTY(Command* SeekCommand READ SeekCommand CONSTANT)
    Q_PROPERTY(Command* SetHeightCommand READ SetHeightCommand CONSTANT)

public:
    // The bridge's control command codes.
    enum ControlCode : std::int32_t
    {
        kPause = 1,
        kResume = 2,
        kSeek = 3,
        kClose = 4,
        kPlay = 5,
        kSetHeight = 6,
    };

    struct Services
    {
        IBridgeServerService& bridge;
        ISettingsService& settings;
        ILogService& log;
        IHmdDeviceService& hmd;
        IIdSource& ids;
        // Whether the bridge connection is up; a command is not sent while it is down.
        std::function<bool()> isBridgeConnected;
    };

    static inline const QString kTestPackage = QStringLiteral("com.quvan.test");
    static inline const QString kEmptyJson = QStringLiteral("{}");
    static inline const QString kNotSentBridgeDown = QStringLiteral("指令未发送：桥接服务器未连接");
    static inline const QString kNotSentFailure = QStringLiteral("指令未发送：发送失败");
    static inline const QString kNotSentNoIds = QStringLiteral("指令未发送：队伍缺少内容ID或队伍ID");

    explicit TeamDetailViewModel(Services services, QObject* parent = nullptr);

    QString TeamName() const { return m_teamName; }
    QString ContentName() const { return m_contentName; }
    QString TeamStage() const { return m_teamStage; }
    QString TeamProcess() const { return m_teamProcess; }
    QString TeamMembers() const { return m_teamMembers; }
    bool IsVisible() const { return m_isVisible; }
    void SetIsVisible(bool value)
    {
        SET_PROPERTY(m_isVisible, value, &TeamDetailViewModel::IsVisibleChanged);
    }
    QStringList Stages() const { return m_stages; }
    int SelectedStageIndex() const { return m_selectedStageIndex; }
    // A new value refills Areas.
    void SetSelectedStageIndex(int index);
    QStringList Areas() const { return m_areas; }
    int SelectedAreaIndex() const { return m_selectedAreaIndex; }
    void SetSelectedAreaIndex(int index)
    {
        SET_PROPERTY(m_selectedAreaIndex, index, &TeamDetailViewModel::SelectedAreaIndexChanged);
    }

    const std::optional<SyncTeamData>& CurrentTeam() const { return m_currentTeam; }
    // Forgets the chosen team: every command does nothing afterwards.
    void ClearCurrentTeam() { m_currentTeam.reset(); }

    RelayCommand* PlayCommand();
    RelayCommand* PauseCommand();
    RelayCommand* ResumeCommand();
    AsyncCommand* CloseCommand();
    RelayCommand* SeekCommand();
    RelayCommand* SetHeightCommand();

    void OnChooseTeam(const SyncTeamData& team, const QString& contentName);
    // Shows a newer copy of the chosen team; commands keep addressing the team as chosen.
    void OnRefresh(const SyncTeamData& team);
    void SetOptions(const QString& contentName);
    void OnStageChanged(int index);
    static QString GetMembers(const SyncTeamData& team);

    void Play();
    void Pause();
    void Resume();
    void Seek();
    void SetHeight();
    QCoro::Task<void> Close();
    // Sends one control command for the chosen team; returns whether it went out.
    bool SendTeamControlCommand(std::int32_t code, const QString& jsonData);
    // The configured package, then the test package; blanks and repeats dropped.
    QStringList ClosePackages() const;

Q_SIGNALS:
    void OnTeamClosed(const QString& teamId);
    // A command that could not be sent; shown as the window's toast.
    void OnToastRequested(const QString& message, bool isSuccess);

    void TeamNameChanged();
    void ContentNameChanged();
    void TeamStageChanged();
    void TeamProcessChanged();
    void TeamMembersChanged();
    void IsVisibleChanged();
    void StagesChanged();
    void SelectedStageIndexChanged();
    void AreasChanged();
    void SelectedAreaIndexChanged();

private:
    void SetTeamStage(const SyncTeamData& team);
    void SetTeamMembers(const QString& value)
    {
        SET_PROPERTY(m_teamMembers, value, &TeamDetailViewModel::TeamMembersChanged);
    }
    void SetTeamProcess(const QString& value)
    {
        SET_PROPERTY(m_teamProcess, value, &TeamDetailViewModel::TeamProcessChanged);
    }
    void SetAreas(const QStringList& value)
    {
        SET_PROPERTY(m_areas, value, &TeamDetailViewModel::AreasChanged);
    }
    void ReportNotSent(std::int32_t code, const QString& reason, const QString& operatorText);
    RelayCommand* LazyCommand(QPointer<RelayCommand>& slot, void (TeamDetailViewModel::*action)());
    RPCRequest BuildCloseRequest(const QString& packageName);

    Services m_services;
    QString m_teamName = QStringLiteral("");
    QString m_contentName = QStringLiteral("");
    QString m_teamStage = QStringLiteral("");
    QString m_teamProcess = QStringLiteral("");
    QString m_teamMembers = QStringLiteral("");
    bool m_isVisible = false;
    QStringList m_stages;
    int m_selectedStageIndex = 0;
    QStringList m_areas;
    int m_selectedAreaIndex = 0;

    std::optional<SyncTeamData> m_currentTeam;
    std::optional<ContentExportData> m_contentConfig;
    int m_lastMemberCount = 0;

    QPointer<RelayCommand> m_playCommand;
    QPointer<RelayCommand> m_pauseCommand;
    QPointer<RelayCommand> m_resumeCommand;
    QPointer<AsyncCommand> m_closeCommand;
    QPointer<RelayCommand> m_seekCommand;
    QPointer<RelayCommand> m_setHeightCommand;
};

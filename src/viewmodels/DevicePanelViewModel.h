#pragma once

#include <QtQml/qqmlregistration.h>

#include "models/HmdMessages.h"
#include "services/IHmdDeviceService.h"
#include "services/IIdSource.h"
#include "services/ILaunchParameterRecordService.h"
#include "services/ILogService.h"
#include "services/IProcessLauncherService.h"
#include "services/ISettingsService.h"
#include "viewmodels/Command.h"
#include "viewmodels/DeviceItemViewModel.h"
#include "viewmodels/DeviceListModel.h"
#include "viewmodels/GameStartFlow.h"
#include "viewmodels/ObservableObject.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

#include <qcorotask.h>

// The headsets connected to the headset server, mirrored on the UI thread,
// and the form and start operations for launching content on one of them.
class DevicePanelViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(ViewModelListModel* Devices READ Devices CONSTANT)
    Q_PROPERTY(DeviceItemViewModel* SelectedDevice READ SelectedDevice WRITE SetSelectedDevice NOTIFY
                   SelectedDeviceChanged)
    Q_PROPERTY(QString Nickname READ Nickname WRITE SetNickname NOTIFY NicknameChanged)
    Q_PROPERTY(QString Phone READ Phone WRITE SetPhone NOTIFY PhoneChanged)
    Q_PROPERTY(QString TeamId READ TeamId WRITE SetTeamId NOTIFY TeamIdChanged)
    Q_PROPERTY(QString TeamCount READ TeamCount WRITE SetTeamCount NOTIFY TeamCountChanged)
    Q_PROPERTY(QString RoomName READ RoomName WRITE SetRoomName NOTIFY RoomNameChanged)
    Q_PROPERTY(QString LanguageType READ LanguageType WRITE SetLanguageType NOTIFY LanguageTypeChanged)
    Q_PROPERTY(int SelectedNetRoleIndex READ SelectedNetRoleIndex WRITE SetSelectedNetRoleIndex NOTIFY
                   SelectedNetRoleIndexChanged)
    Q_PROPERTY(QString Avatar READ Avatar WRITE SetAvatar NOTIFY AvatarChanged)
    Q_PROPERTY(int SelectedCount READ SelectedCount NOTIFY SelectedCountChanged)
    Q_PROPERTY(Command* StartGameCommand READ StartGameCommand CONSTANT)
    Q_PROPERTY(Command* StartTestApkCommand READ StartTestApkCommand CONSTANT)

public:
    // What the panel works with; every service outlives the panel.
    struct Services
    {
        IHmdDeviceService& hmd;
        ISettingsService& settings;
        IProcessLauncherService& processes;
        ILogService& log;
        ILaunchParameterRecordService& records;
        IIdSource& ids;
        // The current local time; tests pass a fixed one.
        std::function<QDateTime()> clock = {};
        // A monotonic clock in milliseconds for how long headsets stay
        // silent; tests pass one they move by hand.
        std::function<std::int64_t()> monotonicMs = {};
    };

    static constexpr int kLivenessIntervalMs = 1000;

    static inline const QString kTestPackage = QStringLiteral("com.quvan.test");
    static inline const QString kTestTeamName = QStringLiteral("QUVAN-Test");
    static inline const QString kTestTeamCount = QStringLiteral("1");
    static constexpr std::int64_t kTestContentId = 123456789;

    explicit DevicePanelViewModel(Services services, QObject* parent = nullptr);

    DeviceListModel* Devices() const { return m_devices; }
    DeviceItemViewModel* SelectedDevice() const { return m_selectedDevice; }
    // A plain click: this row only (null: none).
    void SetSelectedDevice(DeviceItemViewModel* device);
    // Ctrl-click: adds or removes one row. Shift-click: the rows from the last
    // plain choice to this one.
    Q_INVOKABLE void ToggleSelected(DeviceItemViewModel* device);
    Q_INVOKABLE void SelectRange(DeviceItemViewModel* device);
    // A click on a row with the keyboard modifiers held (Qt::KeyboardModifiers).
    Q_INVOKABLE void ClickRow(DeviceItemViewModel* device, int modifiers);
    QList<DeviceItemViewModel*> SelectedDevices() const;
    int SelectedCount() const;

    QString Nickname() const { return m_nickname; }
    void SetNickname(const QString& v)
    {
        SET_PROPERTY(m_nickname, v, &DevicePanelViewModel::NicknameChanged);
    }
    QString Phone() const { return m_phone; }
    void SetPhone(const QString& v) { SET_PROPERTY(m_phone, v, &DevicePanelViewModel::PhoneChanged); }
    QString TeamId() const { return m_teamId; }
    void SetTeamId(const QString& v) { SET_PROPERTY(m_teamId, v, &DevicePanelViewModel::TeamIdChanged); }
    QString TeamCount() const { return m_teamCount; }
    void SetTeamCount(const QString& v)
    {
        SET_PROPERTY(m_teamCount, v, &DevicePanelViewModel::TeamCountChanged);
    }
    QString RoomName() const { return m_roomName; }
    void SetRoomName(const QString& v)
    {
        SET_PROPERTY(m_roomName, v, &DevicePanelViewModel::RoomNameChanged);
    }
    QString LanguageType() const { return m_languageType; }
    void SetLanguageType(const QString& v)
    {
        SET_PROPERTY(m_languageType, v, &DevicePanelViewModel::LanguageTypeChanged);
    }
    int SelectedNetRoleIndex() const { return m_selectedNetRoleIndex; }
    void SetSelectedNetRoleIndex(int v)
    {
        SET_PROPERTY(m_selectedNetRoleIndex, v, &DevicePanelViewModel::SelectedNetRoleIndexChanged);
    }
    QString Avatar() const { return m_avatar; }
    void SetAvatar(const QString& v) { SET_PROPERTY(m_avatar, v, &DevicePanelViewModel::AvatarChanged); }
    // Drawn once: every start from this panel carries it.
    std::int64_t ContentId() const { return m_contentId; }

    AsyncCommand* StartGameCommand();
    AsyncCommand* StartTestApkCommand();

    // Device list upkeep; the handlers run on the UI thread.
    void RefreshConnectedDevices();
    void AddOrUpdateDevice(const HmdSocketClientInfo& client);
    void MergeDevicesBySn(DeviceItemViewModel* device);
    // Marks the rows whose headsets have gone silent; runs every second.
    void RefreshLiveness();

    // Start flows, on the UI thread. With several rows selected, "启动游戏"
    // starts them all as one team.
    QCoro::Task<void> StartGame();
    QCoro::Task<void> StartTestApk();
    GameStartFlow& StartFlow() { return *m_startFlow; }

    // Leading and trailing blanks and a sign are allowed; anything else is 0.
    static int ParseTeamCount(const QString& text);

Q_SIGNALS:
    void OnGameStartedSuccessfully();
    void OnToastRequested(const QString& message, bool isSuccess);
    void OnRequestClose();

    void SelectedDeviceChanged();
    void SelectedCountChanged();
    void NicknameChanged();
    void PhoneChanged();
    void TeamIdChanged();
    void TeamCountChanged();
    void RoomNameChanged();
    void LanguageTypeChanged();
    void SelectedNetRoleIndexChanged();
    void AvatarChanged();

private:
    void HandleStatusUpdate(int clientId, const HmdState& state);
    void HandleDisconnected(int clientId);
    int IndexOfClient(int clientId) const;
    void ReportFailure(const QString& text);
    void SetPrimary(DeviceItemViewModel* device);
    QCoro::Task<void> RunGuarded(QCoro::Task<void> flow, const char* what);
    QCoro::Task<void> StartGameOnMany();
    LaunchForm Form() const;
    QString ConfiguredPackage() const;

    Services m_services;
    DeviceListModel* m_devices;
    QPointer<DeviceItemViewModel> m_selectedDevice;
    QString m_nickname = QStringLiteral("");
    QString m_phone = QStringLiteral("");
    QString m_teamId = QStringLiteral("1");
    QString m_teamCount = QStringLiteral("1");
    QString m_roomName = QStringLiteral("");
    QString m_languageType = QStringLiteral("zh");
    int m_selectedNetRoleIndex = 0;
    QString m_avatar = QStringLiteral("");
    std::int64_t m_contentId = 0;
    QPointer<AsyncCommand> m_startGameCommand;
    QPointer<AsyncCommand> m_startTestApkCommand;
    GameStartFlow* m_startFlow = nullptr;
    QTimer* m_livenessTimer;
};

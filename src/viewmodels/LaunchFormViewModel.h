#pragma once

#include <QtQml/qqmlregistration.h>

#include "flows/GameStartFlow.h"
#include "flows/IAlertSink.h"
#include "services/IHmdDeviceService.h"
#include "services/IIdSource.h"
#include "services/ILaunchParameterRecordService.h"
#include "services/ILogService.h"
#include "services/IProcessLauncherService.h"
#include "services/ISettingsService.h"
#include "viewmodels/Command.h"
#include "viewmodels/ObservableObject.h"
#include "viewmodels/StartProgressViewModel.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

#include <qcorotask.h>

class ConfirmDialogViewModel;
class DeviceListViewModel;

// The launch parameters of the next start and the two start operations on
// the headsets chosen in the device list, with the progress of the latest
// start. A start that fails raises an alert; a success shows a toast and
// offers the next team id (A7 after A6), the other settings kept. Given a
// confirmation dialog, "启动游戏" asks first, naming the headsets and why,
// when the operator did not choose the selection as it stands (start-up,
// a disconnect), or a headset plays or starts in a team, or its battery is
// below kLowBatteryPercent.
class LaunchFormViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(QString Nickname READ Nickname WRITE SetNickname NOTIFY NicknameChanged)
    Q_PROPERTY(QString Phone READ Phone WRITE SetPhone NOTIFY PhoneChanged)
    Q_PROPERTY(QString TeamId READ TeamId WRITE SetTeamId NOTIFY TeamIdChanged)
    Q_PROPERTY(QString TeamCount READ TeamCount WRITE SetTeamCount NOTIFY TeamCountChanged)
    Q_PROPERTY(QString RoomName READ RoomName WRITE SetRoomName NOTIFY RoomNameChanged)
    Q_PROPERTY(QString LanguageType READ LanguageType WRITE SetLanguageType NOTIFY LanguageTypeChanged)
    Q_PROPERTY(int SelectedNetRoleIndex READ SelectedNetRoleIndex WRITE SetSelectedNetRoleIndex NOTIFY
                   SelectedNetRoleIndexChanged)
    Q_PROPERTY(QString Avatar READ Avatar WRITE SetAvatar NOTIFY AvatarChanged)
    Q_PROPERTY(Command* StartGameCommand READ StartGameCommand CONSTANT)
    Q_PROPERTY(Command* StartTestApkCommand READ StartTestApkCommand CONSTANT)
    Q_PROPERTY(StartProgressViewModel* StartProgress READ StartProgress CONSTANT)

public:
    using Services = StartServices;

    static inline const QString kTestPackage = QStringLiteral("com.quvan.test");
    static inline const QString kTestTeamName = QStringLiteral("QUVAN-Test");
    static inline const QString kTestTeamCount = QStringLiteral("1");
    static constexpr std::int64_t kTestContentId = 123456789;
    // Below this battery percent a start asks first.
    static constexpr int kLowBatteryPercent = 20;

    // Starts go to the headsets chosen in devices.
    LaunchFormViewModel(Services services, DeviceListViewModel& devices, QObject* parent = nullptr);

    QString Nickname() const { return m_nickname; }
    void SetNickname(const QString& v) { SET_PROPERTY(m_nickname, v, &LaunchFormViewModel::NicknameChanged); }
    QString Phone() const { return m_phone; }
    void SetPhone(const QString& v) { SET_PROPERTY(m_phone, v, &LaunchFormViewModel::PhoneChanged); }
    QString TeamId() const { return m_teamId; }
    void SetTeamId(const QString& v) { SET_PROPERTY(m_teamId, v, &LaunchFormViewModel::TeamIdChanged); }
    QString TeamCount() const { return m_teamCount; }
    void SetTeamCount(const QString& v)
    {
        SET_PROPERTY(m_teamCount, v, &LaunchFormViewModel::TeamCountChanged);
    }
    QString RoomName() const { return m_roomName; }
    void SetRoomName(const QString& v) { SET_PROPERTY(m_roomName, v, &LaunchFormViewModel::RoomNameChanged); }
    QString LanguageType() const { return m_languageType; }
    void SetLanguageType(const QString& v)
    {
        SET_PROPERTY(m_languageType, v, &LaunchFormViewModel::LanguageTypeChanged);
    }
    int SelectedNetRoleIndex() const { return m_selectedNetRoleIndex; }
    void SetSelectedNetRoleIndex(int v)
    {
        SET_PROPERTY(m_selectedNetRoleIndex, v, &LaunchFormViewModel::SelectedNetRoleIndexChanged);
    }
    QString Avatar() const { return m_avatar; }
    void SetAvatar(const QString& v) { SET_PROPERTY(m_avatar, v, &LaunchFormViewModel::AvatarChanged); }
    // Drawn once: every start from this form carries it.
    std::int64_t ContentId() const { return m_contentId; }

    AsyncCommand* StartGameCommand();
    AsyncCommand* StartTestApkCommand();
    StartProgressViewModel* StartProgress() const { return m_progress; }
    // Where "启动游戏" asks first; without one it starts at once.
    void SetConfirmDialog(ConfirmDialogViewModel* dialog);

    // Start flows, on the UI thread. With several rows selected, "启动游戏"
    // starts them all as one team.
    QCoro::Task<void> StartGame();
    QCoro::Task<void> StartTestApk();

    // Leading and trailing blanks and a sign are allowed; anything else is 0.
    static int ParseTeamCount(const QString& text);
    // The id after this one: its trailing number plus one, as wide as
    // before ("A6" gives "A7", "A09" gives "A10"); "2" appended to an id
    // without a number.
    static QString NextTeamId(const QString& teamId);

Q_SIGNALS:
    void OnGameStartedSuccessfully();
    void OnToastRequested(const QString& message, bool isSuccess);

    void NicknameChanged();
    void PhoneChanged();
    void TeamIdChanged();
    void TeamCountChanged();
    void RoomNameChanged();
    void LanguageTypeChanged();
    void SelectedNetRoleIndexChanged();
    void AvatarChanged();

private:
    void ReportNoSelection(const QString& logLine);
    // message makes the alert's text in the operator's current language.
    void RaiseStartFailed(const StartTarget& target, std::function<QString()> message);
    // Logs text as it stands and raises it translated.
    void ReportNoAnswer(const StartTarget& target, const char* text);
    QCoro::Task<void> RunGuarded(QCoro::Task<void> flow, const char* what);
    QCoro::Task<void> StartGameOnOne();
    QCoro::Task<void> StartGameOnMany();
    // Opens the confirmation when the start should ask first; true when it did.
    bool AskBeforeStart();
    // After a start into startedTeamId answered: the form offers the next
    // id not running, unless the operator typed another meanwhile.
    void OfferNextTeamId(const QString& startedTeamId);
    LaunchForm Form() const;
    QString ConfiguredPackage() const;

    Services m_services;
    DeviceListViewModel& m_devices;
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
    StartProgressViewModel* m_progress = nullptr;
    QPointer<ConfirmDialogViewModel> m_confirmDialog;
    // The headsets (client numbers) the operator confirmed a start on.
    QList<int> m_confirmedClients;
};

#pragma once

#include <QtQml/qqmlregistration.h>

#include "flows/IAlertSink.h"
#include "services/IHmdDeviceService.h"
#include "services/IIdSource.h"
#include "services/ILaunchParameterRecordService.h"
#include "services/ILogService.h"
#include "services/IProcessLauncherService.h"
#include "services/ISettingsService.h"
#include "viewmodels/DeviceListViewModel.h"
#include "viewmodels/LaunchFormViewModel.h"
#include "viewmodels/ObservableObject.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

class ConfirmDialogViewModel;
class INetworkAdapterProvider;

// The launch configuration tab: the connected headsets beside the form that
// starts content on the chosen ones. Each half is a view model of its own;
// this one makes them and passes on what the window listens to.
class DevicePanelViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(DeviceListViewModel* DeviceList READ DeviceList CONSTANT)
    Q_PROPERTY(LaunchFormViewModel* LaunchForm READ LaunchForm CONSTANT)

public:
    // What the panel works with; every service outlives the panel.
    // The start's services and the headset list's own.
    struct Services : StartServices
    {
        // The PC's network adapters, for the addresses headsets connect to.
        INetworkAdapterProvider* adapters = nullptr;
        quint16 headsetPort = DeviceListViewModel::kHeadsetPort;
        // Where a start asks first; without one it starts at once.
        ConfirmDialogViewModel* confirmDialog = nullptr;
    };

    explicit DevicePanelViewModel(Services services, QObject* parent = nullptr);

    DeviceListViewModel* DeviceList() const { return m_deviceList; }
    LaunchFormViewModel* LaunchForm() const { return m_launchForm; }
    // The operator's language changed: the address line and the start progress are said anew.
    void Retranslate();

Q_SIGNALS:
    void OnGameStartedSuccessfully();
    void OnToastRequested(const QString& message, bool isSuccess);
    void OnRequestClose();

private:
    DeviceListViewModel* m_deviceList;
    LaunchFormViewModel* m_launchForm;
};

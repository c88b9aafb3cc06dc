/*
 * Builds the launch tab's two halves from one set of services: the headset list first, then the
 * launch form, which is given that list so a start goes to the headsets chosen there. The form's
 * toast and success signals are passed on through this panel's own signals, and a language change
 * reaches both halves.
 */
#include "viewmodels/DevicePanelViewModel.h"

#include <QElapsedTimer>

#include <memory>

DevicePanelViewModel::DevicePanelViewModel(Services services, QObject* parent) : ObservableObject(parent)
{
    // Without a supplied clock, one elapsed timer started here becomes the monotonic clock; the
    // shared pointer keeps it alive in every copy of the function, so the list and the form read
    // the same clock.
    if (!services.monotonicMs) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        services.monotonicMs = [started] { return started->elapsed(); };
    }
    m_deviceList =
        new DeviceListViewModel(DeviceListViewModel::Services{services.hmd, services.log, services.adapters,
                                                              services.headsetPort, services.monotonicMs},
                                this);
    // The cast hands the form only the start's part of the services; the list is passed by
    // reference, so the form reads the headsets chosen there.
    m_launchForm = new LaunchFormViewModel(static_cast<const StartServices&>(services), *m_deviceList, this);
    m_launchForm->SetConfirmDialog(services.confirmDialog);
    connect(m_launchForm, &LaunchFormViewModel::OnToastRequested, this,
            &DevicePanelViewModel::OnToastRequested);
    connect(m_launchForm, &LaunchFormViewModel::OnGameStartedSuccessfully, this,
            &DevicePanelViewModel::OnGameStartedSuccessfully);
}

void DevicePanelViewModel::Retranslate()
{
    m_deviceList->Retranslate();
    m_launchForm->StartProgress()->Retranslate();
}

#include "viewmodels/MainViewModel.h"
#include "viewmodels/ConfigViewModel.h"

#include <QMetaObject>
#include <QTimer>
#include <QVariant>

MainViewModel::MainViewModel(Panels panels, DelayScheduler scheduler, QObject* parent)
    : ObservableObject(parent), m_panels(panels), m_scheduler(std::move(scheduler))
{
    if (!m_scheduler) {
        m_scheduler = [this](int delayMs, std::function<void()> action) {
            QTimer::singleShot(delayMs, this, std::move(action));
        };
    }
}

void MainViewModel::SetSelectedRightTabIndex(int index)
{
    SET_PROPERTY(m_selectedRightTabIndex, index, &MainViewModel::SelectedRightTabIndexChanged,
                 &MainViewModel::IsLaunchConfigTabSelectedChanged, &MainViewModel::IsMapTabSelectedChanged);
}

Command* MainViewModel::LazyCommand(QPointer<Command>& slot, std::function<void()> action)
{
    if (!slot) {
        slot = new RelayCommand(std::move(action), this);
    }
    return slot;
}

void MainViewModel::ToggleVisible(QObject* panel)
{
    if (!panel) {
        return;
    }
    panel->setProperty("IsVisible", !panel->property("IsVisible").toBool());
}

Command* MainViewModel::ToggleConfigCommand()
{
    return LazyCommand(m_toggleConfigCommand, [this] { ToggleVisible(m_panels.config); });
}

Command* MainViewModel::ToggleLogCommand()
{
    return LazyCommand(m_toggleLogCommand, [this] { ToggleVisible(m_panels.log); });
}

Command* MainViewModel::ShowLaunchConfigTabCommand()
{
    return LazyCommand(m_showLaunchConfigTabCommand, [this] { SetSelectedRightTabIndex(0); });
}

Command* MainViewModel::ShowMapTabCommand()
{
    return LazyCommand(m_showMapTabCommand, [this] { SetSelectedRightTabIndex(1); });
}

void MainViewModel::OnToastRequested(const QString& message, bool isSuccess)
{
    QMetaObject::invokeMethod(
        this, [this, message, isSuccess] { ShowToast(message, isSuccess); }, Qt::QueuedConnection);
}

void MainViewModel::ShowToast(const QString& message, bool isSuccess)
{
    SetToastMessage(message);
    SetIsToastSuccess(isSuccess);
    SetIsToastVisible(true);
    m_scheduler(kToastDurationMs, [this, message] {
        if (m_toastMessage == message) {
            SetIsToastVisible(false);
        }
    });
}

void MainViewModel::OnGameStartedSuccessfully()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (auto* config = qobject_cast<ConfigViewModel*>(m_panels.config)) {
                config->RefreshPackageNameLock();
            }
        },
        Qt::QueuedConnection);
}

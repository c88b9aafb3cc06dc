/*
 * Keeps references to three injected services and draws the panel's id once from the id source.
 */
#include "viewmodels/RobotPanelViewModel.h"

RobotPanelViewModel::RobotPanelViewModel(IHmdDeviceService& hmd, ISettingsService& settings, ILogService& log,
                                         IIdSource& ids, QObject* parent)
    : ObservableObject(parent), m_hmd(hmd), m_settings(settings), m_log(log), m_id(ids.NextIntId())
{
}

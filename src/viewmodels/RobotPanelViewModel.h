#pragma once

#include <QtQml/qqmlregistration.h>

#include "services/IHmdDeviceService.h"
#include "services/IIdSource.h"
#include "services/ILogService.h"
#include "services/ISettingsService.h"
#include "viewmodels/ObservableObject.h"

#include <cstdint>

// Held by the shell for simulated players; it has no view and no operation
// yet beyond drawing its id at creation.
class RobotPanelViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
public:
    RobotPanelViewModel(IHmdDeviceService& hmd, ISettingsService& settings, ILogService& log, IIdSource& ids,
                        QObject* parent = nullptr);

    std::int64_t Id() const { return m_id; }

private:
    IHmdDeviceService& m_hmd;
    ISettingsService& m_settings;
    ILogService& m_log;
    std::int64_t m_id;
};

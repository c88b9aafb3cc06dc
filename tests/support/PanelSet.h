#pragma once

#include "services/LaunchParameterRecordService.h"
#include "support/FakeBridgeServerService.h"
#include "support/FakeMapLoaderService.h"
#include "support/FakeSessionHistoryStore.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/FakeProcessLauncherService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"
#include "viewmodels/AlertListViewModel.h"
#include "viewmodels/ConfigViewModel.h"
#include "viewmodels/ConfirmDialogViewModel.h"
#include "viewmodels/DevicePanelViewModel.h"
#include "viewmodels/LogViewModel.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/PlayerMapViewModel.h"
#include "viewmodels/SessionHistoryViewModel.h"
#include "viewmodels/TeamDetailViewModel.h"
#include "viewmodels/TeamListViewModel.h"
#include "viewmodels/TeamSessionTracker.h"
#include "viewmodels/TipsViewModel.h"

#include <chrono>

// Every panel view model of the main window, real, over fake services: what
// a test needs to build a MainViewModel or load the whole window. A test
// that watches one panel closely builds its own and puts it into Panels().
struct PanelSet
{
    RecordingLogService log;
    FakeSettingsService settings;
    FakeHmdDeviceService hmd;
    FakeProcessLauncherService processes;
    LaunchParameterRecordService records{log};
    FixedIdSource ids;
    FakeBridgeServerService bridge;
    FakeMapLoaderService mapLoader;
    FakeSessionHistoryStore sessionStore;

    AlertListViewModel alerts;
    TipsViewModel tips;
    ConfirmDialogViewModel confirmDialog;
    // Flushed by the test when it needs to, not every 200 ms.
    LogViewModel logPanel{log, std::chrono::hours(1)};
    TeamListViewModel teamList{records};
    TeamDetailViewModel teamDetail{TeamDetailViewModel::Services{bridge, settings, log, hmd, ids, {}}};
    DevicePanelViewModel devicePanel{
        DevicePanelViewModel::Services{hmd, settings, processes, log, records, ids, alerts}};
    PlayerMapViewModel playerMap{settings, mapLoader};
    ConfigViewModel config{settings, QString(), [] {}};
    TeamSessionTracker sessionTracker{sessionStore, records, log};
    SessionHistoryViewModel sessionHistory{sessionStore, sessionTracker};

    MainViewModel::Panels Panels()
    {
        MainViewModel::Panels panels;
        panels.teamList = &teamList;
        panels.teamDetail = &teamDetail;
        panels.devicePanel = &devicePanel;
        panels.tips = &tips;
        panels.confirmDialog = &confirmDialog;
        panels.playerMap = &playerMap;
        panels.log = &logPanel;
        panels.config = &config;
        panels.sessionHistory = &sessionHistory;
        panels.alerts = &alerts;
        return panels;
    }
};

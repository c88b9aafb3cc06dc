#pragma once

#include "viewmodels/DeviceItemViewModel.h"
#include "viewmodels/ViewModelList.h"

// The device panel's rows as a list the view observes; rows are owned by the list.
using DeviceListModel = ViewModelList<DeviceItemViewModel>;

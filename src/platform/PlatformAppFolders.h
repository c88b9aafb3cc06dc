#pragma once

#include "platform/IAppFolders.h"

#include <memory>

// The program folder and local application data folder of the running system.
std::unique_ptr<IAppFolders> CreatePlatformAppFolders();

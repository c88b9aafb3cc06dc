#pragma once

#include "platform/IProcessService.h"

#include <memory>

// The process service of the operating system the console runs on.
std::unique_ptr<IProcessService> CreateProcessService();

/*
 * Picks this system's folder provider at compile time, returning the Windows or Linux one as an
 * IAppFolders the caller owns; any other system stops the build.
 */
#include "platform/PlatformAppFolders.h"

#if defined(_WIN32)
#include "platform/windows/WindowsAppFolders.h"
#elif defined(__linux__)
#include "platform/linux/LinuxAppFolders.h"
#else
#error "No application folders for this operating system"
#endif

std::unique_ptr<IAppFolders> CreatePlatformAppFolders()
{
#if defined(_WIN32)
    return std::make_unique<WindowsAppFolders>();
#elif defined(__linux__)
    return std::make_unique<LinuxAppFolders>();
#else
#error "No application folders for this operating system"
#endif
}

#ifdef _WIN32

#include "platform/FileSync.h"

#include <QFileDevice>

#include <io.h>
#include <windows.h>

bool FileSync::SyncData(QFileDevice& file)
{
    const int descriptor = file.handle();
    if (descriptor < 0) {
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle) != 0;
}

// NTFS journals a new file's entry itself; a folder cannot be flushed.
bool FileSync::SyncFolder(const QString&)
{
    return true;
}

#endif

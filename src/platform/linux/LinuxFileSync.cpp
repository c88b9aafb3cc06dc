/*
 * The Linux forms of the sync calls: fdatasync on the file's descriptor, and fsync on the folder
 * opened read-only.
 */
#include "platform/FileSync.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

bool FileSync::SyncData(QFileDevice& file)
{
    // A file that is not open gives a negative handle, which counts as failure without a system
    // call.
    const int descriptor = file.handle();
    return descriptor >= 0 && ::fdatasync(descriptor) == 0;
}

bool FileSync::SyncFolder(const QString& folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

#pragma once

#include <QString>

class QFileDevice;

// Forces what was written to a file onto the disk itself, past the system's
// cache, so that a power cut keeps it. Blocks until the disk confirms: only
// for worker threads, never the UI thread.
namespace FileSync {

// The open file's data (and the size that reaches it); false when the
// system says it could not be stored.
bool SyncData(QFileDevice& file);

// The folder's entries, so that a file just made in it is found after a
// power cut. Where the system keeps entries safe by itself, does nothing.
bool SyncFolder(const QString& folder);

} // namespace FileSync

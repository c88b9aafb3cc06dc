/*
 * Deletes old run logs and exports from a folder: IsLogFileName picks files by name, and Apply
 * deletes them oldest first while any is past the age limit or all matched files together exceed
 * the size limit.
 */
#include "services/LogRetention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// A run log, an export, or an export left half-written by a crash.
const QRegularExpression
    kLogFileName(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}|log_.+)\\.txt(\\.part)?$"));

} // namespace

bool LogRetention::IsLogFileName(const QString& name)
{
    return kLogFileName.match(name).hasMatch();
}

LogRetention::Outcome LogRetention::Apply(const QString& folder, const QString& currentFile, Limits limits,
                                          const QDateTime& now)
{
    struct File
    {
        QString path;
        QDateTime modified;
        qint64 size;
    };
    Outcome outcome;
    std::vector<File> files;
    qint64 total = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    for (const QFileInfo& entry : entries) {
        if (!IsLogFileName(entry.fileName())) {
            continue;
        }
        // The current file counts toward the total but is never removed, so if it alone exceeds
        // MaxBytes every other log goes.
        total += entry.size();
        if (entry.fileName() != currentFile) {
            files.push_back(File{entry.filePath(), entry.lastModified(), entry.size()});
        }
    }
    // Oldest first; same time, by name (the names carry the time too).
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
    });
    // Limits below one are raised to one: KeepDays 0 keeps files from the last day, MaxBytes 0
    // allows one byte.
    const QDateTime oldestKept = now.addDays(-std::max(1, limits.KeepDays));
    const qint64 maxBytes = std::max<qint64>(1, limits.MaxBytes);
    for (const File& file : files) {
        // Files run oldest first, so the first that passes both tests ends the loop; a failed
        // removal leaves total unchanged, so newer files may go instead.
        if (file.modified >= oldestKept && total <= maxBytes) {
            break; // newer than the age limit, and the rest fit
        }
        if (QFile::remove(file.path)) {
            ++outcome.Removed;
            outcome.RemovedBytes += file.size;
            total -= file.size;
        } else {
            outcome.Failed.append(file.path);
        }
    }
    return outcome;
}

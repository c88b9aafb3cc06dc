/*
 * Reads a whole file into memory but never more than maxBytes of it, reporting a missing path, a
 * folder, a file over the limit or a successful read as distinct outcomes. An open or read failure
 * leaves Result at its initial value and puts the system's text in Error.
 */
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes)
{
    RegularFileRead result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.Result = RegularFileRead::Outcome::Missing;
        result.Error = QStringLiteral("no such file");
        return result;
    }
    // Windows keeps no pipes or devices among the files of a folder; what
    // is not a file here is a folder.
    if (!info.isFile()) {
        result.Result = RegularFileRead::Outcome::NotRegular;
        result.Error = QStringLiteral("it is a folder");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Result keeps its initial value here; only Error tells the caller why.
        result.Error = file.errorString();
        return result;
    }
    // Checking the size before reading keeps an oversized file from being loaded at all.
    if (file.size() > maxBytes) {
        result.Result = RegularFileRead::Outcome::TooLarge;
        result.Error = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
        return result;
    }
    // One byte past the limit is asked for so a file that grew after the size check is still
    // caught; with maxBytes 100 and a file grown to 150, 101 bytes come back and the check below
    // rejects them.
    result.Bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.Bytes.clear();
        result.Error = file.errorString();
        return result;
    }
    if (result.Bytes.size() > maxBytes) {
        result.Bytes.clear();
        result.Result = RegularFileRead::Outcome::TooLarge;
        result.Error = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
        return result;
    }
    result.Result = RegularFileRead::Outcome::Read;
    return result;
}

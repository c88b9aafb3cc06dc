/*
 * Keeps one floor view secret in its own file. LoadOrMake reads and checks an existing secret,
 * tightens loose permissions, and otherwise falls back to Replace, which writes a fresh random
 * secret through Write. Write goes through a temporary file renamed over the target, and each of
 * its failures comes back as an empty secret with an error text instead of an exception.
 */
#include "floorview/FloorViewSecretFile.h"

#include "floorview/FloorViewAccess.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A hand-edited file holding a whole document is no secret of ours.
constexpr qint64 kMaxFileBytes = 1024;

} // namespace

bool FloorViewSecretFile::IsUsable(const QByteArray& secret)
{
    // Needs 32 or more characters, all lower-case hex, as NewSecret makes them; upper-case hex is
    // refused.
    if (secret.size() < 2 * FloorViewAccess::kSecretBytes) {
        return false;
    }
    for (const char c : secret) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

FloorViewSecretFile::Result FloorViewSecretFile::LoadOrMake() const
{
    QFile file(m_path);
    if (file.exists()) {
        // A file over kMaxFileBytes, or one that cannot be opened, is not read at all and gets
        // replaced.
        if (file.size() <= kMaxFileBytes && file.open(QIODevice::ReadOnly)) {
            // Trimming drops the newline that Write appends.
            const QByteArray secret = file.read(kMaxFileBytes).trimmed();
            file.close();
            if (IsUsable(secret)) {
                // Any permission bit beyond read and write for the owner, such as read for group
                // or others, resets the file to owner-only.
                if ((QFileInfo(m_path).permissions() &
                     ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0) {
                    file.setPermissions(kOwnerOnly);
                }
                return {secret, false, {}};
            }
        }
    }
    return Replace();
}

FloorViewSecretFile::Result FloorViewSecretFile::Replace() const
{
    return Write(FloorViewAccess::NewSecret());
}

FloorViewSecretFile::Result FloorViewSecretFile::Write(QByteArray secret) const
{
    // Written beside the file and moved over it, so a reader never sees half
    // a key; created owner-only, so it is never readable by others.
    const QString temporary = m_path + QStringLiteral(".new");
    // A temporary left over from an earlier attempt would make the NewOnly open fail, so it is
    // removed first.
    QFile::remove(temporary);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
        return {{}, false, file.errorString()};
    }
    const QByteArray line = secret + '\n';
    if (file.write(line) != line.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        QFile::remove(temporary);
        return {{}, false, error};
    }
    file.close();
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                            std::filesystem::path(m_path.toStdU16String()), error);
    if (error) {
        QFile::remove(temporary);
        return {{}, false, QString::fromStdString(error.message())};
    }
    // Made is true only here, after the rename has put the new secret in place.
    return {std::move(secret), true, {}};
}

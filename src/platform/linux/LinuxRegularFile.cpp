/*
 * Reads a whole file into memory only when it is a regular file no larger than maxBytes, and
 * otherwise reports why it was refused. The descriptor is opened non-blocking and closed by
 * Descriptor on each return. fstat on that same descriptor decides the kind and the first size,
 * and the read loop copes with a file whose size changes or is stated as zero.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

RegularFileRead Refused(RegularFileRead::Outcome outcome, const QString& error)
{
    RegularFileRead result;
    result.Result = outcome;
    result.Error = error;
    return result;
}

// Closes the descriptor on every way out.
class Descriptor final
{
public:
    // Takes ownership of fd; a negative value, as from a failed open, is never closed.
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking: opening a named pipe for reading would otherwise wait
    // for a writer, for ever.
    Descriptor file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // ENOENT alone counts as missing; any other error, such as a denied permission, is a failure.
    if (file.Get() < 0) {
        const int error = errno;
        return Refused(error == ENOENT ? RegularFileRead::Outcome::Missing : RegularFileRead::Outcome::Failed,
                       SystemError(error));
    }
    struct stat status = {};
    if (::fstat(file.Get(), &status) != 0) {
        return Refused(RegularFileRead::Outcome::Failed, SystemError(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return Refused(RegularFileRead::Outcome::NotRegular,
                       S_ISDIR(status.st_mode)
                           ? QStringLiteral("it is a folder")
                           : QStringLiteral("it is not a regular file (a pipe, a device or "
                                            "a socket)"));
    }
    const auto tooLarge = [maxBytes] {
        return Refused(RegularFileRead::Outcome::TooLarge,
                       QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    };
    if (status.st_size > maxBytes) {
        return tooLarge();
    }
    RegularFileRead result;
    // One byte more than allowed tells a file that grew from one that did not.
    result.Bytes.resize(static_cast<qsizetype>(status.st_size) + 1);
    qsizetype filled = 0;
    // Example with maxBytes 1000: a file stated at 0 bytes gets a 1-byte buffer, and each full
    // buffer grows it to 2, 4, 8 and more bytes, never past 1001; reaching 1001 ends the loop and
    // refuses the file.
    while (filled < result.Bytes.size()) {
        const ssize_t got = ::read(file.Get(), result.Bytes.data() + filled,
                                   static_cast<size_t>(result.Bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Refused(RegularFileRead::Outcome::Failed, SystemError(errno));
        }
        // End of file before the buffer fills means the file is no longer than stated, or it
        // shrank.
        if (got == 0) {
            break;
        }
        filled += got;
        if (filled == result.Bytes.size() && filled <= maxBytes) {
            // It grew while being read: keep going up to the limit.
            result.Bytes.resize(qMin<qint64>(maxBytes + 1, filled * 2));
        }
    }
    if (filled > maxBytes) {
        return tooLarge();
    }
    // Drops the spare bytes the buffer held beyond what was read.
    result.Bytes.truncate(filled);
    result.Result = RegularFileRead::Outcome::Read;
    return result;
}

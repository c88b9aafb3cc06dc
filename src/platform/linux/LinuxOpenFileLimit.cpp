/*
 * Raises the process's soft limit on open descriptors to its hard limit and reports the soft limit
 * before and after, or the failing call's error text.
 */
#include "platform/OpenFileLimit.h"

#include <cerrno>
#include <cstring>
#include <sys/resource.h>

namespace {

// Must run straight after the failing call, before anything else can overwrite errno.
QString SystemError(const char* call)
{
    return QString::fromLatin1(call) + QStringLiteral(" failed: ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

OpenFileLimit RaiseOpenFileLimit()
{
    OpenFileLimit result;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        result.Error = SystemError("getrlimit");
        return result;
    }
    result.Before = limit.rlim_cur;
    result.After = limit.rlim_cur;
    // Already at the ceiling, so Before and After stay equal and no Error is set.
    if (limit.rlim_cur >= limit.rlim_max) {
        return result;
    }
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        result.Error = SystemError("setrlimit");
        return result;
    }
    result.After = limit.rlim_cur;
    return result;
}

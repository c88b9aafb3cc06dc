#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs check in a child process whose view of folder is a read-only mount, so
// that the folder is read-only even for root (who may write any folder whose
// permissions say no). The child's exit code is the answer: 0 the check held,
// 1 it did not, 2 the mount could not be made, 3 the child did not exit.
inline int InChildWithReadOnlyFolder(const QString& folder, const std::function<bool()>& check)
{
    const pid_t child = fork();
    if (child == 0) {
        const QByteArray path = QFile::encodeName(folder);
        const bool readOnly =
            unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0 &&
            mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        _exit(!readOnly ? 2 : check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

#pragma once

#include <QString>
#include <optional>

#include <qcorotask.h>

// The open-file dialogs of the configuration panel. A result of none means
// the operator chose nothing (cancelled, or there is no window to show on).
class IFilePickerService
{
public:
    virtual ~IFilePickerService() = default;
    // A venue map (".obj" or ".map"), starting beside the current map.
    virtual QCoro::Task<std::optional<QString>> PickMapFileAsync(QString currentPath) = 0;
    // The content server executable, starting beside the current one.
    virtual QCoro::Task<std::optional<QString>> PickExecutableFileAsync(QString currentPath) = 0;
};

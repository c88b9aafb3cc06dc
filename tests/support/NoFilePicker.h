#pragma once

#include "services/IFilePickerService.h"

// A file picker whose dialogs are always cancelled.
class NoFilePicker final : public IFilePickerService
{
public:
    QCoro::Task<std::optional<QString>> PickMapFileAsync(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> PickExecutableFileAsync(QString) override { co_return std::nullopt; }
};

#include "viewmodels/Command.h"

void AsyncCommand::Execute()
{
    // Fire and forget: the command's own state tells the view when it ends.
    [](AsyncCommand* self) -> QCoro::Task<void> { co_await self->ExecuteAsync(); }(this);
}

QCoro::Task<void> AsyncCommand::ExecuteAsync()
{
    if (m_running) {
        co_return;
    }
    SetRunning(true);
    try {
        co_await m_action();
    } catch (...) {
        SetRunning(false);
        throw;
    }
    SetRunning(false);
}

void AsyncCommand::SetRunning(bool running)
{
    if (m_running == running) {
        return;
    }
    m_running = running;
    Q_EMIT CanExecuteChanged();
}

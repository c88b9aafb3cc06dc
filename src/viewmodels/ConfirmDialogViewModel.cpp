#include "viewmodels/ConfirmDialogViewModel.h"

void ConfirmDialogViewModel::HideAndRun(Action action)
{
    SetIsVisible(false);
    if (action) {
        action();
    }
}

Command* ConfirmDialogViewModel::ConfirmCommand()
{
    if (!m_confirmCommand) {
        m_confirmCommand = new RelayCommand([this] { HideAndRun(m_confirmAction); }, this);
    }
    return m_confirmCommand;
}

Command* ConfirmDialogViewModel::CancelCommand()
{
    if (!m_cancelCommand) {
        m_cancelCommand = new RelayCommand([this] { HideAndRun(m_cancelAction); }, this);
    }
    return m_cancelCommand;
}

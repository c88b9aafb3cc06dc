/*
 * Implements the confirmation overlay's buttons and its translated texts. Each command is made on
 * first request, owned by the view model, and hides the dialog before running the action stored at
 * the moment of the press. Retranslate remakes the question and both button words from their
 * sources, so setting a source and changing language go through the same path.
 */
#include "viewmodels/ConfirmDialogViewModel.h"

void ConfirmDialogViewModel::HideAndRun(Action action)
{
    // Hiding first lets an action that reopens the dialog leave it visible.
    SetIsVisible(false);
    if (action) {
        action();
    }
}

Command* ConfirmDialogViewModel::ConfirmCommand()
{
    if (!m_confirmCommand) {
        // The lambda reads m_confirmAction when pressed, so a later SetConfirmAction still takes
        // effect.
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

Command* ConfirmDialogViewModel::AlternativeCommand()
{
    if (!m_alternativeCommand) {
        m_alternativeCommand = new RelayCommand([this] { HideAndRun(m_alternativeAction); }, this);
    }
    return m_alternativeCommand;
}

void ConfirmDialogViewModel::Retranslate()
{
    if (m_messageSource) {
        SET_PROPERTY(m_message, m_messageSource(), &ConfirmDialogViewModel::MessageChanged);
    }
    // Without a source the words are empty, and an empty alternative makes HasAlternative false.
    const QString confirm = m_confirmTextSource ? m_confirmTextSource() : QString();
    const QString alternative = m_alternativeTextSource ? m_alternativeTextSource() : QString();
    // One ChoicesChanged covers both words.
    if (confirm != m_confirmText || alternative != m_alternativeText) {
        m_confirmText = confirm;
        m_alternativeText = alternative;
        Q_EMIT ChoicesChanged();
    }
}

void ConfirmDialogViewModel::SetConfirmText(std::function<QString()> text)
{
    m_confirmTextSource = std::move(text);
    Retranslate();
}

void ConfirmDialogViewModel::SetAlternative(std::function<QString()> text, Action action)
{
    m_alternativeTextSource = std::move(text);
    m_alternativeAction = std::move(action);
    Retranslate();
}

void ConfirmDialogViewModel::ClearChoices()
{
    m_confirmTextSource = {};
    m_alternativeTextSource = {};
    m_alternativeAction = {};
    // Notifies only when some words were shown.
    if (!m_confirmText.isEmpty() || !m_alternativeText.isEmpty()) {
        m_confirmText.clear();
        m_alternativeText.clear();
        Q_EMIT ChoicesChanged();
    }
}

/*
 * Keeps the tips strip's queue and what it shows: ShowTip queues texts, ShowNextTip posts the
 * dequeue and display to the event loop, and the two commands let the view step through the queue
 * or dismiss it.
 */
#include "viewmodels/TipsViewModel.h"

#include <QMetaObject>

void TipsViewModel::ShowTip(const QString& text, bool keepQueued)
{
    // Only the waiting texts are dropped; the tip on screen stays until the next one or Close.
    if (!keepQueued) {
        m_queue.clear();
    }
    if (m_queue.size() > kMaxQueuedBeforeReject || m_queue.contains(text)) {
        return;
    }
    m_queue.enqueue(text);
    // Only a tip that lands in an empty queue while the strip is hidden starts the display; later
    // tips wait for NextCommand.
    if (m_queue.size() == 1 && !m_isVisible) {
        ShowNextTip();
    }
}

void TipsViewModel::ShowNextTip()
{
    if (m_queue.isEmpty()) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The queue may have been closed between posting and running.
            if (m_queue.isEmpty()) {
                return;
            }
            SetTipsText(m_queue.dequeue());
            SetIsVisible(true);
        },
        Qt::QueuedConnection);
}

void TipsViewModel::Close()
{
    m_queue.clear();
    SetIsVisible(false);
    SetTipsText(QStringLiteral(""));
}

Command* TipsViewModel::NextCommand()
{
    if (!m_nextCommand) {
        m_nextCommand = new RelayCommand(
            [this] {
                if (m_queue.isEmpty()) {
                    Close();
                } else {
                    ShowNextTip();
                }
            },
            this);
    }
    return m_nextCommand;
}

Command* TipsViewModel::CloseCommand()
{
    if (!m_closeCommand) {
        m_closeCommand = new RelayCommand([this] { Close(); }, this);
    }
    return m_closeCommand;
}

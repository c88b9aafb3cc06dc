#include "views/UndoHistoryOff.h"

#include <QTextDocument>

void UndoHistoryOff::SetDocument(QQuickTextDocument* document)
{
    if (m_document == document) {
        return;
    }
    m_document = document;
    // Turning it off also drops what was recorded so far; the text box keeps
    // the setting when its whole text is replaced.
    if (m_document && m_document->textDocument()) {
        m_document->textDocument()->setUndoRedoEnabled(false);
    }
    Q_EMIT DocumentChanged();
}

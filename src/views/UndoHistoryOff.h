#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

// Turns off the undo history of a text box's document. A read-only text box
// that is only appended to and trimmed, like the log's, would otherwise
// record every insert and removal for an undo nobody can ask for, and keep
// every character it ever showed: about 1.3 GB an hour of steady logging,
// which clearing the text does not give back.
class UndoHistoryOff : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ Document WRITE SetDocument NOTIFY DocumentChanged REQUIRED)

public:
    using QObject::QObject;

    QQuickTextDocument* Document() const { return m_document; }
    void SetDocument(QQuickTextDocument* document);

Q_SIGNALS:
    void DocumentChanged();

private:
    QPointer<QQuickTextDocument> m_document;
};

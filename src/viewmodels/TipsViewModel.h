#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/Command.h"
#include "viewmodels/ObservableObject.h"

#include <QPointer>
#include <QQueue>
#include <QString>

// The tips strip at the foot of the team column: one message at a time
// from a first-in first-out queue.
// Not final: Qt 6.4 registers a default-constructible QML type by deriving from it.
class TipsViewModel : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(QString TipsText READ TipsText NOTIFY TipsTextChanged)
    Q_PROPERTY(bool IsVisible READ IsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(Command* NextCommand READ NextCommand CONSTANT)
    Q_PROPERTY(Command* CloseCommand READ CloseCommand CONSTANT)

public:
    // A text is not queued while the queue already holds more than this many.
    static constexpr qsizetype kMaxQueuedBeforeReject = 500;

    using ObservableObject::ObservableObject;

    QString TipsText() const { return m_tipsText; }
    bool IsVisible() const { return m_isVisible; }

    Command* NextCommand();
    Command* CloseCommand();

    // Queues text (after emptying the queue unless keepQueued); a text already
    // queued is not queued twice. The first tip of an idle strip is shown.
    void ShowTip(const QString& text, bool keepQueued);
    // Shows the next queued text on the UI thread, without waiting for it.
    void ShowNextTip();
    void Close();

Q_SIGNALS:
    void TipsTextChanged();
    void IsVisibleChanged();

private:
    void SetTipsText(const QString& value)
    {
        SET_PROPERTY(m_tipsText, value, &TipsViewModel::TipsTextChanged);
    }
    void SetIsVisible(bool value) { SET_PROPERTY(m_isVisible, value, &TipsViewModel::IsVisibleChanged); }

    QQueue<QString> m_queue;
    QString m_tipsText = QStringLiteral("");
    bool m_isVisible = false;

    QPointer<Command> m_nextCommand;
    QPointer<Command> m_closeCommand;
};

#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/Command.h"
#include "viewmodels/ObservableObject.h"

#include <QPointer>
#include <QString>
#include <functional>

// The confirmation overlay: a question with cancel and confirm, each running
// the action its caller supplied.
// Not final: Qt 6.4 registers a default-constructible QML type by deriving from it.
class ConfirmDialogViewModel : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(QString Message READ Message WRITE SetMessage NOTIFY MessageChanged)
    Q_PROPERTY(bool IsVisible READ IsVisible WRITE SetIsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(Command* ConfirmCommand READ ConfirmCommand CONSTANT)
    Q_PROPERTY(Command* CancelCommand READ CancelCommand CONSTANT)

public:
    using Action = std::function<void()>;
    using ObservableObject::ObservableObject;

    QString Message() const { return m_message; }
    void SetMessage(const QString& value)
    {
        m_messageSource = {};
        SET_PROPERTY(m_message, value, &ConfirmDialogViewModel::MessageChanged);
    }
    // The question made by source, which makes it anew when the operator's
    // language changes.
    void SetMessage(std::function<QString()> source)
    {
        m_messageSource = std::move(source);
        Retranslate();
    }
    void Retranslate()
    {
        if (m_messageSource) {
            SET_PROPERTY(m_message, m_messageSource(), &ConfirmDialogViewModel::MessageChanged);
        }
    }
    bool IsVisible() const { return m_isVisible; }
    void SetIsVisible(bool value)
    {
        SET_PROPERTY(m_isVisible, value, &ConfirmDialogViewModel::IsVisibleChanged);
    }
    // Either action may be empty: the button then only hides the dialog.
    void SetConfirmAction(Action action) { m_confirmAction = std::move(action); }
    void SetCancelAction(Action action) { m_cancelAction = std::move(action); }

    Command* ConfirmCommand();
    Command* CancelCommand();

Q_SIGNALS:
    void MessageChanged();
    void IsVisibleChanged();

private:
    // Runs a copy: the action may set new actions or reopen the dialog.
    void HideAndRun(Action action);

    QString m_message = QStringLiteral("");
    std::function<QString()> m_messageSource;
    bool m_isVisible = false;
    Action m_confirmAction;
    Action m_cancelAction;

    QPointer<Command> m_confirmCommand;
    QPointer<Command> m_cancelCommand;
};

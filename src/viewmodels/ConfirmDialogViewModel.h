#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/Command.h"
#include "viewmodels/ObservableObject.h"

#include <QPointer>
#include <QString>
#include <functional>

// The confirmation overlay: a question with cancel and confirm, each running
// the action its caller supplied, and optionally a second choice between
// them (ending one team, or every headset). The confirm button, the default,
// may carry the caller's own words ("结束本队（3 台）"); empty, the view
// says "确定". A new question clears the words and the second choice.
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
    Q_PROPERTY(QString ConfirmText READ ConfirmText NOTIFY ChoicesChanged)
    Q_PROPERTY(QString AlternativeText READ AlternativeText NOTIFY ChoicesChanged)
    Q_PROPERTY(bool HasAlternative READ HasAlternative NOTIFY ChoicesChanged)
    Q_PROPERTY(Command* AlternativeCommand READ AlternativeCommand CONSTANT)

public:
    using Action = std::function<void()>;
    using ObservableObject::ObservableObject;

    QString Message() const { return m_message; }
    void SetMessage(const QString& value)
    {
        ClearChoices();
        m_messageSource = {};
        SET_PROPERTY(m_message, value, &ConfirmDialogViewModel::MessageChanged);
    }
    // The question made by source, which makes it anew when the operator's
    // language changes.
    void SetMessage(std::function<QString()> source)
    {
        ClearChoices();
        m_messageSource = std::move(source);
        Retranslate();
    }
    void Retranslate();
    QString ConfirmText() const { return m_confirmText; }
    QString AlternativeText() const { return m_alternativeText; }
    bool HasAlternative() const { return !m_alternativeText.isEmpty(); }
    // The confirm button's words, made anew when the language changes.
    void SetConfirmText(std::function<QString()> text);
    // A second choice beside cancel and confirm: its words and its action.
    void SetAlternative(std::function<QString()> text, Action action);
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
    Command* AlternativeCommand();

Q_SIGNALS:
    void MessageChanged();
    void IsVisibleChanged();
    void ChoicesChanged();

private:
    // Runs a copy: the action may set new actions or reopen the dialog.
    void HideAndRun(Action action);
    void ClearChoices();

    QString m_message = QStringLiteral("");
    std::function<QString()> m_messageSource;
    bool m_isVisible = false;
    Action m_confirmAction;
    Action m_cancelAction;
    std::function<QString()> m_confirmTextSource;
    std::function<QString()> m_alternativeTextSource;
    Action m_alternativeAction;
    QString m_confirmText;
    QString m_alternativeText;

    QPointer<Command> m_confirmCommand;
    QPointer<Command> m_cancelCommand;
    QPointer<Command> m_alternativeCommand;
};

#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <functional>

#include <qcorotask.h>

// A parameterless command a view binds to: Execute() from QML, CanExecute
// for enabling the control.
class Command : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(bool CanExecute READ CanExecute NOTIFY CanExecuteChanged)
public:
    using QObject::QObject;
    virtual bool CanExecute() const { return true; }
    Q_INVOKABLE virtual void Execute() = 0;

Q_SIGNALS:
    void CanExecuteChanged();
};

// Runs a plain action; always executable.
class RelayCommand final : public Command
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
public:
    RelayCommand(std::function<void()> action, QObject* parent) : Command(parent), m_action(std::move(action))
    {
    }
    void Execute() override { m_action(); }

private:
    std::function<void()> m_action;
};

// Runs a coroutine; not executable while its previous run is in progress.
class AsyncCommand final : public Command
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
public:
    AsyncCommand(std::function<QCoro::Task<void>()> action, QObject* parent)
        : Command(parent), m_action(std::move(action))
    {
    }
    bool CanExecute() const override { return !m_running; }
    bool IsRunning() const { return m_running; }
    void Execute() override;
    // Starts a run and completes when it ends; does nothing while one runs.
    QCoro::Task<void> ExecuteAsync();

private:
    void SetRunning(bool running);

    std::function<QCoro::Task<void>()> m_action;
    bool m_running = false;
};

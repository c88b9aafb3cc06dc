#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <coroutine>

// co_await PreciseDelay(owner, delay): waits on a precise single-shot timer,
// a child of owner (a coarse timer may fire 5 % early, ending a 5 s pause at
// 4.75 s). The wait also ends when owner goes, so a coroutine outlived by
// its owner resumes (and finds its owner gone) instead of staying suspended
// for ever.
class PreciseDelay
{
public:
    PreciseDelay(QObject* owner, std::chrono::milliseconds delay, QString name = {})
        : m_owner(owner), m_delay(delay), m_name(std::move(name))
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        auto* timer = new QTimer(m_owner);
        timer->setObjectName(m_name);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, awaiting] {
            // Nothing else may resume this wait once it has ended.
            QObject::disconnect(timer, nullptr, nullptr, nullptr);
            timer->deleteLater();
            awaiting.resume();
        });
        QObject::connect(timer, &QObject::destroyed, [awaiting] { awaiting.resume(); });
        timer->start(m_delay);
    }
    void await_resume() const noexcept {}

private:
    QObject* m_owner;
    std::chrono::milliseconds m_delay;
    QString m_name;
};

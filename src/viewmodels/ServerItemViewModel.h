/*
 * Exposes one configured server to QML as properties. Name, path and arguments are fixed at
 * construction, and IsRunning is the one property with a setter. Each change of IsRunning emits
 * IsRunningChanged, which the launcher list listens to in order to keep its running count.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "models/ServerLauncherConfig.h"
#include "viewmodels/ObservableObject.h"

#include <QColor>
#include <QString>

// One configured content server of the launcher list.
class ServerItemViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(QString Name READ Name NOTIFY NameChanged)
    Q_PROPERTY(QString Path READ Path NOTIFY PathChanged)
    Q_PROPERTY(QString Arguments READ Arguments NOTIFY ArgumentsChanged)
    Q_PROPERTY(bool IsRunning READ IsRunning WRITE SetIsRunning NOTIFY IsRunningChanged)
    Q_PROPERTY(QString StatusText READ StatusText NOTIFY StatusTextChanged)
    Q_PROPERTY(QColor StatusColor READ StatusColor NOTIFY StatusColorChanged)
    Q_PROPERTY(QColor StatusBackground READ StatusBackground NOTIFY StatusBackgroundChanged)
    Q_PROPERTY(QString ProcessInfo READ ProcessInfo NOTIFY ProcessInfoChanged)
    Q_PROPERTY(bool CanStart READ CanStart NOTIFY CanStartChanged)
    Q_PROPERTY(bool CanStop READ CanStop NOTIFY CanStopChanged)

public:
    explicit ServerItemViewModel(const ServerItemConfig& config, QObject* parent = nullptr);

    QString Name() const { return m_name; }
    QString Path() const { return m_path; }
    QString Arguments() const { return m_arguments; }
    bool IsRunning() const { return m_isRunning; }
    void SetIsRunning(bool value)
    {
        // Any change here reaches ServerLauncherViewModel::UpdateRunningCount through the
        // connection made in LoadConfig.
        SET_PROPERTY(m_isRunning, value, &ServerItemViewModel::IsRunningChanged);
    }
    // The text is looked up through tr on every read, so emitting StatusTextChanged in Retranslate
    // is enough for views to show the new language.
    QString StatusText() const { return tr("未运行"); }
    // The operator's language changed.
    void Retranslate() { Q_EMIT StatusTextChanged(); }
    QColor StatusColor() const { return m_statusColor; }
    QColor StatusBackground() const { return m_statusBackground; }
    QString ProcessInfo() const { return m_processInfo; }
    bool CanStart() const { return m_canStart; }
    bool CanStop() const { return m_canStop; }

Q_SIGNALS:
    void NameChanged();
    void PathChanged();
    void ArgumentsChanged();
    void IsRunningChanged();
    void StatusTextChanged();
    void StatusColorChanged();
    void StatusBackgroundChanged();
    void ProcessInfoChanged();
    void CanStartChanged();
    void CanStopChanged();

private:
    QString m_name;
    QString m_path;
    QString m_arguments;
    bool m_isRunning = false;
    // The item starts grey on a transparent background, with empty process info, startable and not
    // stoppable; nothing in this class writes these fields afterwards.
    QColor m_statusColor = QColor(0x80, 0x80, 0x80);
    QColor m_statusBackground = QColor(Qt::transparent);
    QString m_processInfo = QStringLiteral("");
    bool m_canStart = true;
    bool m_canStop = false;
};

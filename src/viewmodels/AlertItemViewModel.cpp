/*
 * Presents one alert for display: translated labels for its kind and subject, its message, and the
 * time it was raised as HH:mm:ss. Retranslate re-reads the message from the alert's own callback
 * and then emits TextsChanged so that every bound text is fetched again.
 */
#include "viewmodels/AlertItemViewModel.h"

#include "protocol/DisplayText.h"

AlertItemViewModel::AlertItemViewModel(Alert alert, QDateTime raisedAt, QObject* parent)
    : ObservableObject(parent), m_alert(std::move(alert)), m_raisedAt(std::move(raisedAt))
{
}

void AlertItemViewModel::Retranslate()
{
    // An alert without a Retranslated callback keeps its message, but TextsChanged still fires so
    // the kind and subject labels switch language.
    if (m_alert.Retranslated) {
        m_alert.Message = m_alert.Retranslated();
    }
    Q_EMIT TextsChanged();
}

QString AlertItemViewModel::KindText() const
{
    switch (m_alert.Kind) {
    case AlertKind::HeadsetLost:
        return tr("设备断开");
    case AlertKind::LowBattery:
        return tr("电量过低");
    case AlertKind::BridgeLost:
        return tr("桥接断开");
    case AlertKind::CommandNotSent:
        return tr("命令未发送");
    case AlertKind::StartFailed:
        return tr("启动失败");
    case AlertKind::CloseFailed:
        return tr("结束失败");
    case AlertKind::SaveFailed:
        return tr("保存失败");
    }
    // Reached only for a Kind value outside the listed cases, giving an empty label.
    return {};
}

QString AlertItemViewModel::SubjectText() const
{
    switch (m_alert.Subject) {
    case AlertSubject::Headset:
        return tr("设备 %1").arg(DisplayText(m_alert.SubjectId, kShownSubjectChars));
    case AlertSubject::Team:
        return tr("队伍 %1").arg(DisplayText(m_alert.SubjectId, kShownSubjectChars));
    case AlertSubject::None:
        break;
    }
    // AlertSubject::None gives an empty subject text rather than a label.
    return QStringLiteral("");
}

QString AlertItemViewModel::Message() const
{
    return DisplayText(m_alert.Message);
}

QString AlertItemViewModel::TimeText() const
{
    return m_raisedAt.toString(QStringLiteral("HH:mm:ss"));
}

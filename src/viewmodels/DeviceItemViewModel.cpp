/*
 * Holds one headset row's state, and each setter emits its change signal only when the value
 * really differs. SetDeviceInfo fills the row's identity from the server's connection record.
 * UpdateDeviceInfo takes the serial, battery and charging flag from a state report. MarkReported
 * and RefreshLiveness turn the time since the last report into the stale flag and a count of
 * silent seconds. SetActivity records what the owning list decides the headset is doing. The
 * battery level is kept as reported and is turned into a clamped whole percent only when it is
 * read.
 */
#include "viewmodels/DeviceItemViewModel.h"

#include "viewmodels/ShownText.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kDisplayPrefix = QStringLiteral("Device: ");

// A level that went missing and came back as NaN is not a change.
bool SameLevel(const std::optional<float>& a, const std::optional<float>& b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    if (!a) {
        return true;
    }
    // NaN never equals NaN, so without the isnan test every NaN report would emit
    // BatteryLevelChanged again.
    return *a == *b || (std::isnan(*a) && std::isnan(*b));
}

} // namespace

QString DeviceItemViewModel::FormatSequence(int clientId)
{
    // This zero-pads to width 3: 7 gives "007" and 42 gives "042". A wider number such as 1234 is
    // kept whole.
    return QStringLiteral("%1").arg(clientId, 3, 10, QLatin1Char('0'));
}

QString DeviceItemViewModel::DeviceSnText() const
{
    // The serial is the headset's own text: shown escaped and bounded, kept
    // as sent for merging rows and for the launch parameters.
    return ShownText(m_deviceId.trimmed().isEmpty() ? m_displayText : m_deviceId, kShownSerialChars);
}

void DeviceItemViewModel::SetDeviceInfo(const HmdSocketClientInfo& client)
{
    SET_PROPERTY(m_clientId, client.Id, &DeviceItemViewModel::ClientIdChanged);
    SET_PROPERTY(m_displayText, kDisplayPrefix + QString::number(client.Id),
                 &DeviceItemViewModel::DisplayTextChanged);
    SET_PROPERTY(m_sequenceText, FormatSequence(client.Id), &DeviceItemViewModel::SequenceTextChanged);
    // DeviceSnText falls back to the display text while the serial is blank, so it is announced
    // again whenever the display text may have changed.
    Q_EMIT DeviceSnTextChanged();
}

void DeviceItemViewModel::UpdateDeviceInfo(const std::optional<HmdState>& state)
{
    if (!state) {
        return;
    }
    const QString serial = state->equipment_sn.isNull() ? QStringLiteral("") : state->equipment_sn;
    SET_PROPERTY(m_deviceId, serial, &DeviceItemViewModel::DeviceIdChanged);
    // This replaces the client-number text that SetDeviceInfo set. A blank serial leaves only the
    // prefix.
    SET_PROPERTY(m_displayText, kDisplayPrefix + serial, &DeviceItemViewModel::DisplayTextChanged);
    SetBatteryLevel(state->headset_battery);
    SetIsCharging(state->is_charge);
    Q_EMIT DeviceSnTextChanged();
}

void DeviceItemViewModel::SetBatteryLevel(std::optional<float> value)
{
    if (SameLevel(m_batteryLevel, value)) {
        return;
    }
    m_batteryLevel = value;
    Q_EMIT BatteryLevelChanged();
}

void DeviceItemViewModel::SetIsCharging(std::optional<bool> value)
{
    SET_PROPERTY(m_isCharging, value, &DeviceItemViewModel::IsChargingChanged);
}

QVariant DeviceItemViewModel::BatteryLevelValue() const
{
    // A missing level reaches QML as an invalid QVariant, which the view can tell apart from a
    // real 0.
    return m_batteryLevel ? QVariant(*m_batteryLevel) : QVariant();
}

QVariant DeviceItemViewModel::IsChargingValue() const
{
    return m_isCharging ? QVariant(*m_isCharging) : QVariant();
}

int DeviceItemViewModel::BatteryPercent() const
{
    return PercentOf(m_batteryLevel);
}

int DeviceItemViewModel::PercentOf(std::optional<float> level)
{
    if (!level || !std::isfinite(*level)) {
        return -1;
    }
    // Headsets report a fraction (0.75); a value above 1 is read as a percent.
    const float value = *level <= 1.0f ? *level * 100.0f : *level;
    return static_cast<int>(std::lround(std::clamp(value, 0.0f, 100.0f)));
}

bool DeviceItemViewModel::IsBatteryLow() const
{
    const int percent = BatteryPercent();
    // An unknown level (-1) never counts as low.
    return percent >= 0 && percent < kLowBatteryPercent;
}

void DeviceItemViewModel::MarkReported(std::int64_t reportedAtMs)
{
    m_lastReportMs = reportedAtMs;
    RefreshLiveness(reportedAtMs);
}

void DeviceItemViewModel::RefreshLiveness(std::int64_t nowMs)
{
    // If nowMs is earlier than the last report, the silence is clamped to zero. Example: last
    // report at 10000 and nowMs at 16500 gives 6500 ms, which is stale, so SilentSeconds is 6. At
    // 14000 the silence is 4000 ms, which is not stale, so SilentSeconds is 0.
    const std::int64_t silentMs = std::max<std::int64_t>(0, nowMs - m_lastReportMs);
    const bool stale = silentMs > kStaleAfterMs;
    SET_PROPERTY(m_silentSeconds, stale ? static_cast<int>(silentMs / 1000) : 0,
                 &DeviceItemViewModel::SilentSecondsChanged);
    SET_PROPERTY(m_isStale, stale, &DeviceItemViewModel::IsStaleChanged);
}

void DeviceItemViewModel::SetActivity(Activity activity, const QString& teamId)
{
    // A lost row keeps the activity and team it had. GetActivity reports Lost on top of them.
    if (m_isLost) {
        return;
    }
    // Free always drops the team, so a free row never shows a team id.
    const QString team = activity == Activity::Free ? QStringLiteral("") : teamId;
    if (m_activity == activity && m_teamId == team) {
        return;
    }
    m_activity = activity;
    m_teamId = team;
    Q_EMIT ActivityChanged();
}

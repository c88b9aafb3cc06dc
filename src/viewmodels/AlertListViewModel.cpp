/*
 * Keeps the operator's open alerts. Raise puts each new one at the head of a bounded list, counts
 * it against its headset or team, and gathers it into a pending toast that a scheduled
 * AnnounceGathered sends. Acknowledge and AcknowledgeAll take alerts out and lower the counts.
 * OpenCount is the listed items plus m_unlistedCount, so alerts pushed off the list still count as
 * open until AcknowledgeAll. The per-subject hashes feed OpenHeadsets and OpenTeams, whose change
 * signals fire only when an id enters or leaves a set.
 */
#include "viewmodels/AlertListViewModel.h"

#include <QTimer>

AlertListViewModel::AlertListViewModel(QObject* parent) : AlertListViewModel(Options(), parent) {}

AlertListViewModel::AlertListViewModel(Options options, QObject* parent)
    : ObservableObject(parent), m_options(std::move(options)),
      m_alerts(new ViewModelList<AlertItemViewModel>(this))
{
    // The defaults make a plain construction work: the clock gives local time now, and the
    // scheduler uses a single-shot Qt timer whose context is this list, so a pending announcement
    // does not run after the list is gone.
    if (!m_options.clock) {
        m_options.clock = [] { return QDateTime::currentDateTime(); };
    }
    if (!m_options.scheduler) {
        m_options.scheduler = [this](int delayMs, std::function<void()> action) {
            QTimer::singleShot(delayMs, this, std::move(action));
        };
    }
}

void AlertListViewModel::Raise(const Alert& alert)
{
    // Newest first; beyond kListed the oldest leaves the list but stays open.
    m_alerts->Insert(0, new AlertItemViewModel(alert, m_options.clock()));
    // With kListed at 200, the 201st open alert pushes the oldest listed one out. That alert is
    // only counted in m_unlistedCount, and its subject count stays, so it remains open.
    if (m_alerts->Count() > kListed) {
        m_alerts->RemoveAt(m_alerts->Count() - 1);
        ++m_unlistedCount;
        Q_EMIT UnlistedCountChanged();
    }
    Q_EMIT OpenCountChanged();
    Count(alert, +1);
    Q_EMIT AlertRaised(alert);

    // Only the first alert of a burst schedules an announcement; later alerts raised before it
    // runs only raise m_unannouncedCount. For example, three alerts within kToastGatherMs give one
    // toast with the first alert's message and a note of 2 more.
    if (m_unannouncedCount++ == 0) {
        m_firstUnannounced = alert;
        m_options.scheduler(kToastGatherMs, [this] { AnnounceGathered(); });
    }
}

void AlertListViewModel::AnnounceGathered()
{
    // Resetting the count here lets the next Raise schedule a fresh toast.
    const int count = std::exchange(m_unannouncedCount, 0);
    if (count == 0) {
        return;
    }
    // Told in the language of the moment it is announced.
    const Alert first = std::exchange(m_firstUnannounced, Alert());
    QString message = first.Retranslated ? first.Retranslated() : first.Message;
    if (count > 1) {
        message += tr("（另有 %1 条新提醒，见“提醒”）").arg(count - 1);
    }
    Q_EMIT OnToastRequested(message, false);
}

void AlertListViewModel::Acknowledge(AlertItemViewModel* alert)
{
    // A null alert or one not in the list is ignored, so acknowledging the same item twice changes
    // nothing.
    const int index = alert ? m_alerts->IndexOf(alert) : -1;
    if (index < 0) {
        return;
    }
    // The record is taken before the item leaves the list, and Count works from that copy.
    const Alert record = alert->Record();
    m_alerts->RemoveAt(index);
    Q_EMIT OpenCountChanged();
    Count(record, -1);
}

void AlertListViewModel::Retranslate()
{
    for (AlertItemViewModel* alert : m_alerts->Items()) {
        alert->Retranslate();
    }
}

void AlertListViewModel::AcknowledgeAll()
{
    if (OpenCount() == 0) {
        return;
    }
    m_alerts->Clear();
    if (std::exchange(m_unlistedCount, 0) != 0) {
        Q_EMIT UnlistedCountChanged();
    }
    Q_EMIT OpenCountChanged();
    // Both hashes are emptied in one go, including counts that belong to unlisted alerts; a signal
    // fires only for a set that held ids.
    if (!std::exchange(m_openHeadsets, {}).isEmpty()) {
        Q_EMIT OpenHeadsetsChanged();
    }
    if (!std::exchange(m_openTeams, {}).isEmpty()) {
        Q_EMIT OpenTeamsChanged();
    }
}

AlertListViewModel::SubjectCounts* AlertListViewModel::CountsFor(AlertSubject subject)
{
    switch (subject) {
    case AlertSubject::Headset:
        return &m_openHeadsets;
    case AlertSubject::Team:
        return &m_openTeams;
    case AlertSubject::None:
        break;
    }
    return nullptr;
}

void AlertListViewModel::Count(const Alert& alert, int delta)
{
    // Alerts about the console, or whose id is blank after trimming, are not counted.
    SubjectCounts* counts = CountsFor(alert.Subject);
    const QString id = alert.SubjectId.trimmed();
    if (!counts || id.isEmpty()) {
        return;
    }
    int& open = (*counts)[id];
    open += delta;
    // Only a subject's first alert or its last acknowledgement changes the set.
    const bool changed = open <= 0 || open == delta;
    if (open <= 0) {
        counts->remove(id);
    }
    if (!changed) {
        return;
    }
    if (counts == &m_openHeadsets) {
        Q_EMIT OpenHeadsetsChanged();
    } else {
        Q_EMIT OpenTeamsChanged();
    }
}

QSet<QString> AlertListViewModel::OpenHeadsets() const
{
    const QList<QString> keys = m_openHeadsets.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

QSet<QString> AlertListViewModel::OpenTeams() const
{
    const QList<QString> keys = m_openTeams.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// The command is made on first request with this as its parent, and made again if the QPointer
// finds the previous one deleted.
Command* AlertListViewModel::LazyCommand(QPointer<Command>& slot, std::function<void()> action)
{
    if (!slot) {
        slot = new RelayCommand(std::move(action), this);
    }
    return slot;
}

Command* AlertListViewModel::ToggleCommand()
{
    return LazyCommand(m_toggleCommand, [this] { SetIsVisible(!m_isVisible); });
}

Command* AlertListViewModel::CloseCommand()
{
    return LazyCommand(m_closeCommand, [this] { SetIsVisible(false); });
}

Command* AlertListViewModel::AcknowledgeAllCommand()
{
    return LazyCommand(m_acknowledgeAllCommand, [this] { AcknowledgeAll(); });
}

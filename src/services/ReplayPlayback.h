#pragma once

#include "models/ContentSnapshot.h"
#include "services/ReplayIndex.h"

#include <QFile>
#include <QString>
#include <memory>

// An opened replay file: its index, and the state of one session at any
// moment. A moment is found through the index and read from the few chunks
// that cover the seconds before it, so seeking costs the same anywhere in a
// day. Not thread-safe: one user at a time (the replay's own thread).
class ReplayPlayback
{
public:
    // A player unseen this long is no longer shown, as on the live map.
    static constexpr std::int64_t kPlayerLifetimeMs = 3000;

    // Opens and indexes path; Index().Ok says whether it worked.
    explicit ReplayPlayback(const QString& path);
    // Opens path for the one session focus names: its index holds that
    // session (and where every chunk lies) and is ready long before a whole
    // day's would be.
    ReplayPlayback(const QString& path, const ReplayFocus& focus);

    const ReplayIndex& Index() const { return m_index; }
    QString Path() const { return m_file.fileName(); }

    // The session at timeMs as one snapshot of its team: stage and area,
    // players with their last position within kPlayerLifetimeMs.
    ContentSnapshot StateAt(const ReplaySessionInfo& session, std::int64_t timeMs);

private:
    QFile m_file;
    ReplayIndex m_index;
};

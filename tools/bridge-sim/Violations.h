#pragma once

#include "messages.pb.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// Faults a content's bridge server can make that the console cannot cope
// with, sent on purpose so that bridge-check can be seen to find each one.
// Every fault but the content name and the undecodable snapshot comes as a
// team of its own, beside the simulated teams, so the faults never hide one
// another.
class Violations final
{
public:
    enum class Kind
    {
        EmptyTeamId,
        DuplicateTeamId,
        NoContentId,
        EmptyPlayerId,
        UnknownStage,
        UnknownArea,
        Backwards,
        Undecodable,
        ContentName,
        BadUtf8,
        HostileText,
    };

    // The names --violate takes, in the order above.
    static QStringList Names();
    // "all", or names separated by commas; nothing when a name is unknown
    // (unknown then holds it).
    static std::optional<Violations> Parse(const QStringList& values, QString* unknown = nullptr);

    bool IsEmpty() const { return m_kinds.isEmpty(); }
    bool Has(Kind kind) const { return m_kinds.contains(kind); }
    QStringList Active() const;

    // Adds the faulty teams to a snapshot; tick counts the snapshots sent.
    // stage and area name one place that the stage export knows.
    void Apply(SyncContentData& snapshot, std::int64_t tick, const QString& stage, const QString& area) const;
    // A snapshot body that does not decode as SyncContentData.
    static QByteArray UndecodableBody();
    // Bytes to append to an encoded snapshot when BadUtf8 is on (empty
    // otherwise): one more team whose texts are not UTF-8, the way a
    // careless encoder writes them (a player name with an emoji as two
    // CESU-8 surrogates, a team name with an overlong "/"). Appended to the
    // encoding, the team joins the snapshot's teams, which the bridge schema
    // itself could not have written.
    QByteArray ExtraBody() const;

private:
    QSet<Kind> m_kinds;
};

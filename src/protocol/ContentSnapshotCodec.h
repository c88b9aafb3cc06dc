#pragma once

#include "concurrency/ArenaPool.h"
#include "models/ContentSnapshot.h"

#include <QByteArrayView>
#include <memory>

class ReceivedContentData;

// Reads the bridge's snapshot bodies (message id 501). Texts are taken as
// they come: bytes that are not UTF-8 become U+FFFD in the text they belong
// to; the snapshot itself is still read.
namespace ContentSnapshotCodec {

// Parses body onto an arena from pool. An empty body is no snapshot
// (nullptr); bytes that are not a whole snapshot raise
// SyncMessageCodec::ParseError.
std::shared_ptr<const ReceivedContentData> Decode(QByteArrayView body, ArenaPool& pool);

// The plain record of a parsed snapshot.
ContentSnapshot ToSnapshot(const ReceivedContentData& message);

// Whether the parsed snapshot lists no team at all.
bool HasNoTeams(const ReceivedContentData& message);

} // namespace ContentSnapshotCodec

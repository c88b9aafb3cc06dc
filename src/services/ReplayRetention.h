#pragma once

#include <QDate>
#include <QStringList>
#include <cstdint>

// Keeps the replays folder within the operator's limits: whole day files go,
// the oldest day first, first those older than the days kept, then as many
// as it takes to bring the folder under its size. Today's file stays.
namespace ReplayRetention {

// Returns the names of the files removed.
QStringList Apply(const QString& folder, QDate today, int keepDays, std::int64_t maxBytes);

} // namespace ReplayRetention

#pragma once

#include <QString>
#include <cstdint>

// Writes one recorded session as a replay file of its own: the session's
// events (and the venue's alerts while it ran) from the day's file, in the
// same format, so that another console opens it as it would a day. The
// file at outPath is replaced only once the new one is complete.
namespace ReplaySessionExport {

// Empty on success; otherwise why it failed.
QString Export(const QString& dayFilePath, std::uint32_t session, const QString& outPath);

} // namespace ReplaySessionExport

#pragma once

#include "models/HmdMessages.h"

#include <QString>
#include <cstdint>

// The console's requests to a headset, each kind built here and nowhere
// else: the given "uuid", "id" 0, "timeout" 10, the kind's "params" and its
// "function" name, wrapped in the request envelope. The caller draws the
// identifier, so that the flows' own identifier source decides it.
class HmdRequestBuilder
{
public:
    static RPCRequest Open(const QString& uuid, OpenLibrary params);
    static RPCRequest Close(const QString& uuid, CloseLibrary params);

    // What the console asks headsets to open and close: Android packages.
    static inline const QString kApkType = QStringLiteral("apk");
    // Written into every request; the console's own wait does not read it.
    static constexpr std::int32_t kTimeoutSeconds = 10;
};

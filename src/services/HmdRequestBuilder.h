#pragma once

#include "models/HmdMessages.h"

#include <QString>

// The console's requests to a headset, each with a fresh "uuid".
class HmdRequestBuilder
{
public:
    // Starts an application package, handing it its launch-parameter text.
    static RPCRequest OpenLibrary(const QString& packageName, const QString& extra);
    static RPCRequest CloseLibrary(const QString& packageName);
};

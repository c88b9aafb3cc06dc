#pragma once

#include "models/Alert.h"

// Where a view model reports a failure the operator must acknowledge. The
// alert list keeps it until acknowledged and marks what it concerns; a
// toast may still announce it first. UI thread only.
class IAlertSink
{
public:
    virtual ~IAlertSink() = default;
    virtual void Raise(const Alert& alert) = 0;
};

#pragma once

#include "models/ContentArgsData.h"

#include <QString>
#include <string>

// The two text forms of the launch parameters.
namespace LaunchParameterCodec {

// The compact JSON object of the technical settings.
std::string WriteJsonData(const ContentArgsDataJsonData& data);

// Package form, the "extra" of an open request: one compact JSON object with
// the fifteen text members (absent ones left out) followed by "jsonData", a
// string holding the technical settings' JSON text.
QString ToApkArgs(const ContentArgsData& args);

// Executable form: name "value" pairs separated by blanks, values unescaped,
// then jsonData and the settings' JSON text with its quotes backslashed.
QString ToExeArgs(const ContentArgsData& args);

} // namespace LaunchParameterCodec

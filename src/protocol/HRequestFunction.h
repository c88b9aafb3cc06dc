#pragma once

// The wire names ("function") of the requests on a headset connection. The
// console sends two kinds and recognises one that headsets send; the names
// are fixed by the headsets' software, so they are constants, not settings.
namespace HRequestFunction {

// Console to headset: start an application package.
inline constexpr char kOpenLibrary[] = "module/openLibrary";
// Console to headset: end an application package.
inline constexpr char kCloseLibrary[] = "module/closeLibrary";
// Headset to console: the headset's state report.
inline constexpr char kDeviceStatus[] = "module/deviceStatus";

} // namespace HRequestFunction

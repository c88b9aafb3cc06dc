#!/usr/bin/env bash
# Compiles the console's Windows platform code with the MinGW-w64 cross
# compiler: syntax and types against the Win32 headers and Qt's headers,
# nothing linked. Debian's Qt headers come from its Linux build of the same
# Qt version; they describe the same classes on Windows, which is all these
# files use. Checked: every file under src/platform/windows, and the shared
# platform files whose Windows branch picks them.
# Needs g++-mingw-w64-x86-64 (a tool of the checks only: .ci/run installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
CXX="${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}"
if ! command -v "$CXX" > /dev/null; then
  echo "check-windows: $CXX not found; install g++-mingw-w64-x86-64" >&2
  exit 1
fi
# Qt's headers as system headers, so their warnings are not ours.
QT_INCLUDE="$(pkg-config --variable=includedir Qt6Core)"
QT_FLAGS=(-isystem "$QT_INCLUDE" -isystem "$QT_INCLUDE/QtCore" -isystem "$QT_INCLUDE/QtNetwork")
# The warnings and definitions of the console's own build (quvan_options).
FLAGS=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wno-missing-field-initializers -Werror
       -DQT_NO_KEYWORDS -DQT_NO_CAST_FROM_BYTEARRAY -DQT_NO_URL_CAST_FROM_STRING -DQT_USE_QSTRINGBUILDER
       -Isrc "${QT_FLAGS[@]}")

failed=0
for file in src/platform/windows/*.cpp src/platform/*.cpp; do
  if "$CXX" "${FLAGS[@]}" "$file"; then
    echo "check-windows: $file ok"
  else
    echo "check-windows: $file FAILED" >&2
    failed=1
  fi
done
exit "$failed"

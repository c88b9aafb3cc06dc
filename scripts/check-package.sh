#!/usr/bin/env bash
# Proves the Debian package on this machine: builds it, installs it with apt,
# starts the installed console offscreen and inside a private network
# namespace, for users whose homes are fresh folders (root twice, then an
# unprivileged operator), and checks that it keeps setting.json and its run
# logs in the user's folders across a restart and answers a headset on port
# 12345. Removes the package again at the end.
# Needs root (or sudo) for apt. Extra arguments go to scripts/package.sh.
set -euo pipefail
SCRIPT="$(realpath "$0")"
cd "$(dirname "$SCRIPT")/.."

readonly PACKAGE=quvan-console
readonly HEADSET_PORT=12345
readonly PROBE_UUID=c0ffee15
readonly START_LIMIT_S=20

# The console and the probe run inside the namespace: both parts are this script.
if [ "${1:-}" = "--inside" ]; then
  work="$2"
  cd "$work"
  "$PACKAGE" >"$work/console.out" 2>&1 &
  console=$!
  answer=""
  for _ in $(seq $((START_LIMIT_S * 5))); do
    if { exec 3<>"/dev/tcp/127.0.0.1/$HEADSET_PORT"; } 2>/dev/null; then
      # A headset's first word: a state report, which the console must answer.
      printf '{"request":{"uuid":"%s","function":"module/deviceStatus"}}\r\n' "$PROBE_UUID" >&3
      IFS= read -r -t 10 answer <&3 || true
      exec 3<&-
      break
    fi
    sleep 0.2
  done
  kill "$console" 2>/dev/null || true
  wait "$console" 2>/dev/null || true
  printf '%s\n' "$answer" >"$work/answer.txt"
  exit 0
fi

NETNS_RUN=scripts/netns-run.sh
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
apt_get() {
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=300 "$@"
}

last_work=""
fail() {
  echo "check-package: FAILED: $*" >&2
  if [ -f "$last_work/console.out" ]; then
    echo "--- console output (last 30 lines)" >&2
    tail -n 30 "$last_work/console.out" >&2
  fi
  exit 1
}

deb="$(scripts/package.sh "$@" | tail -n 1)"
echo "check-package: installing $deb"

home="$(mktemp -d)"
operator_home="$(mktemp -d)"
cleanup() {
  apt_get remove -y --purge "$PACKAGE" >/dev/null || true
  rm -rf "$home" "$operator_home"
}
trap cleanup EXIT
apt_get install -y "$deb" >/dev/null

installed="$(command -v "$PACKAGE")" || fail "$PACKAGE is not on the PATH after installing"
bin_folder="$(dirname "$installed")"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "/usr/share/applications/$PACKAGE.desktop" || fail "the desktop entry is not valid"
fi

config="$home/.config/$PACKAGE"
state_logs="$home/.local/state/$PACKAGE/logs"
mkdir -p "$home/work"
# run_console HOME [COMMAND PREFIX...]: one start of the installed console for
# that home; the part inside the namespace is this script, copied into HOME.
run_console() {
  local user_home="$1"
  shift
  last_work="$user_home/work"
  cp "$SCRIPT" "$user_home/check-package.sh"
  "$@" env -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_DATA_HOME HOME="$user_home" QT_QPA_PLATFORM=offscreen \
    "$NETNS_RUN" bash "$user_home/check-package.sh" --inside "$user_home/work"
}

# First start: defaults are created in the user's configuration folder.
run_console "$home"
grep -q "\"response\"" "$home/work/answer.txt" && grep -qF "\"uuid\":\"$PROBE_UUID\"" "$home/work/answer.txt" ||
  fail "no answer to the headset on port $HEADSET_PORT: '$(cat "$home/work/answer.txt")'"
[ -f "$config/setting.json" ] || fail "no setting.json in $config"
[ "$(grep -c '": ' "$config/setting.json")" -eq 22 ] || fail "setting.json does not hold the 22 settings"
[ ! -e "$bin_folder/setting.json" ] || fail "the installed console wrote $bin_folder/setting.json"
[ ! -e "$home/work/logs" ] || fail "the installed console wrote logs into its working folder"
ls "$state_logs"/*.txt >/dev/null 2>&1 || fail "no run log in $state_logs"
grep -q "Folders: setting.json in $config" "$state_logs"/*.txt || fail "the run log does not name its folders"
grep -q "then /usr/share/$PACKAGE" "$state_logs"/*.txt || fail "the installed sample data is not searched"

# Restart after an edit: the settings and the first run's log stay.
sed -i 's/"BridgeServerPort": 7799/"BridgeServerPort": 7800/' "$config/setting.json"
sleep 1 # each run's log file is named after its start second
run_console "$home"
grep -q '"BridgeServerPort": 7800' "$config/setting.json" || fail "the edited setting.json did not survive a restart"
grep -q "load setting: " "$home/work/console.out" && grep -q '"BridgeServerPort": 7800' "$home/work/console.out" ||
  fail "the restarted console did not load the edited settings"
[ "$(ls "$state_logs"/*.txt | wc -l)" -eq 2 ] || fail "expected one run log per start in $state_logs"
grep -qF "\"uuid\":\"$PROBE_UUID\"" "$home/work/answer.txt" || fail "no answer to the headset after the restart"

# An operator who may not write to the program folder: the case the user's
# folders are for (root above may write anywhere and is told by the installed tree).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  as_operator=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  mkdir -p "$operator_home/work"
  chown -R 65534:65534 "$operator_home"
  if "${as_operator[@]}" "$NETNS_RUN" test -w "$operator_home/work" 2>/dev/null; then
    run_console "$operator_home" "${as_operator[@]}"
    grep -qF "\"uuid\":\"$PROBE_UUID\"" "$operator_home/work/answer.txt" || fail "no answer to the headset for an operator"
    [ -f "$operator_home/.config/$PACKAGE/setting.json" ] || fail "no setting.json in an operator's ~/.config/$PACKAGE"
    ls "$operator_home/.local/state/$PACKAGE/logs/"*.txt >/dev/null 2>&1 || fail "no run log for an operator"
    echo "check-package: an unprivileged operator's start keeps its files in its own home too"
  else
    echo "check-package: no private network namespace for an unprivileged user here; operator start not checked"
  fi
fi

echo "check-package: the console answered the headset: $(cat "$home/work/answer.txt")"
echo "check-package: OK: $deb installs, keeps setting.json in ~/.config/$PACKAGE and logs in ~/.local/state/$PACKAGE/logs, answers a headset on port $HEADSET_PORT"

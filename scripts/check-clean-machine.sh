#!/usr/bin/env bash
# Proves the Debian package on a machine that has nothing but Debian 12:
# builds a minimal root (mmdebstrap --variant=apt bookworm), installs the
# .deb there with apt (Depends only, no Recommends), and starts the
# installed console under Xvfb inside a private network namespace, as an
# unprivileged user. Then it opens, one after the other, every panel and
# dialog an operator can open (the table below), checks after each one that
# the console still runs and that the screen shows it, and at the end that
# the console answers a headset on port 12345.
#
# Usage: scripts/check-clean-machine.sh [--deb FILE] [PACKAGE.SH ARGUMENTS...]
#   Without --deb the package is built first (scripts/package.sh).
#   QUVAN_CLEAN_MACHINE_CACHE  where the root tarball (remade after a week)
#                              and apt's downloaded packages are kept between
#                              runs (default build/clean-machine)
#   BUILD_DIR                  the build folder (default build); its
#                              simulators fill the console's lists
# Needs root (or sudo): mmdebstrap, chroot and mounts. The screenshots of the
# last run stay in $QUVAN_CLEAN_MACHINE_CACHE/last-run.
set -euo pipefail

# Every panel and dialog an operator can open, in the order they are opened:
#   name | opened within | open | close | least share of the window that changes, %
# "opened within" names an earlier row whose panel is opened first and closed
# after. Actions, separated by ";": "click X Y" and "hover X Y" in the
# window's coordinates (the window sits at the screen's top left corner, at
# its default size), "wheel X Y N" (N steps down), "key KEYS" (xdotool key
# names); all but the last action of an opening only lead to the panel. A
# panel counts as open when at least the given share of the window's pixels
# changed, and as closed again when the window looks as before.
readonly PANELS=(
  "configuration panel|-|click 1084 31|click 888 63|30"
  "executable file dialog (选择)|configuration panel|click 888 474|key Escape|8"
  "map file dialog (选择)|configuration panel|wheel 640 500 15; click 888 222|key Escape|8"
  "language list (界面语言)|configuration panel|wheel 640 500 15; click 510 541|key Escape|0.5"
  "alert list (提醒)|-|click 1012 31|click 1184 102|30"
  "log panel (日志)|-|click 1241 31|click 1184 102|30"
  "session history (场次记录)|-|click 1162 31|click 1184 102|30"
  "day list (session history)|session history (场次记录)|click 869 98|key Escape|0.5"
  "export file dialog (导出CSV)|session history (场次记录)|click 1107 102|key Escape|8"
  "map tab (大空间地图定位)|-|click 690 114|click 522 114|10"
  "team detail|-|click 200 160|click 200 160|3"
  "stage list (team detail)|team detail|click 212 696|key Escape|0.5"
  "area list (team detail)|team detail|click 212 732|key Escape|0.5"
  "confirmation dialog (结束)|team detail|click 354 660|key Escape|3"
  "net role list (网络角色)|-|click 948 434|key Escape|0.5"
  "test package note (i)|-|hover 818 768|hover 1390 890|0.3"
)

readonly PACKAGE=quvan-console
readonly SUITE=bookworm
readonly HEADSET_PORT=12345
readonly PROBE_UUID=c1ea4b0c
readonly SCREEN_W=1400 SCREEN_H=900
readonly WINDOW_W=1295 WINDOW_H=823
readonly ROOT_MAX_AGE_DAYS=7
readonly OPERATOR_UID=65534
# The operator's home inside the bare root, relative to the root's top.
readonly OPERATOR_HOME_IN_ROOT=home/operator
# A screen within this share of the one before counts as unchanged (moving
# players, blinking cursors); within half of what a smaller panel changed.
readonly SETTLED_PERCENT=2

SCRIPT="$(realpath "$0")"
ROOT_DIR="$(cd "$(dirname "$SCRIPT")/.." && pwd)"

log() { echo "check-clean-machine: $*"; }
fail() {
  echo "check-clean-machine: FAILED: $*" >&2
  exit 1
}

# --- Inside the private network namespace: the screen, the console, the operator.
drive() {
  local work="$1" root="$1/root"
  local shots="$work/shots" display=""
  pids=()
  mkdir -p "$shots"
  # shellcheck disable=SC2317 # called by the trap
  stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
  }
  trap stop_all EXIT

  # Xvfb picks a free display and names it once it listens. It listens only
  # on the abstract socket of this network namespace, which the root shares,
  # so nothing of the host's socket folder is needed; the cookie keeps other
  # processes of the namespace out.
  touch "$work/xauth"
  Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp -nolisten unix \
    -auth "$work/xauth" 3> "$work/display" > "$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(tail -n 5 "$work/xvfb.log")"
  display=":$(head -n 1 "$work/display")"
  xauth -f "$work/xauth" add "$display" . "$(mcookie)"
  export DISPLAY="$display" XAUTHORITY="$work/xauth"
  install -d -o "$OPERATOR_UID" -g "$OPERATOR_UID" "$root/$OPERATOR_HOME_IN_ROOT"
  install -o "$OPERATOR_UID" -g "$OPERATOR_UID" -m 600 "$work/xauth" "$root/$OPERATOR_HOME_IN_ROOT/.Xauthority"

  # The simulators of the build fill the lists; the console knows nothing of them.
  local build="$BUILD_DIR_ABS"
  "$build/tools/bridge-sim/bridge-sim" --quiet --teams 2 --players 3 \
    --content-config "$ROOT_DIR/assets/program/ContentConfig/DemoQuest.json" > "$work/bridge-sim.log" 2>&1 &
  pids+=($!)

  chroot --userspec="$OPERATOR_UID:$OPERATOR_UID" "$root" env -i HOME="/$OPERATOR_HOME_IN_ROOT" \
    DISPLAY="$display" XAUTHORITY="/$OPERATOR_HOME_IN_ROOT/.Xauthority" LANG=C.UTF-8 PATH=/usr/bin:/bin \
    sh -c "cd /$OPERATOR_HOME_IN_ROOT && exec $PACKAGE" > "$work/console.out" 2>&1 &
  local console=$!
  pids+=("$console")

  local window=""
  for _ in $(seq 150); do
    window="$(xdotool search --onlyvisible --name "QUVAN播控模拟器" 2> /dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    kill -0 "$console" 2> /dev/null || break
    sleep 0.2
  done
  [ -n "$window" ] || fail "the installed console showed no window; $(tail -n 20 "$work/console.out")"
  xdotool windowmove "$window" 0 0
  "$build/tools/headset-sim/headset-sim" --count 3 --duration 600 > "$work/headset-sim.log" 2>&1 &
  pids+=($!)
  sleep 5 # the bridge connects 2 s after start; rows and cards follow

  shot() { # NAME -> prints the file
    local file
    file="$shots/$(printf '%02d' $(($(ls "$shots" | wc -l) + 1)))-$(echo "$1" | tr -c 'a-zA-Z0-9\n' '-' | tr -s '-').png"
    import -window root -crop "${WINDOW_W}x${WINDOW_H}+0+0" "$file"
    echo "$file"
  }
  changed() { # A B -> share of the window's pixels that differ, in percent
    local pixels
    pixels="$(compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 || true)"
    awk -v p="${pixels%% *}" -v all=$((WINDOW_W * WINDOW_H)) 'BEGIN { printf "%.1f", 100 * p / all }'
  }
  act() { # ACTION[; ACTION...]
    local action verb args
    local -a actions
    IFS=';' read -ra actions <<< "$1"
    for action in "${actions[@]}"; do
      read -r verb args <<< "$action"
      # shellcheck disable=SC2086 # the action's words
      case "$verb" in
        click) xdotool mousemove --window "$window" $args click 1 ;;
        hover) xdotool mousemove --window "$window" $args ;;
        wheel) set -- $args && xdotool mousemove --window "$window" "$1" "$2" click --repeat "$3" --delay 50 5 ;;
        key) xdotool key --window "$window" $args ;;
        *) fail "unknown action '$action' in the panel table" ;;
      esac
      sleep 0.5
    done
    # Away from the window, so that no hover effect shows in the shots.
    [ "$verb" = hover ] || xdotool mousemove 1390 890
    sleep 1.5
  }
  alive() { # WHAT
    kill -0 "$console" 2> /dev/null ||
      fail "the console ended after $1; console output:
$(tail -n 30 "$work/console.out")"
  }
  at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

  declare -A open_of close_of
  for row in "${PANELS[@]}"; do
    IFS='|' read -r name _ open close _ <<< "$row"
    open_of[$name]="$open"
    close_of[$name]="$close"
  done

  local before after back share settled
  for row in "${PANELS[@]}"; do
    IFS='|' read -r name within open close least <<< "$row"
    if [ "$within" != "-" ]; then
      act "${open_of[$within]}"
      alive "opening the $within"
    fi
    # All but the last action of the opening only lead to the panel.
    if [[ "$open" == *";"* ]]; then
      act "${open%;*}"
      open="${open##*;}"
    fi
    before="$(shot "before $name")"
    act "$open"
    alive "opening the $name"
    after="$(shot "$name")"
    share="$(changed "$before" "$after")"
    at_least "$share" "$least" ||
      fail "the $name did not open: $share % of the window changed, at least $least % expected (see $after)"
    act "$close"
    alive "closing the $name"
    back="$(shot "after $name")"
    # A small panel must have gone for all but half of what it changed.
    settled="$(awk -v a="$SETTLED_PERCENT" -v b="$share" 'BEGIN { print (b / 2 < a) ? b / 2 : a }')"
    at_least "$settled" "$(changed "$before" "$back")" ||
      fail "the $name did not close again: $(changed "$before" "$back") % differs from before (see $back)"
    log "ok: $name opened ($share % of the window changed), closed again; the console runs"
    if [ "$within" != "-" ]; then
      act "${close_of[$within]}"
    fi
  done

  # A headset's first word: a state report, which the console must answer.
  local answer=""
  if exec 3<> "/dev/tcp/127.0.0.1/$HEADSET_PORT"; then
    printf '{"request":{"uuid":"%s","function":"module/deviceStatus"}}\r\n' "$PROBE_UUID" >&3
    IFS= read -r -t 10 answer <&3 || true
    exec 3<&-
  fi
  alive "the headset probe"
  case "$answer" in
    *'"response"'*"\"uuid\":\"$PROBE_UUID\""*) log "ok: the console answered a headset on port $HEADSET_PORT" ;;
    *) fail "no answer to a headset on port $HEADSET_PORT: '$answer'" ;;
  esac
  shot "end" > /dev/null
}

# --- Inside a private mount namespace: the root gets /proc, /dev and the
# package cache, the package is installed, then the operator's part runs.
in_root() {
  local work="$1" deb="$2" cache="$3" root="$1/root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --bind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/dev/shm"
  mkdir -p "$cache/apt-archives/partial"
  mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  cp "$deb" "$root/"

  local apt=(chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get -q -o APT::Sandbox::User=root)
  log "installing $(basename "$deb") into a bare $SUITE root with apt"
  "${apt[@]}" update > "$work/apt.log" 2>&1 || fail "apt-get update in the root: $(tail -n 5 "$work/apt.log")"
  "${apt[@]}" install -y --no-install-recommends "/$(basename "$deb")" >> "$work/apt.log" 2>&1 ||
    fail "apt could not install the package: $(tail -n 15 "$work/apt.log")"
  log "installed with $(grep -c '^Setting up ' "$work/apt.log") packages (see $work/apt.log)"
  chroot "$root" sh -c "command -v $PACKAGE" > /dev/null || fail "$PACKAGE is not on the root's PATH"
  "$ROOT_DIR/scripts/netns-run.sh" bash "$SCRIPT" --drive "$work"
}

case "${1:-}" in
  --drive)
    drive "$2"
    exit 0
    ;;
  --in-root)
    in_root "$2" "$3" "$4"
    exit 0
    ;;
esac

# --- The outer part: the package, the cached root, a fresh copy of it.
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=BUILD_DIR,QUVAN_CLEAN_MACHINE_CACHE "$SCRIPT" "$@"
fi
cd "$ROOT_DIR"
BUILD_DIR="${BUILD_DIR:-build}"
deb=""
if [ "${1:-}" = "--deb" ]; then
  deb="$(realpath "$2")"
  shift 2
else
  deb="$(scripts/package.sh "$@" | tail -n 1)"
fi
[ -f "$deb" ] || fail "no package at '$deb'"
for tool in mmdebstrap Xvfb xauth mcookie xdotool import compare; do
  command -v "$tool" > /dev/null || fail "$tool is missing (scripts/deps.sh mmdebstrap xvfb xauth xdotool imagemagick)"
done
mkdir -p "$BUILD_DIR"
BUILD_DIR_ABS="$(cd "$BUILD_DIR" && pwd)"
export BUILD_DIR_ABS
cache="${QUVAN_CLEAN_MACHINE_CACHE:-$BUILD_DIR_ABS/clean-machine}"
mkdir -p "$cache"
cache="$(cd "$cache" && pwd)"
tarball="$cache/$SUITE-apt.tar"
if [ -z "$(find "$tarball" -mtime -"$ROOT_MAX_AGE_DAYS" 2> /dev/null)" ]; then
  log "making a minimal $SUITE root (mmdebstrap --variant=apt), kept in $cache"
  # The format is named: mmdebstrap guesses it from the file name otherwise,
  # and takes a name it does not know for a folder.
  rm -rf "$tarball.new"
  mmdebstrap --variant=apt --mode=root --format=tar "$SUITE" "$tarball.new" > "$cache/mmdebstrap.log" 2>&1 ||
    fail "mmdebstrap failed: $(tail -n 10 "$cache/mmdebstrap.log")"
  rm -rf "$tarball"
  mv "$tarball.new" "$tarball"
fi

work="$(mktemp -d "$cache/run.XXXXXX")"
# The mounts live in the namespace below and end with it; the copy is then
# plain files, removed without crossing into another file system.
cleanup() {
  if findmnt -rn -o TARGET | grep -qF "$work/"; then
    echo "check-clean-machine: mounts left under $work; not removing it" >&2
    return
  fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
mkdir "$work/root"
tar -xf "$tarball" -C "$work/root"
status=0
unshare --mount --propagation private "$SCRIPT" --in-root "$work" "$deb" "$cache" || status=$?
rm -rf "$cache/last-run"
mkdir -p "$cache/last-run"
cp -r "$work/shots" "$work/console.out" "$work/apt.log" "$cache/last-run/" 2> /dev/null || true
[ "$status" -eq 0 ] || fail "see the screenshots and logs in $cache/last-run"
log "OK: $(basename "$deb") installs on a bare $SUITE and every panel and dialog opens"

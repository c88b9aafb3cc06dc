# Shared by the shell tests: sourced, not run.

# Reports one check; on failure shows the tail of its detail file and counts
# it in $failures.
check() { # NAME CONDITION-RESULT DETAIL-FILE
  if [ "$2" -eq 0 ]; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    sed 's/^/    /' "$3" | tail -30
    failures=$((failures + 1))
  fi
}

# Waits until FILE has at least COUNT lines matching PATTERN (default 1), at
# most SECONDS (default 10); non-zero when they never came.
wait_for() { # FILE PATTERN [COUNT] [SECONDS]
  local count="${3:-1}" tries=$((${4:-10} * 20))
  for _ in $(seq "$tries"); do
    [ "$(grep -c "$2" "$1" 2> /dev/null)" -ge "$count" ] && return 0
    sleep 0.05
  done
  return 1
}

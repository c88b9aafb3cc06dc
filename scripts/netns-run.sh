#!/bin/sh
# Runs a command inside a private network namespace whose only interface is
# loopback, brought up. The console broadcasts to 255.255.255.255 and binds
# 0.0.0.0; in here nothing it sends leaves the machine and no port it opens
# collides with another run.
# As root: a new network namespace. Otherwise: a new user namespace in which
# the caller is root, with its own network namespace (no privilege needed).
# The command replaces the shell (same process id) and its exit code is the
# runner's.
# Usage: scripts/netns-run.sh COMMAND [ARG...]
if [ "$#" -eq 0 ]; then
  echo "usage: netns-run.sh COMMAND [ARG...]" >&2
  exit 2
fi
if [ "$(id -u)" -eq 0 ]; then
  namespaces="--net"
else
  namespaces="--net --user --map-root-user"
fi
# shellcheck disable=SC2086 # the options are meant to split into words
exec unshare $namespaces -- sh -c 'ip link set lo up && exec "$@"' netns-run.sh "$@"

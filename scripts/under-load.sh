#!/usr/bin/env bash
# Runs a command while two busy loops per processor keep the machine as busy as a parallel build
# does, and stops them when it ends; exits with the command's status.
#
#   scripts/under-load.sh COMMAND...
set -euo pipefail
[ $# -ge 1 ] || {
  sed -n '5p' "$0" | sed 's/^# *//' >&2
  exit 2
}
loops=()
stop_loops() {
  [ "${#loops[@]}" -eq 0 ] || kill "${loops[@]}" 2>/dev/null || true
  wait "${loops[@]}" 2>/dev/null || true
}
trap stop_loops EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq $((2 * $(nproc)))); do
  sh -c 'while :; do :; done' &
  loops+=("$!")
done
echo "under-load.sh: ${#loops[@]} busy loops on $(nproc) processors" >&2
status=0
"$@" || status=$?
exit "${status}"

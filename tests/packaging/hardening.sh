#!/usr/bin/env bash
# Checks a built binary for the hardening Debian builds with: a position-independent executable,
# full RELRO (read-only relocations, bound at start), the stack protector and _FORTIFY_SOURCE.
#   hardening.sh BINARY
set -euo pipefail
binary=$1

header=$(readelf --file-header "${binary}")
segments=$(readelf --program-headers --wide "${binary}")
dynamic=$(readelf --dynamic "${binary}")
imports=$(nm --dynamic --undefined-only "${binary}")

failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "yes: ${what}"
  else
    echo "NO:  ${what}" >&2
    failures=$((failures + 1))
  fi
}
has() { grep -Eq "$2" <<<"$1"; }

check "position-independent executable" has "${header}" 'Type:[[:space:]]+DYN'
check "PIE flag" has "${dynamic}" 'FLAGS_1.*PIE'
check "read-only relocations (RELRO)" has "${segments}" 'GNU_RELRO'
check "immediate binding (BIND_NOW)" has "${dynamic}" '(BIND_NOW|FLAGS_1.*NOW)'
check "stack protector (__stack_chk_fail)" has "${imports}" ' __stack_chk_fail@'
# With _FORTIFY_SOURCE the compiler calls the checking variants where a buffer size is known;
# the program's fprintf of the display error is one of them.
check "fortified libc calls (__*_chk)" has "${imports}" ' __[a-z0-9_]+_chk@'

if [ "${failures}" -ne 0 ]; then exit 1; fi

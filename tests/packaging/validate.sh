#!/usr/bin/env bash
# Runs the validator for one kind of data file and fails on anything it reports beyond what is
# known and explained below.
#   validate.sh desktop|metainfo|man FILE
set -euo pipefail
kind=$1
file=$2
report=$(mktemp)
trap 'rm -f "${report}"' EXIT

case ${kind} in
  desktop)
    # Errors make it fail; warnings and hints are only printed.
    desktop-file-validate --no-hints "${file}" >"${report}" 2>&1 || true
    ;;
  metainfo)
    # Debian 12's AppStream (0.16) predates the <developer> element and reports it as an info;
    # errors and warnings fail.
    appstreamcli validate --no-net --pedantic "${file}" >"${report}" 2>&1 || true
    grep -E '^(E|W):' "${report}" >"${report}.bad" || true
    cat "${report}"
    mv "${report}.bad" "${report}"
    ;;
  man)
    # As lintian reads manual pages: UTF-8, 80 columns, every groff warning on stderr.
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
      man --warnings -E UTF-8 -l -Tutf8 -Z "${file}" 2>"${report}" >/dev/null
    ;;
  *)
    echo "unknown kind ${kind}" >&2
    exit 2
    ;;
esac

if [ -s "${report}" ]; then
  echo "${kind} validation of ${file} reported:" >&2
  cat "${report}" >&2
  exit 1
fi
echo "${file}: valid"

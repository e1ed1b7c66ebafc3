#!/usr/bin/env bash
# The manual pages format without a single warning, have the sections a reader looks for, and quollc's
# page describes every option that the compiler's own syntax text shows.
# Usage: man_pages_test.sh QUOLLC PAGE...
set -euo pipefail
quollc=$1
shift
failed=0
fail() { echo "FAIL: $*"; failed=1; }

sections=(NAME SYNOPSIS DESCRIPTION OPTIONS '"EXIT STATUS"' FILES ENVIRONMENT EXAMPLES)
for page in "$@"; do
  warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
  for section in "${sections[@]}"; do
    grep -qxF ".SH $section" "$page" || fail "$page: no section $section"
  done
done

quollc_page=$1
# The syntax text lists options as "-b[Editor]  - ...", "-!          - ..."; the page shows each one as the
# first word of a .B or .BI line. -? ends with exit code 2 by design.
syntax=$("$quollc" -q -? || true)
options=$(sed -n 's/^-\([^ []\).*/\1/p' <<<"$syntax")
[ -n "$options" ] || fail "no options found in the syntax text"
while read -r letter; do
  awk -v option="\\-$letter" '($1 == ".B" || $1 == ".BI") && $2 == option { found = 1 } END { exit !found }' \
    "$quollc_page" || fail "$quollc_page: option -$letter is not described"
done <<<"$options"
[ $failed -eq 0 ] && echo "manual pages are clean"
exit $failed

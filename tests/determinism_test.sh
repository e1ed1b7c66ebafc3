#!/usr/bin/env bash
# The same sources give the same compiled bytes however they are compiled: every example and every source of the
# end-to-end cases is compiled twice in two directories, once a source per run and once as one multiple run
# (an @ list file for the macro and system sources of the cases, a wildcard for every interface source, two names
# for the example macros), and every compiled file must be identical.
# Usage: determinism_test.sh QUOLLC SOURCE_DIR
set -euo pipefail
quollc=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/single" "$work/multiple"

# The sources: the examples, and every source file of the cases under a name of its own (case number and name).
cp "$source_dir"/examples/*.s "$source_dir"/examples/*.ui "$work/single/"
awk -v out="$work/single" '
  /^=== / { n++ }
  /^--- / { if (file) close(file); file = ""
            if ($2 == "file" && $3 ~ /^[A-Za-z0-9_]+\.(s|si|ui)$/) file = out "/case" n "_" $3
            next }
  file { print > file }' "$source_dir"/tests/cases/*.case
cp "$work"/single/* "$work/multiple/"

# One run per source, then the same sources as one multiple run of the compiler.
(cd "$work/single" && for f in *.s *.si *.ui; do "$quollc" -q -! "$f" >/dev/null 2>&1 || true; done)
(cd "$work/multiple" && ls case*.s case*.si > list
 "$quollc" -q -! @list >/dev/null 2>&1 || true
 "$quollc" -q -! '*.ui' >/dev/null 2>&1 || true
 "$quollc" -q -! hello.s macros.s >/dev/null 2>&1 || true)

compiled=0
failed=0
for mac in "$work"/single/*.mac; do
  name=$(basename "$mac")
  compiled=$((compiled + 1))
  if ! cmp -s "$mac" "$work/multiple/$name"; then echo "FAIL: $name differs between single and multiple runs"; failed=1; fi
done
for mac in "$work"/multiple/*.mac; do
  [ -e "$work/single/$(basename "$mac")" ] || { echo "FAIL: $(basename "$mac") only in the multiple run"; failed=1; }
done
[ "$compiled" -gt 20 ] || { echo "FAIL: only $compiled compiled files to compare"; failed=1; }
[ $failed -eq 0 ] && echo "$compiled compiled files identical in single and multiple runs"
exit $failed

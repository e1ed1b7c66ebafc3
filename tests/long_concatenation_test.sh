#!/usr/bin/env bash
# Long chains of string constants joined by "+" fold into the bytes of the string they spell: 1,000 one-character
# constants give those of the one constant of 1,000 characters, and 65,000 (about the longest string the code
# holds) those of 65 constants of 1,000 characters.
# Usage: long_concatenation_test.sh QUOLLC
set -euo pipefail
quollc=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A procedure that shows `count` constants of `width` characters joined by "+", which together spell the digits
# 0 to 9 over and over.
chain() {
  awk -v count="$1" -v width="$2" 'BEGIN {
    printf "proc Main()\n    Message("
    for (i = 0; i < count; i++) {
      text = ""
      for (j = 0; j < width; j++) text = text ((i * width + j) % 10)
      printf "%s\"%s\"", (i ? " + " : ""), text
    }
    printf ")\nend\n"
  }'
}

# Compiles the chains of two shapes of the same string and compares their compiled files.
same_bytes() {
  chain "$1" "$2" > "$work/a.s"
  chain "$3" "$4" > "$work/b.s"
  (cd "$work" && "$quollc" -q a.s > /dev/null && "$quollc" -q b.s > /dev/null)
  cmp "$work/a.mac" "$work/b.mac"
  echo "$1 constants of $2 give the bytes of $3 of $4"
}
same_bytes 1000 1 1 1000
same_bytes 65000 1 65 1000

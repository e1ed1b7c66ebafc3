#!/usr/bin/env bash
# Compiles every example of the language guide with the built compiler. A block marked quoll, quoll-si or
# quoll-ui must compile cleanly (exit code 0, no diagnostic, a compiled file written); a block marked
# quoll-error must give each diagnostic line that one of its "// expect: " comments states, with the exit
# code of the worst of them. "file=NAME" after the mark saves the block under that name, so that
# later examples can include it. Blocks are compiled in the guide's order, all in one directory.
# Usage: guide_examples_test.sh QUOLLC GUIDE
set -euo pipefail
quollc=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
guide=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each example goes into its own file; the index has a line per example: line of its fence, mark, file.
awk -v dir="$work" '
  other { if ($0 ~ /^```[ \t]*$/) other = 0; next }
  inside {
    if ($0 ~ /^```[ \t]*$/) { close(file); inside = 0 } else print > file
    next
  }
  /^```quoll(-si|-ui|-error)?([ \t]|$)/ {
    mark = substr($1, 4)
    name = ""
    for (i = 2; i <= NF; i++) if ($i ~ /^file=/) name = substr($i, 6)
    if (name == "") name = "example" NR (mark == "quoll-si" ? ".si" : mark == "quoll-ui" ? ".ui" : ".s")
    file = dir "/" name
    printf "" > file
    print NR, mark, name >> (dir "/index")
    inside = 1
    start = NR
    next
  }
  /^```/ { other = 1 }
  END { if (inside) { print FILENAME ":" start ": example not closed"; exit 1 } }
' "$guide"
[ -s "$work/index" ] || { echo "$guide: no examples found"; exit 1; }

checked=0
failed=0
report() {
  echo "$guide:$1: $2"
  failed=$((failed + 1))
}
# severity_code LINE: the exit code that a diagnostic line of that label gives.
severity_code() {
  case $1 in
    Note*) echo 0 ;;
    Warning*) echo 1 ;;
    *) echo 2 ;;
  esac
}

cd "$work"
while read -r line mark name; do
  checked=$((checked + 1))
  status=0
  out=$("$quollc" -q "$name" 2>&1) || status=$?
  # Trailing blanks are not compared: some messages end in one, and a guide's lines should not.
  diagnostics=$(grep -E '^(Note|Warning|Error) +[0-9]{4} ' <<<"$out" | sed 's/[[:space:]]*$//' || true)
  if [ "$mark" = quoll-error ]; then
    expected=$(sed -n 's|.*// expect: ||p' "$name" | sed 's/[[:space:]]*$//')
    if [ -z "$expected" ]; then
      report "$line" "error example without an '// expect: ' comment"
      continue
    fi
    code=0
    while IFS= read -r want; do
      grep -qxF -- "$want" <<<"$diagnostics" || report "$line" "expected '$want', got:"$'\n'"$out"
      severity=$(severity_code "$want")
      [ "$severity" -gt "$code" ] && code=$severity
    done <<<"$expected"
    [ "$status" -eq "$code" ] || report "$line" "exit code $status, expected $code"
  else
    if [ "$status" -ne 0 ] || [ -n "$diagnostics" ]; then
      report "$line" "does not compile cleanly (exit code $status):"$'\n'"$out"
    elif [ ! -f "${name%.*}.mac" ]; then
      report "$line" "no compiled file was written"
    fi
  fi
done <"$work/index"
echo "guide examples: $checked checked, $failed failed"
[ "$failed" -eq 0 ]

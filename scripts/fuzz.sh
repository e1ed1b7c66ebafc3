#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer and UBSan on) and runs each one for the given
# number of seconds from a corpus seeded with every source in the tests and the examples.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [parallel jobs per target, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
scripts/install-deps.sh
CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOLLC_FUZZ=ON -DQUOLLC_SANITIZE=ON -DQUOLLC_WERROR=ON >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target compile_fuzz options_fuzz dump_fuzz lsp_fuzz quollc
corpus=build-fuzz/corpus
mkdir -p "$corpus/compile" "$corpus/options" "$corpus/dump" "$corpus/lsp" build-fuzz/findings
# The language server's seeds: whole sessions of framed messages.
cp fuzz/lsp_seeds/* "$corpus/lsp/"
# Seeds: every example and every source file of the end-to-end cases, of every kind (.s, .si, .ui), and the compile
# target's own seeds (sources that include one another, held in memory). The compile target reads them all as macro
# sources; the options target gets each after the first byte that selects its kind.
shopt -s nullglob
cp examples/*.s examples/*.si examples/*.ui fuzz/compile_seeds/* "$corpus/compile/"
awk -v out="$corpus/compile" '
  /^=== / { n++ }
  /^--- / { if (file) close(file); file = ""
            if ($2 == "file" && $3 ~ /\.(s|si|ui)$/) { name = $3; gsub("/", "_", name); file = out "/case" n "-" name }
            next }
  file { print > file }' tests/cases/*.case
# The options target's first byte for a source of this name: 0x20 a system source, 0x40 an interface, else 0;
# with -m -v -a the bits 0x07 are added.
kind_byte() { case "$1" in *.si) printf '\x20' ;; *.ui) printf '\x40' ;; *) printf '\x00' ;; esac; }
outputs_byte() { case "$1" in *.si) printf '\x27' ;; *.ui) printf '\x47' ;; *) printf '\x07' ;; esac; }
for f in "$corpus"/compile/*; do
  { kind_byte "$f"; cat "$f"; } > "$corpus/options/$(basename "$f")"
  { outputs_byte "$f"; cat "$f"; } > "$corpus/options/mva-$(basename "$f")"
done
# The dump and verifier seeds: the compiled file of every seed source that compiles, one with a debug section, the
# debug section alone (as -a -v writes it for a system source), and the installed interfaces.
work=$(mktemp -d)
compiler="$PWD/build-fuzz/quollc"
for f in "$corpus"/compile/*; do
  cp "$f" "$work/" && (cd "$work" && "$compiler" -q "$(basename "$f")" >/dev/null 2>&1) || true
done
cp "$work"/*.mac "$corpus/dump/" 2>/dev/null || true
(cd "$work" && "$compiler" -q -v macros.s >/dev/null 2>&1) && cp "$work/macros.mac" "$corpus/dump/macros-v.mac" || true
(cd "$work" && cp macros.s debug.si && "$compiler" -q -a -v debug.si >/dev/null 2>&1) &&
  cp "$work/debug.mac" "$corpus/dump/debug-alone.mac" || true
# Installed interfaces: the example interface burned into a synthetic editor, and written as kiteui.dat and kitecfg.dat.
sh tests/fixtures/make_editor.sh "$work/kiteg32.exe"
(cd "$work" && "$compiler" -q -! -b interface.ui && "$compiler" -q -! -s interface.ui) >/dev/null 2>&1 || true
for f in kiteg32.exe kiteui.dat kitecfg.dat; do [ -f "$work/$f" ] && cp "$work/$f" "$corpus/dump/installed-$f"; done
rm -rf "$work"
status=0
for target in compile options dump lsp; do
  echo "== ${target}_fuzz for ${seconds}s"
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
  (cd build-fuzz && fuzz/${target}_fuzz "corpus/$target" -dict=../fuzz/quoll.dict -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 "${parallel[@]}" -artifact_prefix=findings/ -print_final_stats=1 2>&1 |
    grep -E '^(Done|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' || true)
  if ls build-fuzz/findings/ 2>/dev/null | grep -q .; then status=1; fi
done
[ $status -eq 0 ] || { echo "fuzzing found problems: see build-fuzz/findings"; ls build-fuzz/findings; }
exit $status

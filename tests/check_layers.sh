#!/usr/bin/env bash
# Checks that the folders of src/ include one another in one direction only: a folder includes headers of the
# folders before it in the layer order (and its own), never of a later one. The run's state header includes
# only the folders' state records, and a data header (a state record, a types or codes header) includes only
# standard headers and other data headers. A file of a narrow folder (the layers below the parser, and the outputs,
# which take the parts of a finished unit they write) takes only the contexts of its own layer and those below: it
# never names the whole unit's record, nor includes (directly or through other headers) the unit's header or a later
# folder's state header. Prints one line per fault and fails when there is any.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
layers=(platform base codegen symbols frontend parser defs output install driver)
narrow=(platform base codegen symbols frontend output)
rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}
is_narrow() {
  local folder
  for folder in "${narrow[@]}"; do [ "$folder" = "$1" ] && return 0; done
  return 1
}
faults=0
fault() { echo "$1"; faults=$((faults + 1)); }
includes_of() { sed -n 's/^#include "\([^"]*\)".*/\1/p' "$src/$1" 2>/dev/null || true; }
# Every header of src/ a file includes, directly or through other headers.
declare -A reached
reach() {
  local included
  while IFS= read -r included; do
    [ -n "$included" ] && [ -f "$src/$included" ] && [ -z "${reached[$included]:-}" ] || continue
    reached[$included]=1
    reach "$included"
  done < <(includes_of "$1")
}
while IFS= read -r file; do
  rel="${file#"$src"/}"
  folder="${rel%%/*}"
  [ "$folder" = "$rel" ] && folder=""
  while IFS= read -r included; do
    target="${included%%/*}"
    [ "$target" = "$included" ] && continue
    if [ "$rel" = "compiler.h" ]; then
      [[ "$included" == */state.h ]] || fault "$rel includes $included: the run's state takes only state records"
      continue
    fi
    if [[ "$rel" == *state.h || "$rel" == *types.h || "$rel" == *codes.h ]] && [[ "$included" != *state.h && "$included" != *types.h && "$included" != *codes.h ]]; then
      fault "$rel includes $included: a data header includes only data headers"
    fi
    [ -z "$folder" ] && continue
    from=$(rank "$folder")
    to=$(rank "$target")
    if [ "$from" -lt 0 ]; then fault "$rel: folder $folder is not in the layer order"; continue; fi
    if [ "$to" -lt 0 ]; then fault "$rel includes $included: folder $target is not in the layer order"; continue; fi
    [ "$to" -le "$from" ] || fault "$rel includes $included: $folder may not include the later layer $target"
  done < <(includes_of "$rel")
  if [ -n "$folder" ] && is_narrow "$folder"; then
    sed -E 's/"([^"\\]|\\.)*"//g; s://.*$::' "$file" | grep -qw 'Compiler' && fault "$rel names the whole unit's record"
    reached=()
    reach "$rel"
    for included in "${!reached[@]}"; do
      target="${included%%/*}"
      if [ "$included" = "compiler.h" ]; then
        fault "$rel reaches compiler.h: a narrow layer never takes the whole unit"
      elif [[ "$included" == */state.h ]] && [ "$(rank "$target")" -gt "$(rank "$folder")" ]; then
        fault "$rel reaches $included: a narrow layer never sees a later layer's state"
      fi
    done
  fi
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)
[ "$faults" -eq 0 ] || { echo "$faults faults"; exit 1; }
echo "layers are one-way"

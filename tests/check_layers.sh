#!/usr/bin/env bash
# Checks that the folders of src/ include one another in one direction only: a folder includes headers of the
# folders before it in the layer order (and its own), never of a later one. The run's state header includes
# only the folders' state records, and a data header (a state record, a types or codes header) includes only
# standard headers and other data headers. Prints one line per wrong include and fails when there is any.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
layers=(platform base codegen symbols frontend parser defs output install driver)
rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}
faults=0
fault() { echo "$1"; faults=$((faults + 1)); }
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
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)
[ "$faults" -eq 0 ] || { echo "$faults wrong includes"; exit 1; }
echo "layers are one-way"

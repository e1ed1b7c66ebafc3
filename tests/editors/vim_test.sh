#!/usr/bin/env bash
# Headless Neovim with the built Quoll runtime files checks one part of them: "syntax" (the group at the places
# of highlight_cases.txt), "filetype" (Quoll and other sources with the same extensions, the editing settings,
# gf on an include, % between block words) or "indent" (every line of the sample, the examples and the guide's
# blocks, and a procedure and key lines as they are typed).
# Usage: vim_test.sh VIM_RUNTIME_DIR CASES_DIR PART
set -euo pipefail
command -v nvim >/dev/null || { echo "FAIL: nvim is not installed (scripts/install-deps.sh installs it)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUOLL_CASES=$2 QUOLL_PART=$3 QUOLL_OUT=$work/out.txt
cd "$work"
HOME=$work XDG_CONFIG_HOME=$work XDG_DATA_HOME=$work XDG_STATE_HOME=$work \
  timeout 60 nvim --headless --clean -u NONE --cmd "set runtimepath^=$1" -c "luafile $2/vim_test.lua" \
  >"$work/nvim.log" 2>&1 || true
[ -f "$work/out.txt" ] || { echo "FAIL: Neovim wrote no result"; cat "$work/nvim.log"; exit 1; }
cat "$work/out.txt"
! grep -q '^FAIL' "$work/out.txt" && grep -qE '^checks: [1-9]' "$work/out.txt"

#!/usr/bin/env bash
# A real client end to end: headless Neovim starts quoll-lsp for a .s buffer, and the diagnostic of its error
# comes back on the right line, and the hover of a built-in command shows the command's signature.
# Usage: neovim_test.sh QUOLL_LSP SOURCE_DIR
set -euo pipefail
command -v nvim >/dev/null || { echo "FAIL: nvim is not installed (scripts/install-deps.sh installs it)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/edit.s" <<'SOURCE'
string Answer[20]
proc Main()
    Ask("How many?", Answer)
    break
end
SOURCE
export QUOLL_LSP=$1 QUOLL_SOURCE=$work/edit.s QUOLL_OUT=$work/out.txt
cd "$work"
HOME=$work XDG_CONFIG_HOME=$work XDG_DATA_HOME=$work XDG_STATE_HOME=$work \
  timeout 60 nvim --headless --clean -u NONE -c "luafile $2/tests/lsp/neovim_test.lua" >/dev/null 2>&1 || true
[ -f "$work/out.txt" ] || { echo "FAIL: Neovim wrote no result"; exit 1; }
out=$(cat "$work/out.txt")
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }
grep -qxF "diagnostic 4:5 2208 'Break' statement only allowed in loops" <<<"$out" || fail "no diagnostic on line 4"
grep -qxF "hover boolean Ask(string, var string, [integer])" <<<"$out" || fail "no hover of Ask"
echo "Neovim shows the server's diagnostic and hover"

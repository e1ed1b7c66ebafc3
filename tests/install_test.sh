#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses what was installed: quollc compiles a small macro
# (and refuses a broken one), quolldump lists the compiled file; pages, copyright, guide and editor files are in
# place.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/quollc bin/quolldump bin/quoll-lsp share/man/man1/quollc.1.gz share/man/man1/quolldump.1.gz \
            share/man/man1/quoll-lsp.1.gz \
            share/doc/quollc/copyright share/doc/quollc/guide.md; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
# The Vim files, as built, where Vim and Neovim look for them; the VS Code extension where it was built.
for folder in vim/vimfiles nvim/site; do
  for file in ftdetect/quoll.vim ftplugin/quoll.vim indent/quoll.vim syntax/quoll.vim autoload/quoll.vim; do
    cmp -s "$build/editors/vim/$file" "$prefix/share/$folder/$file" || fail "share/$folder/$file is not installed"
  done
done
for vsix in "$build"/editors/quoll-*.vsix; do
  [ ! -f "$vsix" ] || cmp -s "$vsix" "$prefix/share/quollc/${vsix##*/}" || fail "share/quollc/${vsix##*/} is not installed"
done
for program in quollc quolldump quoll-lsp; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
cmp -s "$source_dir/LICENSE" "$prefix/share/doc/quollc/copyright" || fail "copyright differs from LICENSE"
gzip -t "$prefix/share/man/man1/quollc.1.gz" || fail "quollc.1.gz is not a gzip file"

# run PROGRAM ARGS...: sets out (stdout and stderr) and status, whatever the exit code.
run() { status=0; out=$("$@" 2>&1) || status=$?; }

mkdir "$work/src"
cd "$work/src"
cat > greet.s <<'SOURCE'
$ greet.s: installed and run
proc Main()
    Message("installed")
end
SOURCE
run "$prefix/bin/quollc" -q greet
[ "$status" -eq 0 ] || fail "quollc greet: exit $status: $out"
grep -qxF "Writing output to file '$work/src/greet.mac'" <<<"$out" || fail "quollc greet printed: $out"
[ -s greet.mac ] || fail "greet.mac was not written"

run "$prefix/bin/quolldump" greet.mac
[ "$status" -eq 0 ] || fail "quolldump greet.mac: exit $status: $out"
grep -qxF '  Main: 0000' <<<"$out" || fail "listing without Main at 0000: $out"
grep -qxF '  "greet.s: installed and run"' <<<"$out" || fail "listing without the text line: $out"
grep -qF 'LDLITSTR "installed"' <<<"$out" || fail "listing without the message: $out"

printf 'proc Main()\n    Undeclared = 1\nend\n' > broken.s
run "$prefix/bin/quollc" -q broken.s
[ "$status" -eq 2 ] || fail "quollc broken.s: exit $status, expected 2: $out"
grep -qF "Undefined symbol 'Undeclared' encountered" <<<"$out" || fail "quollc broken.s printed: $out"
[ ! -e broken.mac ] || fail "broken.mac was written"

run "$prefix/bin/quolldump" greet.s
[ "$status" -eq 1 ] || fail "quolldump of a source: exit $status, expected 1: $out"
run "$prefix/bin/quolldump"
[ "$status" -eq 2 ] || fail "quolldump without a file: exit $status, expected 2: $out"
# The language server answers initialize and shutdown, and ends with 0 on exit.
frame() { printf 'Content-Length: %d\r\n\r\n%s' "${#1}" "$1"; }
run bash -c "{ $(declare -f frame); frame '{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{}}';
  frame '{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"shutdown\"}'; frame '{\"jsonrpc\":\"2.0\",\"method\":\"exit\"}'; } |
  timeout 20 '$prefix/bin/quoll-lsp'"
[ "$status" -eq 0 ] || fail "quoll-lsp session: exit $status: $out"
grep -qF '"name":"quoll-lsp"' <<<"$out" || fail "quoll-lsp did not answer initialize: $out"
grep -qF '{"id":2,"jsonrpc":"2.0","result":null}' <<<"$out" || fail "quoll-lsp did not answer shutdown: $out"
echo "installed programs work"

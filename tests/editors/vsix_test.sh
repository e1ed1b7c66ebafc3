#!/usr/bin/env bash
# The packaged VS Code extension holds what it needs and nothing of node_modules: a manifest of the project's
# version whose client, grammar and language configuration are in the package, the grammar built from the
# compiler's tables, a client bundled with its libraries, the readme and the licence; and a language configuration
# whose patterns JavaScript compiles and that indents by block words.
# Usage: vsix_test.sh VSIX GRAMMAR VERSION
set -euo pipefail
vsix=$1
grammar=$2
version=$3
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$vsix" ] || fail "$vsix was not built"
listing=$(unzip -Z1 "$vsix") || fail "unzip cannot list $vsix"
echo "$listing"
for file in extension.vsixmanifest extension/package.json extension/language-configuration.json \
            extension/syntaxes/quoll.tmLanguage.json extension/dist/extension.js extension/readme.md \
            extension/LICENSE.txt; do
  grep -qxF "$file" <<<"$listing" || fail "the package lacks $file"
done
! grep -q node_modules <<<"$listing" || fail "the package holds node_modules"
unzip -p "$vsix" extension/syntaxes/quoll.tmLanguage.json | cmp -s - "$grammar" ||
  fail "the packaged grammar is not the built one"
! unzip -p "$vsix" extension/dist/extension.js | grep -q 'require("vscode-languageclient' ||
  fail "the client is not bundled with vscode-languageclient"

# The manifest's version, and the files it names, each of which the package must hold.
fields=$(unzip -p "$vsix" extension/package.json | node -e '
  const m = JSON.parse(require("fs").readFileSync(0, "utf8"));
  console.log([m.version, m.main, m.contributes.grammars[0].path, m.contributes.languages[0].configuration,
    m.contributes.configuration.properties["quoll.server.path"].default].join("\n"));')
mapfile -t field <<<"$fields"
[ "${field[0]}" = "$version" ] || fail "the manifest's version is ${field[0]}, the project's $version"
for named in "${field[@]:1:3}"; do
  grep -qxF "extension/${named#./}" <<<"$listing" || fail "the manifest names $named, which the package lacks"
done
[ "${field[4]}" = quoll-lsp ] || fail "the server setting's default is ${field[4]}"
# The language configuration's patterns compile as VS Code's JavaScript compiles them, and indent by block words.
unzip -p "$vsix" extension/language-configuration.json | node -e '
  const c = JSON.parse(require("fs").readFileSync(0, "utf8"));
  const re = (p) => typeof p === "string" ? new RegExp(p) : new RegExp(p.pattern, p.flags);
  const [more, less] = [re(c.indentationRules.increaseIndentPattern), re(c.indentationRules.decreaseIndentPattern)];
  re(c.wordPattern), re(c.folding.markers.start), re(c.folding.markers.end);
  const wrong = [["PROC Main()", more, true], ["    if x > 1", more, true], ["forward proc Main()", more, false],
    ["    if x Foo() endif", more, false], ["keydef Keys", more, false], ["    EndIf", less, true],
    ["    endloop", less, true], ["    Endless()", less, false]].filter(([line, p, want]) => p.test(line) !== want);
  for (const [line, p] of wrong) console.log(`FAIL: ${p === more ? "increase" : "decrease"} pattern on "${line}"`);
  process.exit(wrong.length ? 1 : 0);' || fail "the language configuration does not indent by block words"
echo "the package holds its files"

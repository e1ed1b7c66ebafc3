#!/usr/bin/env bash
# Builds the Debian package with cpack and checks its control fields and its contents.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
source_dir=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack failed"; exit 1; }
debs=("$work"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one package, found: ${debs[*]}"; exit 1; }
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
expect_field() { [ "$(field "$1")" = "$2" ] || fail "$1 is '$(field "$1")', expected '$2'"; }
expect_field Package quollc
expect_field Version "$version"
expect_field Maintainer "QUOLLC developers <dev@quollc.invalid>"
expect_field Section devel
expect_field Architecture "$(dpkg --print-architecture)"
# Outputs are read whole before they are searched: a reader that stops early could break the writer's pipe.
description=$(field Description)
grep -q 'Quoll' <<<"${description%%$'\n'*}" || fail "Description has no summary line: $description"
[ "$(field Description | wc -l)" -ge 2 ] || fail "Description has no long text"
# dpkg-shlibdeps computed the dependencies from the binaries, with versions.
depends=$(field Depends)
grep -qE '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends" || fail "Depends lacks a versioned libc6: $depends"
grep -qE '(^|, )libstdc\+\+6 \(>= [0-9.]+\)' <<<"$depends" || fail "Depends lacks libstdc++6: $depends"
grep -qE '^ Package: quollc$' <<<"$(dpkg-deb -I "$deb")" || fail "dpkg-deb -I does not show the package"

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for path in ./usr/bin/quollc ./usr/bin/quolldump ./usr/bin/quoll-lsp ./usr/share/man/man1/quollc.1.gz \
            ./usr/share/man/man1/quoll-lsp.1.gz \
            ./usr/share/man/man1/quolldump.1.gz ./usr/share/doc/quollc/copyright ./usr/share/doc/quollc/guide.md \
            ./usr/share/vim/vimfiles/syntax/quoll.vim ./usr/share/vim/vimfiles/ftdetect/quoll.vim \
            ./usr/share/nvim/site/syntax/quoll.vim ./usr/share/nvim/site/indent/quoll.vim; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/quollc/copyright | cmp -s - "$source_dir/LICENSE" ||
  fail "the packaged copyright differs from LICENSE"
[ $failed -eq 0 ] && echo "package $(basename "$deb") is complete"
exit $failed

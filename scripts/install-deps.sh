#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# dpkg-dev (dpkg-shlibdeps) and file serve the Debian package that cpack builds; groff-base checks the
# manual pages; mawk runs the test scripts' awk; nlohmann-json3-dev is the language server's JSON library and
# neovim the client of its end-to-end test and of the Vim files' tests; unzip lists the VS Code extension's
# package. Node.js and npm, which build that extension, come from Debian only where no node is installed (a
# Node.js installed otherwise brings its own npm; scripts/install-npm-deps.sh installs the npm packages).
set -euo pipefail
packages=(cmake g++ make libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev dpkg-dev file groff-base mawk
          nlohmann-json3-dev neovim unzip)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
command -v node >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

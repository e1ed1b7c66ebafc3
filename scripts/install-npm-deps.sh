#!/usr/bin/env bash
# Installs the npm packages that build the VS Code extension and test its grammar, exactly as
# editors/vscode/package-lock.json pins them and without running their install scripts, unless that lockfile is
# installed already. Without npm, or with a Node.js older than 20, it installs nothing and says that the
# extension is skipped.
set -euo pipefail
cd "$(dirname "$0")/../editors/vscode"
if ! command -v npm >/dev/null || ! command -v node >/dev/null; then
  echo "VS Code extension: skipped, npm is not installed (it is not built and not tested)"
  exit 0
fi
if [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 20 ]; then
  echo "VS Code extension: skipped, Node.js $(node --version) is older than 20 (it is not built and not tested)"
  exit 0
fi
stamp=node_modules/.installed-package-lock.json
cmp -s package-lock.json "$stamp" && exit 0
npm ci --ignore-scripts --no-audit --no-fund
cp package-lock.json "$stamp"

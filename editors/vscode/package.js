// Builds the Quoll extension into a folder of its own and packages it as a .vsix: the manifest, the language
// configuration, the filled-in grammar, the licence, and the client bundled with its libraries by esbuild.
// Usage: node package.js STAGE_DIR GRAMMAR LICENSE VSIX
'use strict';
const fs = require('fs');
const path = require('path');
const esbuild = require('esbuild');
const vsce = require('@vscode/vsce');

const [stage, grammar, license, vsix] = process.argv.slice(2);

// Copies a file into the stage folder under a name of its own, making the folders it needs.
function stageFile(from, name) {
  const to = path.join(stage, name);
  fs.mkdirSync(path.dirname(to), { recursive: true });
  fs.copyFileSync(from, to);
}

async function main() {
  fs.rmSync(stage, { recursive: true, force: true });
  for (const name of ['package.json', 'language-configuration.json', 'README.md']) {
    stageFile(path.join(__dirname, name), name);
  }
  stageFile(grammar, 'syntaxes/quoll.tmLanguage.json');
  stageFile(license, 'LICENSE');
  await esbuild.build({
    entryPoints: [path.join(__dirname, 'src', 'extension.js')],
    outfile: path.join(stage, 'dist', 'extension.js'),
    bundle: true,
    platform: 'node',
    format: 'cjs',
    target: 'node18',
    external: ['vscode'],
    minify: true,
    logLevel: 'warning',
  });
  await vsce.createVSIX({ cwd: stage, packagePath: vsix, dependencies: false, allowMissingRepository: true });
}

main().catch((error) => {
  console.error(error && error.message ? error.message : error);
  process.exit(1);
});

// The TextMate grammar of the VS Code extension, run by vscode-textmate with the Oniguruma engine over the
// sample: the innermost scope at each place of highlight_cases.txt, the same places the Vim test reads.
// Usage: node textmate_test.js GRAMMAR CASES_DIR NODE_MODULES
'use strict';
const fs = require('fs');
const path = require('path');

const [grammarPath, casesDir, modules] = process.argv.slice(2).map((arg) => path.resolve(arg));
const textmate = require(path.join(modules, 'vscode-textmate'));
const oniguruma = require(path.join(modules, 'vscode-oniguruma'));

// The grammar, loaded through a registry that knows only it.
async function loadGrammar() {
  const wasm = fs.readFileSync(path.join(modules, 'vscode-oniguruma', 'release', 'onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scope) =>
      scope === 'source.quoll' ? textmate.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath) : null,
  });
  return registry.loadGrammar('source.quoll');
}

// The tokens of every line of a text, each line tokenised in the state the one before left.
function tokenize(grammar, text) {
  let state = textmate.INITIAL;
  return text.split('\n').map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    return { line, tokens: result.tokens };
  });
}

// The rows of highlight_cases.txt: context, text, Vim group and TextMate scope.
function highlightCases() {
  return fs.readFileSync(path.join(casesDir, 'highlight_cases.txt'), 'utf8').split('\n')
    .filter((line) => /\S/.test(line) && !line.startsWith('# '))
    .map((line) => {
      const fields = line.split('|').map((field) => field.trim());
      if (fields.length !== 4) throw new Error('a row without four fields: ' + line);
      return fields;
    });
}

async function main() {
  const lines = tokenize(await loadGrammar(), fs.readFileSync(path.join(casesDir, 'sample.si'), 'utf8'));
  let failed = 0;
  const cases = highlightCases();
  for (const [context, text, , scope] of cases) {
    const lnum = lines.findIndex(({ line }) => line.includes(context));
    const col = lnum < 0 ? -1 : lines[lnum].line.indexOf(text, lines[lnum].line.indexOf(context));
    const token = col < 0 ? null : lines[lnum].tokens.find((t) => t.startIndex <= col && col < t.endIndex);
    const found = token ? token.scopes[token.scopes.length - 1] : `'${text}' after '${context}' is not in the sample`;
    if (found !== scope) {
      failed += 1;
      console.log(`FAIL: ${lnum + 1}:${col + 1} '${text}': scope '${found}', expected '${scope}'`);
    }
  }
  console.log(`${cases.length - failed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}

main().catch((error) => {
  console.log('FAIL: ' + (error && error.stack ? error.stack : error));
  process.exitCode = 1;
});

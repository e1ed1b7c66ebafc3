// The Quoll extension's client: starts the language server quoll-lsp for Quoll documents and talks to it over
// standard input and output.
'use strict';
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

// Starts quoll-lsp (the setting quoll.server.path names another program) in the first workspace folder, where
// includes are found as quollc finds them from the current directory.
function activate(context) {
  const command = vscode.workspace.getConfiguration('quoll').get('server.path') || 'quoll-lsp';
  const folder = vscode.workspace.workspaceFolders && vscode.workspace.workspaceFolders[0];
  const server = { command, args: [], options: folder ? { cwd: folder.uri.fsPath } : {} };
  client = new LanguageClient('quoll', 'Quoll language server', server, {
    documentSelector: [{ scheme: 'file', language: 'quoll' }, { scheme: 'untitled', language: 'quoll' }],
  });
  context.subscriptions.push({ dispose: () => client && client.stop() });
  return client.start();
}

// Stops the language server with the extension.
function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };

// The language server: open documents, their last compile, and the handling of each protocol message.
#pragma once
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "analysis.h"
#include "text_map.h"

// An open document: its URI and file name, its text, and its last compile (stale while dirty).
struct Document {
    std::string uri;
    std::string path;
    TextMap text;
    bool dirty = true;
    bool published = false;  // the last compile's diagnostics have been sent
    std::unique_ptr<Analysis> analysis;
    std::set<std::string> includeUris;  // other files its last compile published diagnostics for
};

// The server's state: where replies go, the documents by URI, the workspace root and the session's stage.
struct Server {
    std::ostream& out;
    std::map<std::string, Document> documents;
    std::string root;  // empty: each document compiles in its own directory
    bool initialized = false;
    bool shutdownRequested = false;
    bool exited = false;
    explicit Server(std::ostream& replies) : out(replies) {}
};

// Handles one message body: a request is answered, a notification acted on, anything else answered as an error.
void handle_message(Server& server, const std::string& body);
// Answers a message whose header could not be read.
void handle_malformed(Server& server);
// Compiles the documents changed since their last compile and publishes their diagnostics.
void check_changed_documents(Server& server);
// The exit code once the input ends or the client says exit: 0 only after a shutdown request.
int exit_code(const Server& server);
// Reads messages on a thread of their own and handles them in order; changes that arrive while a compile runs
// are taken together, so that only the latest text is compiled. Returns the exit code. With `joinReader` the
// reader is waited for at the end (a finite input), otherwise left blocked on the input.
int serve(std::istream& in, std::ostream& out, bool joinReader);

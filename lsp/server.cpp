#include "server.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/chars.h"
#include "knowledge.h"
#include "message_io.h"

using nlohmann::json;

namespace {

// The protocol's error codes.
enum ErrorCode {
    PARSE_ERROR = -32700,
    INVALID_REQUEST = -32600,
    METHOD_NOT_FOUND = -32601,
    INVALID_PARAMS = -32602,
    SERVER_NOT_INITIALIZED = -32002,
};

// The deepest nesting of arrays and objects a message may have.
constexpr int NESTING_LIMIT = 64;
// A message holds a document's text as JSON, where escapes make it longer than the text itself.
static_assert(MESSAGE_LIMIT >= 2 * DOCUMENT_LIMIT, "a document too large to check must still reach the server");
// The largest include file read from the disk to place its diagnostics.
constexpr std::size_t INCLUDE_READ_LIMIT = 16u * 1024 * 1024;

// Sends a JSON value as one message; text that is not UTF-8 is replaced, never thrown over.
void send(Server& server, const json& message) {
    write_message(server.out, message.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Answers a request with a result.
void reply(Server& server, const json& id, const json& result) {
    send(server, {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

// Answers a request with an error.
void reply_error(Server& server, const json& id, int code, const std::string& text) {
    send(server, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}

// Sends a notification.
void notify(Server& server, const char* method, const json& params) {
    send(server, {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// Whether arrays and objects nest no deeper than the limit (strings skipped), so that parsing stays shallow.
bool nesting_is_shallow(const std::string& body) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char ch = body[i];
        if (inString) {
            if (ch == '\\') ++i;
            else if (ch == '"') inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > NESTING_LIMIT) return false;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return true;
}

// A protocol position as JSON.
json position_json(TextPosition p) { return {{"line", p.line}, {"character", p.character}}; }

// A range as JSON.
json range_json(TextPosition start, TextPosition end) {
    return {{"start", position_json(start)}, {"end", position_json(end)}};
}

// The range of the word at an offset, or one character when there is none there.
json word_range(const TextMap& text, std::size_t offset) {
    std::size_t start = offset;
    std::string_view word = word_at(text, offset, &start);
    if (start != offset || word.empty()) {
        bool atLineEnd = offset >= text.bytes.size() || text.bytes[offset] == '\n' || text.bytes[offset] == '\r';
        return range_json(position_at(text, offset), position_at(text, atLineEnd ? offset : offset + 1));
    }
    return range_json(position_at(text, start), position_at(text, start + word.size()));
}

// The open document of a file name, or null.
const Document* document_of_path(const Server& server, const std::string& path) {
    for (const auto& [uri, document] : server.documents)
        if (document.path == path) return &document;
    return nullptr;
}

// The text of a file for placing positions: the open document's, else the regular file on the disk.
TextMap text_of_path(const Server& server, const std::string& path) {
    if (const Document* document = document_of_path(server, path)) return document->text;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return map_latin1_text({});
    std::ifstream in(path, std::ios::binary);
    std::string bytes(INCLUDE_READ_LIMIT, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return map_latin1_text(std::move(bytes));
}

// The URI of a file name: the open document's, else a file: URI.
std::string uri_of(const Server& server, const std::string& path) {
    const Document* document = document_of_path(server, path);
    return document ? document->uri : uri_of_path(path);
}

// One diagnostic as the protocol shows it: its range, severity by class, number and text.
json diagnostic_json(const TextMap& text, const DiagnosticRecord& record) {
    static constexpr int SEVERITY[] = {3, 2, 1};  // note: information, warning, error
    json d = {{"range", word_range(text, offset_of_column(text, record.line, record.column))},
              {"severity", SEVERITY[std::clamp(record.severity, 0, 2)]},
              {"source", "quollc"},
              {"message", latin1_to_utf8(record.text)}};
    if (record.number > 0) d["code"] = record.code;
    return d;
}

// Clears the diagnostics a compile published for an include, unless the include is open and shows its own.
void clear_include_diagnostics(Server& server, const std::string& uri) {
    if (!server.documents.contains(uri))
        notify(server, "textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
}

// Publishes the diagnostics of a document's last compile: its own, and those of its includes on them.
void publish_diagnostics(Server& server, Document& document) {
    std::set<std::string> includeUris;
    json own = json::array();
    for (const auto& [path, records] : document.analysis->diagnostics) {
        bool isOwn = path == document.path;
        TextMap text = isOwn ? document.text : text_of_path(server, path);
        json list = json::array();
        for (const DiagnosticRecord& record : records) list.push_back(diagnostic_json(text, record));
        if (isOwn) {
            own = std::move(list);
            continue;
        }
        std::string uri = uri_of(server, path);
        includeUris.insert(uri);
        notify(server, "textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", list}});
    }
    for (const std::string& uri : document.includeUris)
        if (!includeUris.contains(uri)) clear_include_diagnostics(server, uri);
    document.includeUris = std::move(includeUris);
    notify(server, "textDocument/publishDiagnostics", {{"uri", document.uri}, {"diagnostics", own}});
}

// Compiles a document from its current text, in the workspace root or its own directory.
void compile_document(Server& server, Document& document) {
    std::error_code error;
    if (server.root.empty()) std::filesystem::current_path(std::filesystem::path(document.path).parent_path(), error);
    std::vector<HeldSource> held;
    for (const auto& [uri, other] : server.documents)
        if (&other != &document) held.push_back({other.path, &other.text.bytes});
    document.analysis = std::make_unique<Analysis>(analyse_document(document.path, document.text.bytes, held));
    document.dirty = false;
    document.published = false;
}

// The document a request's params name, compiled when it changed; null when it is not open.
Document* document_for(Server& server, const json& params) {
    auto found = server.documents.find(params.at("textDocument").at("uri").get<std::string>());
    if (found == server.documents.end()) return nullptr;
    if (found->second.dirty) compile_document(server, found->second);
    return &found->second;
}

// The byte offset of a request's position, or npos when it lies outside the document.
std::size_t request_offset(const Document& document, const json& params) {
    const json& p = params.at("position");
    long long line = p.at("line").get<long long>(), character = p.at("character").get<long long>();
    if (line < 0 || character < 0 || line > 1'000'000'000 || character > 1'000'000'000) return std::string::npos;
    return offset_of(document.text, {static_cast<int>(line), static_cast<int>(character)});
}

// The file and compiler line of an offset of a document.
DocumentPlace place_of(const Document& document, std::size_t offset) {
    return {document.path, position_at(document.text, offset).line + 1};
}

// initialize: takes the workspace root as the current directory and tells what the server can do.
json initialize(Server& server, const json& params) {
    std::string root;
    if (params.contains("rootUri") && params["rootUri"].is_string()) root = path_of_uri(params["rootUri"].get<std::string>());
    if (root.empty() && params.contains("rootPath") && params["rootPath"].is_string()) root = params["rootPath"].get<std::string>();
    std::error_code error;
    if (!root.empty()) std::filesystem::current_path(root, error);
    server.root = root.empty() || error ? std::string() : root;
    server.initialized = true;
    return {{"capabilities",
             {{"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", false}}}}},
              {"hoverProvider", true},
              {"definitionProvider", true},
              {"documentSymbolProvider", true},
              {"completionProvider", {{"triggerCharacters", json::array({"_"})}}}}},
            {"serverInfo", {{"name", "quoll-lsp"}, {"version", QUOLLC_VERSION}}}};
}

// hover: what the word under the cursor is.
json hover(Server& server, const json& params) {
    Document* document = document_for(server, params);
    std::size_t offset = document ? request_offset(*document, params) : std::string::npos;
    if (offset == std::string::npos) return nullptr;
    std::size_t start = offset;
    std::string_view word = word_at(document->text, offset, &start);
    std::string text = hover_text(*document->analysis, word, place_of(*document, offset));
    if (text.empty()) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", text}}},
            {"range", range_json(position_at(document->text, start), position_at(document->text, start + word.size()))}};
}

// definition: where the unit declared the word under the cursor.
json definition(Server& server, const json& params) {
    Document* document = document_for(server, params);
    std::size_t offset = document ? request_offset(*document, params) : std::string::npos;
    if (offset == std::string::npos) return nullptr;
    const DeclaredName* name = find_declared(*document->analysis, word_at(document->text, offset), place_of(*document, offset));
    if (!name) return nullptr;
    TextMap text = name->path == document->path ? document->text : text_of_path(server, name->path);
    return {{"uri", uri_of(server, name->path)}, {"range", word_range(text, offset_of_column(text, name->line, name->column))}};
}

// documentSymbol: the document's own declarations, each reaching to the next one.
json document_symbols(Server& server, const json& params) {
    Document* document = document_for(server, params);
    if (!document) return nullptr;
    std::vector<const DeclaredName*> names;
    for (const DeclaredName& name : document->analysis->names)
        if (!name.local && name.path == document->path) names.push_back(&name);
    std::stable_sort(names.begin(), names.end(), [](auto* a, auto* b) { return a->line < b->line; });
    const TextMap& text = document->text;
    json symbols = json::array();
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::size_t start = offset_of_column(text, names[i]->line, 1);
        std::size_t end = i + 1 < names.size() && names[i + 1]->line > names[i]->line
                              ? offset_of_column(text, names[i + 1]->line, 1)
                              : text.bytes.size();
        while (end > start && (text.bytes[end - 1] == '\n' || text.bytes[end - 1] == '\r')) --end;
        json selection = word_range(text, offset_of_column(text, names[i]->line, names[i]->column));
        symbols.push_back({{"name", latin1_to_utf8(names[i]->name)},
                           {"detail", declaration_text(*names[i])},
                           {"kind", outline_kind(*names[i])},
                           {"range", range_json(position_at(text, start), position_at(text, std::max(end, start)))},
                           {"selectionRange", selection}});
    }
    return symbols;
}

// Whether an offset lies inside a config block: the last of the words config and endconfig before it is config.
bool inside_config(const TextMap& text, std::size_t offset) {
    bool inside = false;
    const std::string& b = text.bytes;
    for (std::size_t i = 0; i < offset && i < b.size();) {
        std::size_t end = i;
        while (end < b.size() && (std::isalnum(static_cast<unsigned char>(b[end])) || b[end] == '_')) ++end;
        if (end == i) {
            ++i;
            continue;
        }
        std::string_view word = std::string_view(b).substr(i, end - i);
        if (end <= offset && equal_nocase(word, "config")) inside = true;
        else if (end <= offset && equal_nocase(word, "endconfig")) inside = false;
        i = end;
    }
    return inside;
}

// completion: the words that may stand where the cursor's word begins.
json completion(Server& server, const json& params) {
    Document* document = document_for(server, params);
    std::size_t offset = document ? request_offset(*document, params) : std::string::npos;
    if (offset == std::string::npos) return json::array();
    std::size_t start = offset;
    word_at(document->text, offset, &start);
    std::string_view prefix = std::string_view(document->text.bytes).substr(start, offset - start);
    json items = json::array();
    for (const Completion& item :
         completions(*document->analysis, prefix, place_of(*document, offset), inside_config(document->text, start)))
        items.push_back({{"label", item.label}, {"kind", item.kind}, {"detail", item.detail}});
    return {{"isIncomplete", !prefix.empty()}, {"items", items}};
}

// didOpen: keeps the document's text; it is compiled once the input is quiet.
void did_open(Server& server, const json& params) {
    const json& item = params.at("textDocument");
    std::string uri = item.at("uri").get<std::string>();
    std::string path = path_of_uri(uri);
    if (path.empty()) return;
    Document& document = server.documents[uri];
    document.uri = uri;
    document.path = full_source_path(path);
    document.text = map_utf8_text(item.at("text").get<std::string>());
    document.dirty = true;
}

// didChange: takes the whole new text (the last change's, as the server asks for full texts).
void did_change(Server& server, const json& params) {
    auto found = server.documents.find(params.at("textDocument").at("uri").get<std::string>());
    const json& changes = params.at("contentChanges");
    if (found == server.documents.end() || !changes.is_array() || changes.empty()) return;
    found->second.text = map_utf8_text(changes.back().at("text").get<std::string>());
    found->second.dirty = true;
}

// didSave: the disk changed, so every open document is compiled again.
void did_save(Server& server, const json&) {
    for (auto& [uri, document] : server.documents) document.dirty = true;
}

// didClose: forgets the document and clears its diagnostics, and those of its includes that are not open.
void did_close(Server& server, const json& params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    auto found = server.documents.find(uri);
    if (found == server.documents.end()) return;
    for (const std::string& include : found->second.includeUris) clear_include_diagnostics(server, include);
    server.documents.erase(found);
    notify(server, "textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
}

using RequestHandler = json (*)(Server&, const json&);
using NotificationHandler = void (*)(Server&, const json&);

// The requests the server answers once initialized.
const std::map<std::string, RequestHandler, std::less<>> REQUESTS = {
    {"textDocument/hover", hover},
    {"textDocument/definition", definition},
    {"textDocument/documentSymbol", document_symbols},
    {"textDocument/completion", completion},
};

// The notifications the server acts on once initialized.
const std::map<std::string, NotificationHandler, std::less<>> NOTIFICATIONS = {
    {"textDocument/didOpen", did_open},
    {"textDocument/didChange", did_change},
    {"textDocument/didSave", did_save},
    {"textDocument/didClose", did_close},
};

// Answers a request by its method.
void answer_request(Server& server, const std::string& method, const json& id, const json& params) {
    if (method == "initialize") return reply(server, id, initialize(server, params));
    if (!server.initialized) return reply_error(server, id, SERVER_NOT_INITIALIZED, "not initialized");
    if (server.shutdownRequested) return reply_error(server, id, INVALID_REQUEST, "shut down");
    if (method == "shutdown") {
        server.shutdownRequested = true;
        return reply(server, id, nullptr);
    }
    auto handler = REQUESTS.find(method);
    if (handler == REQUESTS.end()) return reply_error(server, id, METHOD_NOT_FOUND, "unknown method " + method);
    reply(server, id, handler->second(server, params));
}

// Acts on a notification by its method; unknown ones are ignored.
void act_on_notification(Server& server, const std::string& method, const json& params) {
    if (method == "exit") {
        server.exited = true;
        return;
    }
    if (!server.initialized || server.shutdownRequested) return;
    auto handler = NOTIFICATIONS.find(method);
    if (handler != NOTIFICATIONS.end()) handler->second(server, params);
}

}  // namespace

void handle_message(Server& server, const std::string& body) {
    json message = nesting_is_shallow(body) ? json::parse(body, nullptr, false) : json(json::value_t::discarded);
    if (message.is_discarded()) return reply_error(server, nullptr, PARSE_ERROR, "malformed JSON");
    bool valid = message.is_object() && message.contains("method") && message["method"].is_string();
    bool hasId = message.is_object() && message.contains("id");
    json id = hasId && (message["id"].is_string() || message["id"].is_number_integer()) ? message["id"] : json(nullptr);
    if (!valid) {
        if (!hasId || !message.contains("result")) reply_error(server, id, INVALID_REQUEST, "not a request");
        return;
    }
    std::string method = message["method"].get<std::string>();
    json params = message.contains("params") ? message["params"] : json::object();
    try {
        if (hasId) answer_request(server, method, id, params);
        else act_on_notification(server, method, params);
    } catch (const json::exception& error) {
        if (hasId) reply_error(server, id, INVALID_PARAMS, error.what());
    }
}

void handle_malformed(Server& server) { reply_error(server, nullptr, PARSE_ERROR, "malformed message header"); }

void check_changed_documents(Server& server) {
    for (auto& [uri, document] : server.documents) {
        if (document.dirty) compile_document(server, document);
        if (document.published) continue;
        publish_diagnostics(server, document);
        document.published = true;
    }
}

int exit_code(const Server& server) { return server.shutdownRequested ? 0 : 1; }

namespace {

// One message as the reader thread hands it over.
struct Incoming {
    ReadResult result;
    std::string body;
};

// The queue between the reader thread and the server.
struct Channel {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<Incoming> queue;
};

// Reads messages into the channel until the input ends.
void read_messages(std::istream& in, const std::shared_ptr<Channel>& channel) {
    MessageInput input{in};
    for (;;) {
        Incoming incoming;
        incoming.result = read_message(input, incoming.body);
        ReadResult result = incoming.result;
        {
            std::lock_guard<std::mutex> guard(channel->lock);
            channel->queue.push_back(std::move(incoming));
        }
        channel->ready.notify_one();
        if (result == ReadResult::End) return;
    }
}

// Takes every message waiting, waiting for one when there is none.
std::deque<Incoming> take_waiting(Channel& channel) {
    std::unique_lock<std::mutex> guard(channel.lock);
    channel.ready.wait(guard, [&] { return !channel.queue.empty(); });
    return std::exchange(channel.queue, {});
}

// Whether no message waits.
bool nothing_waiting(Channel& channel) {
    std::lock_guard<std::mutex> guard(channel.lock);
    return channel.queue.empty();
}

}  // namespace

int serve(std::istream& in, std::ostream& out, bool joinReader) {
    Server server(out);
    auto channel = std::make_shared<Channel>();
    std::thread reader(read_messages, std::ref(in), channel);
    bool ended = false;
    while (!ended && !server.exited) {
        for (Incoming& incoming : take_waiting(*channel)) {
            if (incoming.result == ReadResult::End) ended = true;
            else if (incoming.result == ReadResult::Malformed) handle_malformed(server);
            else handle_message(server, incoming.body);
            if (ended || server.exited) break;
        }
        if (!ended && !server.exited && nothing_waiting(*channel)) check_changed_documents(server);
    }
    if (joinReader) reader.join();
    else reader.detach();
    return exit_code(server);
}

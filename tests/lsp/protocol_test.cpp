// The language server driven by protocol messages: framing, the session's stages, diagnostics with their
// positions, hover, definition, outline, completion, and hostile input.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "message_io.h"
#include "server.h"
#include "text_map.h"

using nlohmann::json;

namespace {

// A body framed as the protocol frames it.
std::string framed(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

// Every message in a stream of framed messages.
std::vector<json> messages_in(const std::string& stream) {
    // Reading stops at the first result that is not a whole message, so a malformed frame ends the
    // list. Each body goes through json::parse, which throws if it is not JSON.
    std::istringstream in(stream);
    MessageInput input{in};
    std::vector<json> messages;
    std::string body;
    while (read_message(input, body) == ReadResult::Message) messages.push_back(json::parse(body));
    return messages;
}

// A fresh workspace directory with files written into it.
struct Workspace {
    // The directory name joins the process id and the test's name, so test processes running at
    // once and separate tests never share a workspace. Anything left from an earlier run is
    // removed first.
    std::filesystem::path root;
    Workspace() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() /
               ("quoll-lsp-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "inc");
        // canonical resolves symbolic links in the temporary directory, so every URI built from
        // root uses one resolved spelling of each path.
        root = std::filesystem::canonical(root);
    }
    ~Workspace() {
        // Leaving root before removing it keeps the process from sitting in a deleted working
        // directory.
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(root);
    }
    // Writes a file and returns its URI.
    std::string write(const std::string& name, const std::string& text) const {
        // Binary mode writes the text byte for byte, with no line-end translation. The temporary
        // stream is flushed and closed at the end of the statement.
        std::ofstream(root / name, std::ios::binary) << text;
        return uri(name);
    }
    std::string uri(const std::string& name) const { return uri_of_path((root / name).string()); }
};

// A server handling one message at a time, with the input quiet after each (so changed documents compile).
struct Session {
    // Members are built in declaration order: workspace before out, and out before server, which
    // writes into it.
    Workspace workspace;
    std::ostringstream out;
    Server server{out};
    // read is how much of out has already been returned, so each send parses only what the latest
    // message produced.
    std::size_t read = 0;
    // Request ids count up from 1, so each reply can be matched to its request.
    int nextId = 1;

    Session() {
        // Every session first sends the initialize request and then the initialized notification,
        // so the tests below talk to a ready server.
        json reply = request("initialize", {{"rootUri", uri_of_path(workspace.root.string())}, {"capabilities", json::object()}});
        EXPECT_TRUE(reply["result"]["capabilities"]["hoverProvider"].get<bool>());
        send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
    }
    // Handles one message, lets the server catch up, and returns what it sent.
    std::vector<json> send(const json& message) {
        handle_message(server, message.dump());
        // Running check_changed_documents after every message puts the diagnostics of any change
        // the message made into the same batch.
        check_changed_documents(server);
        std::string all = out.str();
        std::vector<json> sent = messages_in(all.substr(read));
        read = all.size();
        return sent;
    }
    // Sends a request and returns its reply.
    json request(const std::string& method, const json& params) {
        int id = nextId++;
        // Notifications sent in the same batch, such as published diagnostics, are passed over;
        // only the message carrying this id is the reply.
        for (const json& m : send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}))
            if (m.contains("id") && m["id"] == id) return m;
        // Without a matching reply, the test is marked failed and an empty JSON value is returned,
        // so the caller's lookups find nothing.
        ADD_FAILURE() << "no reply to " << method;
        return {};
    }
    // Sends a notification and returns the diagnostics published, by URI.
    std::map<std::string, json> notify(const std::string& method, const json& params) {
        // If one URI is published twice in a batch, the later list replaces the earlier one.
        std::map<std::string, json> published;
        for (const json& m : send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}))
            if (m.value("method", "") == "textDocument/publishDiagnostics")
                published[m["params"]["uri"]] = m["params"]["diagnostics"];
        return published;
    }
    std::map<std::string, json> open(const std::string& uri, const std::string& text) {
        // The whole text is sent at version 1. change sends the whole new text as one content
        // change at version 2.
        return notify("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "quoll"}, {"version", 1}, {"text", text}}}});
    }
    std::map<std::string, json> change(const std::string& uri, const std::string& text) {
        return notify("textDocument/didChange",
                      {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", json::array({{{"text", text}}})}});
    }
    // A request at a position of a document.
    json at(const std::string& method, const std::string& uri, int line, int character) {
        // Line and character are zero-based, as the protocol counts them.
        return request(method, {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}});
    }
};

// A diagnostic as "code line:character-line:character severity message".
std::string shown(const json& d) {
    // A missing code shows as 0. Lines and characters stay zero-based as the server sent them, and
    // severity is the protocol's number, 1 being an error.
    const json& r = d["range"];
    return std::to_string(d.value("code", 0)) + " " + std::to_string(r["start"]["line"].get<int>()) + ":" +
           std::to_string(r["start"]["character"].get<int>()) + "-" + std::to_string(r["end"]["line"].get<int>()) + ":" +
           std::to_string(r["end"]["character"].get<int>()) + " " + std::to_string(d["severity"].get<int>()) + " " +
           d["message"].get<std::string>();
}

// All diagnostics of a list as shown lines.
std::vector<std::string> shown_all(const json& list) {
    std::vector<std::string> lines;
    for (const json& d : list) lines.push_back(shown(d));
    return lines;
}

const char* const INCLUDE_TEXT = "integer Shared = 12x\nproc Helper()\nend\n";
// The main document: an include, a tab and a character outside the basic plane before an error, an error in
// a later line, then a fatal error that ends the list before the last line's error.
const char* const MAIN_TEXT =
    "#include \"inc/lib.si\"\n"
    "proc Main()\n"
    "\tMessage(\"\xF0\x9F\x98\x80\", _Nope_)\n"
    "\tbreak\n"
    "\tx = = 1\n"
    "\tinteger q = 9z\n"
    "end\n";

TEST(LanguageServer, DiagnosticsOnTheirFilesWithUtf16ColumnsUpToTheFatalError) {
    Session s;
    s.workspace.write("inc/lib.si", INCLUDE_TEXT);
    std::string uri = s.workspace.uri("main.s");
    auto published = s.open(uri, MAIN_TEXT);
    ASSERT_TRUE(published.contains(uri));
    EXPECT_EQ(shown_all(published[uri]), (std::vector<std::string>{
                                             "2203 2:15-2:21 1 Unknown keyword '_Nope_'",
                                             "2208 3:1-3:6 1 'Break' statement only allowed in loops",
                                             "2335 4:1-4:2 1 Undefined symbol 'x' encountered",
                                         }));
    // Diagnostics found in the include are published under the include's own URI, not the main
    // document's.
    std::string include = s.workspace.uri("inc/lib.si");
    ASSERT_TRUE(published.contains(include));
    EXPECT_EQ(shown_all(published[include]), std::vector<std::string>{"2205 0:17-0:20 1 invalid number"});
}

TEST(LanguageServer, AChangeThatFixesTheErrorsClearsThem) {
    Session s;
    std::string uri = s.workspace.uri("fix.s");
    auto published = s.open(uri, "proc Main()\n\tbreak\nend\n");
    EXPECT_EQ(published[uri].size(), 1u);
    // Two full-text changes arrive in one notification. Only the last one's text counts, and it
    // replaces the break outside a loop with a Message call.
    json changes = json::array({{{"text", "proc Main()\n\tbreak\nend\n"}}, {{"text", "proc Main()\n\tMessage(\"fine\")\nend\n"}}});
    published = s.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", changes}});
    ASSERT_TRUE(published.contains(uri));
    // An empty array is published so the client drops the earlier error.
    EXPECT_EQ(published[uri], json::array()) << "the last change holds the text";
    // A notification that changes no document publishes nothing.
    EXPECT_TRUE(s.notify("$/cancelRequest", {{"id", 99}}).empty()) << "nothing changed, yet diagnostics were published";
    // The outline comes from the fixed text, which holds the one procedure.
    EXPECT_EQ(s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"].size(), 1u);
}

TEST(LanguageServer, AnOpenIncludeBufferIsReadInsteadOfTheDisk) {
    // The include on disk holds a malformed number while its open buffer does not, so the compile
    // of user.s must read the buffer.
    Session s;
    s.workspace.write("inc/lib.si", "integer Shared = 12x\n");
    std::string include = s.workspace.uri("inc/lib.si");
    s.open(include, "integer Shared = 12\n");
    std::string uri = s.workspace.uri("user.s");
    auto published = s.open(uri, "#include \"inc/lib.si\"\nproc Main()\n\tShared = 1\nend\n");
    EXPECT_EQ(published[uri], json::array());
    for (const json& d : published[include]) EXPECT_NE(d["code"], 2205) << "the disk's text was read";
    EXPECT_EQ(published[include].size(), 1u) << "the buffer's variable is assigned but not used";
}

TEST(LanguageServer, AnOpenIncludeBufferIsFoundUnderAnotherSpellingOfItsName) {
    // The disk copy lacks Helper. A clean compile therefore shows that the path spelled with "./"
    // and ".." led to the open buffer.
    Session s;
    s.workspace.write("inc/lib.si", "integer Shared = 12x\n");
    s.open(s.workspace.uri("inc/lib.si"), "integer Shared = 12\nproc Helper()\nend\n");
    std::string uri = s.workspace.uri("spelled.s");
    auto published = s.open(uri, "#include \"./inc/../inc/lib.si\"\nproc Main()\n\tHelper()\nend\n");
    EXPECT_EQ(published[uri], json::array());
}

TEST(LanguageServer, IncludesLeftBehindAreClearedUnlessOpenWithDiagnosticsOfTheirOwn) {
    // One include exists only on disk. The other is also open, with a malformed number in its
    // buffer, so it has diagnostics of its own.
    Session s;
    std::string onDisk = s.workspace.write("inc/disk.si", "integer Other = 3y\n");
    std::string open = s.workspace.write("inc/lib.si", "integer Shared = 12x\n");
    ASSERT_FALSE(s.open(open, "integer Shared = 12x\n")[open].empty());
    std::string uri = s.workspace.uri("user.s");
    const char* const including = "#include \"inc/lib.si\"\n#include \"inc/disk.si\"\nproc Main()\n\tShared = Other\nend\n";
    ASSERT_FALSE(s.open(uri, including)[open].empty());
    // The includes are dropped by one change and restored by the next, and then the including
    // document is closed.
    auto dropped = s.change(uri, "proc Main()\nend\n");
    s.change(uri, including);
    auto closed = s.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
    for (auto* published : {&dropped, &closed}) {
        EXPECT_EQ((*published)[onDisk], json::array());
        // The open include may be left unpublished or republished with its own errors, but never
        // published with an empty list.
        EXPECT_FALSE(published->contains(open) && (*published)[open].empty()) << "the open include was cleared";
    }
}

TEST(LanguageServer, IncludesOfPipesDevicesAndDirectoriesCannotBeOpenedAndNeverBlockTheCompile) {
    // The included name is in turn a FIFO, a directory and a device. Opening a FIFO with no writer
    // waits, and /dev/zero never ends, so this test finishing shows such includes are refused.
    Session s;
    std::filesystem::path fifo = s.workspace.root / "inc" / "pipe.si";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (std::string name : {"inc/pipe.si", "inc", "/dev/zero"}) {
        std::string uri = s.workspace.uri("hostile.s");
        auto published = s.open(uri, "proc Main()\nend\n#include \"" + name + "\"\n");
        EXPECT_EQ(shown_all(published[uri]), std::vector<std::string>{"2305 2:9-2:10 1 Error opening file '" + name + "'"});
    }
}

TEST(LanguageServer, SourcesIncludedInACircleStopAtTheDeepestInclude) {
    // There are three circles: a file including itself through the bracket form, an include
    // including itself, and two files including each other. Each file is also written to disk so
    // that the includes can be found there.
    Session s;
    s.workspace.write("self.s", "#include [\"self.s\"]\n");
    s.workspace.write("inc/loop.si", "#include \"inc/loop.si\"\n");
    s.workspace.write("b.s", "#include \"a.s\"\n");
    const std::pair<const char*, const char*> cases[] = {
        {"self.s", "#include [\"self.s\"]\n"},
        {"main.s", "#include \"inc/loop.si\"\n"},
        {"a.s", "#include \"b.s\"\n"},
    };
    for (const auto& [name, text] : cases) {
        std::string uri = s.workspace.write(name, text);
        auto published = s.open(uri, text);
        // Each opened document gets only error 2317, on its first character.
        EXPECT_EQ(shown_all(published[uri]), std::vector<std::string>{"2317 0:0-0:1 1 Too many files open"}) << name;
    }
}

TEST(LanguageServer, SeveritiesFollowTheDiagnosticsClass) {
    Session s;
    std::string uri = s.workspace.uri("notes.s");
    auto published = s.open(uri, "proc Main()\n\tinteger unused\n\tstring t[3] = \"abcdef\"\nend\n");
    std::vector<int> severities;
    for (const json& d : published[uri]) severities.push_back(d["severity"].get<int>());
    std::vector<int> codes;
    for (const json& d : published[uri]) codes.push_back(d["code"].get<int>());
    ASSERT_FALSE(codes.empty());
    // Codes under 1000 map to severity 3, codes under 2000 to 2, and the rest to 1, the protocol's
    // information, warning and error.
    for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(severities[i], codes[i] < 1000 ? 3 : codes[i] < 2000 ? 2 : 1);
    // At least one diagnostic must be of the lowest class, so the mapping is not checked on errors
    // alone.
    EXPECT_NE(std::find(severities.begin(), severities.end(), 3), severities.end()) << published[uri].dump();
}

TEST(LanguageServer, HoverTellsWhatAWordIs) {
    Session s;
    s.workspace.write("inc/lib.si", "integer Shared = 12\nconstant Limit = 40\nproc Helper()\nend\n");
    std::string uri = s.workspace.uri("hover.s");
    s.open(uri, "#include \"inc/lib.si\"\nproc Main()\n\tAsk(\"a\", Shared)\n\tif True\n\tendif\n\tMessage(_Append_ + Limit)\nend\nconfig\n\tInsertCursorSize = 3\nendconfig\n");
    struct Case {
        int line, character;
        const char* expected;
    };
    // Positions are zero-based. One word may be checked twice for two parts of one hover, such as
    // Shared's declaration and the file and 1-based line it comes from. Keywords show either a
    // reserved-word note or a form to write.
    const Case cases[] = {
        {2, 2, "boolean Ask(string, var string, [integer])"},
        {2, 11, "variable integer Shared"},
        {2, 11, "inc/lib.si line 1"},
        {3, 5, "constant boolean True = 1"},
        {3, 1, "(reserved word)"},
        {5, 10, "constant _Append_ = 4"},
        {5, 21, "constant integer Limit = 40"},
        {1, 1, "proc Name(parameters)"},
        {8, 3, "config integer InsertCursorSize"},
        {8, 3, "Default: 4"},
    };
    for (const Case& c : cases) {
        json reply = s.at("textDocument/hover", uri, c.line, c.character);
        ASSERT_TRUE(reply["result"].is_object()) << c.expected;
        EXPECT_NE(reply["result"]["contents"]["value"].get<std::string>().find(c.expected), std::string::npos)
            << reply["result"]["contents"]["value"];
    }
    // The range is that of the whole word. Shared starts at character 10, after the tab, "Ask(",
    // the string and ", ", and ends at 16, though the request was at 11.
    EXPECT_EQ(s.at("textDocument/hover", uri, 2, 11)["result"]["range"],
              json::parse(R"({"start":{"line":2,"character":10},"end":{"line":2,"character":16}})"));
    EXPECT_TRUE(s.at("textDocument/hover", uri, 2, 0)["result"].is_null());
    EXPECT_TRUE(s.at("textDocument/hover", uri, 400, 3)["result"].is_null());
}

TEST(LanguageServer, DefinitionFindsDeclarationsAcrossIncludes) {
    Session s;
    s.workspace.write("inc/lib.si", "integer Shared = 12\nproc Helper()\nend\n");
    std::string uri = s.workspace.uri("def.s");
    s.open(uri, "#include \"inc/lib.si\"\nproc LocalProc()\nend\nproc Main()\n\tShared = 2\n\tHelper()\n\tLocalProc()\nend\n");
    json shared = s.at("textDocument/definition", uri, 4, 3)["result"];
    EXPECT_EQ(shared["uri"], s.workspace.uri("inc/lib.si"));
    EXPECT_EQ(shared["range"]["start"], json({{"line", 0}, {"character", 8}}));
    json local = s.at("textDocument/definition", uri, 6, 3)["result"];
    EXPECT_EQ(local["uri"], uri);
    EXPECT_EQ(local["range"]["start"], json({{"line", 1}, {"character", 5}}));
    EXPECT_TRUE(s.at("textDocument/definition", uri, 4, 8)["result"].is_null());
}

TEST(LanguageServer, LocalNamesAreFoundInTheirOwnProcedureOnly) {
    Session s;
    std::string uri = s.workspace.uri("locals.s");
    // A global Total is shadowed in First by a parameter of the same name; Second sees only the
    // global.
    s.open(uri, "integer Total\nproc First(integer Total)\n\tinteger Step = Total\n\tTotal = Step\nend\nproc Second()\n\tTotal = 1\nend\n");
    struct Case {
        int line, character, declaredLine;
    };
    const Case cases[] = {{3, 2, 1}, {3, 10, 2}, {6, 2, 0}};
    for (const Case& c : cases) {
        json found = s.at("textDocument/definition", uri, c.line, c.character)["result"];
        ASSERT_TRUE(found.is_object()) << c.line << ":" << c.character;
        EXPECT_EQ(found["range"]["start"]["line"], c.declaredLine) << c.line << ":" << c.character;
    }
    EXPECT_NE(s.at("textDocument/hover", uri, 3, 10)["result"]["contents"]["value"].get<std::string>().find("local variable integer Step"),
              std::string::npos);
    // Completion inside Second must not offer First's local Step.
    json reply = s.at("textDocument/completion", uri, 6, 1);
    for (const json& item : reply["result"]["items"]) EXPECT_NE(item["label"], "Step");
}

TEST(LanguageServer, OutlineListsTheDocumentsOwnDeclarationsWithRanges) {
    Session s;
    s.workspace.write("inc/lib.si", "integer Shared = 12\n");
    std::string uri = s.workspace.uri("outline.s");
    // The include's Shared is not the document's own, so the outline lists only the constant, the
    // procedure and the menu, each with its first and last line.
    s.open(uri, "#include \"inc/lib.si\"\nconstant Size = 4\nproc Main()\n\tMessage(\"x\")\nend\nmenu Pick\n\t\"One\", Main\nend\n");
    json symbols = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
    std::vector<std::string> names;
    for (const json& symbol : symbols) names.push_back(symbol["name"].get<std::string>() + "@" + std::to_string(symbol["range"]["start"]["line"].get<int>()) + "-" + std::to_string(symbol["range"]["end"]["line"].get<int>()));
    EXPECT_EQ(names, (std::vector<std::string>{"Size@1-1", "Main@2-4", "Pick@5-7"}));
    // Each symbol's range holds its name, also where two are declared on one line; locals are no symbols.
    std::string pair = s.workspace.uri("pair.s");
    s.open(pair, "integer A, B\nproc Main()\n\tinteger Local\nend\n");
    // Positions compare as (line, character) pairs, so the checks below order them as they stand
    // in the text.
    auto at = [](const json& p) { return std::make_pair(p["line"].get<int>(), p["character"].get<int>()); };
    for (const std::string& document : {uri, pair}) {
        symbols = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", document}}}})["result"];
        EXPECT_EQ(symbols.size(), 3u) << document;
        for (const json& symbol : symbols) {
            const json &range = symbol["range"], &selection = symbol["selectionRange"];
            EXPECT_LE(at(range["start"]), at(selection["start"])) << symbol.dump();
            EXPECT_LE(at(selection["end"]), at(range["end"])) << symbol.dump();
        }
    }
}

TEST(LanguageServer, CompletionOffersWordsByPlace) {
    Session s;
    std::string uri = s.workspace.uri("complete.s");
    s.open(uri, "integer Counter\nproc Main()\n\tCou\n\tAskF\n\t_APP\nend\nconfig\n\tInsertC\nendconfig\n");
    // The labels offered at a position.
    auto labels = [&](int line, int character) {
        std::map<std::string, std::string> found;
        json reply = s.at("textDocument/completion", uri, line, character);
        for (const json& item : reply["result"]["items"])
            found[item["label"].get<std::string>()] = item["detail"].get<std::string>();
        return found;
    };
    // Each position is at the end of its prefix, so "Cou" is asked at character 4 and "AskF" at 5.
    // A function's detail shows its call form.
    auto counter = labels(2, 4);
    EXPECT_TRUE(counter.contains("Counter"));
    auto ask = labels(3, 5);
    ASSERT_TRUE(ask.contains("AskFilename"));
    EXPECT_NE(ask["AskFilename"].find("AskFilename("), std::string::npos);
    EXPECT_TRUE(labels(4, 5).contains("_APPEND_"));
    // A config setting is offered only inside the config block, not in a procedure body or after
    // endconfig. A keyword such as endwhile is offered with no prefix typed.
    EXPECT_FALSE(labels(2, 1).contains("InsertCursorSize"));
    EXPECT_TRUE(labels(7, 8).contains("InsertCursorSize"));
    EXPECT_FALSE(labels(9, 0).contains("InsertCursorSize"));
    EXPECT_TRUE(labels(1, 0).contains("endwhile"));
    // The list is incomplete exactly when a typed prefix filtered it.
    const std::pair<int, bool> incomplete[] = {{4, true}, {1, false}};
    for (const auto& [character, expected] : incomplete)
        EXPECT_EQ(s.at("textDocument/completion", uri, 2, character)["result"]["isIncomplete"], expected) << character;
}

TEST(LanguageServer, SessionStagesAndBadRequestsGetProtocolErrors) {
    // This server gets no handshake, so messages sent before initialize and after shutdown can be
    // checked.
    std::ostringstream out;
    Server server{out};
    // This didOpen is sent both before initialize and after shutdown, and both times it must be
    // ignored, leaving no document.
    const char* const early = R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///early.s","text":""}}})";
    // Each request below draws the answer at the same place in the expected list. Notifications
    // and the client's own response draw none.
    handle_message(server, R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}})");
    handle_message(server, early);
    handle_message(server, R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{}})");
    handle_message(server, R"({"jsonrpc":"2.0","id":3,"method":"no/such","params":{}})");
    // A textDocument that is a number is reported as invalid params.
    handle_message(server, R"({"jsonrpc":"2.0","id":4,"method":"textDocument/hover","params":{"textDocument":7}})");
    // A negative line and a huge character on a document never opened are still answered with a
    // result, not an error.
    handle_message(server, R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///none.s"},"position":{"line":-4,"character":1e30}}})");
    handle_message(server, R"({"jsonrpc":"2.0","method":"no/such/notification"})");
    // A cut-off object, nesting 100000 levels deep and nesting 65 levels deep each draw a parse
    // error with a null id. 64 levels parses but, like a string full of brackets or a plain array,
    // is not a request.
    handle_message(server, "{\"jsonrpc\":\"2.0\",\"id\":6,");
    handle_message(server, std::string(100000, '[') + std::string(100000, ']'));
    handle_message(server, std::string(65, '[') + std::string(65, ']'));
    handle_message(server, std::string(64, '[') + std::string(64, ']'));
    handle_message(server, R"(["\")" + std::string(65, '[') + R"("])");
    handle_message(server, R"([1,2,3])");
    // An id with no method is an invalid request. A message carrying result is a response from the
    // client and gets no answer.
    handle_message(server, R"({"jsonrpc":"2.0","id":9})");
    handle_message(server, R"({"jsonrpc":"2.0","id":10,"result":null})");
    // After shutdown, requests are refused as invalid, and exit_code already reports 0 before exit
    // arrives.
    handle_message(server, R"({"jsonrpc":"2.0","id":7,"method":"shutdown"})");
    handle_message(server, R"({"jsonrpc":"2.0","id":8,"method":"textDocument/hover","params":{}})");
    handle_message(server, early);
    EXPECT_TRUE(server.documents.empty()) << "a document was opened before initialize or after shutdown";
    EXPECT_EQ(exit_code(server), 0);
    handle_message(server, R"({"jsonrpc":"2.0","method":"exit"})");
    EXPECT_TRUE(server.exited);
    std::vector<std::string> answers;
    for (const json& m : messages_in(out.str()))
        answers.push_back(m["id"].dump() + ":" + (m.contains("error") ? std::to_string(m["error"]["code"].get<int>()) : "ok"));
    // -32002 is the protocol's not-initialized error, -32601 an unknown method, -32602 invalid
    // params, -32700 a parse error and -32600 an invalid request.
    EXPECT_EQ(answers, (std::vector<std::string>{"1:-32002", "2:ok", "3:-32601", "4:-32602", "5:ok", "null:-32700",
                                                 "null:-32700", "null:-32700", "null:-32600", "null:-32600",
                                                 "null:-32600", "9:-32600", "7:ok", "8:-32600"}));
    // The whole answer to the message nested one level past the limit.
    EXPECT_EQ(messages_in(out.str())[7], json::parse(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"malformed JSON"}})"));
}

TEST(LanguageServer, ServesAFramedStreamToItsEndWithoutExit) {
    // Each unreadable header is answered, and the body sent after it is passed over up to the next header.
    std::string input = framed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})") + "X-Other: 1\r\n\r\n" +
                        "Content-Length: nine\r\n\r\n" + R"({"jsonrpc":"2.0","id":9,"method":"shutdown"})" +
                        framed(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})") + "Content-Length: 99\r\n\r\n{";
    // The stream holds initialize, a header block with no Content-Length, a length that is no
    // number followed by a shutdown body, a real shutdown, and a frame cut short at the end.
    std::istringstream in(input);
    std::ostringstream out;
    // With shutdown received, serve returns 0 when the input ends, even without an exit message.
    EXPECT_EQ(serve(in, out, true), 0);
    std::vector<std::string> answers;
    for (const json& m : messages_in(out.str())) answers.push_back(m["id"].dump() + (m.contains("error") ? " error" : ""));
    // The shutdown with id 9 sat in a passed-over body, so it gets no answer.
    EXPECT_EQ(answers, (std::vector<std::string>{"1", "null error", "null error", "2"}));
    std::istringstream quiet(framed(R"({"jsonrpc":"2.0","method":"exit"})"));
    // An exit with no shutdown before it makes serve return 1.
    EXPECT_EQ(serve(quiet, out, true), 1);
}

TEST(MessageReader, FramingCases) {
    struct Case {
        std::string input;
        std::vector<ReadResult> results;
        std::string lastBody;
    };
    using R = ReadResult;
    // Header names match in any case, lines may end in LF alone, and other headers are ignored. A
    // body shorter than its length, or headers with no blank line after them, end the stream. An
    // empty header block, a negative length or one too big for a number is malformed. A length
    // over the 1 MiB limit given below, with no body, ends the stream. "content-length" inside a
    // body is not a header.
    const Case cases[] = {
        {"Content-Length: 2\r\n\r\n{}", {R::Message, R::End}, "{}"},
        {"content-length:2\nContent-Type: x\n\n[]", {R::Message, R::End}, "[]"},
        {"Content-Length: 5\r\n\r\n{}", {R::End}, ""},
        {"\r\n", {R::Malformed, R::End}, ""},
        {"Content-Length: -1\r\n\r\n", {R::Malformed, R::End}, ""},
        {"Content-Length: 99999999999999999999\r\n\r\n", {R::Malformed, R::End}, ""},
        {"Content-Length: 999999999\r\n\r\n", {R::End}, ""},
        {std::string(10000, 'a') + "\r\nContent-Length: 1\r\n\r\nx" + framed("{}"), {R::Malformed, R::Message, R::End}, "{}"},
        {"Content-Length: 2", {R::End}, ""},
        {"Content-Length: abc\r\n\r\n{\"a\":\"content-length\"}" + framed("{}") + "cONTENT-lENGTH: 2\n\n[]", {R::Malformed, R::Message, R::Message, R::End}, "[]"},
        {"Content-Length: abc\r\n\r\n{}", {R::Malformed, R::End}, ""},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        MessageInput input{in};
        std::vector<ReadResult> results;
        std::string body;
        std::string last;
        // r starts as Message so the loop reads at least once, and it stops on the first End.
        for (ReadResult r = R::Message; r != R::End;) {
            r = read_message(input, body, 1u << 20);
            results.push_back(r);
            if (r == R::Message) last = body;
        }
        EXPECT_EQ(results, c.results) << c.input.substr(0, 40);
        EXPECT_EQ(last, c.lastBody);
    }
}

TEST(TextMap, ColumnsCountUtf16UnitsAndOtherCharactersBecomeOneByte) {
    // Each character maps to one byte. é, being in Latin-1, becomes its Latin-1 byte, while the
    // emoji, the invalid \xFF byte and the euro sign each become \x7F. A lone CR ends a line just
    // as CR LF does.
    TextMap text = map_utf8_text("a\t\xC3\xA9\xF0\x9F\x98\x80x\r\nsecond\rthird\xFF\xE2\x82\xAC!");
    EXPECT_EQ(text.bytes, std::string("a\t\xE9\x7Fx\r\nsecond\rthird\x7F\x7F!"));
    struct Case {
        int line, column;
        TextPosition expected;
    };
    const Case cases[] = {{1, 1, {0, 0}}, {1, 3, {0, 2}}, {1, 5, {0, 5}}, {1, 99, {0, 6}}, {2, 2, {1, 1}}, {3, 8, {2, 7}}, {0, 0, {0, 0}}, {9, 1, {2, 0}}};
    for (const Case& c : cases) {
        TextPosition p = position_of(text, c.line, c.column);
        EXPECT_EQ(std::make_pair(p.line, p.character), std::make_pair(c.expected.line, c.expected.character)) << c.line << "," << c.column;
    }
    EXPECT_EQ(offset_of(text, {0, 5}), 4u);
    EXPECT_EQ(offset_of(text, {0, 400}), 7u);
    EXPECT_EQ(offset_of(text, {7, 0}), std::string::npos);
    // latin1_to_utf8 turns each Latin-1 byte back into its UTF-8 form, which takes two bytes for
    // é.
    EXPECT_EQ(latin1_to_utf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
}

TEST(TextMap, FileUrisRoundTrip) {
    // Percent escapes are decoded and the localhost host is dropped. A non-file URI, or one that
    // decodes to a NUL, gives an empty path. uri_of_path encodes the space and '#' again.
    EXPECT_EQ(path_of_uri("file:///home/a%20b/c%23.s"), "/home/a b/c#.s");
    EXPECT_EQ(path_of_uri("file://localhost/x.s"), "/x.s");
    EXPECT_EQ(path_of_uri("untitled:1"), "");
    EXPECT_EQ(path_of_uri("file:///a%00b"), "");
    EXPECT_EQ(uri_of_path("/home/a b/c#.s"), "file:///home/a%20b/c%23.s");
}

}  // namespace

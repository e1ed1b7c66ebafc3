// The language server's answer to one full-document change of a macro of some 2,500 lines: the new text
// taken, the unit compiled in memory and its diagnostics published.
#include <benchmark/benchmark.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/chars.h"
#include "server.h"

namespace {

// A name in lower case, for matching names without regard to case.
std::string folded(std::string_view name) {
    std::string out(name);
    for (char& ch : out) ch = static_cast<char>(to_lower(static_cast<unsigned char>(ch)));
    return out;
}

// The text with every word that is one of the names given a suffix.
std::string renamed(const std::string& text, const std::set<std::string>& names, const std::string& suffix) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
        if (end == i) {
            out += text[i++];
            continue;
        }
        std::string word = text.substr(i, end - i);
        out += names.contains(folded(word)) ? word + suffix : word;
        i = end;
    }
    return out;
}

// The example macro file, then copies of its declarations (no text lines, no key bindings) with their names
// renamed, until the text has 2,500 lines.
std::string large_macro() {
    std::ifstream in(QUOLLC_SOURCE_DIR "/examples/macros.s", std::ios::binary);
    std::string example((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Analysis analysis = analyse_document(QUOLLC_SOURCE_DIR "/examples/macros.s", example, {});
    std::set<std::string> names;
    for (const DeclaredName& name : analysis.names) names.insert(folded(name.name));
    std::string text = example;
    std::size_t first = example.find("\nconstant"), keys = example.find("// Keys");
    std::string body = example.substr(first, keys - first);
    for (int copy = 1; std::count(text.begin(), text.end(), '\n') < 2500; ++copy)
        text += "\n" + renamed(body, names, "_" + std::to_string(copy));
    return text;
}

// A protocol message as the client sends it.
std::string message(const char* method, const nlohmann::json& params) {
    return nlohmann::json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump();
}

// One didChange with the whole text, then the compile and the published diagnostics.
void BM_FullDocumentChange(benchmark::State& state) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "quoll-lsp-bench";
    std::filesystem::create_directories(dir);
    std::string uri = "file://" + (dir / "large.s").string();
    std::string text = large_macro();
    std::ostringstream out;
    Server server(out);
    handle_message(server, nlohmann::json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", nlohmann::json::object()}}.dump());
    handle_message(server, message("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "quoll"}, {"version", 1}, {"text", text}}}}));
    check_changed_documents(server);
    int version = 2;
    for (auto _ : state) {
        out.str("");
        handle_message(server, message("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version++}}},
                                                                  {"contentChanges", nlohmann::json::array({{{"text", text}}})}}));
        check_changed_documents(server);
        benchmark::DoNotOptimize(out.str());
    }
    state.counters["lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
    state.counters["names"] = static_cast<double>(server.documents[uri].analysis->names.size());
    state.counters["diagnostics"] = static_cast<double>(server.documents[uri].analysis->diagnostics[(dir / "large.s").string()].size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FullDocumentChange)->Unit(benchmark::kMillisecond);

}  // namespace

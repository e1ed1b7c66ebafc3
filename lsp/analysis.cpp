#include "analysis.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <new>

#include "base/chars.h"
#include "base/diagnostics.h"
#include "base/file_names.h"
#include "compiler.h"
#include "driver/driver.h"
#include "symbols/types.h"
#include "symbols/vocabulary.h"

namespace {

// Puts a held source in the compiler's texts under its full name and under its name from the current
// directory, the two ways an include directive names it.
void hold_source(Compiler& c, const HeldSource& source) {
    c.lex.texts[source.path] = *source.bytes;
    std::error_code error;
    std::filesystem::path relative = std::filesystem::path(source.path).lexically_relative(std::filesystem::current_path(error));
    if (!error && !relative.empty() && *relative.begin() != "..") c.lex.texts[relative.string()] = *source.bytes;
}

// How deep includes are read ahead.
constexpr int INCLUDE_DEPTH_LIMIT = 16;

// The names that the include directives of a text give, as the compiler will open them.
std::vector<std::string> included_names(const Compiler& c, const std::string& text) {
    std::vector<std::string> names;
    for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
        std::size_t i = at + 1;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (text.size() - i < 7 || !equal_nocase(std::string_view(text).substr(i, 7), "include")) continue;
        i += 7;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        bool bracketed = i < text.size() && text[i] == '[';
        if (bracketed) ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) continue;
        std::size_t end = text.find_first_of(std::string(1, text[i]) + "\r\n", i + 1);
        if (end == std::string::npos) continue;
        std::string name = text.substr(i + 1, end - i - 1);
        names.push_back(bracketed ? directory_of(c.session.options.sourceName) + name : name);
    }
    return names;
}

// Reads ahead the regular files that the text includes, and theirs, into the compiler's held texts: one within the
// size limit as it is, a larger one as an empty text. Any other name (missing, a directory, a device or a pipe) is
// left to the compile, which opens regular files only and reports the rest.
void hold_includes(Compiler& c, const std::string& text, int depth) {
    if (depth > INCLUDE_DEPTH_LIMIT) return;
    for (const std::string& name : included_names(c, text)) {
        if (c.lex.texts.contains(name)) continue;
        if (auto open = c.lex.texts.find(full_source_path(name)); open != c.lex.texts.end()) {
            std::string copy = open->second;
            c.lex.texts[name] = copy;
            continue;
        }
        std::error_code error;
        if (!std::filesystem::is_regular_file(name, error)) continue;
        std::uintmax_t size = std::filesystem::file_size(name, error);
        std::string& held = c.lex.texts[name];
        if (error || size > DOCUMENT_LIMIT) continue;
        std::ifstream in(name, std::ios::binary);
        held.assign(static_cast<std::size_t>(size), '\0');
        in.read(held.data(), static_cast<std::streamsize>(size));
        held.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        std::string copy = held;
        hold_includes(c, copy, depth + 1);
    }
}

// Adds the names of a table that the unit declared itself (the predefined ones have no source line), in
// declaration order.
void add_declared_names(const Compiler& c, const SymbolTable& table, bool local, std::vector<DeclaredName>& names) {
    for (const Symbol* s = table.first; s != nullptr; s = s->next) {
        if (s->declared.line <= 0 || s->kind == SYM_LABEL || s->kind == SYM_NONE) continue;
        if (s->declared.file < 0 || static_cast<std::size_t>(s->declared.file) >= c.session.sources.size()) continue;
        names.push_back({s->name, s->kind, s->type, s->flags, s->value, s->stringValue, s->signature,
                         full_source_path(source_name(c.session, s->declared.file)), s->declared.line, s->declared.column, local});
    }
}

// Sorts the recorded diagnostics by the full name of their files.
void file_diagnostics(const Compiler& c, const std::vector<DiagnosticRecord>& records, Analysis& result) {
    for (const DiagnosticRecord& record : records) {
        bool known = record.file >= 0 && static_cast<std::size_t>(record.file) < c.session.sources.size();
        std::string path = known ? full_source_path(source_name(c.session, record.file)) : full_source_path(c.session.options.sourceName);
        result.diagnostics[path].push_back(record);
    }
}

}  // namespace

std::string full_source_path(const std::string& name) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(name, error);
    return error ? name : full.lexically_normal().string();
}

Analysis analyse_document(const std::string& path, const std::string& bytes, const std::vector<HeldSource>& held) {
    Analysis result;
    if (bytes.size() > DOCUMENT_LIMIT) {
        result.diagnostics[path].push_back({0, 1, 0, 0, 0, 0, "Document too large to check as you type"});
        return result;
    }
    auto c = std::make_unique<Compiler>();
    CollectedOutput output;
    std::vector<SymbolTable> scopes;
    c->syms.keptScopes = &scopes;
    c->session.consumer = &output;
    c->session.diag.bannerShown = true;
    c->session.options.quiet = true;
    c->session.options.noPrompt = true;
    c->session.options.sourceName = path;
    c->lex.regularFilesOnly = true;
    try {
        start_vocabulary(c->syms);
        for (const HeldSource& source : held) hold_source(*c, source);
        hold_includes(*c, bytes, 0);
        for (const HeldSource& source : held) hold_includes(*c, *source.bytes, 1);
        result.stopped = !run_unit(*c, SourceInput{&bytes, false});
    } catch (const CompilerExit&) {
        result.stopped = true;
    } catch (const std::bad_alloc&) {
        result.stopped = true;
        output.records.push_back({0, 2, 0, 0, 0, 0, "Out of memory"});
    }
    file_diagnostics(*c, output.records, result);
    add_declared_names(*c, c->syms.global, false, result.names);
    for (const SymbolTable& scope : scopes) add_declared_names(*c, scope, true, result.names);
    add_declared_names(*c, c->syms.local, true, result.names);
    return result;
}

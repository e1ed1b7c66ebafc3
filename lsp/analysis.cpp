/*
 * Compiles one document in memory as a unit and turns what the compile left behind into an
 * Analysis. analyse_document holds the document and the other given sources in memory, sends
 * diagnostics to a collecting consumer and has the symbol tables keep each finished procedure's
 * scope. After the run, whether it ended normally, on a CompilerExit or out of memory, the records
 * are grouped by full file name and the declared names are gathered from the global table, then
 * the kept scopes, then the current local table.
 */
#include "analysis.h"

#include <filesystem>
#include <memory>
#include <new>

#include "base/diagnostics.h"
#include "compiler.h"
#include "driver/driver.h"
#include "symbols/types.h"
#include "symbols/vocabulary.h"

namespace {

// Adds the names of a table that the unit declared itself (the predefined ones have no source line), in
// declaration order.
void add_declared_names(const Compiler& c, const SymbolTable& table, bool local, std::vector<DeclaredName>& names) {
    for (const Symbol* s = table.first; s != nullptr; s = s->next) {
        // Predefined names have no source line, so a line of 0 or less drops them; labels and
        // SYM_NONE entries are left out as well.
        if (s->declared.line <= 0 || s->kind == SYM_LABEL || s->kind == SYM_NONE) continue;
        // A file index outside the session's sources has no name to give, so that declaration is
        // dropped rather than filed under a wrong path.
        if (s->declared.file < 0 || static_cast<std::size_t>(s->declared.file) >= c.session.sources.size()) continue;
        names.push_back({s->name, s->kind, s->type, s->flags, s->value, s->stringValue, s->signature,
                         full_source_path(source_name(c.session, s->declared.file)), s->declared.line, s->declared.column, local});
    }
}

// Sorts the recorded diagnostics by the full name of their files.
void file_diagnostics(const Compiler& c, const std::vector<DiagnosticRecord>& records, Analysis& result) {
    for (const DiagnosticRecord& record : records) {
        bool known = record.file >= 0 && static_cast<std::size_t>(record.file) < c.session.sources.size();
        // A record with no known file goes under the main source's name, so it still reaches the
        // document being checked.
        std::string path = known ? full_source_path(source_name(c.session, record.file)) : full_source_path(c.session.options.sourceName);
        result.diagnostics[path].push_back(record);
    }
}

}  // namespace

std::string full_source_path(const std::string& name) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(name, error);
    // On failure the name is returned as given; otherwise "a/../b.s" in /w becomes "/w/b.s".
    return error ? name : full.lexically_normal().string();
}

Analysis analyse_document(const std::string& path, const std::string& bytes, const std::vector<HeldSource>& held) {
    Analysis result;
    // A document over the limit is not compiled: it gets one diagnostic on itself, no names, and
    // stopped stays false.
    if (bytes.size() > DOCUMENT_LIMIT) {
        result.diagnostics[path].push_back({0, 1, 0, 0, 0, 0, "Document too large to check as you type"});
        return result;
    }
    auto c = std::make_unique<Compiler>();
    HeldSources documents;  // the open documents, read instead of their files; regular files only from the disk
    documents.regularFilesOnly = true;
    documents.hold(path, bytes);
    for (const HeldSource& source : held) documents.hold(source.path, *source.bytes);
    CollectedOutput output;
    std::vector<SymbolTable> scopes;
    // Set before the run so that the locals of procedures that ended during the compile can still
    // be listed afterwards.
    c->syms.keptScopes = &scopes;
    c->session.consumer = &output;
    c->session.diag.bannerShown = true;
    c->session.options.quiet = true;
    c->session.options.noPrompt = true;
    c->session.options.sourceName = path;
    try {
        start_vocabulary(c->syms);
        result.stopped = !run_unit(*c, SourceInput{&documents, false});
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

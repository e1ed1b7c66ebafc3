#include "analysis.h"

#include <filesystem>
#include <memory>
#include <new>

#include "base/diagnostics.h"
#include "compiler.h"
#include "driver/top_level.h"
#include "symbols/types.h"
#include "symbols/vocabulary.h"

namespace {

// Puts a held source in the compiler's texts under its full name and under its name from the current
// directory, the two ways an include directive names it.
void hold_source(Compiler& c, const HeldSource& source) {
    c.source.texts[source.path] = *source.bytes;
    std::error_code error;
    std::filesystem::path relative = std::filesystem::path(source.path).lexically_relative(std::filesystem::current_path(error));
    if (!error && !relative.empty() && *relative.begin() != "..") c.source.texts[relative.string()] = *source.bytes;
}

// The names the unit declared itself (the predefined ones have no source line), in declaration order.
std::vector<DeclaredName> declared_names(const Compiler& c) {
    std::vector<DeclaredName> names;
    for (const Symbol* s = c.syms.global.first; s != nullptr; s = s->next) {
        if (s->declLine <= 0 || s->kind == SYM_LABEL || s->kind == SYM_NONE) continue;
        if (s->declFile < 0 || static_cast<std::size_t>(s->declFile) >= c.diag.sourceNames.size()) continue;
        names.push_back({s->name, s->kind, s->type, s->flags, s->value, s->stringValue, s->signature,
                         full_source_path(source_name(c, s->declFile)), s->declLine, s->declColumn});
    }
    return names;
}

// Sorts the recorded diagnostics by the full name of their files.
void file_diagnostics(const Compiler& c, const std::vector<DiagnosticRecord>& records, Analysis& result) {
    for (const DiagnosticRecord& record : records) {
        bool known = record.file >= 0 && static_cast<std::size_t>(record.file) < c.diag.sourceNames.size();
        std::string path = known ? full_source_path(source_name(c, record.file)) : full_source_path(c.options.sourceName);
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
    std::string console;
    std::vector<DiagnosticRecord> records;
    c->diag.capture = &console;
    c->diag.bannerShown = true;
    c->diag.sink = &records;
    c->options.quiet = true;
    c->options.noPrompt = true;
    c->options.sourceName = path;
    try {
        start_vocabulary(*c);
        for (const HeldSource& source : held) hold_source(*c, source);
        compile_source(*c, SourceInput{&bytes, false});
    } catch (const CompilerExit&) {
        result.stopped = true;
    } catch (const std::bad_alloc&) {
        result.stopped = true;
        records.push_back({0, 2, 0, 0, 0, 0, "Out of memory"});
    }
    file_diagnostics(*c, records, result);
    result.names = declared_names(*c);
    return result;
}

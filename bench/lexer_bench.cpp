// Lexing speed over a large generated source, in bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "compiler.h"
#include "frontend/source_provider.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "symbols/vocabulary.h"

namespace {

// A source of about a megabyte mixing the token kinds a macro file holds.
std::string generated_source() {
    std::string text;
    for (int i = 0; text.size() < (1 << 20); ++i) {
        text += "proc Routine" + std::to_string(i) + "(integer count, string name)\n";
        text += "    integer total = 0x1F + count * 42 // running total\n";
        text += "    while total <> count and name == \"text value\"\n";
        text += "        total = total + _QUIET_ /* constant */\n";
        text += "    endwhile\nend\n";
    }
    return text;
}

// Reads every token of the generated source, held in memory.
void BM_LexLargeSource(benchmark::State& state) {
    std::string text = generated_source();
    for (auto _ : state) {
        Compiler c;
        start_vocabulary(c.syms);
        HeldSources sources;
        sources.hold("generated.s", text);
        c.lex.sources = &sources;
        open_source(c.lex, "generated.s", 0, 0, 0);
        while (next_token(c.lex) != TK_EOF) {
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LexLargeSource)->Unit(benchmark::kMillisecond);

}  // namespace

// Start-up cost of one run: the vocabulary a child of a multiple run builds before compiling.
#include <benchmark/benchmark.h>

#include "compiler.h"
#include "symbols/vocabulary.h"

namespace {

// A fresh compiler state with its vocabulary loaded.
void BM_StartVocabulary(benchmark::State& state) {
    for (auto _ : state) {
        Compiler c;
        start_vocabulary(c.syms);
        benchmark::DoNotOptimize(c.syms.global.first);
    }
}
BENCHMARK(BM_StartVocabulary)->Unit(benchmark::kMicrosecond);

// Looking up identifiers that are keywords, named constants or plain names.
void BM_ClassifyWords(benchmark::State& state) {
    Compiler c;
    start_vocabulary(c.syms);
    const char* words[] = {"while", "Counter", "endwhile", "AddLine", "protected", "x"};
    for (auto _ : state)
        for (const char* word : words) benchmark::DoNotOptimize(classify_keyword(word, c.lex.definedKeyword));
}
BENCHMARK(BM_ClassifyWords);

}  // namespace

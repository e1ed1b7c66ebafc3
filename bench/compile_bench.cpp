// Compile speed of whole generated programs, in process and without outputs: source lines per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "base/diagnostics.h"
#include "compiler.h"
#include "driver/driver.h"
#include "program_generator.h"
#include "symbols/vocabulary.h"

namespace {

// Compiles a program held in memory once; the console text when it gave any diagnostic, else empty.
std::string compile_once(const std::string& text) {
    CollectedOutput console;
    Compiler c;
    c.session.consumer = &console;
    c.session.diag.bannerShown = true;
    c.session.options.sourceName = "generated.s";
    start_vocabulary(c.syms);
    HeldSources sources;
    sources.hold("generated.s", text);
    if (!run_unit(c, SourceInput{&sources, false})) return console.text.empty() ? "stopped" : console.text;
    return c.session.diag.diagnosticCount == 0 ? std::string() : console.text;
}

// Compiles one program per iteration; fails the run if the program does not compile cleanly.
void run_compiles(benchmark::State& state, const std::string& text) {
    if (std::string problem = compile_once(text); !problem.empty()) {
        state.SkipWithError(("the generated program does not compile cleanly: " + problem).c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(compile_once(text));
    const auto lines = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["lines"] = benchmark::Counter(static_cast<double>(lines * state.iterations()), benchmark::Counter::kIsRate);
}

// Programs of many short procedures, by their size in lines.
void BM_CompileProgram(benchmark::State& state) { run_compiles(state, generate_program(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_CompileProgram)->Arg(800)->Arg(2500)->Arg(6000)->Unit(benchmark::kMillisecond);

// One procedure of many statements, by its statement count: the per-line cost must not grow with it.
void BM_CompileLongProcedure(benchmark::State& state) {
    run_compiles(state, generate_long_procedure(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CompileLongProcedure)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

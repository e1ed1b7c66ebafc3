/*
 * Builds macro source text that is the same for the same arguments, since the random sequence
 * always starts from one fixed seed. A Generator holds that seed, the growing text, its line count
 * and the name of the latest procedure of each kind. add_numeric, add_text and add_caller each
 * append one procedure and record its name, so each procedure calls the previous one of its kind
 * and each caller calls the latest numeric and string ones. generate_program cycles through the
 * three kinds until the text nears the requested size, then appends Main; generate_long_procedure
 * builds one flat procedure instead.
 */
#include "program_generator.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// The generator's state: a small random sequence for the constants and the latest procedure of each kind.
struct Generator {
    std::uint32_t seed = 12345;
    std::string text;
    int lines = 0;
    std::string lastNumeric, lastText, lastCaller;

    // A constant between low and high.
    int pick(int low, int high) {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32, so the sequence is
        // well defined.
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used, reduced to the width high - low + 1: pick(2, 9) takes them
        // modulo 8 and gives 2 to 9. high must not be below low.
        return low + static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(high - low + 1));
    }
    // Adds the lines of a procedure.
    void add(const std::vector<std::string>& body) {
        for (const std::string& line : body) text += line + "\n";
        // The count includes the trailing empty line each procedure ends with.
        lines += static_cast<int>(body.size());
    }
};

// An integer procedure of loops, conditions and arithmetic.
void add_numeric(Generator& g, int k) {
    const std::string name = "num_" + std::to_string(k);
    // The first numeric procedure has no predecessor, so it uses plain arithmetic; later ones call
    // the one before, e.g. num_4 calls num_1(t, b - 1).
    const std::string step = g.lastNumeric.empty() ? "s = s + t * 2" : "s = s + " + g.lastNumeric + "(t, b - 1)";
    g.add({"// " + name + ": arithmetic and control flow",
           "integer proc " + name + "(integer a, integer b)",
           "    integer i, s = " + std::to_string(g.pick(2, 99)) + ", t = 1",
           "    for i = 1 to a",
           "        s = s + i * " + std::to_string(g.pick(2, 9)),
           "        if s > b",
           "            t = t + 1",
           "        elseif s == b",
           "            t = t - 1",
           "        else",
           "            t = t * " + std::to_string(g.pick(2, 9)) + " + s",
           "        endif",
           "    endfor",
           "    while t > " + std::to_string(g.pick(100, 120)),
           "        t = t / 2 - " + std::to_string(g.pick(2, 9)),
           "    endwhile",
           "    " + step,
           "    return (s + t)",
           "end",
           ""});
    g.lastNumeric = name;
}

// A string procedure of concatenations, conversions and comparisons.
void add_text(Generator& g, int k) {
    const std::string name = "txt_" + std::to_string(k);
    // As for numbers: txt_2 concatenates, txt_5 calls txt_2(r, m mod 5).
    const std::string step = g.lastText.empty() ? "r = r + p" : "r = " + g.lastText + "(r, m mod 5)";
    g.add({"// " + name + ": strings",
           "string proc " + name + "(string p, integer n)",
           "    integer k, m = 0",
           "    string w[80], r[120]",
           "    w = p + \" (entry " + std::to_string(k) + ")\"",
           "    r = \"\"",
           "    for k = 1 to n",
           "        if k mod 3 == 0",
           "            r = r + w + str(k)",
           "        elseif length(r) > " + std::to_string(g.pick(40, 70)),
           "            r = \"too long at \" + str(m)",
           "        else",
           "            r = r + \",\"",
           "        endif",
           "        m = m + length(w)",
           "    endfor",
           "    if r == w",
           "        " + step,
           "    endif",
           "    return (r + \"!\")",
           "end",
           ""});
    g.lastText = name;
}

// A procedure that loops and calls the latest procedures of the other kinds.
void add_caller(Generator& g, int k) {
    const std::string name = "run_" + std::to_string(k);
    // Needs lastNumeric and lastText to be set already; generate_program guarantees this by adding
    // both before its first caller.
    g.add({"// " + name + ": loops and calls",
           "proc " + name + "(integer a)",
           "    integer j, v = a + " + std::to_string(g.pick(2, 50)),
           "    string t[40]",
           "    j = 0",
           "    while j < a and v <> " + std::to_string(g.pick(2, 9)),
           "        v = v + " + g.lastNumeric + "(j, v) & 255",
           "        t = " + g.lastText + "(\"pass\", j)",
           "        j = j + 1 + length(t) / 100",
           "        counter = counter + 1",
           "    endwhile",
           "    " + (g.lastCaller.empty() ? "counter = counter - 1" : g.lastCaller + "(a - 1)"),
           "end",
           ""});
    g.lastCaller = name;
}

}  // namespace

std::string generate_program(int lines) {
    Generator g;
    g.add({"// generated for the compile benchmark", "integer counter = 0", ""});
    const std::function<void(Generator&, int)> kinds[] = {add_numeric, add_text, add_caller};
    // k <= 2 forces one numeric and one string procedure, which Main calls whatever the size. The
    // loop stops within 25 lines of the target, leaving room for Main. k = 1, 2, 3 pick numeric,
    // text, caller, and then the cycle repeats.
    for (int k = 1; k <= 2 || g.lines + 25 < lines; ++k) kinds[(k - 1) % 3](g, k);
    std::vector<std::string> main = {"proc Main()", "    integer n", "    string s[200]",
                                     "    n = " + g.lastNumeric + "(10, 20)", "    s = " + g.lastText + "(\"x\", 5)",
                                     "    counter = n + length(s)"};
    // A caller exists only once k has reached 3, which a small target may never do.
    if (!g.lastCaller.empty()) main.push_back("    " + g.lastCaller + "(3)");
    main.push_back("end");
    g.add(main);
    return g.text;
}

std::string generate_long_procedure(int statements) {
    std::string text = "integer g\nproc Main()\n";
    // Each statement compares against a different constant and takes one line.
    for (int i = 0; i < statements; ++i) text += "    if g == " + std::to_string(i) + " g = g + 1 endif\n";
    return text + "end\n";
}

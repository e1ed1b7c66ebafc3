// Generated macro programs for the compile benchmarks: valid sources of a chosen size, the same bytes for the
// same arguments.
#pragma once
#include <string>

// A program of about `lines` lines: numeric, string and calling procedures in turn, each calling the one of its
// kind before it, and a Main that calls the last ones. It compiles without a diagnostic.
std::string generate_program(int lines);
// A program of one procedure of `statements` statements "if g == K g = g + 1 endif": the cost of one long block.
std::string generate_long_procedure(int statements);

// Compiler directives: included files, defined constants, conditional sections, messages and warning switches.
#pragma once
#include <span>
#include <string_view>

struct Compiler;

// The directive names, in look-up order.
std::span<const std::string_view> directive_names();

// directive: '#' name arguments (the current token being the '#'); leaves the first token after it.
void do_directive(Compiler& c);
// Skips a false section up to its #endif, or to its #else when stopAtElse; line and column are the
// opening directive's, for the end-of-file message.
void skip_section(Compiler& c, int line, int column, bool stopAtElse);
// warning_directive: warning switch_name constant_expression
void set_warning_switch(Compiler& c);

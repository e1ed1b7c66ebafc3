#include "driver/command_line.h"

#include <algorithm>

#include "base/chars.h"
#include "base/diagnostics.h"
#include "base/file_names.h"
#include "frontend/source.h"
#include "platform/platform.h"
#include "symbols/symbols.h"
#include "symbols/types.h"

namespace {

constexpr std::size_t CHILD_ARGUMENT_LIMIT = 10000;
constexpr std::size_t LIST_ENTRY_LIMIT = 254;
// The environment variable by which a multiple run tells a child that its last argument is a name a wildcard
// matched: a file name taken as it is, never an option, wildcard or list file.
constexpr const char* LITERAL_SOURCE_VARIABLE = "QUOLLC_LITERAL_SOURCE";
// The environment variable by which a multiple run tells its children which list files it and the runs above it
// are reading: the identities of those files, each followed by a blank.
constexpr const char* OPEN_LISTS_VARIABLE = "QUOLLC_OPEN_LISTS";

// Whether an argument is an option: it begins with '-', or with '/' when it is not a path.
bool is_option(const std::string& argument) {
    if (argument.size() < 2) return false;
    if (argument[0] == '-') return true;
    return argument[0] == '/' && argument.find('/', 1) == std::string::npos;
}

// Handles one option; returns the mode that ends the walk, or MODE_COMPILE to go on.
RunMode parse_option(Compiler& c, const std::string& argument) {
    std::string value = argument.substr(2);
    CompilerOptions& o = c.session.options;
    switch (to_lower(static_cast<unsigned char>(argument[1]))) {
        case 'b': o.burnIn = true; if (!value.empty()) o.editorName = value; break;
        case 's': o.burnIn = o.separateFiles = true; if (!value.empty()) o.editorName = value; break;
        case 'm': o.mapFile = true; if (!value.empty()) o.mapName = value; break;
        case 'd': define_symbol(c, value); break;
        case 'v': o.debugInfo = true; break;
        case '!': o.noPrompt = true; break;
        case 'q': o.quiet = true; break;
        case 'i': o.fixedSystemMode = true; break;
        case '?': o.showSyntax = true; return MODE_USAGE;
        case '-': return equal_nocase(value, "show_defines") ? MODE_SHOW_DEFINES : MODE_COMPILE;
        case 'a': o.cBinding = true; break;
        case 'c': o.configNotInterface = true; break;
        case '~': o.alternateKind = true; break;
        case 'x': break;
        default:
            report_nowhere(c.session, Msg::INVALID_OPTION, {argument});
            return MODE_USAGE;
    }
    return MODE_COMPILE;
}

// Splits a list line at blanks into words.
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string::npos) break;
        std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string::npos) end = line.size();
        words.push_back(line.substr(start, end - start));
        pos = end;
    }
    return words;
}

// Adds a list entry, cut to its limit, with ".s" when it has no period at all.
void add_entry(std::vector<std::string>& list, std::string entry) {
    if (entry.size() > LIST_ENTRY_LIMIT) entry.resize(LIST_ENTRY_LIMIT);
    if (entry.find('.') == std::string::npos) entry += ".s";
    list.push_back(entry);
}

// Adds a list file about to be read to the open lists; 347 when this run or a run above it is reading it already.
void join_open_lists(Compiler& c, const std::string& name, std::string& openLists) {
    std::string identity = platform::file_identity(platform::native_separators(name) + ".");
    if (identity.empty()) return;
    if ((" " + openLists).find(" " + identity + " ") != std::string::npos)
        report_nowhere(c.session, Msg::LIST_FILE_NAMES_ITSELF, {name});
    openLists += identity + " ";
}

// Expands the lines of an @ list file into entries; the file joins the open lists.
void read_list_file(Compiler& c, std::vector<std::string>& list, const std::string& name, std::string& openLists) {
    join_open_lists(c, name, openLists);
    open_source(c.lex, name + ".", 0, 0, 0);
    while (!c.lex.reading.atEnd) {
        std::string line = read_line(c.lex, 254);
        if (!line.empty()) list.push_back(line);
    }
}

// The child runs of a multiple compile: the argument vector being built and the list files being read by this
// run and the runs above it.
struct ChildRuns {
    std::vector<std::string> vector;
    std::string openLists;
};

// What a child's end adds to the exit code: its own exit code, and 2 when a signal ended it or its code is beyond 2.
int child_result(const platform::ChildEnd& end) {
    if (end.signal != 0) return 2;
    return std::min(end.exitCode, 2);
}

// Runs the program itself as one child with the vector, its last argument marked as literal when a name is given;
// the child's result raises the exit code. False when it could not be started, which is an error of this run.
bool run_child(Compiler& c, const ChildRuns& runs, const std::string* literal = nullptr) {
    int error = 0;
    platform::ChildEnd end;
    std::string program = platform::own_executable();
    const std::string* openLists = runs.openLists.empty() ? nullptr : &runs.openLists;
    std::vector<platform::EnvVariable> marks = {{LITERAL_SOURCE_VARIABLE, literal}, {OPEN_LISTS_VARIABLE, openLists}};
    platform::flush_stdout();
    if (platform::run_and_wait(program, runs.vector, marks, end, error)) {
        c.session.exitCode = std::max(c.session.exitCode, child_result(end));
        return true;
    }
    console_write(c.session, format_message("error %d on %s\n", {error, program}));
    c.session.exitCode = 2;
    return false;
}

// The index of the last argument when the parent run marked it as a name a wildcard matched; 0 when none is.
int literal_argument(int argc, char** argv) {
    std::string marked = platform::get_env(LITERAL_SOURCE_VARIABLE);
    return argc > 1 && !marked.empty() && marked == argv[argc - 1] ? argc - 1 : 0;
}

// Runs one child for each name a wildcard matched, each name its only argument and marked as literal.
bool run_matched_children(Compiler& c, ChildRuns& runs, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        runs.vector.resize(3);
        runs.vector.push_back(name);
        if (!run_child(c, runs, &name)) return false;
    }
    return true;
}

// Runs one child for each line of a list file, the line split into words.
bool run_list_children(Compiler& c, ChildRuns& runs, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        runs.vector.resize(3);
        for (const std::string& word : split_words(line))
            if (runs.vector.size() < CHILD_ARGUMENT_LIMIT) runs.vector.push_back(word);
        if (!run_child(c, runs)) return false;
    }
    return true;
}

}  // namespace

RunMode parse_command_line(Compiler& c, int argc, char** argv) {
    int literal = literal_argument(argc, argv);
    int index = 1;
    for (; index < argc && index != literal && is_option(argv[index]); ++index) {
        RunMode mode = parse_option(c, argv[index]);
        if (mode != MODE_COMPILE) return mode;
    }
    if (index >= argc) {
        if (argc <= 1) return MODE_INTERACTIVE;
        console_error_line(c.session, "No source file specified");
        return MODE_USAGE;
    }
    std::string argument = argv[index];
    bool plain = index == literal;
    if (c.session.options.burnIn && !plain && has_wildcards(argument)) {
        console_error_line(c.session, "Can't burnin multiple files\n");
        return MODE_USAGE;
    }
    if (c.session.options.burnIn && !plain && argument[0] == '@') {
        console_error_line(c.session, "Option burnin needs a single source file, @ is invalid here\n");
        return MODE_USAGE;
    }
    if (has_several_sources(argc, argv, literal)) return MODE_MULTIPLE;
    c.session.options.sourceName = argument;
    c.session.options.exactSource = plain;
    if (!plain) take_written_name(c.session.options.sourceName);
    take_written_name(c.session.options.outputName);
    take_written_name(c.session.options.mapName);
    take_written_name(c.session.options.editorName);
    return MODE_COMPILE;
}

void define_symbol(Compiler& c, const std::string& text) {
    std::size_t equals = text.find('=');
    std::string name = text.substr(0, std::min<std::size_t>(equals, 65));
    std::int32_t value = 1;
    if (equals != std::string::npos) {
        std::string digits = text.substr(equals + 1);
        ConvertedNumber number = convert_number(digits, 0);
        value = number.value;
        if (number.usedCount != static_cast<int>(digits.size())) report_nowhere(c.session, Msg::INVALID_NUMBER);
    }
    Symbol* symbol = sym_declare(c.syms, name, c.syms.global, DECLARE_GLOBAL, {}, c.lex.systemMode);
    symbol->kind = SYM_DATA;
    symbol->type = T_INT;
    symbol->flags = 31;
    symbol->value = value;
}

bool has_several_sources(int argc, char** argv, int literal) {
    int names = 0;
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        bool plain = index == literal;
        if (!plain && is_option(argument)) continue;
        if (++names > 1 || (!plain && (argument[0] == '@' || has_wildcards(argument)))) return true;
    }
    return false;
}

bool has_wildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool build_file_list(Compiler& c, std::vector<std::string>& list, const std::string& argument,
                     std::string& openLists) {
    if (!argument.empty() && argument[0] == '@') {
        read_list_file(c, list, argument.substr(1), openLists);
        return true;
    }
    std::string name = platform::normalize_name(platform::native_separators(argument));
    std::size_t slash = name.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? name : name.substr(slash + 1);
    bool matched = false;
    for (const platform::DirEntry& entry : platform::find_matches(directory.empty() ? "." : directory, pattern)) {
        if (entry.attributes & (platform::ATTR_DIRECTORY | platform::ATTR_HIDDEN | platform::ATTR_SYSTEM)) continue;
        add_entry(list, directory + entry.name);
        matched = true;
    }
    if (matched) return true;
    if (has_wildcards(argument)) return false;
    add_entry(list, argument);
    return true;
}

void compile_multiple(Compiler& c, const std::string& program, int argc, char** argv) {
    console_error_line(c.session, "Compiling multiple files...");
    const std::string inheritedLists = platform::get_env(OPEN_LISTS_VARIABLE);
    ChildRuns runs{{program, "-q", "-!"}, inheritedLists};
    bool burnInAsked = false;
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        if (is_option(argument)) {
            if (argument[1] == 'b' || argument[1] == 's') burnInAsked = true;
            if (runs.vector.size() < CHILD_ARGUMENT_LIMIT) runs.vector.push_back(argument);
            continue;
        }
        if (argument[0] != '@' && !has_wildcards(argument)) {
            runs.vector.push_back(argument);
            if (!run_child(c, runs)) return;
            runs.vector.resize(3);
            burnInAsked = false;
            continue;
        }
        if (burnInAsked) {
            console_error_line(c.session, "Can't burnin multiple files\n");
            c.session.exitCode = 2;
            return;
        }
        std::vector<std::string> list;
        if (!build_file_list(c, list, argument, runs.openLists)) report_nowhere(c.session, Msg::NO_FILES_MATCHING, {argument});
        bool started = argument[0] == '@' ? run_list_children(c, runs, list) : run_matched_children(c, runs, list);
        if (!started) return;
        runs.vector.resize(3);
        runs.openLists = inheritedLists;
    }
}

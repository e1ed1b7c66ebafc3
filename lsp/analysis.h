// One compile of a document as its own unit: the diagnostics it gave by file, and the unit's declarations.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/state.h"

// The largest document the server compiles; a larger one gets one diagnostic saying so.
constexpr std::size_t DOCUMENT_LIMIT = 4u * 1024 * 1024;

// A source held in memory that the compile reads instead of the disk: its full name and Latin-1 text.
struct HeldSource {
    std::string path;
    const std::string* bytes;
};

// A name the unit declared: what it is, its type and value, and where it was declared.
struct DeclaredName {
    std::string name;
    int kind = 0;
    int type = 0;
    int flags = 0;
    std::int32_t value = 0;
    std::string stringValue;
    std::vector<int> signature;
    std::string path;
    int line = 0;
    int column = 0;
    bool local = false;  // a parameter or local variable of a procedure
};

// The result of one compile: diagnostics by full file name (in the order given), and the declared names.
struct Analysis {
    std::map<std::string, std::vector<DiagnosticRecord>> diagnostics;
    std::vector<DeclaredName> names;  // the globals, then the locals of each procedure
    bool stopped = false;  // a fatal error ended the compile
};

// Compiles a document's text as a unit in the current directory, without outputs; held sources are read in
// place of the files of their names.
Analysis analyse_document(const std::string& path, const std::string& bytes, const std::vector<HeldSource>& held);
// The full name of a source name as the compiler used it, taken from the current directory.
std::string full_source_path(const std::string& name);

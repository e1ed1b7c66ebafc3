// The C binding ("-a"): the compiled code and the key tables as the byte-array members of one C structure,
// `BindStuff bind_stuff`, in a source file (.c) and its header (.h), instead of a compiled macro file.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct CodeBuffer;
struct KeyState;
struct Session;
struct Symbol;
struct SymbolTables;

// One member of the structure: its name, the stretch of bytes it holds (code first, then the key-table area,
// counted on from the end of the code) and the symbol it is cut at (none for the two base members).
struct BindingMember {
    std::string name;
    std::size_t from = 0;
    std::size_t to = 0;
    const Symbol* symbol = nullptr;
};

// The members in order: BuiltInMacroBase, one per marked symbol by its offset (declaration order breaking ties),
// KeyDefBase, one per KeyDef.
std::vector<BindingMember> binding_members(const CodeBuffer& code, const SymbolTables& syms, const KeyState& keys);
// Whether a name can be a member of a C structure: not a C keyword, not reserved, not one of the base members.
bool valid_member_name(const std::string& name);
// The header's text and the source's text, CR LF line ends.
std::string binding_header(const std::vector<BindingMember>& members);
std::string binding_source(const CodeBuffer& code, const KeyState& keys, const std::vector<BindingMember>& members);
// The name of the file that takes the debug section in C binding mode: the compiled macro file's name.
std::string debug_file_name(Session& session);
// Whether the unit writes its debug section to a file of its own: "-a" and "-v" in a system source.
bool writes_debug_file(const Session& session);
// Writes the .c and .h of a unit that compiled without errors, and with "-v" in a system source the debug
// section to a file of the compiled file's name, and puts them in place together (all or none); a member name
// that C cannot take is a fatal error.
void write_c_binding(Session& session, const CodeBuffer& code, const SymbolTables& syms, const KeyState& keys);

#include "install/interface_block.h"

#include <algorithm>
#include <vector>

#include "base/chars.h"
#include "base/file_names.h"
#include "base/files.h"
#include "codegen/state.h"
#include "defs/key_definitions.h"
#include "output/compiled_file.h"
#include "platform/platform.h"
#include "symbols/config.h"
#include "symbols/state.h"

namespace {

// The publics table of a unit without any public: its 4-byte header alone.
constexpr std::size_t EMPTY_PUBLICS_SIZE = 4;
// The directory beside a numbered one that holds the recorded source with -q -!.
constexpr const char* UI_DIRECTORY = "ui/";

// Whether a character separates the parts of a path.
bool is_separator(char ch) { return ch == '/' || ch == '\\'; }

// Whether two characters of paths are the same, letter case and the kind of separator ignored.
bool same_path_char(char a, char b) {
    if (is_separator(a) || is_separator(b)) return is_separator(a) && is_separator(b);
    return to_lower(static_cast<unsigned char>(a)) == to_lower(static_cast<unsigned char>(b));
}

// A path without its trailing separators.
std::string without_trailing_separators(std::string path) {
    while (!path.empty() && is_separator(path.back())) path.pop_back();
    return path;
}

// The source's name in "ui/" beside its directory when that directory's name begins with a digit.
std::string beside_numbered_directory(const std::string& source) {
    std::string directory = without_trailing_separators(directory_of(source));
    std::string parent = directory_of(directory);
    std::string own = directory.substr(parent.size());
    if (own.empty() || own[0] < '0' || own[0] > '9') return source;
    return parent + UI_DIRECTORY + source.substr(directory_of(source).size());
}

// Appends a byte string to a block.
void append(std::vector<std::uint8_t>& block, const std::uint8_t* data, std::size_t size) {
    block.insert(block.end(), data, data + size);
}

}  // namespace

bool interface_data_empty(const CodeBuffer& code, const SymbolTables& syms, const KeyState& keys) {
    return keys.area.size() <= KEY_AREA_EMPTY_SIZE && syms.publics.size() <= EMPTY_PUBLICS_SIZE && code.size == 0;
}

std::uint32_t interface_data_size(const CodeBuffer& code, const SymbolTables& syms, const KeyState& keys) {
    if (interface_data_empty(code, syms, keys)) return 0;
    return static_cast<std::uint32_t>(key_definition_block(keys).size() + syms.publics.size()) +
           static_cast<std::uint32_t>(code.size);
}

void prepare_interface_head(const FinishedUnit& unit) {
    fill_config_head(unit, key_definition_block(unit.keys).size(), unit.syms.publics.size());
}

std::string abbreviate_home(const std::string& path, const std::string& home) {
    std::string prefix = without_trailing_separators(home);
    if (prefix.empty() || path.size() < prefix.size()) return path;
    if (!std::equal(prefix.begin(), prefix.end(), path.begin(), same_path_char)) return path;
    if (path.size() > prefix.size() && !is_separator(path[prefix.size()])) return path;
    return "~" + path.substr(prefix.size());
}

std::string recorded_source_name(const Session& session, const std::string& home) {
    std::string name = session.options.sourceName;
    if (session.options.quiet && session.options.noPrompt) name = beside_numbered_directory(name);
    name = abbreviate_home(name, home);
    if (name.size() >= CONFIG_SOURCE_NAME_SIZE) name.resize(CONFIG_SOURCE_NAME_SIZE - 1);
    return name;
}

std::size_t write_interface_block(Session& session, const FinishedUnit& unit, int slot) {
    std::string name = recorded_source_name(session, platform::home_directory());
    auto field = unit.config.area.begin() + CONFIG_SOURCE_NAME;
    std::fill_n(field, CONFIG_SOURCE_NAME_SIZE, std::uint8_t{0});
    std::copy(name.begin(), name.end(), field);
    std::vector<std::uint8_t> block(unit.config.area.begin(), unit.config.area.begin() + CONFIG_HEAD_SIZE);
    std::vector<std::uint8_t> keys = key_definition_block(unit.keys);
    append(block, keys.data(), keys.size());
    append(block, unit.syms.publics.data(), unit.syms.publics.size());
    append(block, unit.code.bytes.get(), static_cast<std::size_t>(unit.code.size));
    return write_slot(session, slot, block.data(), block.size()) ? block.size() : 0;
}

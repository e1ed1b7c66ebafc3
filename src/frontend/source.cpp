#include "frontend/source.h"

#include <algorithm>
#include <iterator>

#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/files.h"
#include "compiler.h"
#include "platform/platform.h"

namespace {

// A block leaves room for the 0 that follows the characters read, so that a scan for the end of a word or a
// run of blanks stops in the buffer without counting.
constexpr int READ_BUFFER_SIZE = 16384;
constexpr int READ_BLOCK_SIZE = 16383;
// The include-stack entry of a source held in memory, which has no file slot.
constexpr int MEMORY_SOURCE = -2;
// The most sources nested in one another, held in memory or not: one for each file slot above slot 0, which the
// map file keeps.
constexpr int SOURCE_DEPTH_LIMIT = FILE_SLOT_COUNT - 1;
// The file number of the main source, the first opened, which the debugger counts as current once every source
// has ended.
constexpr int MAIN_SOURCE = 0;
// The UTF-8 byte-order mark that some editors write at the start of a text.
constexpr unsigned char BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};

// Reads the next block of the current source; false at its end or on a read error.
bool read_block(Compiler& c) {
    SourceReading& r = c.lex.reading;
    if (r.lastBlock || c.lex.stack.empty() || c.lex.stack.back() == MEMORY_SOURCE) return false;
    int handle = c.session.files.slots[c.lex.stack.back()].handle;
    long count = platform::read_file(handle, r.buffer.data(), READ_BLOCK_SIZE);
    if (count < READ_BLOCK_SIZE) r.lastBlock = true;
    if (count <= 0) return false;
    r.bufferCount = static_cast<int>(count);
    r.buffer[static_cast<std::size_t>(count)] = 0;
    r.currentChar = r.buffer[0];
    r.nextPos = 1;
    return true;
}

// Takes up the reading state of the including source again; false when there is none.
bool resume_includer(Compiler& c) {
    if (c.lex.suspended.empty()) return false;
    c.lex.reading = std::move(c.lex.suspended.back());
    c.lex.suspended.pop_back();
    return true;
}

// Pops the ended source; reading goes on in the including file after its directive.
void end_source(Compiler& c) {
    if (c.lex.stack.empty()) {
        report_here(c.session, Msg::INCLUDE_ERROR);
        return;
    }
    int slot = c.lex.stack.back();
    c.lex.stack.pop_back();
    if (slot != MEMORY_SOURCE) {
        close_slot(c.session, slot);
        --c.session.files.topSlot;
    }
    c.lex.reading.buffer = {};
    c.lex.reading.bufferCount = 0;
    if (!resume_includer(c)) c.lex.reading.debugFile = debug_file_number(c.session, MAIN_SOURCE);
    c.lex.systemMode = c.lex.reading.savedSystemMode;
}

// How deeply a source is nested: one below the file of its include directive, even when that file has ended
// (a directive at its very end is carried out after the file's last character was read); a source opened without a
// directive, one below the sources open.
int nesting_depth(const Compiler& c, int file, int line) {
    std::size_t including = static_cast<std::size_t>(file);
    if (line != 0 && file >= 0 && including < c.lex.depths.size()) return c.lex.depths[including] + 1;
    return static_cast<int>(c.lex.stack.size()) + 1;
}

// Records how deeply the source of a file number is nested.
void record_depth(Compiler& c, int fileNumber, int depth) {
    std::vector<int>& depths = c.lex.depths;
    if (depths.size() <= static_cast<std::size_t>(fileNumber)) depths.resize(static_cast<std::size_t>(fileNumber) + 1);
    depths[static_cast<std::size_t>(fileNumber)] = depth;
}

// Opens a source file on the disk, at the directive's position when it is included.
int open_source_file(Compiler& c, const std::string& name, int file, int line, int column) {
    char mode = c.lex.regularFilesOnly ? 'f' : 'r';
    return line != 0 ? open_named_file_at(c.session, name, mode, file, line, column) : open_named_file(c.session, name, mode);
}

// Passes over a byte-order mark that the just-opened source of a file number begins with, as if it were not there
// (an empty source has ended at once and handed the reading back to its includer, whose text is left alone).
void skip_byte_order_mark(Compiler& c, int fileNumber) {
    SourceReading& r = c.lex.reading;
    bool mark = r.fileNumber == fileNumber && r.currentChar == BYTE_ORDER_MARK[0] && r.bufferCount - r.nextPos >= 2 &&
                std::equal(std::begin(BYTE_ORDER_MARK) + 1, std::end(BYTE_ORDER_MARK), r.buffer.begin() + r.nextPos);
    if (!mark) return;
    r.nextPos += 2;
    r.column = 0;
    next_char(c);
}

}  // namespace

bool open_source(Compiler& c, const std::string& name, int file, int line, int column) {
    int depth = nesting_depth(c, file, line);
    if (depth > SOURCE_DEPTH_LIMIT) {
        report_nowhere(c.session, Msg::TOO_MANY_FILES_OPEN);
        return false;
    }
    c.lex.reading.savedSystemMode = c.lex.systemMode;
    if (!c.lex.stack.empty()) c.lex.suspended.push_back(std::move(c.lex.reading));
    auto held = c.lex.texts.find(name);
    int slot = held != c.lex.texts.end() ? MEMORY_SOURCE : open_source_file(c, name, file, line, column);
    if (slot < 0 && slot != MEMORY_SOURCE) {
        resume_includer(c);
        return false;
    }
    c.lex.stack.push_back(slot);
    SourceReading& r = c.lex.reading;
    r = SourceReading{};
    if (slot == MEMORY_SOURCE) {
        r.buffer.assign(held->second.begin(), held->second.end());
        r.bufferCount = static_cast<int>(r.buffer.size());
        r.buffer.push_back(0);
        r.lastBlock = true;
    } else {
        r.buffer.resize(READ_BUFFER_SIZE);
        r.nextPos = 1;
    }
    r.fileNumber = register_source(c.session, name, slot != MEMORY_SOURCE);
    r.debugFile = debug_file_number(c.session, r.fileNumber);
    record_depth(c, r.fileNumber, depth);
    r.line = 1;
    r.lineStart = true;
    c.lex.current.file = r.fileNumber;
    c.lex.current.line = 1;
    c.session.here = c.lex.current.place();
    set_system_mode_from(c.session, name, c.lex.systemMode);
    int fileNumber = r.fileNumber;
    next_char(c);
    skip_byte_order_mark(c, fileNumber);
    return true;
}

void next_char(Compiler& c) {
    SourceReading& r = c.lex.reading;
    if (r.nextPos < r.bufferCount) {
        r.currentChar = r.buffer[r.nextPos++];
    } else if (!read_block(c)) {
        r.currentChar = END_OF_FILE;
        r.atEnd = true;
        end_source(c);
    }
    ++c.lex.reading.column;
}

void take_line_end(Compiler& c) {
    int file = c.lex.reading.fileNumber;
    if (c.lex.reading.currentChar == '\r') next_char(c);
    if (c.lex.reading.currentChar == '\n') next_char(c);
    SourceReading& r = c.lex.reading;
    if (r.fileNumber == file) ++r.line;
    r.lineStart = true;
    r.column = 1;
}

std::string read_line(Compiler& c, std::size_t size) {
    std::string text;
    for (int ch = c.lex.reading.currentChar; ch != END_OF_FILE && ch != '\r' && ch != '\n' && text.size() + 1 < size;
         ch = c.lex.reading.currentChar) {
        text += static_cast<char>(ch);
        next_char(c);
    }
    int ch = c.lex.reading.currentChar;
    if (ch == '\r' || ch == '\n') take_line_end(c);
    return text;
}

#include "frontend/source.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/files.h"
#include "frontend/source_provider.h"
#include "frontend/state.h"
#include "platform/platform.h"

namespace {

// A block leaves room for the 0 that follows the characters read, so that a scan for the end of a word or a
// run of blanks stops in the buffer without counting.
constexpr int READ_BUFFER_SIZE = READ_BLOCK_SIZE + 1;
// The most sources nested in one another, held in memory or not: one for each file slot above slot 0, which the
// map file keeps.
constexpr int SOURCE_DEPTH_LIMIT = FILE_SLOT_COUNT - 1;
// The UTF-8 byte-order mark that some editors write at the start of a text.
constexpr unsigned char BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};

// Copies the next block of a held text to the read buffer; the count of bytes copied.
long take_held_block(SourceReading& r) {
    std::size_t count = std::min<std::size_t>(READ_BLOCK_SIZE, r.text.size() - r.textRead);
    std::memcpy(r.buffer.data(), r.text.data() + r.textRead, count);
    r.textRead += count;
    return static_cast<long>(count);
}

// Reads the next block of the current source; false at its end or on a read error.
bool read_block(Lexer& lex) {
    SourceReading& r = lex.reading;
    if (r.lastBlock || lex.stack.empty()) return false;
    long count = r.held ? take_held_block(r)
                        : platform::read_file(lex.session.files.slots[lex.stack.back()].handle, r.buffer.data(), READ_BLOCK_SIZE);
    if (count < READ_BLOCK_SIZE) r.lastBlock = true;
    if (count <= 0) return false;
    r.bufferCount = static_cast<int>(count);
    r.buffer[static_cast<std::size_t>(count)] = 0;
    r.currentChar = r.buffer[0];
    r.nextPos = 1;
    return true;
}

// Takes up the reading state of the including source again; false when there is none.
bool resume_includer(Lexer& lex) {
    if (lex.suspended.empty()) return false;
    lex.reading = std::move(lex.suspended.back());
    lex.suspended.pop_back();
    return true;
}

// Pops the ended source; reading goes on in the including file after its directive.
void end_source(Lexer& lex) {
    if (lex.stack.empty()) {
        report_here(lex.session, Msg::INCLUDE_ERROR);
        return;
    }
    int slot = lex.stack.back();
    lex.stack.pop_back();
    close_slot(lex.session, slot);
    --lex.session.files.topSlot;
    lex.reading.text = {};
    lex.reading.buffer = {};
    lex.reading.bufferCount = 0;
    resume_includer(lex);
    lex.systemMode = lex.reading.savedSystemMode;
}

// How deeply a source is nested: one below the file of its include directive, even when that file has ended
// (a directive at its very end is carried out after the file's last character was read); a source opened without a
// directive, one below the sources open.
int nesting_depth(const Lexer& lex, int file, int line) {
    std::size_t including = static_cast<std::size_t>(file);
    if (line != 0 && file >= 0 && including < lex.depths.size()) return lex.depths[including] + 1;
    return static_cast<int>(lex.stack.size()) + 1;
}

// Records how deeply the source of a file number is nested.
void record_depth(Lexer& lex, int fileNumber, int depth) {
    std::vector<int>& depths = lex.depths;
    if (depths.size() <= static_cast<std::size_t>(fileNumber)) depths.resize(static_cast<std::size_t>(fileNumber) + 1);
    depths[static_cast<std::size_t>(fileNumber)] = depth;
}

// Passes over a byte-order mark that the just-opened source of a file number begins with, as if it were not there
// (an empty source has ended at once and handed the reading back to its includer, whose text is left alone).
void skip_byte_order_mark(Lexer& lex, int fileNumber) {
    SourceReading& r = lex.reading;
    bool mark = r.fileNumber == fileNumber && r.currentChar == BYTE_ORDER_MARK[0] && r.bufferCount - r.nextPos >= 2 &&
                std::equal(std::begin(BYTE_ORDER_MARK) + 1, std::end(BYTE_ORDER_MARK), r.buffer.begin() + r.nextPos);
    if (!mark) return;
    r.nextPos += 2;
    r.column = 0;
    next_char(lex);
}

}  // namespace

bool open_source(Lexer& lex, const std::string& name, int file, int line, int column) {
    int depth = nesting_depth(lex, file, line);
    if (depth > SOURCE_DEPTH_LIMIT) {
        report_nowhere(lex.session, Msg::TOO_MANY_FILES_OPEN);
        return false;
    }
    lex.reading.savedSystemMode = lex.systemMode;
    if (!lex.stack.empty()) lex.suspended.push_back(std::move(lex.reading));
    SourceProvider& provider = lex.sources ? *lex.sources : disk_sources();
    ProvidedSource source;
    int slot = provider.open(lex.session, name, {file, line, column}, source);
    if (slot < 0) {
        resume_includer(lex);
        return false;
    }
    lex.stack.push_back(slot);
    SourceReading& r = lex.reading;
    r = SourceReading{};
    r.held = source.held;
    r.text = std::move(source.text);
    r.buffer.resize(READ_BUFFER_SIZE);
    r.nextPos = 1;
    r.fileNumber = register_source(lex.session, {name, !source.held, "", source.date, source.time});
    record_depth(lex, r.fileNumber, depth);
    r.line = 1;
    r.lineStart = true;
    lex.current.file = r.fileNumber;
    lex.current.line = 1;
    lex.session.here = lex.current.place();
    set_system_mode_from(lex.session, name, lex.systemMode);
    int fileNumber = r.fileNumber;
    next_char(lex);
    skip_byte_order_mark(lex, fileNumber);
    return true;
}

void next_char(Lexer& lex) {
    SourceReading& r = lex.reading;
    if (r.nextPos < r.bufferCount) {
        r.currentChar = r.buffer[r.nextPos++];
    } else if (!read_block(lex)) {
        r.currentChar = END_OF_FILE;
        r.atEnd = true;
        end_source(lex);
    }
    ++lex.reading.column;
}

void take_line_end(Lexer& lex) {
    int file = lex.reading.fileNumber;
    if (lex.reading.currentChar == '\r') next_char(lex);
    if (lex.reading.currentChar == '\n') next_char(lex);
    SourceReading& r = lex.reading;
    if (r.fileNumber == file) ++r.line;
    r.lineStart = true;
    r.column = 1;
}

std::string read_line(Lexer& lex, std::size_t size) {
    std::string text;
    for (int ch = lex.reading.currentChar; ch != END_OF_FILE && ch != '\r' && ch != '\n' && text.size() + 1 < size;
         ch = lex.reading.currentChar) {
        text += static_cast<char>(ch);
        next_char(lex);
    }
    int ch = lex.reading.currentChar;
    if (ch == '\r' || ch == '\n') take_line_end(lex);
    return text;
}

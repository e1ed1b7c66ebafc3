#include "message_io.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "base/chars.h"

namespace {

// How one header line ended: complete, cut at the limit, or at the end of the input.
enum class LineResult { Line, TooLong, End };

// The name of the header that gives a body's length, in lower case.
constexpr std::string_view LENGTH_NAME = "content-length:";

// Reads the rest of a header line, after what `line` holds, without its CR LF (or LF); a line over the limit is
// consumed to its end.
LineResult read_header_line(std::istream& in, std::string& line) {
    bool tooLong = false;
    for (int ch = in.get(); ch != std::char_traits<char>::eof(); ch = in.get()) {
        if (ch == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return tooLong ? LineResult::TooLong : LineResult::Line;
        }
        if (line.size() < HEADER_LINE_LIMIT) line += static_cast<char>(ch);
        else tooLong = true;
    }
    return LineResult::End;
}

// The value of a "Content-Length: N" line (name in any letter case), or -1 when the line is another header
// or the number is not a plain decimal.
long long content_length_of(std::string_view line) {
    if (line.size() < LENGTH_NAME.size() || compare_nocase(line.substr(0, LENGTH_NAME.size()), LENGTH_NAME) != 0) return -1;
    std::string_view value = line.substr(LENGTH_NAME.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    long long number = -1;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || value.empty()) return -1;
    return number;
}

// Skips a body that is not kept; false when the input ends first.
bool skip_body(std::istream& in, long long length) {
    constexpr long long CHUNK = 1 << 20;
    while (length > 0) {
        std::streamsize step = static_cast<std::streamsize>(length < CHUNK ? length : CHUNK);
        in.ignore(step);
        if (in.gcount() < step) return false;
        length -= step;
    }
    return true;
}

// Reads on to just past the next Content-Length header's name (in any letter case); false when the input ends first.
bool find_length_header(std::istream& in) {
    std::size_t matched = 0;
    for (int ch = in.get(); ch != std::char_traits<char>::eof(); ch = in.get()) {
        // The name's first letter occurs nowhere else in it, so a failed match can only begin again at this character.
        if (to_lower(ch) == LENGTH_NAME[matched]) ++matched;
        else matched = to_lower(ch) == LENGTH_NAME[0] ? 1 : 0;
        if (matched == LENGTH_NAME.size()) return true;
    }
    return false;
}

}  // namespace

ReadResult read_message(MessageInput& input, std::string& body, std::size_t limit) {
    std::istream& in = input.in;
    std::string line;
    if (std::exchange(input.outOfStep, false)) {
        if (!find_length_header(in)) return ReadResult::End;
        line = LENGTH_NAME;
    }
    long long length = -1;
    bool malformed = false;
    for (;; line.clear()) {
        LineResult got = read_header_line(in, line);
        if (got == LineResult::End) return ReadResult::End;
        if (got == LineResult::TooLong) malformed = true;
        else if (line.empty()) break;
        else if (long long value = content_length_of(line); value >= 0) length = value;
        else if (compare_nocase(line.substr(0, LENGTH_NAME.size()), LENGTH_NAME) == 0) malformed = true;
    }
    if (length < 0) {
        input.outOfStep = true;
        return ReadResult::Malformed;
    }
    if (malformed || static_cast<unsigned long long>(length) > limit)
        return skip_body(in, length) ? ReadResult::Malformed : ReadResult::End;
    body.assign(static_cast<std::size_t>(length), '\0');
    in.read(body.data(), static_cast<std::streamsize>(length));
    if (in.gcount() != static_cast<std::streamsize>(length)) return ReadResult::End;
    return ReadResult::Message;
}

void write_message(std::ostream& out, const std::string& body) {
    out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
    out.flush();
}

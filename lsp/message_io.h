// The protocol's framing: a header of "Name: value" lines ending in an empty line, then a body of the length
// that the Content-Length header gives.
#pragma once
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

// What reading one message gave: a body, a message to answer as malformed, or the end of the input.
enum class ReadResult { Message, Malformed, End };

// The largest body the server reads; a larger one is skipped.
constexpr std::size_t MESSAGE_LIMIT = 64u * 1024 * 1024;
// The longest header line; a longer one makes its message malformed.
constexpr std::size_t HEADER_LINE_LIMIT = 4096;

// The input of messages, and whether it is out of step: after a header that gave no usable length, the body that
// followed it has no known end, so reading goes on at the next Content-Length header found.
struct MessageInput {
    std::istream& in;
    bool outOfStep = false;
};

// Reads the next message's body; a header without a usable Content-Length or a body over the limit gives
// Malformed (the body, when its length is known, is skipped; otherwise the next message begins at the next
// Content-Length header).
ReadResult read_message(MessageInput& input, std::string& body, std::size_t limit = MESSAGE_LIMIT);
// Writes one message with its Content-Length header and flushes it.
void write_message(std::ostream& out, const std::string& body);

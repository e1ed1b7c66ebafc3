// Fuzz target: an arbitrary byte string read as the language server's input, each message handled in turn.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "message_io.h"
#include "server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code error;
    const std::filesystem::path start = std::filesystem::current_path(error);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    MessageInput input{in};
    std::ostringstream out;
    Server server(out);
    std::string body;
    for (ReadResult result = read_message(input, body, 1u << 20); result != ReadResult::End && !server.exited;
         result = read_message(input, body, 1u << 20)) {
        if (result == ReadResult::Malformed) handle_malformed(server);
        else handle_message(server, body);
        check_changed_documents(server);
    }
    std::filesystem::current_path(start, error);  // the server moves to workspaces; the fuzzer's paths are relative
    return 0;
}

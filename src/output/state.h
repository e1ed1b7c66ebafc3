// The state records of the outputs: the text lines the compiled file carries.
#pragma once
#include <string>

// The `$` text lines: the first one, and the later ones as 16-bit length and text.
struct TextLines {
    bool haveFirst = false;
    std::string first;
    std::string store;
};

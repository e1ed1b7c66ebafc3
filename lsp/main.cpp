// quoll-lsp: the compiler's diagnostics, tables and declarations for editors, over standard input and output.
#include <cstdio>
#include <iostream>

#include "server.h"

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    return serve(std::cin, std::cout, false);
}

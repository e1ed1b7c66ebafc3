// Shared by the fuzz targets: compiling a byte string as a source, in memory or from a private directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Compiles the bytes as a main source with the given extension and extra options; returns the exit code.
int compile_bytes(const std::uint8_t* data, std::size_t size, const std::string& extension,
                  const std::vector<std::string>& options);
// Compiles the bytes as a macro source held in memory through the pipeline entry, writing no output; returns the
// exit code the run would end with. A line "--- file NAME" ends the main source and begins a further one, held in
// memory under that name beside the main source, where a bracketed include finds it.
int compile_in_memory(const std::uint8_t* data, std::size_t size);

// Where the sources of a unit come from: the disk, or texts held in memory (an editor's open buffers, a test's
// sources) read instead of the disk.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "base/state.h"

// A source as a provider hands it over: a text held in memory, or a file on the disk that stays open in the source's
// slot and is read a block at a time; and the date and time of its last write in the debugger's form (0 when unknown
// or without "-v").
struct ProvidedSource {
    bool held = false;
    std::string text;  // a held source's bytes
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

// Opens sources by name. A source takes the file slot above the top while it is read, whatever its bytes come from,
// so that every way of compiling has the same limits and the same diagnostics.
class SourceProvider {
public:
    virtual ~SourceProvider() = default;
    // Opens a source in a file slot, which its reader gives back when the source ends; -1 (reported at the include
    // directive's place, or with none when its line is 0) when it cannot.
    virtual int open(Session& s, const std::string& name, SourcePlace directive, ProvidedSource& source) = 0;
};

// The sources on the disk.
class DiskSources : public SourceProvider {
public:
    bool regularFilesOnly = false;  // a pipe or device is refused as a source
    int open(Session& s, const std::string& name, SourcePlace directive, ProvidedSource& source) override;
};

// Texts held in memory, read instead of the files of their names; other names are read from the disk.
class HeldSources : public DiskSources {
public:
    // Holds a text for a source name, which every name of the same file then opens.
    void hold(const std::string& name, std::string text);
    int open(Session& s, const std::string& name, SourcePlace directive, ProvidedSource& source) override;

private:
    std::map<std::string, std::string> texts_;  // by full name
};

// The provider of a run that reads every source from the disk.
SourceProvider& disk_sources();

// The map file ("-m"): one line per finished definition with its code size and stack need, then the totals.
#pragma once

struct MapRecords;
struct Session;

// Writes the map file's text to its slot and keeps the file.
void write_map_file(Session& session, const MapRecords& map);

#include ["b.s"]
--- file b.s
#include ["input.s"]

#include ["input.s"]

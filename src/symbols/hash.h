#pragma once

#include <cstdint>

// Kind of a key or value datum held by a hash table.
enum HashKind : std::uint8_t {
    HASH_STRREF = 1,
    HASH_INT = 2,
    HASH_STRING = 4,
};

// Behaviour flags of a hash table.
enum HashFlags : std::uint32_t {
    HASH_NOCASE = 1,
    HASH_DUPS = 2,
};

// A key or value: a string (kept or owned, by kind) or an integer.
struct HashDatum {
    union {
        const char* string;
        std::int32_t integer;
    } u;
    std::uint8_t kind;
};

// One element of a bucket chain.
struct HashEntry {
    HashEntry* next;
    std::uint32_t hash;
    HashDatum key;
    HashDatum value;
};

// Compares two string keys; 0 when they are equal.
using HashCompareFn = int (*)(const char* a, const char* b);
// Hashes a string key; stores the full hash and returns the bucket index.
using HashStringFn = std::uint32_t (*)(const char* s, std::uint32_t buckets, std::uint32_t* full);

// A chained hash table whose bucket count is a power of two.
struct HashTable {
    HashCompareFn compare;
    HashStringFn hash;
    std::uint32_t flags;
    std::uint32_t size;
    std::uint32_t count;
    std::uint32_t used;
    std::uint32_t ops;
    HashEntry** tab;
};

// Creates a table sized from the hint (0 gives 32 buckets) with the given flags.
HashTable* hash_create(std::uint32_t size_hint, std::uint32_t flags);
// Releases a table with all its entries and owned strings; a null table is ignored.
void hash_destroy(HashTable* table);
// Stores key and value (pointers to the string or to the integer); 1 on success, 0 otherwise.
int hash_insert(HashTable* table, HashKind key_kind, const void* key, HashKind value_kind,
                const void* value);
// Returns the entry matching the key, or null.
HashEntry* hash_find(const HashTable* table, HashKind key_kind, const void* key);
// Removes the entry matching the key; 1 when one was removed, 0 when absent.
int hash_delete(HashTable* table, HashKind key_kind, const void* key);
// Returns the integer value of an owned string key, or 0 when absent or not an integer.
std::int32_t hash_get_int(const HashTable* table, const char* key);

/*
 * Exercises a chained hash table: bucket sizing from a hint, the string hash and its bucket index,
 * lookup by key kind and letter case, owned versus referenced strings, duplicate keys, integer
 * reading of values, deletion and resizing. The Table wrapper owns each table for the length of
 * one test, and small helpers insert, find and delete integer keys through pointers to local
 * copies. expect_invariants walks every chain after changes to check that each entry sits in the
 * bucket its stored hash selects, and that the entry and used-bucket counts agree. Expected hashes
 * follow h = h * 33 + byte starting from 5381, taken over the decimal text for integer keys.
 */
#include "symbols/hash.h"
#include "symbols/vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Owns a table for the length of a test.
struct Table {
    HashTable* t;
    Table(std::uint32_t hint, std::uint32_t flags) : t(hash_create(hint, flags)) {}
    ~Table() { hash_destroy(t); }
    // Copying is deleted so that hash_destroy runs once per table.
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    // Lets tests read the table's fields as t->size and call t->hash.
    HashTable* operator->() const { return t; }
};

// Inserts a string key of the given kind with an integer value.
int put(HashTable* t, const char* key, std::int32_t value, HashKind kind = HASH_STRING) {
    // The value goes in through a pointer to the local copy; tests read it back as an integer
    // through hash_find or hash_get_int.
    return hash_insert(t, kind, key, HASH_INT, &value);
}

// Inserts an integer key with an integer value.
int put_int(HashTable* t, std::int32_t key, std::int32_t value) {
    return hash_insert(t, HASH_INT, &key, HASH_INT, &value);
}

// Removes an integer key.
int del_int(HashTable* t, std::int32_t key) {
    return hash_delete(t, HASH_INT, &key);
}

// Finds an integer key.
HashEntry* find_int(const HashTable* t, std::int32_t key) {
    return hash_find(t, HASH_INT, &key);
}

// Integer values of a chain, head first.
std::vector<std::int32_t> chain_values(const HashTable* t, std::uint32_t bucket) {
    std::vector<std::int32_t> values;
    // Walks from the bucket head, so newest-first linking shows up as the leading values.
    for (const HashEntry* e = t->tab[bucket]; e != nullptr; e = e->next) values.push_back(e->value.u.integer);
    return values;
}

// Checks bucket placement, the entry count and the used-bucket count against the chains.
void expect_invariants(const HashTable* t) {
    ASSERT_NE(t->size, 0u);
    // A power-of-two size lets masking with size - 1 pick the bucket.
    EXPECT_EQ(t->size & (t->size - 1), 0u);
    std::uint32_t entries = 0, used = 0;
    for (std::uint32_t i = 0; i < t->size; ++i) {
        if (t->tab[i] != nullptr) ++used;
        for (const HashEntry* e = t->tab[i]; e != nullptr; e = e->next) {
            // Each entry keeps its full hash, and its bucket must be that hash masked to the
            // current size, also after a resize.
            EXPECT_EQ(e->hash & (t->size - 1), i);
            ++entries;
        }
    }
    // count tallies entries, while used tallies non-empty buckets.
    EXPECT_EQ(t->count, entries);
    EXPECT_EQ(t->used, used);
}

// The reserved words with their token codes.
struct Keyword {
    const char* word;
    std::int32_t code;
};

// Every code is nonzero, which lets a result of 0 mean absent in the keyword test.
constexpr Keyword kKeywords[] = {
    {"in", 22}, {"or", 24}, {"by", 28}, {"do", 29}, {"if", 30},
    {"not", 5}, {"mod", 6}, {"shr", 11}, {"shl", 12}, {"and", 23},
    {"abs", 31}, {"asc", 32}, {"chr", 33}, {"dll", 34}, {"end", 35},
    {"for", 36}, {"iif", 37}, {"max", 38}, {"min", 39}, {"str", 40},
    {"var", 41}, {"case", 42}, {"else", 43}, {"goto", 44}, {"halt", 45},
    {"loop", 46}, {"menu", 47}, {"proc", 48}, {"when", 49}, {"break", 50},
    {"color", 51}, {"enddo", 52}, {"endif", 53}, {"until", 54}, {"while", 55},
    {"binary", 56}, {"cfgint", 57}, {"cfgstr", 58}, {"chrset", 59}, {"cmdmap", 60},
    {"config", 61}, {"elseif", 62}, {"endfor", 63}, {"keydef", 64}, {"length", 65},
    {"public", 66}, {"repeat", 67}, {"return", 68}, {"sizeof", 69}, {"string", 70},
    {"tabset", 71}, {"datadef", 72}, {"endcase", 73}, {"endloop", 74}, {"forward", 75},
    {"helpdef", 76}, {"integer", 77}, {"keyname", 78}, {"menubar", 79}, {"constant", 80},
    {"continue", 81}, {"endwhile", 82}, {"register", 83}, {"endconfig", 84}, {"otherwise", 85},
    {"protected", 86},
};
// 66 words are more than the 32 buckets of a default table, so inserting them forces growth.
static_assert(std::size(kKeywords) == 66);

// A word in upper case, or with only its first letter in upper case.
std::string recase(const char* word, bool all) {
    std::string s = word;
    // Subtracting 'a' and adding 'A' is only correct for lowercase ASCII letters, and every
    // keyword is made only of those.
    for (std::size_t i = 0; i < s.size() && (all || i == 0); ++i) s[i] = static_cast<char>(s[i] - 'a' + 'A');
    return s;
}

TEST(HashCreate, BucketCountFollowsSizeHint) {
    // Hint 0 gives the default of 32 buckets. Any other hint is rounded up to a power of two, and
    // 1 gives 2.
    constexpr std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 32}, {1, 2}, {2, 2}, {3, 4}, {16, 16}, {17, 32}, {100, 128}, {1024, 1024},
    };
    for (auto [hint, buckets] : cases) {
        Table t(hint, 0);
        EXPECT_EQ(t->size, buckets) << "hint " << hint;
        EXPECT_EQ(t->count, 0u);
        EXPECT_EQ(t->used, 0u);
    }
}

TEST(HashFunctions, StringHashValuesAndBucketIndex) {
    struct Case {
        std::uint32_t flags;
        const char* text;
        std::uint32_t full;
    };
    // For "a" the value is 5381 * 33 + 97 = 177670. Bytes count as unsigned, so "\xff" adds 255.
    // HASH_NOCASE hashes letters as upper case, giving "a" 5381 * 33 + 65 = 177638 and giving
    // "abc" the value of "ABC".
    constexpr Case cases[] = {
        {0, "", 5381u},
        {0, "a", 177670u},
        {0, "abc", 193485963u},
        {0, "ABC", 193450027u},
        {0, "\xff", 177828u},
        {0, "zzzzzzzzzz", 304042569u},
        {HASH_NOCASE, "abc", 193450027u},
        {HASH_NOCASE, "aBc", 193450027u},
        {HASH_NOCASE, "a", 177638u},
        {HASH_NOCASE, "\xff", 177828u},
    };
    for (const Case& c : cases) {
        Table t(64, c.flags);
        std::uint32_t full = 0;
        // hash returns the bucket, which is the full value masked to 64 buckets, and writes the
        // full value through its third argument.
        EXPECT_EQ(t->hash(c.text, t->size, &full), c.full & 63u) << c.text;
        EXPECT_EQ(full, c.full) << c.text;
        ASSERT_EQ(put(t.t, c.text, 1), 1);
        EXPECT_EQ(hash_find(t.t, HASH_STRING, c.text)->hash, c.full) << c.text;
    }
}

TEST(HashFunctions, IntegerKeysHashTheirDecimalText) {
    // The decimal text is hashed: 12 becomes "12", giving (5381 * 33 + 49) * 33 + 50 = 5861576.
    // Digits and the minus sign have no case, so HASH_NOCASE gives the same values.
    constexpr std::pair<std::int32_t, std::uint32_t> cases[] = {
        {12, 5861576u}, {-12, 193427669u}, {INT_MIN, 1998088705u}, {0, 5381u * 33 + '0'},
    };
    for (std::uint32_t flags : {0u, unsigned{HASH_NOCASE}}) {
        Table t(0, flags);
        for (auto [key, full] : cases) {
            ASSERT_EQ(put_int(t.t, key, 1), 1);
            EXPECT_EQ(find_int(t.t, key)->hash, full) << key;
        }
        expect_invariants(t.t);
    }
}

TEST(HashFind, MatchesOnKindAndLetterCase) {
    struct Case {
        std::uint32_t flags;
        HashKind stored_kind;
        const char* stored;
        HashKind lookup_kind;
        const char* lookup;
        bool found;
    };
    // The stored and lookup kinds must agree, so HASH_STRING and HASH_STRREF keys with the same
    // text don't match. Case folding covers letters only, so "a[" and "A{" differ even though '['
    // and '{' are 32 apart like a case pair.
    constexpr Case cases[] = {
        {HASH_NOCASE, HASH_STRING, "defined", HASH_STRING, "defined", true},
        {HASH_NOCASE, HASH_STRING, "defined", HASH_STRING, "DEFINED", true},
        {HASH_NOCASE, HASH_STRING, "defined", HASH_STRING, "Defined", true},
        {HASH_NOCASE, HASH_STRING, "defined", HASH_STRING, "define", false},
        {HASH_NOCASE, HASH_STRING, "defined", HASH_STRING, "definedx", false},
        {0, HASH_STRING, "defined", HASH_STRING, "defined", true},
        {0, HASH_STRING, "defined", HASH_STRING, "DEFINED", false},
        {0, HASH_STRING, "defined", HASH_STRING, "Defined", false},
        {HASH_NOCASE, HASH_STRING, "word", HASH_STRREF, "word", false},
        {HASH_NOCASE, HASH_STRREF, "word", HASH_STRING, "word", false},
        {HASH_NOCASE, HASH_STRREF, "word", HASH_STRREF, "WORD", true},
        {0, HASH_STRREF, "word", HASH_STRREF, "word", true},
        {HASH_NOCASE, HASH_STRING, "a[", HASH_STRING, "A{", false},
    };
    for (const Case& c : cases) {
        Table t(0, c.flags);
        ASSERT_EQ(put(t.t, c.stored, 7, c.stored_kind), 1);
        const HashEntry* e = hash_find(t.t, c.lookup_kind, c.lookup);
        EXPECT_EQ(e != nullptr, c.found) << c.stored << " / " << c.lookup;
    }
}

TEST(HashFind, CaseVariantsAreSeparateKeysWithoutNocase) {
    Table t(0, 0);
    for (const char* w : {"defined", "DEFINED", "Defined"}) put(t.t, w, 1);
    EXPECT_EQ(t->count, 3u);
    Table n(0, HASH_NOCASE);
    for (const char* w : {"defined", "DEFINED", "Defined"}) put(n.t, w, 1);
    EXPECT_EQ(n->count, 1u);
}

TEST(HashFind, IntegerAndStringKeysNeverMatch) {
    Table t(0, 0);
    put_int(t.t, 12, 1);
    // Integer 12 and the string "12" hash the same decimal text and share a bucket, but the kind
    // check keeps them apart.
    EXPECT_EQ(hash_find(t.t, HASH_STRING, "12"), nullptr);
    EXPECT_EQ(find_int(t.t, -12), nullptr);
    put(t.t, "12", 2);
    put_int(t.t, -12, 3);
    EXPECT_EQ(t->count, 3u);
    EXPECT_EQ(find_int(t.t, 12)->value.u.integer, 1);
    EXPECT_EQ(hash_find(t.t, HASH_STRING, "12")->value.u.integer, 2);
    EXPECT_EQ(find_int(t.t, -12)->value.u.integer, 3);
}

TEST(HashInsert, OwnedStringsAreCopiedReferencedStringsAreKept) {
    Table t(0, 0);
    char key[] = "alpha";
    char value[] = "beta";
    ASSERT_EQ(hash_insert(t.t, HASH_STRING, key, HASH_STRING, value), 1);
    // HASH_STRING copies key and value, while HASH_STRREF stores the caller's pointers, so later
    // changes to those buffers show through.
    ASSERT_EQ(hash_insert(t.t, HASH_STRREF, key, HASH_STRREF, value), 1);
    const HashEntry* owned = hash_find(t.t, HASH_STRING, "alpha");
    const HashEntry* kept = hash_find(t.t, HASH_STRREF, "alpha");
    ASSERT_NE(owned, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(owned->key.u.string, key);
    EXPECT_NE(owned->value.u.string, value);
    EXPECT_EQ(kept->key.u.string, key);
    EXPECT_EQ(kept->value.u.string, value);
    std::strcpy(value, "zeta");
    EXPECT_STREQ(owned->value.u.string, "beta");
    EXPECT_STREQ(kept->value.u.string, "zeta");
}

TEST(HashInsert, ReinsertReusesEntryAndKeepsLastLetterCase) {
    Table t(0, HASH_NOCASE);
    ASSERT_EQ(hash_insert(t.t, HASH_STRING, "Word", HASH_STRING, "first"), 1);
    const HashEntry* before = hash_find(t.t, HASH_STRING, "word");
    ASSERT_EQ(hash_insert(t.t, HASH_STRING, "WORD", HASH_STRING, "second"), 1);
    const HashEntry* after = hash_find(t.t, HASH_STRING, "word");
    // Under HASH_NOCASE the second spelling matches the first, so the entry is reused, its key
    // takes the latest spelling and its value is replaced.
    EXPECT_EQ(before, after);
    EXPECT_EQ(t->count, 1u);
    EXPECT_STREQ(after->key.u.string, "WORD");
    EXPECT_STREQ(after->value.u.string, "second");
    // The entry's own key string is passed as the new key. The insert still succeeds and switches
    // the value to an integer.
    ASSERT_EQ(put(t.t, after->key.u.string, 5), 1);
    EXPECT_EQ(hash_get_int(t.t, "word"), 5);
    EXPECT_EQ(t->count, 1u);
}

TEST(HashInsert, DuplicatesFlagKeepsEveryInsertionNewestFirst) {
    Table t(0, HASH_DUPS);
    // With HASH_DUPS every insert adds an entry to the same chain. Finds and deletes take the
    // newest first: 3, then 2, then 1.
    for (std::int32_t v = 1; v <= 3; ++v) put(t.t, "k", v);
    EXPECT_EQ(t->count, 3u);
    EXPECT_EQ(t->used, 1u);
    for (std::int32_t v = 3; v >= 1; --v) {
        EXPECT_EQ(hash_get_int(t.t, "k"), v);
        EXPECT_EQ(hash_delete(t.t, HASH_STRING, "k"), 1);
    }
    EXPECT_EQ(hash_delete(t.t, HASH_STRING, "k"), 0);
    EXPECT_EQ(t->used, 0u);
}

TEST(HashGetInt, ReadsIntegerAndDecimalStringValues) {
    struct Case {
        HashKind kind;
        const char* text;
        std::int32_t number;
        std::int32_t expected;
    };
    // String values are read as decimal. Leading blanks and a sign are accepted and reading stops
    // at the first non-digit, so "0x1F" gives 0 and "1Fh" gives 1. "4294967295" wraps to -1 in 32
    // bits, and a HASH_STRREF value reads as 0.
    constexpr Case cases[] = {
        {HASH_INT, nullptr, 42, 42},
        {HASH_INT, nullptr, -7, -7},
        {HASH_STRING, "123", 0, 123},
        {HASH_STRING, " \t-45", 0, -45},
        {HASH_STRING, "+8", 0, 8},
        {HASH_STRING, "12abc", 0, 12},
        {HASH_STRING, "0x1F", 0, 0},
        {HASH_STRING, "1Fh", 0, 1},
        {HASH_STRING, "4294967295", 0, -1},
        {HASH_STRING, "abc", 0, 0},
        {HASH_STRREF, "5", 0, 0},
    };
    for (const Case& c : cases) {
        Table t(0, HASH_NOCASE);
        const void* value = c.kind == HASH_INT ? static_cast<const void*>(&c.number) : c.text;
        // The key is stored as "Key" and read as "KEY", which relies on HASH_NOCASE.
        ASSERT_EQ(hash_insert(t.t, HASH_STRING, "Key", c.kind, value), 1);
        EXPECT_EQ(hash_get_int(t.t, "KEY"), c.expected) << (c.text ? c.text : "int");
    }
}

TEST(HashGetInt, AbsentOrReferencedKeyGivesZero) {
    Table t(0, 0);
    // hash_get_int looks the name up as a HASH_STRING key. A key stored as HASH_STRREF is
    // therefore not found and reads as 0, the same as an absent one.
    put(t.t, "ref", 9, HASH_STRREF);
    EXPECT_EQ(hash_get_int(t.t, "ref"), 0);
    EXPECT_EQ(hash_get_int(t.t, "none"), 0);
}

TEST(HashNullTable, OperationsYieldNothing) {
    std::int32_t v = 1;
    // A null table gives null from find and 0 from the other calls.
    EXPECT_EQ(hash_find(nullptr, HASH_INT, &v), nullptr);
    EXPECT_EQ(hash_insert(nullptr, HASH_INT, &v, HASH_INT, &v), 0);
    EXPECT_EQ(hash_delete(nullptr, HASH_INT, &v), 0);
    EXPECT_EQ(hash_get_int(nullptr, "x"), 0);
}

TEST(HashDelete, UnlinksFromEveryChainPosition) {
    const std::vector<std::vector<std::int32_t>> orders = {
        {1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1}, {4, 1, 7, 2, 6, 3, 5},
    };
    for (const auto& order : orders) {
        // Two buckets and seven keys make long chains, so deletions hit heads, middles and tails.
        // The final size check shows a 2-bucket table is not resized here.
        Table t(2, 0);
        for (std::int32_t k = 1; k <= 7; ++k) put_int(t.t, k, k * 10);
        std::vector<bool> present(8, true);
        for (std::int32_t gone : order) {
            // A second delete of the same key finds nothing and returns 0.
            EXPECT_EQ(del_int(t.t, gone), 1);
            EXPECT_EQ(del_int(t.t, gone), 0);
            present[gone] = false;
            expect_invariants(t.t);
            for (std::int32_t k = 1; k <= 7; ++k) {
                const HashEntry* e = find_int(t.t, k);
                ASSERT_EQ(e != nullptr, present[k]) << k;
                if (e != nullptr) {
                    EXPECT_EQ(e->value.u.integer, k * 10);
                }
            }
        }
        EXPECT_EQ(t->used, 0u);
        EXPECT_EQ(t->size, 2u);
    }
}

TEST(HashResize, GrowsOnlyAtThrottledExaminations) {
    Table t(0, 0);
    std::vector<std::pair<std::int32_t, std::uint32_t>> changes;
    for (std::int32_t k = 1; k <= 1200; ++k) {
        const std::uint32_t before = t->size;
        put_int(t.t, k, k);
        if (t->size != before) changes.emplace_back(k, t->size);
    }
    // Starting from 32 buckets, the size doubles only at these insert numbers. The first doubling
    // comes at 52 entries, not when the entries first outnumber the buckets.
    const std::vector<std::pair<std::int32_t, std::uint32_t>> expected = {
        {52, 64}, {86, 128}, {154, 256}, {290, 512}, {587, 1024}, {1172, 2048},
    };
    EXPECT_EQ(changes, expected);
    expect_invariants(t.t);
}

TEST(HashResize, ShrinksOnlyAtThrottledExaminationsAndNeverBelow32) {
    Table t(0, 0);
    for (std::int32_t k = 1; k <= 154; ++k) put_int(t.t, k, k);
    ASSERT_EQ(t->size, 256u);
    std::vector<std::pair<std::int32_t, std::uint32_t>> changes;
    for (std::int32_t k = 1; k <= 154; ++k) {
        const std::uint32_t before = t->size;
        del_int(t.t, k);
        if (t->size != before) changes.emplace_back(k, t->size);
    }
    // From 256 buckets and 154 entries, halving happens after deletes 17, 51 and 102, leaving 137,
    // 103 and 52 entries. From then on the size stays at 32, even once no entries are left.
    const std::vector<std::pair<std::int32_t, std::uint32_t>> expected = {{17, 128}, {51, 64}, {102, 32}};
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(t->count, 0u);
}

TEST(HashResize, ResizesOnlyAcrossLoadBoundaries) {
    struct Case {
        std::uint32_t hint;
        std::int32_t inserts;
        std::int32_t deletes;
        std::uint32_t buckets;
    };
    // Hints 2 and 8 never change size, even with 300 entries. 16 buckets hold 17 entries but grow
    // at 18. 128 buckets shrink to 64 with 116 entries left, but not with 117. A 32-bucket table
    // stays at 32 down to one entry.
    constexpr Case cases[] = {
        {2, 300, 0, 2},      {8, 300, 0, 8},      {8, 300, 299, 8},   {16, 17, 0, 16},
        {16, 18, 0, 32},     {128, 100, 0, 128},  {128, 118, 2, 64},  {128, 127, 10, 128},
        {32, 200, 199, 32},
    };
    for (const Case& c : cases) {
        Table t(c.hint, 0);
        for (std::int32_t k = 1; k <= c.inserts; ++k) put_int(t.t, k, k);
        for (std::int32_t k = 1; k <= c.deletes; ++k) del_int(t.t, k);
        EXPECT_EQ(t->size, c.buckets) << "hint " << c.hint << ", +" << c.inserts << " -" << c.deletes;
        expect_invariants(t.t);
    }
}

TEST(HashResize, EmptyTableDoesNotAdvanceCounter) {
    Table t(0, 0);
    // ops moves only when the table holds entries both before and after the call. The first insert
    // into an empty table, the delete of the last entry and the insert that follows it all leave
    // ops alone.
    put_int(t.t, 1, 1);
    EXPECT_EQ(t->ops, 0u);
    put_int(t.t, 2, 2);
    EXPECT_EQ(t->ops, 1u);
    del_int(t.t, 1);
    EXPECT_EQ(t->ops, 2u);
    del_int(t.t, 2);
    EXPECT_EQ(t->ops, 2u);
    put_int(t.t, 3, 3);
    EXPECT_EQ(t->ops, 2u);
}

TEST(HashRehash, GrowingReversesEntriesOfOneChain) {
    Table t(16, HASH_DUPS);
    for (std::int32_t v = 1; v <= 18; ++v) put(t.t, "k", v);
    ASSERT_EQ(t->size, 32u);
    std::uint32_t full = 0;
    const std::uint32_t bucket = t->hash("k", t->size, &full);
    // The 18th insert grows 16 buckets to 32. The chain then holds 18 at the head, followed by 1
    // to 17 in insertion order, the reverse of the newest-first order they had been linked in.
    const std::vector<std::int32_t> expected = {18, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    EXPECT_EQ(chain_values(t.t, bucket), expected);
    expect_invariants(t.t);
}

TEST(HashRehash, ShrinkingStacksLaterOldChainOnTop) {
    Table t(64, HASH_DUPS);
    std::vector<std::string> keys;
    std::uint32_t first = 0;
    for (int i = 0; keys.size() < 3; ++i) {
        std::string s = "key" + std::to_string(i);
        std::uint32_t full = 0;
        const std::uint32_t b = t->hash(s.c_str(), t->size, &full);
        if (keys.empty()) first = b;
        // The second key must fall 32 buckets from the first so that both chains fold into one
        // bucket when the table halves. The third key must fold elsewhere.
        const bool fits = keys.size() == 1 ? b == (first ^ 32u) : (b & 31u) != (first & 31u);
        if (keys.empty() || fits) keys.push_back(s);
    }
    // low is whichever of the two keys sits in the lower half of the 64 buckets.
    const char* low = keys[first < 32 ? 0 : 1].c_str();
    const char* high = keys[first < 32 ? 1 : 0].c_str();
    for (std::int32_t v : {1, 2, 3}) put(t.t, low, v);
    for (std::int32_t v : {11, 12, 13}) put(t.t, high, v);
    // Eleven more entries bring the count to 17, and the size stays at the hinted 64.
    for (std::int32_t v = 0; v < 11; ++v) put(t.t, keys[2].c_str(), v);
    ASSERT_EQ(t->size, 64u);
    // Deleting the newest of those entries halves the table to 32.
    ASSERT_EQ(hash_delete(t.t, HASH_STRING, keys[2].c_str()), 1);
    ASSERT_EQ(t->size, 32u);
    // Each moved chain is reversed, 13-12-11 into 11-12-13 and 3-2-1 into 1-2-3, with the chain
    // from the upper old bucket on top.
    const std::vector<std::int32_t> expected = {11, 12, 13, 1, 2, 3};
    EXPECT_EQ(chain_values(t.t, first & 31u), expected);
    expect_invariants(t.t);
}

TEST(HashInvariants, HoldThroughRandomInsertsAndDeletes) {
    Table t(0, HASH_NOCASE);
    // The model keys on kind and id, so the integer -12 and the string "Name-12" stay separate
    // entries.
    std::map<std::pair<bool, std::int32_t>, std::int32_t> model;
    std::mt19937 rng(1234);
    std::uint32_t largest = 0;
    for (int step = 0; step < 12000; ++step) {
        const bool growing = step < 5000;
        // For the first 5000 steps 8 of 10 operations insert, then only 2 of 10. The table first
        // grows past 512 buckets and then shrinks, as the checks after the loop require.
        const bool insert = rng() % 10 < (growing ? 8u : 2u);
        const bool text = rng() % 2 == 0;
        const std::int32_t id = static_cast<std::int32_t>(rng() % 1000) - 500;
        const std::string s = "Name" + std::to_string(id);
        const void* key = text ? static_cast<const void*>(s.c_str()) : &id;
        const HashKind kind = text ? HASH_STRING : HASH_INT;
        if (insert) {
            const std::int32_t value = static_cast<std::int32_t>(rng() % 100000) + 1;
            ASSERT_EQ(hash_insert(t.t, kind, key, HASH_INT, &value), 1);
            model[{text, id}] = value;
        } else {
            // A delete succeeds exactly when the model held the key.
            EXPECT_EQ(hash_delete(t.t, kind, key), model.erase({text, id}) ? 1 : 0);
        }
        largest = std::max(largest, t->size);
        if (step % 100 == 0) expect_invariants(t.t);
    }
    expect_invariants(t.t);
    EXPECT_GE(largest, 512u);
    EXPECT_LT(t->size, largest);
    ASSERT_EQ(t->count, model.size());
    for (const auto& [k, value] : model) {
        // Looking up "NAME" finds keys stored as "Name" through HASH_NOCASE.
        const std::string s = "NAME" + std::to_string(k.second);
        const HashEntry* e = k.first ? hash_find(t.t, HASH_STRING, s.c_str()) : find_int(t.t, k.second);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->value.u.integer, value);
    }
}

TEST(HashKeywords, ReservedWordsGrowTableOnceAndMatchAnyCase) {
    Table t(0, HASH_NOCASE);
    for (const Keyword& k : kKeywords) ASSERT_EQ(hash_insert(t.t, HASH_STRING, k.word, HASH_INT, &k.code), 1);
    // 66 keywords grow the default 32 buckets once, to 64.
    EXPECT_EQ(t->size, 64u);
    EXPECT_EQ(t->count, 66u);
    expect_invariants(t.t);
    for (const Keyword& k : kKeywords) {
        EXPECT_EQ(hash_get_int(t.t, k.word), k.code) << k.word;
        EXPECT_EQ(hash_get_int(t.t, recase(k.word, true).c_str()), k.code) << k.word;
        EXPECT_EQ(hash_get_int(t.t, recase(k.word, false).c_str()), k.code) << k.word;
    }
    // Every code is nonzero, so 0 marks a word that is not in the table.
    EXPECT_EQ(hash_get_int(t.t, "defined"), 0);
    EXPECT_EQ(hash_get_int(t.t, "_while_"), 0);
}

}  // namespace

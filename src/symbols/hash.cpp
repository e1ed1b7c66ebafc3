#include "symbols/hash.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <new>

#include "symbols/state.h"

namespace {

constexpr std::uint32_t kHashSeed = 5381;
constexpr std::uint32_t kMinResizeBuckets = 32;
constexpr std::uint32_t kDefaultBuckets = 32;
constexpr std::uint32_t kMaxBuckets = 0x80000000u;

// Where a key lives: its full hash, its bucket, and the matching entry with its predecessor.
struct Lookup {
    std::uint32_t hash = 0;
    std::uint32_t bucket = 0;
    HashEntry* entry = nullptr;
    HashEntry* prev = nullptr;
};

// Maps an ASCII lower-case letter to upper case; other bytes are unchanged.
unsigned char ascii_upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Case-sensitive string hash.
std::uint32_t hash_plain(const char* s, std::uint32_t buckets, std::uint32_t* full) {
    std::uint32_t h = kHashSeed;
    for (; *s != '\0'; ++s) h = h * 33 + static_cast<unsigned char>(*s);
    *full = h;
    return h & (buckets - 1);
}

// Case-insensitive string hash.
std::uint32_t hash_nocase(const char* s, std::uint32_t buckets, std::uint32_t* full) {
    std::uint32_t h = kHashSeed;
    for (; *s != '\0'; ++s) h = h * 33 + ascii_upper(static_cast<unsigned char>(*s));
    *full = h;
    return h & (buckets - 1);
}

// Case-insensitive string comparison with the sign convention of strcmp.
int compare_nocase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = ascii_upper(static_cast<unsigned char>(*a));
        const int cb = ascii_upper(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// Case-sensitive string comparison.
int compare_plain(const char* a, const char* b) {
    return std::strcmp(a, b);
}

// Reads decimal text: leading blanks and tabs, a sign, then digits, wrapping in 32 bits.
std::int32_t read_decimal(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    std::uint32_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) value = value * 10 + static_cast<std::uint32_t>(*s - '0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// Hashes an integer key through its decimal text, always case-sensitively.
std::uint32_t hash_integer(std::int32_t value, std::uint32_t buckets, std::uint32_t* full) {
    char text[16] = {};
    std::to_chars(text, text + sizeof text - 1, value);
    return hash_plain(text, buckets, full);
}

// Full hash and bucket index of a key of any kind.
void locate(const HashTable* t, HashKind kind, const void* key, Lookup& at) {
    if (kind == HASH_STRREF || kind == HASH_STRING)
        at.bucket = t->hash(static_cast<const char*>(key), t->size, &at.hash);
    else if (kind == HASH_INT)
        at.bucket = hash_integer(*static_cast<const std::int32_t*>(key), t->size, &at.hash);
}

// Whether an entry holds the key of the given kind, full hash and text or number.
bool matches(const HashTable* t, const HashEntry* e, HashKind kind, const void* key,
             std::uint32_t hash) {
    if (e->key.kind != kind) return false;
    if (kind == HASH_STRREF || kind == HASH_STRING)
        return e->hash == hash && t->compare(e->key.u.string, static_cast<const char*>(key)) == 0;
    if (kind == HASH_INT) return e->key.u.integer == *static_cast<const std::int32_t*>(key);
    return false;
}

// Locates the key and finds the first matching entry of its chain.
Lookup find_key(const HashTable* t, HashKind kind, const void* key) {
    Lookup at;
    locate(t, kind, key, at);
    HashEntry* prev = nullptr;
    for (HashEntry* e = t->tab[at.bucket]; e != nullptr; prev = e, e = e->next) {
        if (matches(t, e, kind, key, at.hash)) {
            at.entry = e;
            at.prev = prev;
            break;
        }
    }
    return at;
}

// Makes an owned copy of a string.
std::unique_ptr<char[]> copy_string(const char* s) {
    const std::size_t n = std::strlen(s) + 1;
    auto copy = std::make_unique<char[]>(n);
    std::memcpy(copy.get(), s, n);
    return copy;
}

// Builds a datum from a kind and a pointer; an owned string is copied into `owned`.
HashDatum make_datum(HashKind kind, const void* p, std::unique_ptr<char[]>& owned) {
    HashDatum d{};
    d.kind = kind;
    if (kind == HASH_STRREF) d.u.string = static_cast<const char*>(p);
    else if (kind == HASH_INT) d.u.integer = *static_cast<const std::int32_t*>(p);
    else if (kind == HASH_STRING) {
        owned = copy_string(static_cast<const char*>(p));
        d.u.string = owned.get();
    }
    return d;
}

// Frees the string of a datum when the table owns it.
void release_datum(const HashDatum& d) {
    if (d.kind == HASH_STRING) delete[] d.u.string;
}

// Frees the owned strings of an entry.
void release_entry_strings(const HashEntry* e) {
    release_datum(e->key);
    release_datum(e->value);
}

// Pushes an entry on the head of a chain, keeping the entry and used-bucket counts.
void push_entry(HashTable* t, std::uint32_t bucket, HashEntry* e) {
    if (t->tab[bucket] == nullptr) ++t->used;
    e->next = t->tab[bucket];
    t->tab[bucket] = e;
    ++t->count;
}

// Moves every entry into a new bucket array of the given size, reusing stored hashes.
void rehash(HashTable* t, std::uint32_t buckets) {
    HashEntry** fresh = new HashEntry*[buckets]();
    HashEntry** old = t->tab;
    const std::uint32_t old_size = t->size;
    t->tab = fresh;
    t->size = buckets;
    t->count = 0;
    t->used = 0;
    for (std::uint32_t i = 0; i < old_size; ++i) {
        for (HashEntry* e = old[i]; e != nullptr;) {
            HashEntry* next = e->next;
            push_entry(t, e->hash & (buckets - 1), e);
            e = next;
        }
    }
    delete[] old;
}

// Bucket count the throttled check asks for: doubled when growing, halved when shrinking.
std::uint32_t resize_target(const HashTable* t, bool growing) {
    const std::uint32_t n = t->size;
    if (growing) return t->count >= n + n / 10 ? n * 2 : n;
    return t->count <= n - n / 10 ? n / 2 : n;
}

// Examines the table once every few counted operations and resizes it when its load asks for it.
void resize_check(HashTable* t, bool growing) {
    if (t == nullptr || t->count == 0 || t->used == 0) return;
    const std::uint32_t limit = t->size / 16 > 16 ? t->size / 16 : 16;
    if (++t->ops <= limit) return;
    t->ops = 0;
    const std::uint32_t target = resize_target(t, growing);
    if (target < kMinResizeBuckets || target == t->size) return;
    rehash(t, target);
}

// Bucket count for a size hint: 0 gives the default, others round up to a power of two.
std::uint32_t initial_buckets(std::uint32_t hint) {
    if (hint == 0) return kDefaultBuckets;
    if (hint > kMaxBuckets) throw std::bad_alloc();
    std::uint32_t n = 2;
    while (n < hint) n *= 2;
    return n;
}

// Whether a kind is one the table can store.
bool known_kind(HashKind kind) {
    return kind == HASH_STRREF || kind == HASH_INT || kind == HASH_STRING;
}

}  // namespace

// Creates an empty table.
HashTable* hash_create(std::uint32_t size_hint, std::uint32_t flags) {
    auto t = std::make_unique<HashTable>();
    const bool nocase = (flags & HASH_NOCASE) != 0;
    t->compare = nocase ? compare_nocase : compare_plain;
    t->hash = nocase ? hash_nocase : hash_plain;
    t->flags = flags;
    t->size = initial_buckets(size_hint);
    t->tab = new HashEntry*[t->size]();
    return t.release();
}

// Frees every entry, owned string and the bucket array, then the table.
void hash_destroy(HashTable* table) {
    if (table == nullptr) return;
    for (std::uint32_t i = 0; i < table->size; ++i) {
        for (HashEntry* e = table->tab[i]; e != nullptr;) {
            HashEntry* next = e->next;
            release_entry_strings(e);
            delete e;
            e = next;
        }
    }
    delete[] table->tab;
    delete table;
}

// Stores a key and value, replacing the entry of an equal key unless duplicates are kept.
int hash_insert(HashTable* table, HashKind key_kind, const void* key, HashKind value_kind,
                const void* value) {
    resize_check(table, true);
    if (table == nullptr || !known_kind(key_kind) || !known_kind(value_kind)) return 0;
    std::unique_ptr<char[]> key_copy, value_copy;
    const HashDatum k = make_datum(key_kind, key, key_copy);
    const HashDatum v = make_datum(value_kind, value, value_copy);
    Lookup at;
    if ((table->flags & HASH_DUPS) != 0) locate(table, key_kind, key, at);
    else at = find_key(table, key_kind, key);
    HashEntry* e = at.entry;
    if (e != nullptr) {
        release_entry_strings(e);
    } else {
        e = new HashEntry{};
        e->hash = at.hash;
        push_entry(table, at.bucket, e);
    }
    e->key = k;
    e->value = v;
    key_copy.release();
    value_copy.release();
    return 1;
}

// Finds the first entry of the key's chain that matches it.
HashEntry* hash_find(const HashTable* table, HashKind key_kind, const void* key) {
    if (table == nullptr) return nullptr;
    return find_key(table, key_kind, key).entry;
}

// Unlinks and frees the entry of a key, then lets the table shrink.
int hash_delete(HashTable* table, HashKind key_kind, const void* key) {
    if (table == nullptr) return 0;
    const Lookup at = find_key(table, key_kind, key);
    if (at.entry == nullptr) return 0;
    --table->count;
    if (at.prev != nullptr) {
        at.prev->next = at.entry->next;
    } else {
        table->tab[at.bucket] = at.entry->next;
        if (table->tab[at.bucket] == nullptr) --table->used;
    }
    release_entry_strings(at.entry);
    delete at.entry;
    resize_check(table, false);
    return 1;
}

// Looks up an owned string key and reads its value as an integer.
std::int32_t hash_get_int(const HashTable* table, const char* key) {
    const HashEntry* e = hash_find(table, HASH_STRING, key);
    if (e == nullptr) return 0;
    if (e->value.kind == HASH_INT) return e->value.u.integer;
    if (e->value.kind == HASH_STRING) return read_decimal(e->value.u.string);
    return 0;
}

void HashTableDeleter::operator()(HashTable* table) const { hash_destroy(table); }

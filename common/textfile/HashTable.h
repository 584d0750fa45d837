#pragma once

// String-keyed hash table of the INI module. A key's bucket is its ordinal
// modulo the bucket count, where the ordinal is the key's position in the
// table's list of interned names (first-seen order, compared ignoring case).
// With fewer keys than buckets, bucket order is therefore first-seen order.

struct HashEntry {
    char* key;          // heap copy
    void* value;        // belongs to whoever stored it
    HashEntry* next;
};

struct HashTable {
    unsigned size;      // number of buckets
    HashEntry** buckets;
};

// A table of `size` empty buckets, or null when memory runs out.
HashTable* hashTableNew(unsigned size);
// The key's ordinal; interns the key when it is new.
unsigned hashTableOrdinal(HashTable* table, const char* key);
// Replaces the value of the entry with `key` (ignoring case) and returns the
// old value, or appends a new entry and returns `value`. Null on failure.
void* hashTablePut(HashTable* table, const char* key, void* value);
// The value of the entry with `key` (ignoring case), or null.
void* hashTableGet(HashTable* table, const char* key);
// Unlinks the entry whose key equals `key` exactly and returns its value.
void* hashTableRemove(HashTable* table, const char* key);
// Frees every entry (values go to destroyValue when it is given), the buckets
// and the table.
void hashTableFree(HashTable* table, void (*destroyValue)(void*));
// Drops the table's interned names; call it after hashTableFree.
void hashTableForget(const HashTable* table);
// Calls fn for every entry, buckets in index order, chains from their head.
void hashTableForEach(HashTable* table, void (*fn)(const char* key, void* value));
void hashTableForEachWith(HashTable* table, void (*fn)(const char* key, void* value, void* user), void* user);

/*
 * Maps string keys to untyped pointers through chained buckets, picking the bucket from a
 * process-wide registry that numbers the names seen by each table. Put, get and remove all reach
 * their chain through bucketOf, so even a lookup of an absent key interns it and uses up an
 * ordinal. The registry is keyed by table address and guarded by one mutex, which does not cover
 * the buckets or chains. A table's end takes two steps: hashTableFree for its memory, then
 * hashTableForget for its names.
 */
#include "common/textfile/HashTable.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Interned names of every table, one list per table, in first-seen order.
struct Registry {
    std::mutex mutex;
    std::map<const HashTable*, std::vector<std::string>> names;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Returns null for a table without buckets too, so the modulo never divides by zero. With 63
// buckets, ordinals 1 and 64 both give index 1 and share a chain.
HashEntry** bucketOf(HashTable* table, const char* key)
{
    if (table == nullptr || key == nullptr || table->size == 0 || table->buckets == nullptr)
        return nullptr;
    return &table->buckets[hashTableOrdinal(table, key) % table->size];
}

} // namespace

HashTable* hashTableNew(unsigned size)
{
    HashTable* table = static_cast<HashTable*>(std::malloc(sizeof(HashTable)));
    if (table == nullptr)
        return nullptr;
    table->size = size;
    // At least one slot is requested, because calloc with a count of zero may return null and look
    // like a failure.
    table->buckets = static_cast<HashEntry**>(std::calloc(size ? size : 1, sizeof(HashEntry*)));
    if (table->buckets == nullptr) {
        std::free(table);
        return nullptr;
    }
    return table;
}

unsigned hashTableOrdinal(HashTable* table, const char* key)
{
    if (table == nullptr || key == nullptr)
        return 0;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    try {
        std::vector<std::string>& names = r.names[table];
        for (size_t i = 0; i < names.size(); ++i)
            if (strcasecmp(names[i].c_str(), key) == 0)
                return static_cast<unsigned>(i);
        // Names are only appended, and removing an entry leaves its name here, so a key keeps its
        // ordinal and its bucket until hashTableForget.
        names.emplace_back(key);
        return static_cast<unsigned>(names.size() - 1);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void* hashTablePut(HashTable* table, const char* key, void* value)
{
    HashEntry** link = bucketOf(table, key);
    if (link == nullptr)
        return nullptr;
    // Walking by link address ends the loop on the null slot where a new entry goes, be it the
    // bucket head or the last next field.
    for (; *link; link = &(*link)->next) {
        if (strcasecmp((*link)->key, key) == 0) {
            void* old = (*link)->value;
            (*link)->value = value;
            return old;
        }
    }
    HashEntry* entry = static_cast<HashEntry*>(std::malloc(sizeof(HashEntry)));
    if (entry == nullptr)
        return nullptr;
    entry->key = ::strdup(key);
    if (entry->key == nullptr) {
        std::free(entry);
        return nullptr;
    }
    entry->value = value;
    entry->next = nullptr;
    *link = entry;
    return value;
}

void* hashTableGet(HashTable* table, const char* key)
{
    HashEntry** link = bucketOf(table, key);
    if (link == nullptr)
        return nullptr;
    for (HashEntry* e = *link; e; e = e->next)
        if (strcasecmp(e->key, key) == 0)
            return e->value;
    return nullptr;
}

void* hashTableRemove(HashTable* table, const char* key)
{
    HashEntry** link = bucketOf(table, key);
    if (link == nullptr)
        return nullptr;
    for (; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->key, key) == 0) {
            // link is the slot that points at the entry, so head and inner entries are unlinked by
            // the same assignment.
            HashEntry* entry = *link;
            *link = entry->next;
            void* value = entry->value;
            std::free(entry->key);
            std::free(entry);
            return value;
        }
    }
    return nullptr;
}

void hashTableFree(HashTable* table, void (*destroyValue)(void*))
{
    if (table == nullptr)
        return;
    for (unsigned i = 0; i < table->size; ++i) {
        HashEntry* e = table->buckets[i];
        while (e) {
            HashEntry* next = e->next;
            if (destroyValue)
                destroyValue(e->value);
            std::free(e->key);
            std::free(e);
            e = next;
        }
    }
    std::free(table->buckets);
    std::free(table);
}

void hashTableForget(const HashTable* table)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The address serves only as a map key and is not dereferenced, so the table may already be
    // freed. Names left behind would pass to a later table allocated at the same address and shift
    // its ordinals.
    r.names.erase(table);
}

void hashTableForEach(HashTable* table, void (*fn)(const char* key, void* value))
{
    if (table == nullptr || fn == nullptr)
        return;
    // The next pointer is read after fn returns, so fn must not remove the entry it is given.
    for (unsigned i = 0; i < table->size; ++i)
        for (HashEntry* e = table->buckets[i]; e; e = e->next)
            fn(e->key, e->value);
}

void hashTableForEachWith(HashTable* table, void (*fn)(const char* key, void* value, void* user), void* user)
{
    if (table == nullptr || fn == nullptr)
        return;
    for (unsigned i = 0; i < table->size; ++i)
        for (HashEntry* e = table->buckets[i]; e; e = e->next)
            fn(e->key, e->value, user);
}

/*
 * Checks the hash table's C interface by the value pointers it hands back and the order in which
 * it lists its keys. Table owns a table for the length of a test, and keysInOrder collects the
 * keys in the order of the table's own walk. The values are addresses of local variables, so the
 * checks compare pointers and not the numbers behind them.
 */
#include "common/textfile/HashTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Table {
    explicit Table(unsigned size) : t(hashTableNew(size)) {}
    ~Table()
    {
        // The values are locals of the tests, so no destructor is passed. hashTableForget gets the
        // same pointer after the entries are gone.
        hashTableFree(t, nullptr);
        hashTableForget(t);
    }
    HashTable* t;
};

std::vector<std::string> keysInOrder(HashTable* table)
{
    std::vector<std::string> keys;
    hashTableForEachWith(
        table, [](const char* key, void*, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(key); },
        &keys);
    return keys;
}

TEST(HashTable, PutAndGetIgnoreCaseRemoveIsExact)
{
    Table table(63);
    int one = 1, two = 2;
    EXPECT_EQ(hashTablePut(table.t, "Gain", &one), &one) << "a new entry returns the new value";
    EXPECT_EQ(hashTableGet(table.t, "GAIN"), &one);
    EXPECT_EQ(hashTablePut(table.t, "gain", &two), &one) << "a replacement returns the old value";
    EXPECT_EQ(hashTableGet(table.t, "Gain"), &two);
    EXPECT_EQ(keysInOrder(table.t), std::vector<std::string>{"Gain"}) << "the first spelling stays";

    // Unlike a lookup, removal wants the stored spelling: GAIN leaves the entry in place, Gain
    // takes it out and returns its value.
    EXPECT_EQ(hashTableRemove(table.t, "GAIN"), nullptr);
    EXPECT_EQ(hashTableRemove(table.t, "Gain"), &two);
    EXPECT_EQ(hashTableGet(table.t, "Gain"), nullptr);
}

TEST(HashTable, BucketsFollowFirstSeenOrdinals)
{
    Table wide(63);
    int v = 0;
    for (const char* key : {"zeta", "alpha", "mid"})
        hashTablePut(wide.t, key, &v);
    EXPECT_EQ(keysInOrder(wide.t), (std::vector<std::string>{"zeta", "alpha", "mid"}));

    // Two buckets: ordinals 0, 1, 2 land in buckets 0, 1, 0.
    Table narrow(2);
    for (const char* key : {"k0", "k1", "k2"})
        hashTablePut(narrow.t, key, &v);
    EXPECT_EQ(keysInOrder(narrow.t), (std::vector<std::string>{"k0", "k2", "k1"}));
}

TEST(HashTable, LookupsInternUnknownKeys)
{
    Table table(63);
    EXPECT_EQ(hashTableGet(table.t, "ghost"), nullptr);
    // The failed lookup above already gave ghost the ordinal 0, whatever its case, so the next new
    // key gets 1.
    EXPECT_EQ(hashTableOrdinal(table.t, "GHOST"), 0u);
    EXPECT_EQ(hashTableOrdinal(table.t, "next"), 1u);
    // Each table has its own list.
    Table other(63);
    EXPECT_EQ(hashTableOrdinal(other.t, "next"), 0u);
}

TEST(HashTable, LongKeysAreFoundAgain)
{
    Table table(63);
    int a = 1, b = 2;
    // The two keys differ only in their 41st character, so a comparison that stopped after 40
    // would mix them up.
    const std::string base(40, 'k');
    hashTablePut(table.t, (base + "A").c_str(), &a);
    hashTablePut(table.t, (base + "B").c_str(), &b);
    EXPECT_EQ(hashTableGet(table.t, (base + "a").c_str()), &a);
    EXPECT_EQ(hashTableGet(table.t, (base + "B").c_str()), &b);
}

TEST(HashTable, FreeHandsEveryValueToTheDestructor)
{
    // Static because a lambda without captures can still reach it; it is set to 0 here so that a
    // repeated run counts afresh.
    static int destroyed;
    destroyed = 0;
    // Five keys in three buckets: ordinals 0 to 4 land in 0, 1, 2, 0, 1, so freeing must also
    // reach the second entry of a bucket.
    HashTable* table = hashTableNew(3);
    int values[5] = {};
    for (int i = 0; i < 5; ++i)
        hashTablePut(table, ("key" + std::to_string(i)).c_str(), &values[i]);
    hashTableFree(table, [](void*) { ++destroyed; });
    hashTableForget(table);
    EXPECT_EQ(destroyed, 5);
}

TEST(HashTable, ZeroBucketsStoreNothing)
{
    Table table(0);
    int v = 0;
    EXPECT_EQ(hashTablePut(table.t, "a", &v), nullptr);
    EXPECT_EQ(hashTableGet(table.t, "a"), nullptr);
}

} // namespace

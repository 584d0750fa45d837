#pragma once

#include <map>
#include <string>
#include <vector>

// Helpers for the model's maps from a name to an owned object (the methods of
// a SemiReflectionObj, the sub-components of a Component, the commands of an
// Operation).
namespace Qel::Model::ownedmap {

template <typename T>
using OwnedMap = std::map<std::string, T*>;

// The keys in map order.
template <typename V>
std::vector<std::string> keysOf(const std::map<std::string, V>& map) {
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

template <typename T>
void deleteAll(OwnedMap<T>& map) {
    for (auto& entry : map) delete entry.second;
    map.clear();
}

// A new map with make(name, value) for every entry of `source`. When one make
// throws, the objects made so far are deleted and the exception goes on.
template <typename T, typename V, typename Make>
OwnedMap<T> makeEach(const std::map<std::string, V>& source, Make make) {
    OwnedMap<T> made;
    try {
        for (const auto& entry : source) made.emplace(entry.first, make(entry.first, entry.second));
    } catch (...) {
        deleteAll(made);
        throw;
    }
    return made;
}

// Moves every entry of `fresh` into `target`, deleting the object it replaces;
// entries of `target` under other names stay.
template <typename T>
void replaceEach(OwnedMap<T>& target, OwnedMap<T>& fresh) {
    for (auto& entry : fresh) {
        T*& slot = target[entry.first];
        delete slot;
        slot = entry.second;
    }
    fresh.clear();
}

} // namespace Qel::Model::ownedmap

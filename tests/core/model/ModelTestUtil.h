#pragma once

// Builders for hand-made components: leaf fields with a layout and the usual
// methods, and commands that hold them.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/model/Component.h"
#include "core/model/MethodFactory.h"
#include "core/model/QelExceptions.h"

namespace modeltest {

using Qel::Model::Component;
using Bytes = std::vector<unsigned char>;

// The text of the exception of type E that f throws, or "<no exception>".
template <typename E = Qel::Model::QelCmdModuleException, typename F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "<no exception>";
}

inline void addMethods(Component* c, std::initializer_list<const char*> names) {
    for (const char* n : names) c->addMethod(n, Qel::Model::MethodFactory::instance()->create(n));
}

inline Component* makeBytes(const std::string& name, const Bytes& bytes) {
    static const unsigned char none = 0;
    return new Component(name, bytes.empty() ? &none : bytes.data(), static_cast<int>(bytes.size()));
}

// A leaf field at `start` of `length` bytes holding `bytes` (zeros when empty),
// with "serialize", "deserialize" and "value".
inline Component* field(const std::string& name, int start, int length, Bytes bytes = {},
                        const char* bigEndian = nullptr) {
    if (bytes.empty()) bytes.assign(static_cast<std::size_t>(length), 0);
    Component* c = makeBytes(name, bytes);
    c->addAttribute("StartAddr", std::to_string(start));
    c->addAttribute("ComponentLength", std::to_string(length));
    if (bigEndian != nullptr) c->addAttribute("BigEndian", bigEndian);
    addMethods(c, {"serialize", "deserialize", "value"});
    return c;
}

// A composite command with the given attributes and "serialize"/"deserialize".
inline Component* command(const std::string& name,
                          std::initializer_list<std::pair<const char*, std::string>> attributes) {
    Component* c = makeBytes(name, {});
    for (const auto& a : attributes) c->addAttribute(a.first, a.second);
    addMethods(c, {"serialize", "deserialize"});
    return c;
}

inline Component serialData(int length) {
    const Bytes zeros(static_cast<std::size_t>(length) + 1, 0);
    return Component("serialdata", zeros.data(), length);
}

// Bit-by-bit CRC-16/XMODEM, independent of the library's table.
inline unsigned short referenceCrc(const Bytes& bytes) {
    unsigned crc = 0;
    for (unsigned char b : bytes) {
        crc ^= static_cast<unsigned>(b) << 8;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return static_cast<unsigned short>(crc);
}

inline Bytes slice(const Bytes& b, std::size_t from, std::size_t to) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

} // namespace modeltest

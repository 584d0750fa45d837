/*
 * Provides the fallback behaviour of methods: a subclass overrides just the result types it
 * supports, and a call for another type prints a notice instead of throwing.
 */
#include "core/model/Method.h"

#include <cstdio>

namespace Qel::Model {

Method::Method() = default;
Method::Method(const std::string& name) : m_name(name) {}
Method::~Method() = default;

// The invoke template never leads here; a pointer result type makes it throw.
void* Method::callPointer(ArgRef, ArgCursor&) {
    std::printf("this is pointer method\n");
    return nullptr;
}

char Method::callChar(ArgRef, ArgCursor&) {
    std::printf("this is char method\n");
    return 0;
}

short Method::callShort(ArgRef, ArgCursor&) {
    std::printf("this is short method\n");
    return 0;
}

int Method::callInt(ArgRef, ArgCursor&) {
    std::printf("this is int method\n");
    return 0;
}

std::string Method::name() const { return m_name; }

} // namespace Qel::Model

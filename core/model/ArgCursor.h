#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/model/QelExceptions.h"
#include "core/model/SemiReflectionObj.h"

namespace Qel::Model {

// One pointer argument of a method call together with the type it was passed
// as, so that the receiver can read it back only as that type. Objects of the
// SemiReflectionObj family are checked with a dynamic cast, so a Component
// passed as a SemiReflectionObj* reads back as a Component.
class ArgRef {
public:
    ArgRef() = default;
    ArgRef(std::nullptr_t) {}

    template <typename T>
    ArgRef(T* pointer)
        : m_ptr(const_cast<void*>(static_cast<const volatile void*>(pointer))),
          m_type(pointer ? &typeid(T) : nullptr) {
        if constexpr (std::is_base_of_v<SemiReflectionObj, std::remove_cv_t<T>>)
            m_object = const_cast<SemiReflectionObj*>(static_cast<const SemiReflectionObj*>(pointer));
    }

    bool isNull() const { return m_ptr == nullptr; }
    void* raw() const { return m_ptr; }
    // Name of the type it was passed as ("null" for a null pointer).
    std::string typeName() const { return m_type ? m_type->name() : "null"; }

    // The pointer as T*; null stays null. A pointer of another type throws.
    template <typename T>
    T* as() const {
        if (m_ptr == nullptr) return nullptr;
        if constexpr (std::is_void_v<T>) {
            return m_ptr;
        } else {
            if constexpr (std::is_base_of_v<SemiReflectionObj, std::remove_cv_t<T>>) {
                if (m_object != nullptr) {
                    if (T* p = dynamic_cast<T*>(m_object)) return p;
                    throw QelCmdModuleException(mismatch(typeid(T).name()));
                }
            }
            if (*m_type == typeid(T)) return static_cast<T*>(m_ptr);
            throw QelCmdModuleException(mismatch(typeid(T).name()));
        }
    }

private:
    std::string mismatch(const char* wanted) const {
        return std::string("argument type mismatch: expected ") + wanted + ", got " + typeName();
    }

    void* m_ptr = nullptr;
    const std::type_info* m_type = nullptr;
    SemiReflectionObj* m_object = nullptr;
};

// The argument list of a method call: pointer arguments read in order.
// take() consumes an argument for later readers; peek() only looks at it.
// Reading past the end or as the wrong type throws QelCmdModuleException.
class ArgCursor {
public:
    ArgCursor() = default;
    ArgCursor(std::initializer_list<ArgRef> args) : m_args(args) {}
    explicit ArgCursor(std::vector<ArgRef> args) : m_args(std::move(args)) {}

    // A cursor over the given pointers (nullptr allowed).
    template <typename... A>
    static ArgCursor of(A... args) {
        static_assert(((std::is_pointer_v<A> || std::is_null_pointer_v<A>) && ...),
                      "method arguments are pointers");
        return ArgCursor(std::vector<ArgRef>{ArgRef(args)...});
    }

    std::size_t size() const { return m_args.size(); }
    std::size_t position() const { return m_pos; }
    std::size_t remaining() const { return m_args.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_args.size(); }

    ArgRef peekRef() const {
        if (atEnd()) throw QelCmdModuleException(missing());
        return m_args[m_pos];
    }
    ArgRef takeRef() {
        ArgRef r = peekRef();
        ++m_pos;
        return r;
    }
    template <typename T> T* peek() const { return peekRef().template as<T>(); }
    template <typename T> T* take() {
        T* p = peekRef().template as<T>();
        ++m_pos;
        return p;
    }

private:
    std::string missing() const {
        return "missing argument " + std::to_string(m_pos + 1) + " in method call (" +
               std::to_string(m_args.size()) + " given)";
    }

    std::vector<ArgRef> m_args;
    std::size_t m_pos = 0;
};

} // namespace Qel::Model

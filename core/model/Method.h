#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>

#include "core/model/ArgCursor.h"
#include "core/model/MalvekExport.h"
#include "core/model/QelExceptions.h"
#include "core/model/SemiReflectionObj.h"

namespace Qel::Model {

// A named operation on a target object, called with an argument cursor. The
// result type picks one of the typed entry points. An entry point that takes
// an argument moves the cursor on; one that only looks at it leaves it.
// The base entry points print which kind they are and return 0.
class MALVEK_API Method {
public:
    Method();
    explicit Method(const std::string& name);
    virtual ~Method();
    Method(const Method&) = delete;
    Method& operator=(const Method&) = delete;

    virtual void* callPointer(ArgRef target, ArgCursor& args);
    virtual char callChar(ArgRef target, ArgCursor& args);
    virtual short callShort(ArgRef target, ArgCursor& args);
    virtual int callInt(ArgRef target, ArgCursor& args);

    std::string name() const;

    // char/unsigned char -> callChar, short/unsigned short -> callShort,
    // int/unsigned int -> callInt; any other R throws.
    template <typename R>
    R invoke(ArgRef target, ArgCursor& args) {
        if (target.isNull()) throw QelCmdModuleException("empty target object in method");
        if constexpr (std::is_same_v<R, char> || std::is_same_v<R, unsigned char> ||
                      std::is_same_v<R, signed char>) {
            return static_cast<R>(callChar(target, args));
        } else if constexpr (std::is_same_v<R, short> || std::is_same_v<R, unsigned short>) {
            return static_cast<R>(callShort(target, args));
        } else if constexpr (std::is_same_v<R, int> || std::is_same_v<R, unsigned int>) {
            return static_cast<R>(callInt(target, args));
        } else {
            throw QelCmdModuleException(std::string("Not support this type(") + typeid(R).name() + ")");
        }
    }

    // The same with the arguments given directly (pointers, nullptr allowed).
    template <typename R, typename... A>
    R invokeWith(ArgRef target, A... args) {
        ArgCursor cursor = ArgCursor::of(args...);
        return invoke<R>(target, cursor);
    }

protected:
    std::string m_name;
};

// Calls the method `name` of `target` with an existing cursor (for forwarding
// the caller's own arguments).
template <typename R>
R invokeMethod(SemiReflectionObj* target, const std::string& name, ArgCursor& args) {
    if (target == nullptr) throw QelCmdModuleException("empty target object in method");
    Method* m = target->method(name);
    if (m == nullptr) throw QelCmdModuleException("there is no such function(" + name + ")");
    return m->invoke<R>(ArgRef(target), args);
}

// Calls the method `name` of `target` with the given pointer arguments.
template <typename R, typename... A>
R invokeMethod(SemiReflectionObj* target, const std::string& name, A... args) {
    ArgCursor cursor = ArgCursor::of(args...);
    return invokeMethod<R>(target, name, cursor);
}

} // namespace Qel::Model

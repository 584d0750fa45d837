#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/model/MalvekExport.h"

namespace Qel::Model {

class Method;

// Small reflective base of components and operations: a name, an ordered map
// of text attributes and owned methods that are called by name.
class MALVEK_API SemiReflectionObj {
public:
    explicit SemiReflectionObj(const std::string& name);
    // Copies name and attributes; methods are re-created by name through the
    // MethodFactory, never shared.
    SemiReflectionObj(const SemiReflectionObj& other);
    // Keeps the own name; attributes become a copy of the source's; every
    // method name of the source gets a freshly made method (replacing one of
    // the same name); methods under other names stay.
    SemiReflectionObj& operator=(const SemiReflectionObj& other);
    virtual ~SemiReflectionObj();

    std::string name() const;

    // The value, or the empty text when the key is absent.
    std::string attribute(const std::string& key) const;
    bool hasAttribute(const std::string& key) const;
    // Overwrites an existing key only; false (and no change) when absent.
    bool setAttribute(const std::string& key, const std::string& value);
    // Adds a new key only; false (and no change) when it exists.
    bool addAttribute(const std::string& key, const std::string& value);
    const std::map<std::string, std::string>& attributes() const;

    // The owned method, or null.
    Method* method(const std::string& name) const;
    // Takes ownership under a new name; false (method not taken) when the
    // name exists or the method is null.
    bool addMethod(const std::string& name, Method* method);
    std::vector<std::string> listMethod() const;

protected:
    SemiReflectionObj();

private:
    std::string m_name;
    std::map<std::string, std::string> m_attributes;
    std::map<std::string, Method*> m_methods;
};

} // namespace Qel::Model

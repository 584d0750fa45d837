/*
 * Implements a named object with text attributes and methods that are looked up by name. The
 * object owns its methods and deletes them in the destructor. Copying therefore does not share
 * pointers but has the MethodFactory build new methods from the names.
 */
#include "core/model/SemiReflectionObj.h"

#include "core/model/Method.h"
#include "core/model/MethodFactory.h"
#include "core/model/OwnedMap.h"

namespace Qel::Model {

SemiReflectionObj::SemiReflectionObj() = default;

SemiReflectionObj::SemiReflectionObj(const std::string& name) : m_name(name) {}

namespace {
// A fresh method from the factory for every method name of `methods`.
std::map<std::string, Method*> remake(const std::map<std::string, Method*>& methods) {
    // The map key is used as the factory name and the old method object is ignored, so state held
    // in it is not carried over. A method stored under a name the factory does not know makes the
    // copy throw.
    return ownedmap::makeEach<Method>(
        methods, [](const std::string& name, Method*) { return MethodFactory::instance()->create(name); });
}
} // namespace

SemiReflectionObj::SemiReflectionObj(const SemiReflectionObj& other)
    : m_name(other.m_name), m_attributes(other.m_attributes), m_methods(remake(other.m_methods)) {}

SemiReflectionObj& SemiReflectionObj::operator=(const SemiReflectionObj& other) {
    // Without this test a self-assignment would replace every method and leave pointers from
    // method() dangling.
    if (this == &other) return *this;
    // Make every new method first, so a failure leaves this object unchanged.
    std::map<std::string, Method*> fresh = remake(other.m_methods);
    m_attributes = other.m_attributes;
    // Deletes the methods being replaced, so pointers obtained earlier for those names are no
    // longer valid.
    ownedmap::replaceEach(m_methods, fresh);
    return *this;
}

SemiReflectionObj::~SemiReflectionObj() { ownedmap::deleteAll(m_methods); }

std::string SemiReflectionObj::name() const { return m_name; }

std::string SemiReflectionObj::attribute(const std::string& key) const {
    auto it = m_attributes.find(key);
    return it == m_attributes.end() ? std::string() : it->second;
}

bool SemiReflectionObj::hasAttribute(const std::string& key) const {
    return m_attributes.find(key) != m_attributes.end();
}

bool SemiReflectionObj::setAttribute(const std::string& key, const std::string& value) {
    auto it = m_attributes.find(key);
    if (it == m_attributes.end()) return false;
    it->second = value;
    return true;
}

bool SemiReflectionObj::addAttribute(const std::string& key, const std::string& value) {
    // emplace leaves an existing entry untouched and reports that through second.
    return m_attributes.emplace(key, value).second;
}

const std::map<std::string, std::string>& SemiReflectionObj::attributes() const { return m_attributes; }

Method* SemiReflectionObj::method(const std::string& name) const {
    auto it = m_methods.find(name);
    return it == m_methods.end() ? nullptr : it->second;
}

bool SemiReflectionObj::addMethod(const std::string& name, Method* method) {
    // On false the caller still owns the method and has to delete it.
    if (method == nullptr || m_methods.find(name) != m_methods.end()) return false;
    m_methods.emplace(name, method);
    return true;
}

std::vector<std::string> SemiReflectionObj::listMethod() const { return ownedmap::keysOf(m_methods); }

} // namespace Qel::Model

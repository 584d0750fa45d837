#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "core/model/Operation.h"

namespace Qel::Model::chipops {

// A family's operation classes by the class name the database gives.
using ClassTable = std::map<std::string, std::function<Operation*()>>;

template <typename T>
std::pair<const std::string, std::function<Operation*()>> classEntry(const char* className)
{
    return {className, [] { return new T(); }};
}

// A new operation of the class; null for an empty name; a name the table
// does not hold throws QelCmdModuleException
// "unknow name in mapping operation name( <name> ) to operation object".
Operation* createOperation(const ClassTable& classes, const std::string& className);

} // namespace Qel::Model::chipops

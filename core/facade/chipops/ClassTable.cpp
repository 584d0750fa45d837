/*
 * Turns a class name into a fresh operation by running the maker stored under it in the table.
 */
#include "core/facade/chipops/ClassTable.h"

#include "core/model/QelExceptions.h"

namespace Qel::Model::chipops {

Operation* createOperation(const ClassTable& classes, const std::string& className)
{
    if (className.empty())
        return nullptr;
    auto it = classes.find(className);
    if (it == classes.end())
        throw QelCmdModuleException("unknow name in mapping operation name( " + className +
                                    " ) to operation object");
    // The table keeps no pointer to what it makes.
    return it->second();
}

} // namespace Qel::Model::chipops

#pragma once

// Looking up nodes in the operation tree the command database reader
// returns; shared by the reader's tests, the benchmarks and the fuzzers.

#include "core/model/OpFormatNode.h"

#include <string>

namespace ReaderTest {

// The first command node of that name anywhere below the root; null if none.
inline const Qel::Model::OpFormatNode* findCommand(const Qel::Model::OpFormatNode* root, const std::string& id)
{
    for (const Qel::Model::OpFormatNode* op : root->children())
        for (const Qel::Model::OpFormatNode* command : op->children())
            if (command->name() == id)
                return command;
    return nullptr;
}

} // namespace ReaderTest

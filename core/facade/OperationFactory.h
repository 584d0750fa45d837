#pragma once

#include <map>
#include <memory>
#include <string>

namespace Qel::Model {

class AbstractOpInstanceFactory;
class Component;
class OpFormatNode;
class Operation;
class QelCore;
class SemiReflectionObj;

// Turns the command database's tree (root, operations, commands, fields)
// into the operations of a core: one Operation per operation node, of the
// class its OpClassName names, owning one command Component per command node,
// each owning one field Component per field node. Collects one prototype per
// field name for the core's component provider.
class OperationFactory {
public:
    using Prototypes = std::map<std::string, Component*>;

    OperationFactory();
    ~OperationFactory();
    OperationFactory(const OperationFactory&) = delete;
    OperationFactory& operator=(const OperationFactory&) = delete;

    // Builds every operation below the root into the core, in order. False
    // (after printing "add fail") when the core already holds an operation
    // of that name: the refused one is deleted, the rest are not built, and
    // those added before stay with the core. Errors throw
    // QelCmdModuleException and leave the same way.
    bool build(const OpFormatNode* root, QelCore* core);

    // Each returns a new object owned by the caller.
    Operation* buildOperation(const OpFormatNode* node);
    Component* buildCommand(const OpFormatNode* node);
    // Also enters a full copy into the prototypes (replacing one of that name).
    Component* buildComponent(const OpFormatNode* node);

    // Copies one node attribute, as text, into the target.
    static void copyAttribute(const OpFormatNode* node, const std::string& key, SemiReflectionObj* target);
    // Declares the comma-separated names as the operation's arguments from
    // position `first` on; "VOID" alone declares none.
    static void parseArgumentList(const std::string& text, unsigned first, Operation* operation);

    const Prototypes& prototypes() const { return m_prototypes; }

private:
    void clearPrototypes();

    Prototypes m_prototypes;
    std::unique_ptr<AbstractOpInstanceFactory> m_instanceFactory;
};

} // namespace Qel::Model

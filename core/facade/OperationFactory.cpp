/*
 * Turns a tree of format nodes into operations on a core. The root's children become operations,
 * their children commands, and the children of those the fields of a command. build creates the
 * instance factory that buildOperation needs, then walks down through buildCommand and
 * buildComponent. At each level a unique_ptr holds the new object until its parent has taken it,
 * so an exception frees the unfinished part. Along the way a copy of each field is kept by name in
 * m_prototypes, which build does not clear, so entries gather over several builds until
 * clearPrototypes.
 */
#include "core/facade/OperationFactory.h"

#include <cstdio>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/facade/OpInstanceFactory.h"
#include "core/facade/QelCore.h"
#include "core/model/Component.h"
#include "core/model/Conversions.h"
#include "core/model/Method.h"
#include "core/model/MethodFactory.h"
#include "core/model/OpFormatNode.h"
#include "core/model/Operation.h"
#include "core/model/OwnedMap.h"
#include "core/model/QelExceptions.h"
#include "core/model/SemiReflectionObj.h"

namespace Qel::Model {

namespace {

// A null variant reads as empty text, so callers of attributeText cannot tell a missing attribute
// from an empty one.
std::string textOf(const QVariant& value) { return value.isNull() ? std::string() : value.toString().toStdString(); }

std::string attributeText(const OpFormatNode* node, const char* key) { return textOf(node->attribute(key)); }

// The comma-separated parts, empty ones kept, each trimmed with inner runs
// of white space made one blank.
std::vector<std::string> listParts(const std::string& text)
{
    // " a  b ,,c" gives "a b", "" and "c". Empty text gives one empty part, not an empty list.
    std::vector<std::string> parts;
    for (const QString& part : QString::fromStdString(text).split(QLatin1Char(','), Qt::KeepEmptyParts))
        parts.push_back(part.simplified().toStdString());
    return parts;
}

// Every attribute of the node, as text.
void copyAllAttributes(const OpFormatNode* node, SemiReflectionObj* target)
{
    for (const auto& [key, value] : node->attributes())
        target->addAttribute(key, textOf(value));
}

// The methods of the node's "Method" list; a name the method factory does not
// know (the empty one too) throws there. A repeated name is made once.
void addMethods(const OpFormatNode* node, SemiReflectionObj* target)
{
    // A node without "Method" still yields one empty name here, and that name goes to the method
    // factory as well.
    for (const std::string& name : listParts(attributeText(node, "Method"))) {
        std::unique_ptr<Method> method(MethodFactory::instance()->create(name));
        // Ownership moves only when the target accepts the method; a refused duplicate stays with
        // the unique_ptr and is deleted.
        if (target->addMethod(name, method.get()))
            method.release();
    }
}

} // namespace

OperationFactory::OperationFactory() = default;

OperationFactory::~OperationFactory() { clearPrototypes(); }

void OperationFactory::clearPrototypes() { ownedmap::deleteAll(m_prototypes); }

bool OperationFactory::build(const OpFormatNode* root, QelCore* core)
{
    if (root == nullptr || core == nullptr)
        throw QelCmdModuleException("empty data source or target core in operation factory");
    // Dropped first so that, if the new factory throws for this core, the family of an earlier
    // core does not remain in use.
    m_instanceFactory.reset();
    m_instanceFactory = std::make_unique<OpInstanceFactory>(core);

    for (const OpFormatNode* child : root->children()) {
        std::unique_ptr<Operation> operation(buildOperation(child));
        if (!operation) {
            std::printf("parse fail\n");
            std::fflush(stdout);
            throw QelCmdModuleException("parse operation fail in operation factory");
        }
        const std::string name = operation->name();
        if (!core->addOperation(name, operation.get())) {
            std::printf("add fail\n");
            std::fflush(stdout);
            // The refused operation is freed here, but those added earlier in the loop stay in the
            // core. This failure is reported by the return value, the others by exceptions.
            return false;
        }
        operation.release();
    }
    return true;
}

Operation* OperationFactory::buildOperation(const OpFormatNode* node)
{
    if (node == nullptr)
        throw QelCmdModuleException("empty node source or target in operation factory");
    const std::string className = attributeText(node, "OpClassName");
    std::unique_ptr<Operation> operation(m_instanceFactory ? m_instanceFactory->create(className) : nullptr);

    // Also acts as the null check: an empty "OpClassName" gives no operation, and copyAttribute
    // throws on a null target before operation is dereferenced below.
    copyAttribute(node, "DeviceID", operation.get());
    copyAttribute(node, "OperationID", operation.get());
    copyAttribute(node, "UnderlyingOpID", operation.get());

    parseArgumentList(attributeText(node, "Input"), 0, operation.get());
    // Outputs are numbered on from the inputs, so "Input" has to be parsed first: Input "A,B" and
    // Output "C" put A at 0, B at 1 and C at 2.
    parseArgumentList(attributeText(node, "Output"), static_cast<unsigned>(operation->arguments().size()),
                      operation.get());

    for (const OpFormatNode* child : node->children()) {
        std::unique_ptr<Component> command(buildCommand(child));
        if (!command)
            throw QelCmdModuleException("parse component fail in operation " + className);
        // A command name taken twice keeps the first; the second is dropped.
        if (operation->addCommand(command->name(), command.get()))
            command.release();
    }
    return operation.release();
}

Component* OperationFactory::buildCommand(const OpFormatNode* node)
{
    if (node == nullptr)
        throw QelCmdModuleException("empty node source or target in operation factory");
    auto command = std::make_unique<Component>(attributeText(node, "CommandID"), 0, true);
    copyAllAttributes(node, command.get());
    addMethods(node, command.get());

    for (const OpFormatNode* child : node->children()) {
        std::unique_ptr<Component> field(buildComponent(child));
        if (!field)
            throw QelCmdModuleException("parse component fail in operation " + attributeText(node, "OpClassName"));
        command->addComponent(child->name(), field.get());
        field.release();
    }
    return command.release();
}

Component* OperationFactory::buildComponent(const OpFormatNode* node)
{
    if (node == nullptr)
        throw QelCmdModuleException("empty node source or target in operation factory");
    const QVariant lengthValue = node->attribute("ComponentLength");
    // Checked before the conversion, so a missing length is reported with the node's name and is
    // not passed to toInt as empty text.
    if (lengthValue.isNull())
        throw QelCmdModuleException("This component(" + node->name() + ") doesn't have ComponentLength attribute");

    const int length = toInt(textOf(lengthValue));
    const bool bigEndian = toInt(attributeText(node, "BigEndian")) != 0;
    const int value = toInt(attributeText(node, "DefaultValue"));
    std::unique_ptr<Component> field;
    // The cast selects the constructor and with it the width of the field. Higher bits are cut
    // off: a default of 300 in a 1-byte field leaves 44.
    switch (length) {
    case 1: field = std::make_unique<Component>(node->name(), static_cast<char>(value), bigEndian); break;
    case 2: field = std::make_unique<Component>(node->name(), static_cast<short>(value), bigEndian); break;
    case 4: field = std::make_unique<Component>(node->name(), value, bigEndian); break;
    default: {
        // Other lengths start as zeros and ignore the default value. The extra byte keeps the
        // pointer valid for length 0, as data() of an empty vector may be null.
        const std::vector<unsigned char> zeros(static_cast<std::size_t>(length > 0 ? length : 0) + 1, 0);
        field = std::make_unique<Component>(node->name(), zeros.data(), length);
    }
    }
    copyAllAttributes(node, field.get());
    addMethods(node, field.get());

    // Copied only now, so that the prototype includes the attributes and methods added above; a
    // throwing copy leaves the stored prototype untouched.
    auto prototype = std::make_unique<Component>(*field);
    // For a new name operator[] inserts null, which delete ignores. When several commands have a
    // field of the same name, the last one built is the prototype.
    Component*& slot = m_prototypes[node->name()];
    delete slot;
    slot = prototype.release();
    return field.release();
}

void OperationFactory::copyAttribute(const OpFormatNode* node, const std::string& key, SemiReflectionObj* target)
{
    if (node == nullptr || target == nullptr)
        throw QelCmdModuleException("empty node source or target in operation factory");
    const QVariant value = node->attribute(key);
    // Stricter than copyAllAttributes, which turns a null value into empty text: the attributes
    // copied this way are mandatory.
    if (value.isNull())
        throw QelCmdModuleException("invalid attribute " + key + " at " + node->name() + " in operation factory");
    if (!target->addAttribute(key, textOf(value)))
        throw QelCmdModuleException("The attribute " + key + " is existed in target");
}

void OperationFactory::parseArgumentList(const std::string& text, unsigned first, Operation* operation)
{
    // Only the exact text "VOID" means no arguments; empty text is split into one argument with an
    // empty name.
    if (operation == nullptr || text == "VOID")
        return;
    const std::vector<std::string> parts = listParts(text);
    for (std::size_t i = 0; i < parts.size(); ++i)
        operation->addArgument(parts[i], first + static_cast<unsigned>(i)); // a repeated name keeps its first place
}

} // namespace Qel::Model

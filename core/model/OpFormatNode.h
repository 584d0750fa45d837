#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QVariant>

#include "core/model/MalvekExport.h"

namespace Qel::Model {

// One node of the tree the command database reader returns: the device root,
// an operation, a command or a component field. Its attributes are the
// columns of the database row it was made from. A node owns its children;
// deleting the root deletes the whole tree.
class MALVEK_API OpFormatNode {
public:
    OpFormatNode();
    explicit OpFormatNode(const std::string& name);
    ~OpFormatNode();

    OpFormatNode(const OpFormatNode&) = delete;
    OpFormatNode& operator=(const OpFormatNode&) = delete;

    void setName(const std::string& name);
    std::string name() const;

    // The value stored under key, or a null QVariant when there is none.
    QVariant attribute(const std::string& key) const;
    // Inserts the key or overwrites its value.
    void setAttribute(const std::string& key, const QVariant& value);
    std::map<std::string, QVariant> attributes() const;

    // The children in the order they were added; they stay owned by this node.
    std::vector<OpFormatNode*> children() const;
    // Takes ownership of the node; false (and nothing taken) for null.
    bool addChild(OpFormatNode* node);

private:
    std::string m_name;
    std::map<std::string, QVariant> m_attributes;
    std::vector<std::unique_ptr<OpFormatNode>> m_children;
};

} // namespace Qel::Model

/*
 * Stores one tree node as a name, a map of attributes and an ordered list of children. Attribute
 * values are copied in and out, while children are held by unique_ptr and handed out as raw
 * pointers, so such a pointer is valid only as long as its parent lives.
 */
#include "core/model/OpFormatNode.h"

namespace Qel::Model {

OpFormatNode::OpFormatNode() = default;

OpFormatNode::OpFormatNode(const std::string& name) : m_name(name) {}

OpFormatNode::~OpFormatNode() = default;

void OpFormatNode::setName(const std::string& name) { m_name = name; }

std::string OpFormatNode::name() const { return m_name; }

QVariant OpFormatNode::attribute(const std::string& key) const {
    auto it = m_attributes.find(key);
    return it == m_attributes.end() ? QVariant() : it->second;
}

void OpFormatNode::setAttribute(const std::string& key, const QVariant& value) {
    m_attributes[key] = value;
}

std::map<std::string, QVariant> OpFormatNode::attributes() const { return m_attributes; }

std::vector<OpFormatNode*> OpFormatNode::children() const {
    std::vector<OpFormatNode*> list;
    list.reserve(m_children.size());
    for (const auto& child : m_children)
        list.push_back(child.get());
    return list;
}

bool OpFormatNode::addChild(OpFormatNode* node) {
    if (!node)
        return false;
    // A unique_ptr owns the node from here on; adding it to a second parent would delete it twice.
    m_children.emplace_back(node);
    return true;
}

} // namespace Qel::Model

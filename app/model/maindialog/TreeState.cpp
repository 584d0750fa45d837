/*
 * Keeps the tree as one flat list in which each item names its parent; children, positions and the
 * depth-first order are worked out by scanning it on request. Changes reach the listener after the
 * state is updated, and calls that change nothing stay silent.
 */
#include "app/model/maindialog/TreeState.h"

const TreeState::Item* TreeState::find(Handle item) const
{
    for (const Item& i : items_) {
        if (i.handle == item)
            return &i;
    }
    return nullptr;
}

TreeState::Handle TreeState::insert(const std::string& text, Handle parent)
{
    // A parent must already exist, so no item can become its own ancestor and the walk in items()
    // ends.
    if (parent != kNone && !exists(parent))
        return kNone;
    items_.push_back(Item{nextHandle_, parent, text});
    ++nextHandle_;
    changed();
    return items_.back().handle;
}

void TreeState::clear()
{
    if (items_.empty())
        return;
    // nextHandle_ keeps counting: after items 1 to 3 are cleared, the next one gets 4.
    items_.clear();
    selected_ = kNone;
    changed();
}

std::string TreeState::text(Handle item) const
{
    const Item* i = find(item);
    return i ? i->text : std::string();
}

TreeState::Handle TreeState::parent(Handle item) const
{
    const Item* i = find(item);
    return i ? i->parent : kNone;
}

std::vector<TreeState::Handle> TreeState::children(Handle parent) const
{
    std::vector<Handle> out;
    for (const Item& i : items_) {
        if (i.parent == parent)
            out.push_back(i.handle);
    }
    return out;
}

int TreeState::position(Handle item) const
{
    const Item* i = find(item);
    if (!i)
        return -1;
    const std::vector<Handle> siblings = children(i->parent);
    for (std::size_t n = 0; n < siblings.size(); ++n) {
        if (siblings[n] == item)
            return static_cast<int>(n);
    }
    return -1;
}

std::vector<TreeState::Handle> TreeState::items() const
{
    std::vector<Handle> out;
    // A std::function, so that the lambda can call itself. With 1 and 2 at the top and 3 under 1,
    // the result is 1, 3, 2.
    std::function<void(Handle)> walk = [&](Handle parent) {
        for (Handle child : children(parent)) {
            out.push_back(child);
            walk(child);
        }
    };
    walk(kNone);
    return out;
}

void TreeState::setExpanded(Handle item, bool expanded)
{
    for (Item& i : items_) {
        if (i.handle == item && i.expanded != expanded) {
            i.expanded = expanded;
            changed();
        }
    }
}

bool TreeState::isExpanded(Handle item) const
{
    const Item* i = find(item);
    return i && i->expanded;
}

void TreeState::select(Handle item)
{
    // An unknown handle clears the selection instead of keeping the old one.
    const Handle valid = exists(item) ? item : kNone;
    if (valid == selected_)
        return;
    selected_ = valid;
    changed();
}

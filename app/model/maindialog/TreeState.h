#pragma once

// The items of a tree control: texts in parent and child order, which items
// are expanded and which one is selected. Items are named by handles that
// are never used twice, so a handle of a deleted item names nothing.

#include <functional>
#include <string>
#include <vector>

class TreeState {
public:
    using Handle = int;
    static constexpr Handle kNone = 0;   // no item; as a parent: the top level

    // Appends an item as the last child of `parent` (kNone: the top level);
    // kNone when the parent does not exist.
    Handle insert(const std::string& text, Handle parent = kNone);
    // Deletes every item.
    void clear();

    bool exists(Handle item) const { return find(item) != nullptr; }
    // Text, parent and children of an item; empty/kNone for none.
    std::string text(Handle item) const;
    Handle parent(Handle item) const;
    std::vector<Handle> children(Handle parent) const;
    // The item's position among its siblings, from 0; -1 for none.
    int position(Handle item) const;
    // Every item, parents before their children, in child order.
    std::vector<Handle> items() const;

    // Whether the item shows its children.
    void setExpanded(Handle item, bool expanded);
    bool isExpanded(Handle item) const;

    // The selected item; kNone for none.
    void select(Handle item);
    Handle selected() const { return selected_; }

    // Hears every change.
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

private:
    struct Item {
        Handle handle;
        Handle parent;
        std::string text;
        bool expanded = false;
    };

    const Item* find(Handle item) const;
    void changed() const
    {
        if (listener_)
            listener_();
    }

    std::vector<Item> items_;   // insertion order
    Handle nextHandle_ = 1;
    Handle selected_ = kNone;
    std::function<void()> listener_;
};

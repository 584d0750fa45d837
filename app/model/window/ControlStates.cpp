/*
 * Keeps one state per control id and reports changes to a single listener. Setters hand their edit
 * to change() as a callback; it looks the control up, applies the edit and calls the listener only
 * when the callback returns true. The new state is stored by then, so the listener can read it
 * through get().
 */
#include "app/model/window/ControlStates.h"

void ControlStates::add(int id, const ControlState& state)
{
    // Unlike the setters, this notifies even when the new state equals the old one.
    controls_[id] = state;
    if (listener_)
        listener_(id);
}

std::vector<int> ControlStates::ids() const
{
    std::vector<int> out;
    for (const auto& entry : controls_)
        out.push_back(entry.first);
    return out;
}

const ControlState& ControlStates::get(int id) const
{
    // Static, so the reference returned for an unknown id outlives the call.
    static const ControlState none;
    auto it = controls_.find(id);
    return it == controls_.end() ? none : it->second;
}

void ControlStates::change(int id, const std::function<bool(ControlState&)>& change)
{
    auto it = controls_.find(id);
    if (it == controls_.end())
        return;
    if (change(it->second) && listener_)
        listener_(id);
}

namespace {

template <class T>
bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void ControlStates::setText(int id, const std::string& text)
{
    change(id, [&](ControlState& c) { return assign(c.text, text); });
}

void ControlStates::enable(int id, bool enabled)
{
    change(id, [&](ControlState& c) { return assign(c.enabled, enabled); });
}

void ControlStates::show(int id, bool visible)
{
    change(id, [&](ControlState& c) { return assign(c.visible, visible); });
}

void ControlStates::setReadOnly(int id, bool readOnly)
{
    change(id, [&](ControlState& c) { return assign(c.readOnly, readOnly); });
}

void ControlStates::setChecked(int id, bool checked)
{
    change(id, [&](ControlState& c) { return assign(c.checked, checked); });
}

void ControlStates::setRect(int id, const Rect& rect)
{
    change(id, [&](ControlState& c) { return assign(c.rect, rect); });
}

void ControlStates::resetItems(int id)
{
    change(id, [](ControlState& c) {
        // Taken before clearing, which would erase the evidence of a change.
        const bool changed = !c.items.empty() || c.current != -1;
        c.items.clear();
        c.current = -1;
        return changed;
    });
}

int ControlStates::addItem(int id, const std::string& text)
{
    int index = -1;
    change(id, [&](ControlState& c) {
        c.items.push_back(text);
        index = static_cast<int>(c.items.size()) - 1;
        return true;
    });
    return index;
}

void ControlStates::setCurrent(int id, int index)
{
    change(id, [&](ControlState& c) {
        // With 3 entries, index 3 becomes -1, and the listener stays silent if -1 was already
        // stored.
        const int valid = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
        return assign(c.current, valid);
    });
}

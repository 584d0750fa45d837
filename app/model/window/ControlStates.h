#pragma once

// Window helpers (app/model/window/): what the logic of several windows
// shares: control states, rectangles, colours and the dialogs' geometry.
//
// The state of a dialog's controls, keyed by control id: what each control
// shows (text, check, list entries and selection), whether it is enabled,
// visible or read-only, and where it stands in the dialog's client area. A
// dialog's logic changes it; a view mirrors it and tells the logic what the
// user did, so tests read and drive a dialog by its control ids without a
// display.
//
// The listener hears the id of every control whose state changed. Only the
// UI thread uses a ControlStates.

#include "app/model/window/Rect.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

enum class ControlKind {
    Edit,
    Button,
    CheckBox,
    ComboBox,
    Label,
    GroupBox,
    Tree,
    TabControl,
};

struct ControlState {
    ControlKind kind = ControlKind::Label;
    std::string text;
    Rect rect;
    bool enabled = true;
    bool visible = true;
    bool readOnly = false;
    bool checked = false;
    std::vector<std::string> items;   // combo box entries
    int current = -1;                 // selected entry; -1 none
};

class ControlStates {
public:
    using Listener = std::function<void(int id)>;

    // Adds a control (replacing one of the same id).
    void add(int id, const ControlState& state);
    bool exists(int id) const { return controls_.count(id) != 0; }
    // Every id, ascending.
    std::vector<int> ids() const;
    // The control's state; an empty label's for an id that does not exist.
    const ControlState& get(int id) const;

    // Each setter changes a control that exists and tells the listener when
    // the state changed; ids that do not exist are ignored.
    void setText(int id, const std::string& text);
    void enable(int id, bool enabled);
    void show(int id, bool visible);
    void setReadOnly(int id, bool readOnly);
    void setChecked(int id, bool checked);
    void setRect(int id, const Rect& rect);
    // Combo boxes: removes every entry (nothing selected).
    void resetItems(int id);
    // Appends an entry; its index back (-1 when the control does not exist).
    int addItem(int id, const std::string& text);
    // Selects entry `index` (-1 or out of range: none).
    void setCurrent(int id, int index);

    const std::string& text(int id) const { return get(id).text; }
    bool isEnabled(int id) const { return get(id).enabled; }
    bool isVisible(int id) const { return get(id).visible; }
    bool isChecked(int id) const { return get(id).checked; }
    int current(int id) const { return get(id).current; }
    const std::vector<std::string>& items(int id) const { return get(id).items; }
    const Rect& rect(int id) const { return get(id).rect; }

    void setListener(Listener listener) { listener_ = std::move(listener); }

private:
    // Runs `change` on the control and tells the listener when it returned
    // true (something changed).
    void change(int id, const std::function<bool(ControlState&)>& change);

    std::map<int, ControlState> controls_;
    Listener listener_;
};

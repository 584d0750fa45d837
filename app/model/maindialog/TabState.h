#pragma once

// The tabs of a tab control: their texts, the selected tab, and whether they
// stand vertically. The toolkit shows them in one row (scrolling when they do
// not fit), so a control with tabs has one row and an empty one none.

#include <functional>
#include <string>
#include <vector>

class TabState {
public:
    // Appends a tab; the first tab of an empty control becomes the selected
    // one.
    void append(const std::string& text)
    {
        tabs_.push_back(text);
        if (current_ < 0)
            current_ = 0;
        changed();
    }
    void clear()
    {
        if (tabs_.empty() && current_ < 0)
            return;
        tabs_.clear();
        current_ = -1;
        changed();
    }
    // Selects tab `index` (out of range: none).
    void setCurrent(int index)
    {
        const int valid = index >= 0 && index < count() ? index : -1;
        if (valid == current_)
            return;
        current_ = valid;
        changed();
    }
    void setVertical(bool vertical)
    {
        if (vertical == vertical_)
            return;
        vertical_ = vertical;
        changed();
    }

    int count() const { return static_cast<int>(tabs_.size()); }
    const std::vector<std::string>& texts() const { return tabs_; }
    int current() const { return current_; }
    bool vertical() const { return vertical_; }
    int rows() const { return tabs_.empty() ? 0 : 1; }

    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

private:
    void changed() const
    {
        if (listener_)
            listener_();
    }

    std::vector<std::string> tabs_;
    int current_ = -1;
    bool vertical_ = false;
    std::function<void()> listener_;
};

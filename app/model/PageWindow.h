#pragma once

// The window of a parameter page as the window toolkit makes it. The page
// keeps its list in a ReportGrid; the window only draws that grid and
// forwards the user's actions to the page. Headless pages have no window.

#include <memory>

class RegisterShowPage;

class PageWindow {
public:
    virtual ~PageWindow() = default;
};

// Makes the window of a page when the page creates its window; called on the
// UI thread. The page owns the window and destroys it on the UI thread.
class PageWindowFactory {
public:
    virtual ~PageWindowFactory() = default;
    virtual std::unique_ptr<PageWindow> createWindow(RegisterShowPage& page) = 0;
};

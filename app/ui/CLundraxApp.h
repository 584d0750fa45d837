#pragma once

// The application object: starts the window toolkit, fixes where the
// settings files are, makes the main dialog with its controller, pages,
// prompt and progress windows, and runs it until it ends.

class CLundraxApp {
public:
    // Runs the program; its exit code. Without a display to open the window
    // on, says so in one line on standard error and returns 1.
    int run(int argc, char** argv);

    // A display is named (DISPLAY or WAYLAND_DISPLAY), or Qt is told which
    // platform to use (QT_QPA_PLATFORM, e.g. "offscreen").
    static bool displayAvailable();
};

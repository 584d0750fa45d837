#pragma once

// The font the program's dialogs are drawn for, in pixels (their layouts are
// in pixels too), and how much room a control leaves its caption in the
// style it is drawn with.

#include <QFont>

class QWidget;

// The application's font family at `pixels` pixels.
QFont dialogFont(int pixels);

// Makes the dialog font at the size the dialogs were drawn for the
// application's font, so every dialog and box of the program uses it. Called
// once the application object exists, before any window is made.
void useDialogFont();

// The width a control leaves for its caption: a push button's width less its
// frame and margins, a check box's less its indicator and the gap beside it,
// a label's or group frame's contents width. -1 for any other widget.
int captionRoom(const QWidget& control);

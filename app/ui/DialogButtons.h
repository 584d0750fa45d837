#pragma once

// The OK and Cancel buttons at the foot of a modal dialog: OK (the default
// button, with its own caption) calls `onOk`, which accepts when it agrees;
// Cancel rejects. They are named as the dialog's controls 1 and 2.

#include <QString>

#include <functional>

// The ids of the OK and Cancel buttons, as every dialog numbers them.
inline constexpr int kOkButtonId = 1;
inline constexpr int kCancelButtonId = 2;

class QDialog;
class QDialogButtonBox;

QDialogButtonBox* okCancelButtons(QDialog* dialog, const QString& okCaption, std::function<void()> onOk);

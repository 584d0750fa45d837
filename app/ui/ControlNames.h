#pragma once

// Views name their controls after the control ids of the dialogs ("ctrl_1047"
// for the page's list), so that a test finds a control the way the dialog
// numbers it.

#include <QString>

inline QString controlName(int id)
{
    return QStringLiteral("ctrl_%1").arg(id);
}

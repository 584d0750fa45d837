#pragma once

// The one place where a colour the logic gives as a Windows value (0x00BBGGRR:
// red in the low byte, blue in the third) becomes a Qt colour.

#include "app/model/window/ColorRef.h"

#include <QColor>

inline QColor colorFromColorRef(ColorRef value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

#pragma once

// The program's icon (icon 128): a touch panel's sensor grid with a touch.

#include <QIcon>

QIcon lundraxIcon();

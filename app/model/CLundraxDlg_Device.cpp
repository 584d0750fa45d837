#include "app/model/CLundraxDlg.h"

#include "app/model/ChipIndex.h"
#include "platform/ostrel/Ostrel.h"

// The on-line table's name as the field shows it, at most 255 characters.
void CLundraxDlg::setChipIndexFromTableName()
{
    const std::string name = controls_.text(kOnlineTableName).substr(0, 255);
    if (const int index = chipIndexFromTableName(name); index != 0)
        IO_SetChipIndex(index);
}

void CLundraxDlg::closeDeviceAndClear()
{
    const bool closed = controller.closeDevice();
    controller.clearRamValues();
    if (!closed)
        prompt.show("Closing device connection and enabling reporting points failed");
}

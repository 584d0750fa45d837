// The library's calls, each handed to the one virtual controller.

#include "platform/ostrel/Ostrel.h"
#include "platform/ostrel/VirtualController.h"

using ostrel::VirtualController;

// The controller is created by whichever of these calls comes first; C++ makes that initialization
// happen once even when threads race.
OstrelHandle IO_OpenDevice(int index)
{
    return VirtualController::instance().openDevice(index);
}

int IO_CloseDevice(OstrelHandle handle)
{
    return VirtualController::instance().closeDevice(handle);
}

int IO_ReportToOS(OstrelHandle handle, int enable, int reserved)
{
    return VirtualController::instance().reportToOs(handle, enable, reserved);
}

int IO_ReadWriteMemData(OstrelHandle handle, uint32_t address, uint32_t value, uint32_t mask, unsigned char* buffer)
{
    return VirtualController::instance().readWriteMemData(handle, address, value, mask, buffer);
}

// buffer needs room for kOstrelMaxDataBlock bytes: *length does not limit what is delivered, it
// only receives the count.
int IO_ReadData(OstrelHandle handle, uint32_t address, unsigned char* buffer, int* length)
{
    return VirtualController::instance().readData(handle, address, buffer, length);
}

int IO_SetRawMode(OstrelHandle handle, int mode)
{
    return VirtualController::instance().setRawMode(handle, mode);
}

// Takes no handle, like IO_SetChipIndex, so both answer even when no device is open.
int IO_GetDeviceType(void)
{
    return VirtualController::instance().getDeviceType();
}

int IO_SetChipIndex(int index)
{
    return VirtualController::instance().setChipIndex(index);
}

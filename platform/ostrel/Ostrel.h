#pragma once

// Ostrel, the controller maker's USB I/O library, as the program calls it.
// The vendor's library is not part of this project: libostrel is our own
// stand-in with the same calls over a virtual controller (see
// VirtualController.h), so the program and its tests run without hardware.
//
// Facts the program relies on:
// - IO_OpenDevice(0) gives a handle; -1 means no device could be opened. 0 is
//   never a valid handle.
// - IO_ReadWriteMemData: the bits of the 32-bit word at `address` where `mask`
//   is 1 take the bits of `value`. With value 0 and mask 0 the word is
//   delivered into buffer[0..3], most significant byte first. The next word
//   of a field is addressed as address + 1. Negative results are failures:
//   -1 error, -2 negative acknowledgement.
// - IO_ReadData delivers a block of at most kOstrelMaxDataBlock bytes starting
//   at `address` and stores the number of bytes delivered in *length; 0 is
//   success, a negative result a failure with the codes above.
// - IO_ReportToOS: the low byte of the result is nonzero on success.
// - IO_CloseDevice: nonzero on success; on failure the handle stays open.
// Every call may come from any thread.

#include <stdint.h>

#define OSTREL_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t OstrelHandle;

// Opens controller number `index` (the program passes 0).
OSTREL_API OstrelHandle IO_OpenDevice(int index);
// Closes a handle from IO_OpenDevice (the operating system's handle close of
// the vendor's library).
OSTREL_API int IO_CloseDevice(OstrelHandle handle);
// enable 0 stops, 1 resumes the controller's reporting of touches to the
// operating system; `reserved` is 0.
OSTREL_API int IO_ReportToOS(OstrelHandle handle, int enable, int reserved);
OSTREL_API int IO_ReadWriteMemData(OstrelHandle handle, uint32_t address, uint32_t value, uint32_t mask,
                                   unsigned char* buffer);
OSTREL_API int IO_ReadData(OstrelHandle handle, uint32_t address, unsigned char* buffer, int* length);
// Mode 511 reinitialises devices of types 6, 9 and 13.
OSTREL_API int IO_SetRawMode(OstrelHandle handle, int mode);
OSTREL_API int IO_GetDeviceType(void);
// Chip 5..8 of a cascade for the following device operations.
OSTREL_API int IO_SetChipIndex(int index);

#ifdef __cplusplus
}

// The largest block IO_ReadData delivers.
inline constexpr int kOstrelMaxDataBlock = 160;
// Addresses with a meaning of their own: the firmware-id block (IO_ReadData),
// the recalibration state (1: done), and the word whose read reinitialises a
// device of type 4.
inline constexpr uint32_t kOstrelFirmwareIdAddress = 0xa0008004u;
inline constexpr uint32_t kOstrelRecalibrationAddress = 0x70000001u;
inline constexpr uint32_t kOstrelReinitAddress = 0x80000001u;
// IO_SetRawMode's mode that reinitialises devices of types 6, 9 and 13.
inline constexpr int kOstrelRawModeReinit = 511;
#endif

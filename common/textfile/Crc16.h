#pragma once

// CRC-16 with polynomial 0x1021, most significant bit first, no reflection
// and no final XOR (CRC-16/XMODEM from 0, CRC-16/CCITT-FALSE from 0xFFFF).
// `start` may be null (start from 0); it is only read. The result is
// zero-extended; a length of 0 or less returns the start value.
int crc16(const char* data, int length, const unsigned short* start);

#!/usr/bin/env python3
"""Writes the example firmware images that go with the example tables.

offline_pins.bin  for offline_pins.csv/.tbl  (Vyl, byte table with Rx/Tx pins)
offline_bits.bin  for offline_bits.csv/.tbl  (Kez, bit table)

Every byte the tables or the identity items do not name holds a fixed filler
pattern, so that the files are the same on every run. Run it after changing
the tables: python3 examples/tools/make_images.py
"""

import os
import sys


# The vendor id of the VID blocks: the project's own, which the public USB id
# list leaves unassigned (platform/hid/VendorId.h holds the same value).
VENDOR_ID = 0x4C44


def filler(size):
    return bytearray((i * 13 + 5) & 0xFF for i in range(size))


def put(image, offset, data):
    image[offset:offset + len(data)] = bytes(data)


def be32(value):
    return value.to_bytes(4, "big")


def le16(value):
    return value.to_bytes(2, "little")


def pins_image():
    image = filler(0xA000)
    start = 0x8000
    # 0x00: MaxX (bytes 0-1), MaxY (bytes 2-3)
    put(image, start + 0x00, (1280).to_bytes(2, "big") + (800).to_bytes(2, "big"))
    # 0x04: TouchLevel, LeaveLevel, reserved (2 bytes)
    put(image, start + 0x04, [70, 45, 0, 0])
    # 0x08: ItoOrder0..3, pins in the reference chip's numbering
    put(image, start + 0x08, [2, 0, 3, 1])
    # 0x0c: TxOrder0..2 and a spare byte
    put(image, start + 0x0C, [12, 10, 11, 0])
    # 0x10: define EN_HOVER in bit 24
    put(image, start + 0x10, be32(1 << 24))
    # 0x14: HoverLevel (bytes 0-1), HoverDebounce (byte 2)
    put(image, start + 0x14, (30).to_bytes(2, "big") + bytes([5, 0]))
    # 0x18: panel width (Tx lines) 3, panel height (Rx lines) 4, 2 spare bytes
    put(image, start + 0x18, [3, 4, 0, 0])
    # MainCodeID
    put(image, 0x8040, [1, 2, 5, 1])
    # firmware-ID block (64 bytes at 0x9f00): chip 0x28, ITO size "070",
    # vendor "AB", task 0x1234, master (chip type 1), version 5, minor 0
    block = bytearray([0xEE] * 64)
    block[0:14] = bytes([0x28]) + b"070" + b"AB\0\0" + bytes([0x12, 0x34, 0, 1, 5, 0])
    put(image, 0x9F00, block)
    # identity items of the Vyl family
    put(image, 0x4010, [0x00, 0x07])                      # build count 7
    put(image, 0x401A, [0xAB, 0xCD])                      # firmware setting id
    put(image, 0x4020, [0x20, 0x26, 0x11, 0x15, 0x09, 0x15])  # 2026-11-15 09:15
    put(image, 0x4034, [0x28])                            # HVDD / Tx chip id
    put(image, 0x4038, [1, 2, 3, 4])                      # USB descriptor id 01020304
    put(image, 0x5408, le16(VENDOR_ID) + le16(0x5678) + le16(0x0100))
    return image


def bits_image():
    image = filler(0x10000)
    start = 0xC100
    # ScanRate bits 0-7, FilterLevel 8-11, GestureMode 12-15, reserved 16-31
    put(image, start + 0x00, be32(100 | (5 << 8) | (2 << 12)))
    # PalmThreshold bits 0-15, PalmDebounce 16-31
    put(image, start + 0x04, be32(900 | (6 << 16)))
    # defines EN_GESTURE (bit 24) and EN_PALM (bit 25)
    put(image, start + 0x08, be32((1 << 24) | (1 << 25)))
    # MainCodeID: last byte 1, table id 0x0102
    put(image, 0x8040, [0, 1, 2, 1])
    # firmware-ID block (32 bytes at 0xff00): chip 0x11, ITO size "101",
    # vendor "QELV", task 0x0042, slave 0 (chip type 2) minor 3, version 5
    block = bytearray([0xEE] * 32)
    block[0:12] = bytes([0x11]) + b"101" + b"QELV" + bytes([0x00, 0x42, 0x23, 0x05])
    put(image, 0xFF00, block)
    # identity items of the Kez family (bit tables keep the build time at 0x8020)
    put(image, 0xC010, [0xFF, 0xFE])                      # build count 0xfffe
    put(image, 0xC01A, [0x01, 0x02])
    put(image, 0x8020, [0x20, 0x26, 0x12, 0x01, 0x10, 0x30])  # 2026-12-01 10:30
    put(image, 0xC034, [0x20])
    put(image, 0xCA28, le16(VENDOR_ID) + le16(0x0001) + le16(0x0002))
    return image


def main():
    folder = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(sys.argv) > 1:
        folder = sys.argv[1]
    for name, image in (("offline_pins.bin", pins_image()), ("offline_bits.bin", bits_image())):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(image)


if __name__ == "__main__":
    main()

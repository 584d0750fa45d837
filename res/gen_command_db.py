#!/usr/bin/env python3
"""Writes res/command_db.sql, the command database of the Malvek core.

The byte layouts below are the ones of docs/wire-layout.md; change them there
first, then here, and run

    python3 res/gen_command_db.py > res/command_db.sql

("--check res/command_db.sql" only compares; a test runs it.)

The build turns the SQL into Command.db with the sqlite3 tool; this script is
not part of the build. Every number goes out as decimal text.
"""

import sys

OS = "Windows"
FIELD_METHOD = "serialize,deserialize,value"
FRAME_METHOD = "serialize,deserialize,checkCrc"
TIMEOUT = "1000"
UNION = ","
MULTI = "*"

# ---------------------------------------------------------------------------
# Frame dialects. A dialect fixes the header of commands and acknowledgements:
#   out_id / in_id   report ids of commands and acknowledgements
#   abs              report size (ABSLength) unless a command names its own
#   len_size         size of the Length field (None: no Length field)
#   len_is_end       True: Length holds the end offset (exclusive);
#                    False: Length holds the index of the last covered byte
#   cmd_header       [(field, start, size)] before the parameters
#   ack_header       the same for acknowledgements (payload follows)
# ---------------------------------------------------------------------------

DIALECTS = {
    # Kez over USB HID and through the USB-to-I2C bridge.
    "kez_usb": dict(out_id=9, in_id=10, abs=64, len_size=1, len_is_end=False,
                    cmd_header=[("HidReportID", 0, 1), ("Length", 1, 1), ("CRC", 2, 1), ("CmdCode", 3, 1)],
                    ack_header=[("HidReportID", 0, 1), ("Length", 1, 1), ("CRC", 2, 1),
                                ("Status", 3, 2), ("ACK", 5, 2)]),
    # Kez over HID over I2C: the checksum always ends at byte 58, so the
    # acknowledgement needs no Length and keeps 52 bytes of payload.
    "kez_i2c": dict(out_id=9, in_id=10, abs=58, len_size=1, len_is_end=False,
                    cmd_header=[("HidReportID", 0, 1), ("Length", 1, 1), ("CRC", 2, 1), ("CmdCode", 3, 1)],
                    ack_header=[("HidReportID", 0, 1), ("CRC", 1, 1), ("Status", 2, 2), ("ACK", 4, 2)]),
    # Vyl over USB HID: feature reports 0x21/0x25/0x29/0x2D, Length = end.
    "vyl_usb": dict(out_id=0x21, in_id=0x21, abs=64, len_size=2, len_is_end=True,
                    cmd_header=[("HidReportID", 0, 1), ("Length", 1, 2), ("CRC", 3, 1), ("CmdCode", 4, 1)],
                    ack_header=[("HidReportID", 0, 1), ("Length", 1, 2), ("CRC", 3, 1),
                                ("Status", 4, 2), ("ACK", 6, 2)]),
    # Vyl through the USB-to-I2C bridge: Kez-style reports, 2-byte Length
    # holding the last covered index.
    "vyl_bridge": dict(out_id=9, in_id=10, abs=64, len_size=2, len_is_end=False,
                       cmd_header=[("HidReportID", 0, 1), ("Length", 1, 2), ("CRC", 3, 1), ("CmdCode", 4, 1)],
                       ack_header=[("HidReportID", 0, 1), ("Length", 1, 2), ("CRC", 3, 1),
                                   ("Status", 4, 2), ("ACK", 6, 2)]),
    # Vyl over HID over I2C: as the bridge for commands, 58-byte reports and
    # the Kez HID-over-I2C acknowledgement.
    "vyl_i2c": dict(out_id=9, in_id=10, abs=58, len_size=2, len_is_end=False,
                    cmd_header=[("HidReportID", 0, 1), ("Length", 1, 2), ("CRC", 3, 1), ("CmdCode", 4, 1)],
                    ack_header=[("HidReportID", 0, 1), ("CRC", 1, 1), ("Status", 2, 2), ("ACK", 4, 2)]),
}

# Device configurations: (DeviceID, Interface, Successive_Interface, dialect).
CONFIGS = [
    ("Kez", "HID_USB", "NONE", "kez_usb"),
    ("Kez", "HID_I2C", "NONE", "kez_i2c"),
    ("Kez", "HID_USB", "I2C", "kez_usb"),
    ("Vyl", "HID_USB", "NONE", "vyl_usb"),
    ("Vyl", "HID_I2C", "NONE", "vyl_i2c"),
    ("Vyl", "HID_USB", "I2C", "vyl_bridge"),
]

# ---------------------------------------------------------------------------
# Commands. A command is (CommandID, code, parameters, options); parameters
# follow the header back to back as (field, size[, DefaultValue]).
# options: variable=True marks a data packet whose Length grows with
# VariableLen; id/abs override the dialect's report id and size; slave=True
# also makes the "_S" form (ChipAddress first, everything after it shifted).
# ---------------------------------------------------------------------------

KEZ_COMMANDS = lambda i2c: [
    ("Kez_81", 0x81, [], dict(slave=True)),
    ("Kez_82", 0x82, [], {}),
    ("Kez_83", 0x83, [("Address", 4), ("SuffixLen", 2)], dict(slave=True)),
    ("Kez_84", 0x84,
     [("Length2Byte", 2), ("SerialData", 48)] if i2c else [("SerialData", 56)],
     dict(slave=True, variable=True)),
    ("Kez_85", 0x85, [("Mode", 2)], {}),
    ("Kez_86", 0x86, [("Address", 4), ("SuffixLen", 2)], dict(slave=True)),
    ("Kez_87", 0x87, [], {}),
    ("Kez_88", 0x88, [("Address", 4), ("SerialData", 4), ("DataMask", 4)], {}),
]

# Acknowledgements: (CommandID, payload fields, options); the payload follows
# the dialect's acknowledgement header. ack_len is the Length DefaultValue
# (None: the header size in the dialect's Length convention).
KEZ_ACKS = lambda i2c: [
    ("Kez_ACK", [("SerialData", 52)], dict(slave=True)),
]

VYL_USB_COMMANDS = [
    ("Vyl_81", 0x81, [("Address", 4), ("SuffixLen", 2)], dict(slave=True)),
    ("Vyl_82", 0x82, [], {}),
    ("Vyl_84_64B", 0x84, [("Address", 4), ("SerialData", 48)], dict(slave=True, variable=True)),
    ("Vyl_84_320B", 0x84, [("Address", 4), ("SerialData", 256)],
     dict(slave=True, variable=True, id=0x25, abs=320)),
    ("Vyl_84_576B", 0x84, [("Address", 4), ("SerialData", 512)],
     dict(slave=True, variable=True, id=0x29, abs=576)),
    ("Vyl_84_832B", 0x84, [("Address", 4), ("SerialData", 768)],
     dict(slave=True, variable=True, id=0x2D, abs=832)),
    ("Vyl_85", 0x85, [("Mode", 2)], dict(slave=True)),
    ("Vyl_86", 0x86, [("Mode", 2), ("Address", 4), ("SuffixLen", 2)], dict(slave=True)),
    ("Vyl_87", 0x87, [], {}),
    ("Vyl_88", 0x88, [("Address", 4), ("SerialData", 4), ("DataMask", 4)], {}),
    ("Vyl_DD_WRITE_I2C", 0xDD, [("DdCode", 1, 1), ("TransitionID", 1), ("SerialData", 56)],
     dict(variable=True)),
    ("Vyl_DD_READ_I2C", 0xDD, [("DdCode", 1, 2), ("TransitionID", 1), ("SuffixLen", 2), ("SerialData", 54)],
     dict(variable=True)),
    ("Vyl_DD_GET_I2C_READ", 0xDD, [("DdCode", 1, 3), ("TransitionID", 1)], {}),
]

VYL_USB_ACKS = [
    ("Vyl_ACK_64B", [("SerialData", 56)], dict(slave=True)),
    ("Vyl_ACK_320B", [("SerialData", 256)], dict(slave=True, id=0x25, abs=320)),
    ("Vyl_ACK_576B", [("SerialData", 512)], dict(slave=True, id=0x29, abs=576)),
    ("Vyl_ACK_832B", [("SerialData", 768)], dict(slave=True, id=0x2D, abs=832)),
    ("Vyl_ACK_DD", [("SerialData", 56)], {}),
    ("Vyl_ACK_DD_WITH_DATA", [("SerialNumber", 1), ("SerialData", 55)], dict(ack_len=9)),
]

VYL_I2C_COMMANDS = lambda hid_i2c: [
    ("Vyl_81", 0x81, [], dict(slave=True)),
    ("Vyl_82", 0x82, [], {}),
    ("Vyl_83", 0x83, [("Address", 4), ("SuffixLen", 2)], dict(slave=True)),
    ("Vyl_84_64B", 0x84,
     [("Length2Byte", 2), ("SerialData", 48)] if hid_i2c else [("SerialData", 48)],
     dict(slave=True, variable=True)),
    ("Vyl_85", 0x85, [("Mode", 2)], {}),
    ("Vyl_86", 0x86, [("Address", 4), ("SuffixLen", 2)], dict(slave=True)),
    ("Vyl_87", 0x87, [], {}),
]

VYL_I2C_ACKS = lambda hid_i2c: [
    ("Vyl_ACK_64B", [("SerialData", 52 if hid_i2c else 56)], dict(slave=True)),
]

# Pass-through frames (Vyl): (CommandID, is_ack, fields, DoWrite, DoRead, ABSLength)
VYL_PASS_THROUGH = [
    ("Vyl_erratic_send", False, [("SerialData", 0, 64)], 1, 0, 64),
    ("Vyl_scaffold_receive", True, [], 0, 0, 0),
    ("Vyl_scaffold_send", False, [], 0, 0, 0),
    ("Vyl_erratic_receive", True, [("SerialData", 0, 64)], 0, 1, 64),
]

# ---------------------------------------------------------------------------
# Operations: (UnderlyingOpID, OperationID, OpClassName, Input, Output, Commands)
# ---------------------------------------------------------------------------

def s_forms(*names):
    return [n + "_S" for n in names]

KEZ_OPS = [
    ("Kez_READ", "READ", "Read_Kez", "Address,SuffixLen", "SerialData", []),
    ("Kez_READ_S", "READ_S", "Read_S_Kez", "Address,SuffixLen,ChipAddress", "SerialData", []),
    ("Kez_WRITE", "WRITE", "Write_Kez", "Address,SuffixLen,SerialData", "VOID", []),
    ("Kez_WRITE_S", "WRITE_S", "Write_S_Kez", "Address,SuffixLen,SerialData,ChipAddress", "VOID", []),
    ("Kez_BURST_READ", "BURST_READ", "BurstRead_Kez", "Address,SuffixLen", "SerialData",
     ["Kez_86", "Kez_ACK"] + s_forms("Kez_86", "Kez_ACK")),
    ("Kez_BURST_READ_S", "BURST_READ_S", "BurstRead_S_Kez", "Address,SuffixLen,ChipAddress", "SerialData", []),
    ("Kez_BURST_WRITE", "BURST_WRITE", "BurstWrite_Kez", "Address,SuffixLen,SerialData", "VOID",
     ["Kez_81", "Kez_83", "Kez_84", "Kez_ACK"] + s_forms("Kez_81", "Kez_83", "Kez_84", "Kez_ACK")),
    ("Kez_BURST_WRITE_S", "BURST_WRITE_S", "BurstWrite_S_Kez", "Address,SuffixLen,SerialData,ChipAddress", "VOID", []),
    ("Kez_READ_WRITE", "READ_WRITE", "ReadWrite_Kez", "Address,SerialData,DataMask", "VOID", ["Kez_88", "Kez_ACK"]),
    ("Kez_CTL_CHANGE_MODE", "CTL_CHANGE_MODE", "ChangeMode_Kez", "Mode", "VOID", ["Kez_85", "Kez_ACK"]),
    ("Kez_CTL_REPORT_TO_OS", "CTL_REPORT_TO_OS", "ReportToOS_Kez", "IsReport", "VOID", ["Kez_85", "Kez_ACK"]),
    ("Kez_CTL_SOFT_RESET", "CTL_SOFT_RESET", "SoftReset_Kez", "VOID", "VOID", ["Kez_82", "Kez_ACK"]),
    ("Kez_CTL_RECALIBRATION", "CTL_RECALIBRATION", "ReCalibration_Kez", "VOID", "VOID", ["Kez_87", "Kez_ACK"]),
]

VYL_PACKETS = ["Vyl_84_64B", "Vyl_84_320B", "Vyl_84_576B", "Vyl_84_832B"]
VYL_BIG_ACKS = ["Vyl_ACK_64B", "Vyl_ACK_320B", "Vyl_ACK_576B", "Vyl_ACK_832B"]

VYL_USB_OPS = [
    ("Vyl_READ", "READ", "Read_Vyl", "Address,SuffixLen", "SerialData", []),
    ("Vyl_READ_S", "READ_S", "Read_S_Vyl", "Address,SuffixLen,ChipAddress", "SerialData", []),
    ("Vyl_WRITE", "WRITE", "Write_Vyl", "Address,SuffixLen,SerialData", "VOID", []),
    ("Vyl_WRITE_S", "WRITE_S", "Write_S_Vyl", "Address,SuffixLen,SerialData,ChipAddress", "VOID", []),
    ("Vyl_CTL_CHANGE_MODE", "CTL_CHANGE_MODE", "ChangeMode_Vyl", "Mode", "VOID",
     ["Vyl_85", "Vyl_ACK_64B"] + s_forms("Vyl_85", "Vyl_ACK_64B")),
    ("Vyl_CTL_CHANGE_MODE_S", "CTL_CHANGE_MODE_S", "ChangeMode_S_Vyl", "Mode,ChipAddress", "VOID", []),
    ("Vyl_CTL_REPORT_TO_OS", "CTL_REPORT_TO_OS", "ReportToOS_Vyl", "IsReport", "VOID", ["Vyl_85", "Vyl_ACK_64B"]),
    ("Vyl_CTL_SOFT_RESET", "CTL_SOFT_RESET", "SoftReset_Vyl", "VOID", "VOID", ["Vyl_82", "Vyl_scaffold_receive"]),
    ("Vyl_CTL_RECALIBRATION", "CTL_RECALIBRATION", "ReCalibration_Vyl", "VOID", "VOID", ["Vyl_87", "Vyl_ACK_64B"]),
    ("Vyl_SEND_CMD", "SEND_CMD", "SendCmd_Vyl", "SerialData", "VOID", ["Vyl_erratic_send", "Vyl_scaffold_receive"]),
    ("Vyl_RECEIVE_CMD", "RECEIVE_CMD", "ReceiveCmd_Vyl", "VOID", "SerialData",
     ["Vyl_scaffold_send", "Vyl_erratic_receive"]),
    ("Vyl_BURST_READ", "BURST_READ", "BurstRead_Vyl", "Address,SuffixLen", "SerialData",
     ["Vyl_86"] + VYL_BIG_ACKS + s_forms("Vyl_86", *VYL_BIG_ACKS)),
    ("Vyl_BURST_READ_S", "BURST_READ_S", "BurstRead_S_Vyl", "Address,SuffixLen,ChipAddress", "SerialData", []),
    ("Vyl_BURST_WRITE", "BURST_WRITE", "BurstWrite_Vyl", "Address,SuffixLen,SerialData", "VOID",
     ["Vyl_81"] + VYL_PACKETS + ["Vyl_ACK_64B"] + s_forms("Vyl_81", *VYL_PACKETS, "Vyl_ACK_64B")),
    ("Vyl_BURST_WRITE_S", "BURST_WRITE_S", "BurstWrite_S_Vyl", "Address,SuffixLen,SerialData,ChipAddress", "VOID", []),
    ("Vyl_READ_WRITE", "READ_WRITE", "ReadWrite_Vyl", "Address,WriteSerialData,DataMask", "ReadSerialData",
     ["Vyl_88", "Vyl_ACK_64B"]),
    ("Vyl_SEND_NONE_QEL_CMD", "SEND_NONE_QEL_CMD", "SendNoneQelCmd_Vyl", "TransitionID,SerialData", "VOID",
     ["Vyl_DD_WRITE_I2C", "Vyl_ACK_DD"]),
    ("Vyl_RECEIVE_NONE_QEL_CMD", "RECEIVE_NONE_QEL_CMD", "ReceiveNoneQelCmd_Vyl",
     "TransitionID,SuffixLen,ReadcommandSerialData", "ReaddataSerialData",
     ["Vyl_DD_READ_I2C", "Vyl_ACK_DD", "Vyl_DD_GET_I2C_READ", "Vyl_ACK_DD_WITH_DATA"]),
]

# Vyl over HID over I2C and through the bridge share these.
VYL_I2C_OPS = [
    ("Vyl_HID_I2C_READ", "READ", "Read_HID_I2C_Vyl", "Address,SuffixLen", "SerialData", []),
    ("Vyl_HID_I2C_WRITE", "WRITE", "Write_HID_I2C_Vyl", "Address,SuffixLen,SerialData", "VOID", []),
    ("Vyl_HID_I2C_CTL_SOFT_RESET", "CTL_SOFT_RESET", "SoftReset_HID_I2C_Vyl", "VOID", "VOID",
     ["Vyl_82", "Vyl_scaffold_receive"]),
    ("Vyl_HID_I2C_BURST_READ", "BURST_READ", "BurstRead_HID_I2C_Vyl", "Address,SuffixLen", "SerialData",
     ["Vyl_86", "Vyl_ACK_64B"] + s_forms("Vyl_86", "Vyl_ACK_64B")),
    ("Vyl_HID_I2C_BURST_WRITE", "BURST_WRITE", "BurstWrite_HID_I2C_Vyl", "Address,SuffixLen,SerialData", "VOID",
     ["Vyl_81", "Vyl_83", "Vyl_84_64B", "Vyl_ACK_64B"] + s_forms("Vyl_81", "Vyl_83", "Vyl_84_64B", "Vyl_ACK_64B")),
    ("Vyl_I2C_CTL_CHANGE_MODE", "CTL_CHANGE_MODE", "ChangeMode_Vyl", "Mode", "VOID", ["Vyl_85", "Vyl_ACK_64B"]),
]
# ReportToOS_Vyl and ReCalibration_Vyl are the same rows as over USB.
VYL_SHARED_IDS = ["Vyl_CTL_REPORT_TO_OS", "Vyl_CTL_RECALIBRATION"]

# ---------------------------------------------------------------------------
# Building the rows
# ---------------------------------------------------------------------------

class Frame:
    """One Command row and its field rows."""

    def __init__(self, command_id, device, interface, successive, absl, is_ack,
                 do_write, do_read, variable=False):
        self.command_id = command_id
        self.device = device
        self.interface = interface
        self.successive = successive
        self.abs = absl
        self.is_ack = is_ack
        self.do_write = do_write
        self.do_read = do_read
        self.variable = variable
        self.fields = []  # (name, start, size, default, level, start_component)

    def add(self, name, start, size, default=0, level="", start_component=""):
        self.fields.append((name, start, size, default, level, start_component))

    def end(self):
        return max((f[1] + f[2] for f in self.fields), default=0)


def header_frame(dialect, command_id, device, interface, successive, is_ack, opts):
    d = DIALECTS[dialect]
    report = opts.get("id", d["in_id"] if is_ack else d["out_id"])
    absl = opts.get("abs", d["abs"])
    frame = Frame(command_id, device, interface, successive, absl, is_ack,
                  0 if is_ack else 1, 1 if is_ack else 0, opts.get("variable", False))
    header = d["ack_header"] if is_ack else d["cmd_header"]
    for name, start, size in header:
        if name == "HidReportID":
            frame.add(name, start, size, report)
        elif name == "CRC":
            frame.add(name, start, size, 0, "1", "Status" if is_ack else "CmdCode")
        else:
            frame.add(name, start, size, 0)  # Length, CmdCode, Status, ACK: set below
    return frame, max(start + size for _, start, size in header)


def length_value(dialect, covered_end):
    """Length field value for a frame whose covered bytes end at covered_end."""
    return covered_end if DIALECTS[dialect]["len_is_end"] else covered_end - 1


def set_default(frame, name, value):
    frame.fields = [(n, s, z, value if n == name else dv, lv, sc) for (n, s, z, dv, lv, sc) in frame.fields]


def build_command(dialect, cfg, command, slave):
    device, interface, successive, _ = cfg
    command_id, code, params, opts = command
    if slave:
        command_id += "_S"
        # The length methods fill Length2Byte only for the plain Kez_84 and
        # Vyl_84_64B; a slave packet would always send 0 there, so it has
        # none and its Length alone tells the payload size.
        params = [("ChipAddress", 1)] + [p for p in params if p[0] != "Length2Byte"]
    frame, pos = header_frame(dialect, command_id, device, interface, successive, False, opts)
    set_default(frame, "CmdCode", code)
    data_start = None
    for p in params:
        name, size = p[0], p[1]
        default = p[2] if len(p) > 2 else 0
        if name == "SerialData":
            data_start = pos
        frame.add(name, pos, size, default)
        pos += size
    if frame.variable:
        # Length = DefaultValue + VariableLen: the header part is everything
        # before the payload.
        set_default(frame, "Length", length_value(dialect, data_start))
    else:
        set_default(frame, "Length", length_value(dialect, pos))
    assert pos <= frame.abs, command_id
    return frame


def build_ack(dialect, cfg, ack, slave):
    device, interface, successive, _ = cfg
    command_id, payload, opts = ack
    if slave:
        command_id += "_S"
    frame, pos = header_frame(dialect, command_id, device, interface, successive, True, opts)
    header_end = pos
    for name, size in payload:
        frame.add(name, pos, size, 0)
        pos += size
    if DIALECTS[dialect]["len_size"] and any(f[0] == "Length" for f in frame.fields):
        set_default(frame, "Length", opts.get("ack_len", length_value(dialect, header_end)))
    assert pos <= frame.abs, command_id
    if DIALECTS[dialect]["abs"] == 58:
        assert pos == 58, command_id  # the checksum covers up to byte 57
    return frame


def config_frames(cfg):
    device, interface, successive, dialect = cfg
    frames = []
    if device == "Kez":
        i2c = interface == "HID_I2C"
        commands, acks = KEZ_COMMANDS(i2c), KEZ_ACKS(i2c)
    elif dialect == "vyl_usb":
        commands, acks = VYL_USB_COMMANDS, VYL_USB_ACKS
    else:
        hid_i2c = interface == "HID_I2C"
        commands, acks = VYL_I2C_COMMANDS(hid_i2c), VYL_I2C_ACKS(hid_i2c)
    for c in commands:
        frames.append(build_command(dialect, cfg, c, False))
        if c[3].get("slave"):
            frames.append(build_command(dialect, cfg, c, True))
    for a in acks:
        frames.append(build_ack(dialect, cfg, a, False))
        if a[2].get("slave"):
            frames.append(build_ack(dialect, cfg, a, True))
    if device == "Vyl":
        pass_through = VYL_PASS_THROUGH if dialect == "vyl_usb" else \
            [p for p in VYL_PASS_THROUGH if p[0] == "Vyl_scaffold_receive"]
        for command_id, is_ack, fields, do_write, do_read, absl in pass_through:
            f = Frame(command_id, device, interface, successive, absl, is_ack, do_write, do_read)
            for name, start, size in fields:
                f.add(name, start, size)
            frames.append(f)
    return frames


def q(value):
    return "'" + str(value).replace("'", "''") + "'"


def main(out):
    w = out.write
    w("-- Command database of the Malvek core: operations, commands and the byte\n"
      "-- layout of every command and acknowledgement, for the Kez and Vyl chip\n"
      "-- families over USB HID, HID over I2C and the USB-to-I2C bridge.\n"
      "-- The layouts are described in docs/wire-layout.md.\n"
      "-- Generated by res/gen_command_db.py; edit the script and run it again.\n"
      "-- Every value is text; numbers are decimal.\n\n")
    w("BEGIN TRANSACTION;\n\n")

    w("CREATE TABLE Symbol (Name TEXT NOT NULL, Text TEXT NOT NULL);\n")
    w("INSERT INTO Symbol VALUES (%s, %s);\n" % (q("UnionSeparate"), q(UNION)))
    w("INSERT INTO Symbol VALUES (%s, %s);\n\n" % (q("Multi"), q(MULTI)))

    # Successive_Interface lives in Operation only: the reader names it
    # without a table, so UnderlyingOperation must not have it.
    w("CREATE TABLE UnderlyingOperation (\n"
      "  UnderlyingOpID TEXT PRIMARY KEY NOT NULL,\n"
      "  OperationID TEXT NOT NULL,\n"
      "  OpClassName TEXT NOT NULL,\n"
      "  Input TEXT NOT NULL,\n"
      "  Output TEXT NOT NULL,\n"
      "  Commands TEXT NOT NULL);\n\n")
    w("CREATE TABLE Operation (\n"
      "  DeviceID TEXT NOT NULL,\n"
      "  Interface TEXT NOT NULL,\n"
      "  Successive_Interface TEXT NOT NULL,\n"
      "  UnderlyingOpID TEXT NOT NULL REFERENCES UnderlyingOperation(UnderlyingOpID),\n"
      "  UNIQUE (DeviceID, Interface, Successive_Interface, UnderlyingOpID));\n\n")
    w("CREATE TABLE Command (\n"
      "  CommandID TEXT NOT NULL,\n"
      "  DeviceID TEXT NOT NULL,\n"
      "  OS TEXT NOT NULL,\n"
      "  Interface TEXT NOT NULL,\n"
      "  Successive_Interface TEXT NOT NULL,\n"
      "  CmdComponents TEXT NOT NULL,\n"
      "  Method TEXT NOT NULL,\n"
      "  ABSLength TEXT NOT NULL,\n"
      "  Timeout TEXT NOT NULL,\n"
      "  DoWrite TEXT NOT NULL,\n"
      "  DoRead TEXT NOT NULL,\n"
      "  Direction TEXT NOT NULL,\n"
      "  HasVariableLen TEXT NOT NULL,\n"
      "  VariableLen TEXT NOT NULL,\n"
      "  SerialNum TEXT NOT NULL,\n"
      "  UNIQUE (CommandID, OS, Interface, Successive_Interface));\n\n")

    all_frames = []
    for cfg in CONFIGS:
        all_frames.extend(config_frames(cfg))
    field_names = sorted({f[0] for fr in all_frames for f in fr.fields})
    for name in field_names:
        extra = ",\n  OccupierLevel TEXT NOT NULL,\n  StartComponent TEXT NOT NULL" if name == "CRC" else ""
        w("CREATE TABLE CP_%s (\n"
          "  CommandID TEXT NOT NULL,\n"
          "  Interface TEXT NOT NULL,\n"
          "  OS TEXT NOT NULL,\n"
          "  Successive_Interface TEXT NOT NULL,\n"
          "  ComponentLength TEXT NOT NULL,\n"
          "  StartAddr TEXT NOT NULL,\n"
          "  BigEndian TEXT NOT NULL,\n"
          "  DefaultValue TEXT NOT NULL,\n"
          "  Method TEXT NOT NULL%s);\n" % (name, extra))
    w("\n")

    # Operations
    underlying = {}
    bindings = []
    for cfg in CONFIGS:
        device, interface, successive, dialect = cfg
        if device == "Kez":
            ops = KEZ_OPS
        elif dialect == "vyl_usb":
            ops = VYL_USB_OPS
        else:
            ops = VYL_I2C_OPS + [o for o in VYL_USB_OPS if o[0] in VYL_SHARED_IDS]
        for op in ops:
            underlying[op[0]] = op
            bindings.append((device, interface, successive, op[0]))
    w("-- Operation classes, their argument lists and the commands their runs use.\n")
    for uid in sorted(underlying):
        uid, opid, cls, inp, outp, cmds = underlying[uid]
        w("INSERT INTO UnderlyingOperation VALUES (%s, %s, %s, %s, %s, %s);\n"
          % (q(uid), q(opid), q(cls), q(inp), q(outp), q(UNION.join(cmds))))
    w("\n-- Which operations each device configuration gets.\n")
    for b in bindings:
        w("INSERT INTO Operation VALUES (%s, %s, %s, %s);\n" % tuple(q(x) for x in b))
    w("\n")

    for cfg in CONFIGS:
        device, interface, successive, dialect = cfg
        w("-- %s over %s, Successive_Interface %s\n" % (device, interface, successive))
        for fr in config_frames(cfg):
            components = UNION.join(f[0] for f in sorted(fr.fields, key=lambda f: f[1]))
            w("INSERT INTO Command VALUES (%s);\n" % ", ".join(q(x) for x in [
                fr.command_id, fr.device, OS, fr.interface, fr.successive, components, FRAME_METHOD,
                fr.abs, TIMEOUT, fr.do_write, fr.do_read, "IN" if fr.is_ack else "OUT",
                1 if fr.variable else 0, 0, 0]))
            for name, start, size, default, level, start_component in sorted(fr.fields, key=lambda f: f[1]):
                values = [fr.command_id, fr.interface, OS, fr.successive, size, start, 1, default, FIELD_METHOD]
                if name == "CRC":
                    values += [level, start_component]
                w("INSERT INTO CP_%s VALUES (%s);\n" % (name, ", ".join(q(x) for x in values)))
        w("\n")

    w("COMMIT;\n")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        # Exit status 1 when the checked-in SQL is not what the script writes.
        import io
        text = io.StringIO()
        main(text)
        with open(sys.argv[2], encoding="utf-8") as f:
            if f.read() != text.getvalue():
                sys.stderr.write("%s differs from what gen_command_db.py writes\n" % sys.argv[2])
                sys.exit(1)
    else:
        main(sys.stdout)

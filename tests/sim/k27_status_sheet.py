"""The status sheet of a K27-family printer: k47_status_sheet's exchange
and scripts with what a K2700 reports. Category 04h carries six elements in
each of its arrays, so that the model's element order shows.

Install it with --module k27_status_sheet; its commands are those of
k47_status_sheet ("status_sheet", "status_sheet_reset").
"""

import k47_status_sheet
from k47_status_sheet import command, item, text  # noqa: F401


def dates(count):
    """count six-byte dates, element n made of the byte n."""
    return b"".join(bytes([n]) * 6 for n in range(count))


DEFAULT_ITEMS = {
    0x00: b"".join([
        item(0x01, b"\x18\x05\x1f\x0d\x2d\x00"),
        item(0x02, text("VT-K2700")),
        item(0x03, text("SIM0000001", 10)),
        item(0x04, text("AB12CD")),
        item(0x05, b"\x18\x06\x01\x08\x00\x00"),
        item(0x07, b"\xc0\xa8\x01\x0a"),
        item(0x08, b"\xff\xff\xff\x00"),
        item(0x09, b"\xc0\xa8\x01\x01"),
    ]),
    0x01: b"".join([
        item(0x01, b"\x10\x00"),
        item(0x04, b"\x01"),
        item(0x17, b"\x00"),
        item(0x20, b"\x07"),
        item(0x54, b"\x34\x12"),
    ]),
    0x03: b"".join([
        item(0x02, b"\x10\x27\x00\x00"),
        item(0x06, b"\x18\x05\x1f\x0d\x2d\x00"),
    ]),
    0x04: b"".join([
        item(0x02, dates(6)),
        item(0x04, b"\x00\x01\x02\x03\x04\x05"),
        item(0x07, b"\x05"),
    ]),
    0x07: b"".join([
        item(0x01, b"\x01\x00\x00\x00\x02\x00\x00\x00"),
        item(0x03, b"\x09"),
    ]),
}


def install(sim):
    # Under k47_status_sheet's name, whose commands it answers.
    sim.k47_status_sheet = k47_status_sheet.StatusSheet(DEFAULT_ITEMS)
    sim.add_handler("d4", sim.k47_status_sheet.handle)

"""The status sheet of a K58-family printer: k47_status_sheet's answers and
commands ("status_sheet", "status_sheet_reset"), with the items a K58000
reports for its seven categories 00h, 01h, 03h, 04h, 05h, 06h and 07h (no
other category is answered but with "ss:NA").

Install it with --module k58_status_sheet.
"""

import k47_status_sheet
from k47_status_sheet import item, text

DEFAULT_ITEMS = {
    0x00: b"".join([
        item(0x01, b"\x14\x0c\x10\x09\x1e\x00"),
        item(0x02, text("SIM0000001")),
        item(0x03, text("K58", 10)),
        item(0x07, b"\xc0\xa8\x00\x0a"),
    ]),
    0x01: b"".join([
        item(0x01, b"\x10\x27"),
        item(0x12, b"\xfe\xff"),
        item(0x3D, b"\x01"),
        item(0x50, b"\x02"),
    ]),
    0x03: item(0x02, b"\x01\x02\x00\x00"),
    0x04: b"".join([
        item(0x04, bytes(range(1, 9))),
        item(0x06, b"\x03"),
    ]),
    0x05: item(0x01, b"\x14\x0c\x10\x09\x1e\x00" * 2),
    0x06: item(0x02, b"\x14\x0c\x10\x09\x1e\x01"),
    0x07: item(0x01, b"\x01\x00\x02\x00\x03\x00"),
}


class K58StatusSheet(k47_status_sheet.StatusSheet):
    def handle(self, command):
        command = bytes(command)
        if len(command) != len(k47_status_sheet.COMMAND) + 1 or \
                not command.startswith(k47_status_sheet.COMMAND):
            return None
        category = command[-1]
        with self.lock:
            scripted = bool(self.scripts.get(category))
        if scripted:
            return super().handle(command)
        items = DEFAULT_ITEMS.get(category)
        return k47_status_sheet.NA if items is None else k47_status_sheet.answer(category, items)


def install(sim):
    sim.k47_status_sheet = K58StatusSheet()
    sim.add_handler("d4", sim.k47_status_sheet.handle)


def command(sim, request):
    return k47_status_sheet.command(sim, request)

"""The status sheet of a K47-family printer, for the simulator.

The printer answers the D4 command "ss" 02 00 01 [category] with
"@BDC PS\\r\\nss:" 01 [category] [length, 16 bits little-endian] [items] ";" 0C,
the items being (item number, data length, data) one after another.

Each category has a script of answers, taken in order (the last one stays):
  {"kind": "items", "items": HEX}      the answer with those items
  {"kind": "na"}                       "ss:NA;" 0C
  {"kind": "silent"}                   no answer at all
  {"kind": "truncated", "items": HEX}  the items and then an item whose
                                       length runs past the end of the field
A category without a script answers its DEFAULT_ITEMS, and one not there
"ss:NA".

Commands (printer_sim.py --module k47_status_sheet):
  {"cmd": "status_sheet", "category": N, "answers": [answer, ...]}
  {"cmd": "status_sheet_reset"}   every category back to its default
"""

import threading

import printer_sim

COMMAND = b"ss\x02\x00\x01"
NA = printer_sim.na_reply(COMMAND)


def item(number, data):
    return bytes([number, len(data)]) + bytes(data)


def text(value, size=None):
    raw = value.encode()
    return raw if size is None else raw.ljust(size, b"\x00")


# What a K4700 reports, one run of items per category of its table.
DEFAULT_ITEMS = {
    0x00: b"".join([
        item(0x01, b"\x18\x05\x1f\x0d\x2d\x00"),
        item(0x02, text("VT-K4700")),
        item(0x03, text("SIM0000001", 10)),
        item(0x04, text("AB12CD")),
        item(0x05, b"\x18\x06\x01\x08\x00\x00"),
        item(0x07, b"\xc0\xa8\x01\x0a"),
        item(0x08, b"\xff\xff\xff\x00"),
        item(0x09, b"\xc0\xa8\x01\x01"),
        item(0x0b, text("K47")),
    ]),
    0x01: b"".join([
        item(0x01, b"\x34\x12"),
        item(0x04, b"\x01"),
        item(0x05, b"\x00"),
        item(0x4d, b"\x40\xe2\x01\x00"),
        item(0x4e, b"\x07"),
        item(0x50, b"\x02"),
        item(0x51, b"\xfe"),
    ]),
    0x03: b"".join([
        item(0x02, b"\x10\x27\x00\x00"),
        item(0x04, b"\x18\x05\x1f\x0d\x2d\x00"),
    ]),
    0x04: b"".join([
        item(0x01, text("CLEANING", 9) + text("NOZZLE", 9)),
        item(0x04, b"\x01\x02\x03"),
        item(0x06, b"\x05"),
    ]),
    0x07: b"".join([
        item(0x01, b"\x01\x00\x00\x00\x02\x00\x00\x00"),
        item(0x03, b"\x09"),
    ]),
}


def answer(category, items):
    return (printer_sim.ANSWER_HEADER + b"ss:" + bytes([0x01, category]) +
            len(items).to_bytes(2, "little") + items + printer_sim.REPLY_END)


class StatusSheet:
    """defaults: the items of each category without a script (DEFAULT_ITEMS
    unless a family's module gives its own)."""

    def __init__(self, defaults=None):
        self.lock = threading.Lock()
        self.scripts = {}
        self.defaults = DEFAULT_ITEMS if defaults is None else defaults

    def next_answer(self, category):
        with self.lock:
            script = self.scripts.get(category)
            if not script:
                return None
            return script.pop(0) if len(script) > 1 else script[0]

    def handle(self, command):
        if len(command) != len(COMMAND) + 1 or not command.startswith(COMMAND):
            return None
        category = command[-1]
        step = self.next_answer(category)
        if step is None:
            items = self.defaults.get(category)
            return NA if items is None else answer(category, items)
        kind = step["kind"]
        if kind == "na":
            return NA
        if kind == "silent":
            return printer_sim.DROP
        items = bytes.fromhex(step.get("items", ""))
        if kind == "truncated":
            items += bytes([0x7f, 0x05, 0x01])
        return answer(category, items)


def install(sim):
    sim.k47_status_sheet = StatusSheet()
    sim.add_handler("d4", sim.k47_status_sheet.handle)


def command(sim, request):
    sheet = sim.k47_status_sheet
    if request.get("cmd") == "status_sheet":
        with sheet.lock:
            sheet.scripts[int(request["category"])] = list(request["answers"])
        return {"ok": True}
    if request.get("cmd") == "status_sheet_reset":
        with sheet.lock:
            sheet.scripts = {}
        return {"ok": True}
    return None

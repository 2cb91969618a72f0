"""The media banks of a simulated K58 family printer: k47_media's banks,
answers, faults and commands (under the prefix "k58": {"cmd": "k58_media"},
{"cmd": "k58_media_bank", ...}, {"cmd": "k58_media_fault", ...}, ...), with the
K58 family's items (three of them numbered: eleven values on a K58, nine on
a K63, as k58_printer identifies the printer at install), the base media 0
to 3 with default blocks of 75 (K58) or 69 (K63) bytes, the media name that
follows a parameter write, and the adjustment copy:

  copy adjustment      ex 08 00 00 00 00 00 1B 10 [from] [to]

which moves the written bank's change byte and is kept in order:

  {"cmd": "k58_copies"}  {"ok": true, "copies": [[from, to], ...]}

Faults: op "copy" besides k47_media's.

Install it with --module k58_media after k58_printer (and k58_k63), and
after k58_status when both are used.
"""

import k47_media
import printer_sim

BASE_MEDIA = (0, 1, 2, 3)
COPY_FUNCTION = 0x10


def values(sim):
    return 11 if getattr(sim, "k58_model", None) == b"VT-K58000 Series" else 9


def first_bank_items(bank, count):
    name = ("K58 bank %02d" % bank).encode()
    return k47_media._items([
        (0x01, [bank % 4]), (0x0D, [1]), (0x0C, [30 + i for i in range(count)]), (0x44, [2]),
        (0x04, [bank % 10 + i for i in range(count)]), (0x12, [1]), (0x45, [0]), (0x03, [2]),
        (0x06, [3]), (0x07, [4]), (0x10, [5]), (0x14, [1]), (0x08, [1]), (0x17, [0]),
        (0x13, [i + 1 for i in range(count)]), (0x46, [45]),
        (0x24, (0x58000 + bank).to_bytes(4, "little")), (k47_media.NAME_ITEM, name),
    ])


def first_default_items(number, count):
    return k47_media._items([
        (0x0D, [number]), (0x0C, [40 + i for i in range(count)]), (0x44, [1]),
        (0x04, [i for i in range(count)]), (0x12, [0]), (0x45, [1]), (0x03, [number + 1]),
        (0x06, [2]), (0x07, [3]), (0x10, [4]), (0x14, [2]), (0x08, [0]), (0x17, [1]),
        (0x13, [20 - i for i in range(count)]), (0x46, [50]),
    ])


class K58MediaBanks(k47_media.MediaBanks):
    strips_name_fill = True

    def __init__(self, sim):
        super().__init__(sim)
        self.defaults = {n: first_default_items(n, values(sim)) for n in BASE_MEDIA}
        self.copies = []

    @staticmethod
    def _classify(c):
        c = bytes(c)
        if len(c) == 12 and c[:10] == k47_media.EX + bytes([8, 0, 0, 0, 0, 0, 0x1B,
                                                            COPY_FUNCTION]):
            return "copy", (c[10], c[11])
        return k47_media.MediaBanks._classify(c)

    def _copy(self, command, banks, kind):
        source, bank = banks
        if source not in self.banks or bank not in self.banks:
            return k47_media.BARE_NA
        self.copies.append([source, bank])
        self._bump(bank)
        return k47_media.OK

    def _first_bank_items(self, bank):
        return first_bank_items(bank, values(self._sim))

    def copy_list(self):
        with self._lock:
            return [list(c) for c in self.copies]


def install(sim):
    sim.k47_media = K58MediaBanks(sim)
    sim.add_handler("d4", sim.k47_media.d4)


_shared_command = printer_sim.family_commands(k47_media.command, "k58")


def command(sim, request):
    if request.get("cmd") == "k58_copies":
        return {"ok": True, "copies": sim.k47_media.copy_list()}
    return _shared_command(sim, request)

"""The media banks of a simulated H41: the banks, commands and faults of
k47_media (its command lines under the prefix "h41": {"cmd": "h41_media"},
{"cmd": "h41_media_bank", ...}, ...) with the H41 items:
a bank holds items 01 03 04 06 07 08 0B 11 14 23 (the name) 24 (the ID)
26 4A 4B, a base medium's defaults items 03 04 06 07 08 0B 11 14 4A 4B, as
a block of exactly 30 bytes. The media list reports 50 banks (32 00). The
printer knows base media 1 and 2; another number is refused with its
numbers.

Install it with --module h41_media, after h41_printer (and after h41_status
when both are used).
"""

import k47_media
import printer_sim

HEADER = k47_media.HEADER
END = k47_media.END
EX = k47_media.EX
DEFAULT_MEDIA = k47_media.DEFAULT_MEDIA
BASE_MEDIA = 2
DEFAULT_BLOCK = 30


def first_bank_items(bank):
    """The parameter items bank starts with (id -> data bytes)."""
    name = ("H41 Bank %02d" % bank).encode()
    media_id = 0x4100 + bank
    return k47_media._items([
        (0x01, [(bank - 1) % BASE_MEDIA + 1]), (0x03, [2]), (0x04, [bank % 10]), (0x06, [3]),
        (0x07, [4]), (0x08, [1]), (0x0B, [40]), (0x11, [0]), (0x14, [1]), (0x23, name),
        (0x24, media_id.to_bytes(4, "little")), (0x26, [1]), (0x4A, [1]), (0x4B, [0]),
    ])


def first_default_items(number):
    return k47_media._items([
        (0x03, [number]), (0x04, [1]), (0x06, [2]), (0x07, [3]), (0x08, [0]), (0x0B, [45]),
        (0x11, [1]), (0x14, [2]), (0x4A, [0]), (0x4B, [1]),
    ])


def default_block(items):
    """The 30 bytes of a default-media answer: the record, cut or filled."""
    return k47_media.record(items)[:DEFAULT_BLOCK].ljust(DEFAULT_BLOCK, b"\x00")


class H41MediaBanks(k47_media.MediaBanks):
    def __init__(self, sim):
        super().__init__(sim)
        self.defaults = {n: first_default_items(n) for n in range(1, BASE_MEDIA + 1)}

    def _first_bank_items(self, bank):
        return first_bank_items(bank)

    def _default_media(self, command, number, kind):
        if number not in self.defaults:
            return HEADER + EX + b":" + bytes([DEFAULT_MEDIA, number, 0, 0]) + b"NA" + END
        answered = number % BASE_MEDIA + 1 if kind == "wrong_bank" else number
        data = b"" if kind == "empty" else default_block(self.defaults[answered])
        return HEADER + EX + b":" + bytes([DEFAULT_MEDIA, answered]) + \
            len(data).to_bytes(2, "little") + data + END


def install(sim):
    sim.k47_media = H41MediaBanks(sim)
    sim.add_handler("d4", sim.k47_media.d4)


command = printer_sim.family_commands(k47_media.command, "h41")

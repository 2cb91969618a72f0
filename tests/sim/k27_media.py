"""The media banks of a simulated K27: k47_media's banks, commands and
faults with the K27 data. What differs:

  - 10 banks (from k27_printer) with the K27 parameter items; a parameter
    write carries the media name as a trailing 60-byte item 23h, which the
    printer keeps without its zero fill;
  - the media change list always counts ten banks (k47_media's
    "k47_media_list" length then cuts only the change bytes);
  - the default media of base media 1 to 4, each a 28-byte block of the
    nine default items.

Install it with --module k27_media, after k27_printer (and k27_status).
Commands: those of k47_media under the prefix "k27_media" in place of
"k47_media" ({"cmd": "k27_media"}, {"cmd": "k27_media_bank", ...},
{"cmd": "k27_media_fault", ...}, ...).
"""

import k27_status
import k47_media
import printer_sim

BASE_MEDIA = 4


def first_bank_items(bank):
    """The parameter items bank starts with (id -> data bytes)."""
    name = ("Bank %02d" % bank).encode()
    media_id = 0x1000 + bank
    return k47_media._items([
        (0x01, [(bank - 1) % 3 + 1]), (0x03, [2]), (0x04, [bank % 10]), (0x05, [0x2C, 0x01]),
        (0x06, [3]), (0x07, [4]), (0x08, [1]), (0x13, [2]), (0x17, [0]), (0x23, name),
        (0x24, media_id.to_bytes(4, "little")), (0x26, [1]), (0x4A, [1]),
    ])


def first_default_items(number):
    """The nine default items of a base medium: 28 bytes as a record."""
    return k47_media._items([
        (0x03, [number]), (0x04, [1]), (0x05, [0x10, 0x00]), (0x06, [2]), (0x07, [3]),
        (0x08, [0]), (0x13, [3]), (0x17, [1]), (0x4A, [0]),
    ])


class K27Banks(k47_media.MediaBanks):
    strips_name_fill = True

    def __init__(self, sim):
        super().__init__(sim)
        self.defaults = {n: first_default_items(n) for n in range(1, BASE_MEDIA + 1)}
        self.base_media = BASE_MEDIA

    def _first_bank_items(self, bank):
        return first_bank_items(bank)

    @staticmethod
    def _media_info_reply(changes):
        return k27_status.media_info_reply(changes)


def install(sim):
    # Under k47_media's name, whose commands it answers.
    sim.k47_media = K27Banks(sim)
    sim.add_handler("d4", sim.k47_media.d4)


command = printer_sim.family_commands(k47_media.command, "k27")

"""A scripted K27 printer: the K47 status script (k47_status) with the K27
records. A state takes the members of k47_status's states; what differs:

  "inks"     4 entries by default (record 0Fh, entry size 4); "ink_record"
             HEX replaces the whole record 0Fh (its size byte included)
  "tanks"    one tank by default (record 0Dh)
  "bank"     record 3Fh has the 15 data bytes of a K27 (with "media_width")
  "heater"   none by default; a K27 agent never reads it anyway

The agent of this family asks for no ink slot states; the error codes, the
long-term counters and the media change list are answered as k47_status
does (the change list, when a state scripts it, always counts ten banks).

Install it with --module k27_status, before k27_media. Commands:
  {"cmd": "k27_script", "states": [...], "loop": false}
  {"cmd": "k27_state"} / {"cmd": "k27_state", "index": i} /
  {"cmd": "k27_state", "set": {...}}
  {"cmd": "k27_status"}
answered as the k47_ ones of k47_status.
"""

import k47_status
import printer_sim
from k47_status import script, step  # noqa: F401

HEADER = printer_sim.ANSWER_HEADER
END = printer_sim.REPLY_END

# What a K27 reports where it differs from k47_status.DEFAULT.
K27_DEFAULT = {
    "inks": [[1, 1, 80, 70], [2, 2, 80, 70], [3, 3, 80, 70], [4, 4, 80, 70]],
    "tanks": [60],
    "heater": None,
    "ink_record": None,
}

MEDIA_RECORD = 0x3F
INK_RECORD = 0x0F
MEDIA_LIST_COUNT = bytes([10, 0])


def media_record(bank, width):
    """Record 3Fh of a K27: the K47 values and three bytes more."""
    return (b"\x00" + (1).to_bytes(2, "little") + b"\x00\x00" + b"\x00" +
            int(width).to_bytes(2, "little") + (0).to_bytes(2, "little") + bytes([bank]) +
            b"\x00" + b"\x00\x00\x00")


def media_info_reply(changes):
    """The media change list; a K27 always reports ten banks in its count."""
    return HEADER + b"ex:\x00\x00\x5d" + MEDIA_LIST_COUNT + bytes(changes) + END


def status_records(state):
    s = dict(k47_status.DEFAULT, **dict(K27_DEFAULT, **state))
    records = [r for r in k47_status.status_records(dict(s, bank=None))
               if not (r[0] == INK_RECORD and s["ink_record"] is not None)]
    if s["ink_record"] is not None:
        records.append((INK_RECORD, bytes.fromhex(s["ink_record"])))
    if s["bank"] is not None:
        records.append((MEDIA_RECORD, media_record(s["bank"], s["media_width"])))
    return records


class K27Printer(k47_status.ScriptedPrinter):
    def __init__(self):
        super().__init__()
        self.script([{}])

    def script(self, states, loop=False):
        super().script([dict(K27_DEFAULT, **s) for s in states] or [dict(K27_DEFAULT)], loop)

    @staticmethod
    def _status_block(state):
        if state["status_block"] is not None:
            return bytes.fromhex(state["status_block"])
        return printer_sim.make_status(status_records(state))

    def d4(self, command):
        if command == k47_status.INK_SLOT_STATE:
            return None
        if command == k47_status.MEDIA_INFO:
            state, _ = self.current()
            if state["media_info_reply"] is None and state["media_changes"] is not None:
                return media_info_reply(state["media_changes"])
        return super().d4(command)


def install(sim):
    # Under k47_status's name, so that selecting a bank (k27_media) moves
    # the status record's bank as on a K47.
    sim.k47_status = K27Printer()
    sim.add_handler("status", lambda _: sim.k47_status.status())
    sim.add_handler("d4", sim.k47_status.d4)


command = printer_sim.family_commands(k47_status.command, "k27")

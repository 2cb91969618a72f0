"""A scripted H41 printer: the K47 script of k47_status (same members and
refusals, its commands under the prefix "h41": "h41_script", "h41_state",
"h41_status"), with what an H41 printer reports besides:

  "bank"              current media bank; the media record (3Fh) has 15
                      data bytes
  "inks"              none: the H41 reports its inks in the cartridge
                      information, not in record 0Fh
  "warning_info"      [bytes] answered to the warning-information query
                      (the field, its two leading bytes included); null:
                      refused ("ex:NA")
  "cartridges"        [bytes] answered to the ink-cartridge query (the
                      field: the entry size, then the entries); null:
                      refused
  "warning_reply", "cartridge_reply": HEX answered as it is
  "reads_before_refusal"  n: the status reads after the first n of this
                      script are refused (the opening of the printer reads
                      one, so 1 fails the update's read); null: none

Install it with --module h41_status, after h41_printer and before h41_media
(it takes k47_status's place, so selecting a bank there reaches it).
"""

import k47_status
import printer_sim
from k47_status import IDLE, script, step  # noqa: F401

HEADER = printer_sim.ANSWER_HEADER
END = printer_sim.REPLY_END

WARNING_INFO = b"ex\x05\x00\x01\x00\x00\x00\x50"
CARTRIDGE_INFO = b"ex\x05\x00\x01\x00\x00\x00\x51"

# Six cartridges of entry size 4: colour name, colour, remain, capacity.
CARTRIDGES = [4, 0, 1, 80, 100, 1, 2, 70, 100, 2, 3, 60, 100, 3, 4, 50, 100, 4, 5, 40, 100,
              5, 6, 30, 100]

DEFAULT = dict(k47_status.DEFAULT, **{
    "inks": [],
    "warning_info": [0, 0],
    "cartridges": CARTRIDGES,
    "warning_reply": None,
    "cartridge_reply": None,
    "reads_before_refusal": None,
})

MEDIA_RECORD = 0x3F
MEDIA_RECORD_TAIL = b"\x00\x00\x00"


def query_reply(field):
    """The answer to either query: two count bytes, which nothing reads,
    and the field."""
    field = bytes(field)
    return HEADER + b"ex:" + len(field).to_bytes(2, "little") + field + END


def status_block(state):
    if state["status_block"] is not None:
        return bytes.fromhex(state["status_block"])
    records = [(rid, data + MEDIA_RECORD_TAIL if rid == MEDIA_RECORD else data)
               for rid, data in k47_status.status_records(state)]
    return printer_sim.make_status(records)


class ScriptedH41(k47_status.ScriptedPrinter):
    defaults = DEFAULT

    def __init__(self):
        super().__init__()
        self._reads = 0

    def script(self, states, loop=False):
        super().script(states, loop)
        with self._lock:
            self._reads = 0

    def _refused_read(self, state):
        with self._lock:
            self._reads += 1
            reads = self._reads
        limit = state["reads_before_refusal"]
        return limit is not None and reads > limit

    @staticmethod
    def _status_block(state):
        return status_block(state)

    def d4(self, command):
        queries = {WARNING_INFO: ("warning_reply", "warning_info"),
                   CARTRIDGE_INFO: ("cartridge_reply", "cartridges")}
        if command not in queries:
            return super().d4(command)
        state, _ = self.current()
        raw, key = queries[command]
        if state[raw] is not None:
            return bytes.fromhex(state[raw])
        if state[key] is None:
            return printer_sim.na_reply(b"ex")
        return query_reply(state[key])


def install(sim):
    sim.k47_status = ScriptedH41()
    sim.add_handler("status", lambda _: sim.k47_status.status())
    sim.add_handler("d4", sim.k47_status.d4)


command = printer_sim.family_commands(k47_status.command, "h41")

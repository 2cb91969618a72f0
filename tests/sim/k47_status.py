"""A scripted K47 printer: its status record and the D4 answers of the
status update cycle (ink slot states, error codes, long-term cleaning
counters and the media change list) follow a list of states that a test
steps through, so a printer can go from idle to printing to an error and
back.

Install it with --module k47_status (or install_module(sim, "k47_status")).
It starts with one state, DEFAULT (an idle printer). A state is a JSON
object; every member is optional and falls back to DEFAULT:

  "status"        status code (record 01h), e.g. 4 idle, 2 busy, 0 error,
                  7 cleaning
  "error_code"    record 02h
  "warnings"      [codes] (record 04h; none when empty)
  "cleaning_time" seconds (record 0Ch, 16 bits); no record when null
  "tanks"         [values] (record 0Dh; none when empty)
  "inks"          [[colorName, color, remain, capacity], ...] (record 0Fh,
                  entry size 4; none when empty)
  "job"           job name text (record 19h); null: the placeholder name
                  (no job)
  "paper_remain"  [unit, amount] (record 21h, 32-bit amount); none when null
  "pw_enabled"    bool (record 28h, position 1 bit 3)
  "heater"        [unit, setting, current, heating] (record 2Eh); none when
                  null
  "bank"          current media bank (record 3Fh, with "media_width" in
                  0.1 mm); no media record when null
  "serial"        serial number text (record 40h)
  "replacement"   value (record 43h); none when null
  "event_mark"    [home, full] (record 57h); none when null
  "records"       [[id, HEX], ...] appended to the body as they are
  "status_block"  HEX: the whole status block, replacing all of the above
  "status_read"   "ok", or "refused": the status read is answered
                  noSuchName (the read fails at once)

and the D4 answers:

  "ink_slots"     [states] answered to the ink slot query; null: refused
                  ("ex:NA")
  "errors"        [codes] answered to the error code query; null: refused
  "long_term"     [seconds, length, pages] for the long-term counters;
                  null: refused
  "media_changes" [change bytes, bank 1 first] answered to the media
                  information command; null: not answered here (another
                  module or the table answers it, else "NA")
  "ink_slot_reply", "error_reply", "long_term_reply", "media_info_reply":
                  HEX answered as it is, for replies that are short or
                  malformed

Commands (command line, JSON lines; from C++ PrinterSimProcess::Command):

  {"cmd": "k47_script", "states": [state, ...], "loop": false}
      replaces the script and goes to its first state
  {"cmd": "k47_state"}             the next state (the last one stays, or
                                   with "loop" the first follows it)
  {"cmd": "k47_state", "index": i} state i
  {"cmd": "k47_state", "set": {..}} merges members into the current state
      each answers {"ok": true, "index": i, "count": n}
  {"cmd": "k47_status"}  {"ok": true, "index": i, "status": HEX} (the block
                          the next status read gets)

From Python:

    import printer_sim, k47_status
    sim = printer_sim.PrinterSim("127.0.0.5")
    printer_sim.install_module(sim, "k47_status")
    k47_status.script(sim, [{}, {"status": 2, "job": "poster"},
                            {"status": 0, "errors": [4]}, {}])
    k47_status.step(sim)     # now printing
"""

import copy
import threading

import printer_sim

HEADER = printer_sim.ANSWER_HEADER
END = printer_sim.REPLY_END

# The D4 commands of the update cycle, as the agent sends them.
INK_SLOT_STATE = b"ex\x05\x00\x01\x00\x00\x00\x47"
ERROR_INFO = b"ex\x06\x00\x01\x00\x00\x00\x40\x00"
LONG_TERM_INFO = b"ex\x06\x00\x01\x00\x00\x00\x4a\xc0"
MEDIA_INFO = b"ex\x08\x00\x01\x00\x00\x00\x1b\x00\x00\x5d"

# The job name record of a printer without a job.
PLACEHOLDER_JOB = b"\x00\x00\x00\x00\x00unknown"

# Status codes of record 01h that tests script.
IDLE = 4
PRINTING = 2

DEFAULT = {
    "status": IDLE,
    "error_code": 0,
    "warnings": [],
    "cleaning_time": None,
    "tanks": [],
    "inks": [[1, 1, 80, 70], [2, 2, 80, 70], [3, 3, 80, 70], [4, 4, 80, 70],
             [5, 5, 80, 70], [6, 6, 80, 70], [7, 7, 80, 70], [8, 8, 80, 70]],
    "job": None,
    "paper_remain": None,
    "pw_enabled": False,
    "heater": None,
    "bank": 1,
    "media_width": 16200,
    "serial": "SIM0000001",
    "replacement": None,
    "event_mark": None,
    "records": [],
    "status_block": None,
    "status_read": "ok",
    "ink_slots": [1, 1, 1, 1, 1, 1, 1, 1],
    "errors": [],
    "long_term": [0, 0, 0],
    "media_changes": None,
    "ink_slot_reply": None,
    "error_reply": None,
    "long_term_reply": None,
    "media_info_reply": None,
}

# The refusal every query of the cycle gets for a state's null.
REFUSALS = {
    INK_SLOT_STATE: b"ex:NA" + END,
    ERROR_INFO: HEADER + b"ex:00NA" + END,
    LONG_TERM_INFO: b"ex:NA" + END,
}


def _le(value, width):
    return int(value).to_bytes(width, "little")


def _text(value):
    return value.encode("utf-8") if isinstance(value, str) else bytes(value)


def status_records(state):
    """The (id, data) records of a state's status body, in body order."""
    s = dict(DEFAULT, **state)
    records = [(0x01, bytes([s["status"] & 0xFF])), (0x02, bytes([s["error_code"] & 0xFF]))]
    if s["warnings"]:
        records.append((0x04, bytes(s["warnings"])))
    if s["cleaning_time"] is not None:
        records.append((0x0C, _le(s["cleaning_time"], 2)))
    if s["tanks"]:
        records.append((0x0D, bytes(s["tanks"])))
    if s["inks"]:
        records.append((0x0F, b"\x04" + b"".join(bytes(ink[:4]) for ink in s["inks"])))
    job = PLACEHOLDER_JOB if s["job"] is None else b"\x00" * 5 + _text(s["job"]) + b"\x00"
    records.append((0x19, job))
    if s["paper_remain"] is not None:
        unit, amount = s["paper_remain"]
        records.append((0x21, bytes([unit]) + _le(amount, 4)))
    records.append((0x28, bytes([0x08 if s["pw_enabled"] else 0x00])))
    if s["heater"] is not None:
        unit, setting, current, heating = s["heater"]
        records.append((0x2E, bytes([unit, 0, 0, 0, 0, 0, 0, setting, current,
                                     1 if heating else 0])))
    if s["bank"] is not None:
        media = (b"\x00" + _le(1, 2) + b"\x00\x00" + b"\x00" + _le(s["media_width"], 2) +
                 _le(0, 2) + bytes([s["bank"]]) + b"\x00")
        records.append((0x3F, media))
    records.append((0x40, _text(s["serial"])))
    if s["replacement"] is not None:
        records.append((0x43, bytes([s["replacement"]])))
    if s["event_mark"] is not None:
        records.append((0x57, _le(s["event_mark"][0], 2) + _le(s["event_mark"][1], 2)))
    records.extend((rid, bytes.fromhex(data)) for rid, data in s["records"])
    return records


def status_block(state):
    """The status block a state reports (with the "@BDC ST2" header)."""
    s = dict(DEFAULT, **state)
    if s["status_block"] is not None:
        return bytes.fromhex(s["status_block"])
    return printer_sim.make_status(status_records(s))


def ink_slot_reply(states):
    return HEADER + b"ex:" + bytes([0, len(states)]) + bytes(states) + END


def error_reply(codes):
    return HEADER + b"ex:00" + bytes([len(codes)]) + bytes(codes) + END


def long_term_reply(seconds, length, pages):
    return (HEADER + b"ex:\xc0" + bytes([15, 0]) + b"\x00" + _le(seconds, 4) + b"\x01" +
            _le(length, 4) + b"\x02" + _le(pages, 4) + END)


def media_info_reply(changes):
    return HEADER + b"ex:\x00\x00\x5d" + bytes([len(changes), 0]) + bytes(changes) + END


class ScriptedPrinter:
    """The script and the current state of one simulated K47. Thread-safe.

    A family's module sets defaults and overrides _status_block, and
    _refused_read to refuse a read the state does not refuse.
    """

    defaults = DEFAULT

    def __init__(self):
        self._lock = threading.Lock()
        self._states = [{}]
        self._index = 0
        self._loop = False

    def script(self, states, loop=False):
        with self._lock:
            self._states = [dict(s) for s in states] or [{}]
            self._index = 0
            self._loop = loop

    def step(self, index=None):
        with self._lock:
            if index is not None:
                if not 0 <= index < len(self._states):
                    raise ValueError("no state %r" % index)
                self._index = index
            elif self._index + 1 < len(self._states):
                self._index += 1
            elif self._loop:
                self._index = 0
            return self._index, len(self._states)

    def update(self, members):
        with self._lock:
            self._states[self._index].update(members)
            return self._index, len(self._states)

    def current(self):
        with self._lock:
            return dict(self.defaults, **copy.deepcopy(self._states[self._index])), self._index

    def status(self):
        state, _ = self.current()
        if state["status_read"] == "refused" or self._refused_read(state):
            return printer_sim.REFUSE
        return self._status_block(state)

    def _refused_read(self, state):
        return False

    @staticmethod
    def _status_block(state):
        return status_block(state)

    def d4(self, command):
        state, _ = self.current()
        answers = {
            INK_SLOT_STATE: ("ink_slot_reply", "ink_slots", lambda v: ink_slot_reply(v)),
            ERROR_INFO: ("error_reply", "errors", lambda v: error_reply(v)),
            LONG_TERM_INFO: ("long_term_reply", "long_term", lambda v: long_term_reply(*v)),
            MEDIA_INFO: ("media_info_reply", "media_changes", lambda v: media_info_reply(v)),
        }
        if command not in answers:
            return None
        raw, key, build = answers[command]
        if state[raw] is not None:
            return bytes.fromhex(state[raw])
        if state[key] is None:
            return REFUSALS.get(command)
        return build(state[key])


def _printer(sim):
    return sim.k47_status


def install(sim):
    sim.k47_status = ScriptedPrinter()
    sim.add_handler("status", lambda _: sim.k47_status.status())
    sim.add_handler("d4", sim.k47_status.d4)


def script(sim, states, loop=False):
    _printer(sim).script(states, loop)


def step(sim, index=None):
    return _printer(sim).step(index)


def command(sim, request):
    cmd = request.get("cmd")
    if cmd == "k47_script":
        _printer(sim).script(request.get("states", []), bool(request.get("loop", False)))
        index, count = 0, max(1, len(request.get("states", [])))
    elif cmd == "k47_state":
        if "set" in request:
            index, count = _printer(sim).update(request["set"])
        else:
            index, count = _printer(sim).step(request.get("index"))
    elif cmd == "k47_status":
        block = _printer(sim).status()
        _, index = _printer(sim).current()
        return {"ok": True, "index": index,
                "status": None if block is printer_sim.REFUSE else block.hex()}
    else:
        return None
    return {"ok": True, "index": index, "count": count}

"""K47 printer behaviour for the maintenance, settings, information and job
operations, kept as data:

  - the answers to the settings writes and the preheat ("clock", "feed",
    "name", "preheat"): "ok", "na" (the refusal behind the answer header),
    "busy", "garbage" (bytes that fit no form) or "silent" (no answer);
  - the printer-information sections, answered in chunks of at most `chunk`
    bytes (and of what the request asks for), with quirks for one chunk of a
    section: "repeat_offset" (the previous chunk's offset), "zero_length"
    (no data), "na" (a refusal);
  - the job records by index; an index without a record is refused;
  - the remote-mode blocks received over LPD, split into their commands.

Commands (the simulator's command line, JSON):
  {"cmd": "k47_answer", "command": "clock"|"feed"|"name"|"preheat",
   "answer": "ok"|"na"|"busy"|"garbage"|"silent"}
  {"cmd": "k47_info", "sections": {"10": HEX, "20": HEX}, "chunk": 254,
   "quirks": [{"section": "10", "chunk": 1, "kind": "repeat_offset"}]}
  {"cmd": "k47_jobs", "records": {"0": HEX, ...}}
  {"cmd": "k47_blocks"} -> {"ok": true, "blocks": [[HEX, ...], ...]}
"""

import threading

import printer_sim
from printer_sim import ANSWER_HEADER, REMOTE_ENTER, REPLY_END

PRINTER_RESET = b"\r\n\x0c\x1b@"

# The request bytes each answered command starts with.
WRITES = {
    "clock": b"ti\x08\x00\x00",
    "feed": b"ex\x10\x00\x00\x00\x00\x00\x1b\x00",
    "name": b"ex\x43\x00\x00\x00\x00\x00\x4b\x01",
    "preheat": b"ex\x06\x00\x00\x00\x00\x00\x39\x00",
}
INFO_REQUEST = b"ex\x0c\x00\x01\x00\x00\x00\x36"
JOB_REQUEST = b"ji\x03\x00\x00\x00"
ANSWERS = ("ok", "na", "busy", "garbage", "silent")


class Ops:
    def __init__(self):
        self.lock = threading.Lock()
        self.answers = {name: "ok" for name in WRITES}
        self.sections = {}
        self.chunk = 254
        self.quirks = []
        self.records = {}
        self.blocks = []
        self.chunks_sent = {}


def _answer_write(ops, name, command):
    letters = command[:2]
    answer = ops.answers[name]
    if answer == "ok":
        return letters + b":OK" + REPLY_END
    if answer == "na":
        return printer_sim.na_reply(command, header=True)
    if answer == "busy":
        return letters + b":BUSY" + REPLY_END
    if answer == "silent":
        return printer_sim.DROP
    return b"zz"


def _quirk(ops, section, chunk):
    for q in ops.quirks:
        if int(q["section"], 16) == section and q.get("chunk", 0) == chunk:
            return q["kind"]
    return None


def _answer_info(ops, command):
    if len(command) < len(INFO_REQUEST) + 7:
        return None
    section = command[9]
    asked = command[10] | command[11] << 8
    offset = int.from_bytes(command[12:16], "little")
    data = ops.sections.get(section)
    if data is None:
        return printer_sim.na_reply(command, header=True)
    chunk = ops.chunks_sent.get(section, 0)
    ops.chunks_sent[section] = chunk + 1
    kind = _quirk(ops, section, chunk)
    if kind == "na":
        return printer_sim.na_reply(command, header=True)
    piece = data[offset:offset + min(asked, ops.chunk)]
    reported = offset
    if kind == "repeat_offset":
        reported = max(0, offset - ops.chunk)
    elif kind == "zero_length":
        piece = b""
    return (ANSWER_HEADER + b"ex:" + bytes([section]) + len(data).to_bytes(4, "little") +
            reported.to_bytes(4, "little") + len(piece).to_bytes(2, "little") + b":" + piece +
            REPLY_END)


def _answer_job(ops, command):
    if len(command) != len(JOB_REQUEST) + 1:
        return None
    index = command[-1]
    record = ops.records.get(index)
    if record is None:
        return printer_sim.na_reply(command, header=True)
    return ANSWER_HEADER + b"ji:" + bytes([0, 0, index]) + record + REPLY_END


def split_block(block):
    """The commands of a remote-mode block: remote commands (two letters, a
    16-bit little-endian length and the data), the printer reset and the
    entry into remote mode; a remainder that is none of these stays whole."""
    commands, at = [], 0
    while at < len(block):
        for fixed in (REMOTE_ENTER, PRINTER_RESET):
            if block.startswith(fixed, at):
                commands.append(fixed)
                at += len(fixed)
                break
        else:
            if len(block) - at < 4:
                commands.append(block[at:])
                break
            length = int.from_bytes(block[at + 2:at + 4], "little")
            commands.append(block[at:at + 4 + length])
            at += 4 + length
    return commands


def install(sim):
    ops = Ops()
    sim.k47_ops = ops

    def on_d4(command):
        with ops.lock:
            for name, prefix in WRITES.items():
                if command.startswith(prefix):
                    return _answer_write(ops, name, command)
            if command.startswith(INFO_REQUEST):
                return _answer_info(ops, command)
            if command.startswith(JOB_REQUEST):
                return _answer_job(ops, command)
        return None

    def on_lpd(job):
        if job.get("block") is not None:
            with ops.lock:
                ops.blocks.append(split_block(job["block"]))

    sim.add_handler("d4", on_d4)
    sim.add_handler("lpd", on_lpd)


def command(sim, request):
    ops = sim.k47_ops
    cmd = request.get("cmd")
    if cmd == "k47_answer":
        name, answer = request["command"], request["answer"]
        if name not in WRITES or answer not in ANSWERS:
            return {"ok": False, "error": "unknown command or answer"}
        with ops.lock:
            ops.answers[name] = answer
        return {"ok": True}
    if cmd == "k47_info":
        with ops.lock:
            ops.sections = {int(k, 16): bytes.fromhex(v)
                            for k, v in request.get("sections", {}).items()}
            ops.chunk = request.get("chunk", 254)
            ops.quirks = list(request.get("quirks", []))
            ops.chunks_sent = {}
        return {"ok": True}
    if cmd == "k47_jobs":
        with ops.lock:
            ops.records = {int(k): bytes.fromhex(v) for k, v in request.get("records", {}).items()}
        return {"ok": True}
    if cmd == "k47_blocks":
        with ops.lock:
            return {"ok": True, "blocks": [[c.hex() for c in b] for b in ops.blocks]}
    return None

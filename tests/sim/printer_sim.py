"""A LAN printer of the maker's families, for the tests of the agent's printer
I/O: SNMPv1 on UDP (161), LPD on TCP (515).

What it answers (SNMP through pyasn1, see snmp_codec.py):
  - GetRequests for the status record, the IEEE 1284 device ID, the identity
    text and the hardware address (ifPhysAddress.1), from its PrinterState;
  - the command tunnel: a GetRequest whose object is the D4 tunnel prefix
    followed by one sub-identifier per command byte is answered from the D4
    table, keyed by the command bytes; one under the remote-block prefix
    (followed by (L+3)%256, 8, L high, L low and the block) from the remote
    table, keyed by the block. The answer is an OCTET STRING whose first byte
    is the printer's leading byte (LEADING_BYTE) and whose rest is the reply
    as the agent is to see it. A command missing from its table is answered
    "NA" (see na_reply), or not at all with unknown="drop";
  - any other object: noSuchName with a NULL value;
  - LPD jobs (RFC 1179 as the agent sends them): each is kept with its
    control file and data file, and the remote-mode block inside the data.

  - with an IPP port, IPP Print-Job requests over HTTP (ipp_jobs()): the
    operation, its attributes and the document are kept, and the job is
    accepted (status successful-ok) unless refused.

Behaviour beyond the tables (a printer whose status moves on, media banks,
job records in chunks) lives in modules of its own that register handlers
with add_handler().

A family's printer is made of modules named after its family code:
<code>_printer (its identity and banks), <code>_status (the scripted
status), <code>_media (the media banks), <code>_ops (the maintenance,
settings, information and job answers) and <code>_status_sheet, each where
the family has that part; a module that changes one of them is named for
what it does (k58_k63 makes the K58 printer a K63). The K47 modules are the
implementation the other families reuse: a family's module installs their
classes with its own data, and answers their commands under its own code
(family_commands(): "h41_script" is k47_status's "k47_script").

Out of the box it is a printer of no family (model GENERIC_MODEL, no media
banks). A family's printer module (k47_printer) makes it one of that family
(identify(): the model and compatible ID of its device ID, its bank count);
install it before the family's other modules, which take the bank count
from it.

It records every request in order (requests(), jobs()) and can be told to
misbehave, for the next `count` requests of a target or for ever (fault()):
  late (answer after delay_ms), drop (no answer), na (an "NA" reply to a
  tunnelled command: the command's two letters and ":NA;" FF, behind the
  answer header for a remote block),
  malformed (bytes that are no SNMP message), truncated (the answer cut
  short), foreign (the answer sent from another address), wrong_id (the
  answer carries another request id), nosuch (noSuchName).
Targets: "status", "device_id", "identity", "mac", "d4", "remote", "any";
for LPD: target "lpd" with kind "refuse" (a non-zero acknowledgement) or
"silent" (none), at handshake step `step` (1 to 4); for IPP: target "ipp"
with kind "refuse" (status client-error-bad-request).

From Python (tests import it; inside a namespace the fixed ports are free):

    from printer_sim import PrinterSim, make_status
    sim = PrinterSim("127.0.0.5")                 # UDP 161, TCP 515
    sim.set_d4(b"vi\\x01\\x00\\x00", b"@BDC PS\\r\\nvi:00:1.00;\\x0c")
    sim.fault("status", "late", delay_ms=800, count=1)
    sim.start()
    ... run the agent ...
    sim.requests(); sim.jobs(); sim.stop()

From the command line (unit tests outside namespaces use port 0: any free
port):

    /usr/bin/python3 tests/sim/printer_sim.py --address 127.0.0.1 \\
        --snmp-port 0 --lpd-port 0 [--ipp-port 0] [--broadcast] [--config F]

prints one line "READY {"snmp_port": N, "lpd_port": M, "ipp_port": P}" (P
null without IPP) and then takes one
JSON command per line on standard input, answering each with one JSON line:
  {"cmd": "d4", "request": HEX, "reply": HEX}      a D4 table entry
  {"cmd": "remote", "request": HEX, "reply": HEX}  a remote table entry
  {"cmd": "set", "field": "status"|"device_id"|"identity"|"mac", "value": HEX}
  {"cmd": "fault", "target": ..., "kind": ..., "delay_ms": ..., "count": ...,
   "step": ...}
  {"cmd": "clear_faults"}   {"cmd": "clear"} (forget requests and jobs)
  {"cmd": "requests"}   {"cmd": "jobs"}   {"cmd": "ipp_jobs"}   {"cmd": "quit"}
and, with --module NAME (repeatable, installed in the order given), the
commands of the printer models in tests/sim/NAME.py (see install_module).
A config file holds {"d4": {HEX: HEX}, "remote": {HEX: HEX}, "status": HEX,
"device_id": HEX, "identity": HEX, "mac": HEX, "faults": [fault objects]}.

Needs Debian's python3-pyasn1 (run /usr/bin/python3).
"""

import argparse
import importlib
import json
import os
import select
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import snmp_codec  # noqa: E402

SNMP_PORT = 161
LPD_PORT = 515

ENTERPRISE = (1, 3, 6, 1, 4, 1, 51797)
PRINTER_OBJECTS = ENTERPRISE + (1, 2, 2)
DEVICE_ENTRY = PRINTER_OBJECTS + (1, 1, 1)
OID_DEVICE_ID = DEVICE_ENTRY + (1, 1)
OID_STATUS = DEVICE_ENTRY + (4, 1)
OID_IDENTITY = DEVICE_ENTRY + (5, 1)
OID_MAC = (1, 3, 6, 1, 2, 1, 2, 2, 1, 6, 1)
D4_TUNNEL = PRINTER_OBJECTS + (44, 1, 1, 2, 1)
REMOTE_TUNNEL = PRINTER_OBJECTS + (40, 1, 1, 2)

# The byte a printer puts before its answer in a tunnel reply's value; the
# agent skips it.
LEADING_BYTE = b"\x00"
ANSWER_HEADER = b"@BDC PS\r\n"
REPLY_END = b";\x0c"

DEVICE_ID_COMMAND = b"di\x01\x00\x01"
DEVICE_ID_HEADER = b"@ZJL ID\r\n"

# The command prefix of the modules whose implementation the families share
# (k47_status, k47_media, k47_ops).
SHARED_PREFIX = "k47_"

# A printer no family claims: a test that needs a family's printer installs
# that family's printer module (k47_printer, ...).
GENERIC_MODEL = b"Simulated Printer"
GENERIC_COMPATIBLE_ID = b"Simulated"

REMOTE_ENTER = b"\x1b(R\x08\x00\x00REMOTE1"
REMOTE_EXIT = b"\x1b\x00\x00\x00"

TARGETS = ("status", "device_id", "identity", "mac", "d4", "remote", "any")
HANDLER_TARGETS = ("status", "device_id", "identity", "mac", "d4", "remote", "lpd", "message")
KINDS = ("late", "drop", "na", "malformed", "truncated", "foreign", "wrong_id", "nosuch")
MALFORMED = b"\x30\x85\x00\x00\x00\x00\x01"

# A simulated printer stands for a machine of its own: its threads run ahead
# of a busy test machine's other work, so that the waits the agent keeps for
# a printer's answer measure the agent and not a starved simulator. Threads
# a serving thread starts (late answers, LPD jobs) inherit it. Where raising
# the priority is not allowed they run as they are.
SIMULATOR_NICE = -10


def run_ahead():
    try:
        os.setpriority(os.PRIO_PROCESS, threading.get_native_id(), SIMULATOR_NICE)
    except OSError:
        pass


class _Refuse:
    def __repr__(self):
        return "REFUSE"


# A handler's answer that refuses the request (noSuchName), as a printer that
# cannot give the object.
REFUSE = _Refuse()


class _Drop:
    def __repr__(self):
        return "DROP"


# A handler's answer that leaves the request unanswered, as a printer that
# stays silent.
DROP = _Drop()


def make_status(records, header=True):
    """A status block: "@BDC ST2\\r\\n" (when header), the body length (16
    bits, little-endian) and the records, each (id, data bytes)."""
    body = b"".join(bytes([rid, len(data)]) + bytes(data) for rid, data in records)
    return (b"@BDC ST2\r\n" if header else b"") + len(body).to_bytes(2, "little") + body


def na_reply(command, header=False):
    """The printer's refusal of a command: its two letters and ":NA",
    behind the answer header when header is true."""
    return (ANSWER_HEADER if header else b"") + bytes(command[:2]) + b":NA" + REPLY_END


def device_id(model):
    """The IEEE 1284 device ID of a printer of the maker's that names model."""
    return (b"MFG:ZELKO;CMD:ESCPL2,BDC,D4;MDL:" + model + b";CLS:PRINTER;DES:ZELKO " + model +
            b";")


class PrinterState:
    """What the printer reports. Every field the printer answers is bytes;
    banks is the number of media banks its model has (0: none), for the
    modules that serve them."""

    def __init__(self, serial=b"SIM0000001", model=GENERIC_MODEL,
                 compatible_id=GENERIC_COMPATIBLE_ID, banks=0):
        self.status = make_status([(0x01, b"\x04"), (0x02, b"\x00"), (0x40, serial)])
        self.identity = serial
        self.mac = bytes([0x00, 0x26, 0xAB, 0x01, 0x02, 0x03])
        self.d4 = {}
        self.remote = {}
        self.identify(model, compatible_id, banks)

    def identify(self, model, compatible_id, banks):
        """Makes this a printer of model: its device ID (the field and the
        answer to the device ID command) and its bank count."""
        self.device_id = device_id(model)
        self.d4[DEVICE_ID_COMMAND] = (DEVICE_ID_HEADER + self.device_id + b"CID:" +
                                      compatible_id + b";RID:20;DDS:0;")
        self.banks = banks


class Fault:
    def __init__(self, target, kind, delay_ms=0, count=None, step=1):
        if target not in TARGETS + ("lpd", "ipp"):
            raise ValueError("unknown target %r" % target)
        if target == "lpd" and kind not in ("refuse", "silent"):
            raise ValueError("unknown LPD fault %r" % kind)
        if target == "ipp" and kind != "refuse":
            raise ValueError("unknown IPP fault %r" % kind)
        if target not in ("lpd", "ipp") and kind not in KINDS:
            raise ValueError("unknown fault %r" % kind)
        self.target, self.kind, self.delay_ms = target, kind, delay_ms
        self.count, self.step = count, step

    def applies(self, target):
        # "any" stands for every SNMP target, not for the print paths.
        fits = self.target == target or self.target == "any" and target not in ("lpd", "ipp")
        return fits and (self.count is None or self.count > 0)

    def use(self):
        if self.count is not None:
            self.count -= 1


class PrinterSim:
    """One simulated printer on its own loopback address. Thread-safe."""

    def __init__(self, address="127.0.0.1", snmp_port=SNMP_PORT, lpd_port=LPD_PORT,
                 state=None, broadcast=False, foreign_address=None, unknown="na",
                 ipp_port=None):
        self.address = address
        self.state = state or PrinterState()
        self.broadcast = broadcast
        self.foreign_address = foreign_address or self._default_foreign(address)
        self.unknown = unknown
        self._lock = threading.Lock()
        self._handlers = {t: [] for t in HANDLER_TARGETS}
        self.modules = []  # installed models that take command-line commands
        self._faults = []
        self._requests = []
        self._jobs = []
        self._late = []  # timers of answers still to be sent late
        self._stop = threading.Event()
        self._threads = []
        self._family = socket.AF_INET6 if ":" in address else socket.AF_INET
        self._snmp = self._udp(address, snmp_port)
        self.snmp_port = self._snmp.getsockname()[1]
        self._sockets = [self._snmp]
        if broadcast:
            self._sockets.append(self._udp("::" if self._family == socket.AF_INET6
                                           else "0.0.0.0", self.snmp_port))
        self._foreign = None
        self._lpd = socket.socket(self._family, socket.SOCK_STREAM)
        self._lpd.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._lpd.bind((address, lpd_port))
        self._lpd.listen(8)
        self.lpd_port = self._lpd.getsockname()[1]
        self._ipp_jobs = []
        self._ipp = None
        self.ipp_port = None
        if ipp_port is not None:
            self._ipp = socket.socket(self._family, socket.SOCK_STREAM)
            self._ipp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self._ipp.bind((address, ipp_port))
            self._ipp.listen(8)
            self.ipp_port = self._ipp.getsockname()[1]

    @staticmethod
    def _default_foreign(address):
        if ":" in address:
            return "::1"
        parts = address.split(".")
        parts[3] = str(254 if parts[3] != "254" else 253)
        return ".".join(parts)

    def _udp(self, address, port):
        s = socket.socket(self._family, socket.SOCK_DGRAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((address, port))
        return s

    # -- control -----------------------------------------------------------

    def start(self):
        serve = [self._serve_snmp, self._serve_lpd] + ([self._serve_ipp] if self._ipp else [])
        for target in serve:
            t = threading.Thread(target=self._ahead, args=(target,), daemon=True)
            t.start()
            self._threads.append(t)
        return self

    @staticmethod
    def _ahead(serve):
        run_ahead()
        serve()

    def stop(self):
        self._stop.set()
        for t in self._threads:
            t.join(5)
        extra = [s for s in (self._foreign, self._ipp) if s is not None]
        for s in self._sockets + [self._lpd] + extra:
            s.close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def set_d4(self, request, reply):
        with self._lock:
            self.state.d4[bytes(request)] = bytes(reply)

    def set_remote(self, block, reply):
        with self._lock:
            self.state.remote[bytes(block)] = bytes(reply)

    def set_field(self, field, value):
        if field not in ("status", "device_id", "identity", "mac"):
            raise ValueError("unknown field %r" % field)
        with self._lock:
            setattr(self.state, field, bytes(value))

    def identify(self, model, compatible_id, banks):
        """Makes the printer one of model (see PrinterState.identify); for a
        family's printer module."""
        with self._lock:
            self.state.identify(bytes(model), bytes(compatible_id), int(banks))

    def add_handler(self, target, handler):
        """Behaviour beyond the tables, for a model of a printer kept in its
        own module. For "d4" and "remote", handler(command) is asked before
        the table (command: the tunnelled bytes, for "remote" the block) and
        answers the reply bytes, or None to leave the request to the table;
        for the fields ("status", ...), handler(None) answers the field's
        bytes or None; for "lpd", handler(job) is told of every complete job
        (its answer is ignored); for "message", handler(message) is asked
        first for every SNMP message that decodes (message: the dict of
        snmp_codec.decode_message) and answers the whole answering datagram,
        b"" for none, or None to leave the message to the simulator. REFUSE
        instead of bytes answers noSuchName, DROP answers nothing (neither
        for "message"). Handlers run on the serving threads, without the
        simulator's lock held, newest first."""
        if target not in HANDLER_TARGETS:
            raise ValueError("unknown handler target %r" % target)
        with self._lock:
            self._handlers[target].insert(0, handler)

    def _handled(self, target, argument):
        with self._lock:
            handlers = list(self._handlers.get(target, ()))
        for handler in handlers:
            answer = handler(argument)
            if answer is REFUSE or answer is DROP:
                return answer
            if answer is not None:
                return bytes(answer)
        return None

    def fault(self, target, kind, delay_ms=0, count=None, step=1):
        with self._lock:
            self._faults.append(Fault(target, kind, delay_ms, count, step))

    def clear_faults(self):
        with self._lock:
            self._faults = []

    def clear(self):
        with self._lock:
            self._requests = []
            self._jobs = []

    def requests(self):
        """Every SNMP request in order of arrival: dicts with "time", "from"
        (address, port), "bytes", "target" (None when it did not decode),
        "requestId", "oid", "command" (the tunnelled bytes) and "answered"
        (the fault applied, "ok", or None when nothing was sent)."""
        with self._lock:
            return [dict(r) for r in self._requests]

    def jobs(self):
        """Every LPD job: dicts with "queue", "control" (the control file),
        "data", "block" (the remote-mode block inside the data, or None),
        "complete" (the data ended by the end of the connection) and
        "steps" (the handshake commands received)."""
        with self._lock:
            return [dict(j) for j in self._jobs]

    def ipp_jobs(self):
        """Every IPP request: dicts with "operation", "attributes" (name to
        value text), "document" and "status" (the status answered)."""
        with self._lock:
            return [dict(j) for j in self._ipp_jobs]

    def wait_late_answers(self, timeout=30.0):
        """True once every answer a "late" fault held back has been sent."""
        deadline = time.monotonic() + timeout
        with self._lock:
            timers = list(self._late)
        for t in timers:
            t.join(max(0.0, deadline - time.monotonic()))
        return not any(t.is_alive() for t in timers)

    def wait_requests(self, n, timeout=5.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if len(self.requests()) >= n:
                return True
            time.sleep(0.01)
        return False

    # -- SNMP --------------------------------------------------------------

    def _take_fault(self, target):
        with self._lock:
            for f in self._faults:
                if f.applies(target):
                    f.use()
                    return f
        return None

    def _serve_snmp(self):
        while not self._stop.is_set():
            ready, _, _ = select.select(self._sockets, [], [], 0.05)
            for s in ready:
                try:
                    data, peer = s.recvfrom(65535)
                except OSError:
                    continue
                self._answer(data, peer)

    def _classify(self, oid):
        """(target, tunnelled command bytes) of a requested object."""
        fixed = {OID_STATUS: "status", OID_DEVICE_ID: "device_id", OID_IDENTITY: "identity",
                 OID_MAC: "mac"}
        if oid in fixed:
            return fixed[oid], None
        for target, prefix, least in (("d4", D4_TUNNEL, 1), ("remote", REMOTE_TUNNEL, 4)):
            arcs = oid[len(prefix):]
            if oid[:len(prefix)] == prefix and len(arcs) >= least and max(arcs) < 256:
                return target, bytes(arcs)
        return None, None

    def _value_for(self, target, command, fault):
        """(error status, encoded value) of the answer."""
        if target in ("status", "device_id", "identity", "mac"):
            handled = self._handled(target, None)
        elif target == "d4":
            handled = self._handled(target, command)
        elif target == "remote":
            handled = self._handled(target, command[4:])
        else:
            handled = None
        if handled is REFUSE:
            return snmp_codec.NO_SUCH_NAME, snmp_codec.encode_value("null")
        if handled is DROP:
            return None, None
        with self._lock:
            state = self.state
            if target in ("status", "device_id", "identity", "mac"):
                value = handled if handled is not None else getattr(state, target)
                return 0, snmp_codec.encode_value("octets", value)
            if target == "d4":
                reply = handled if handled is not None else state.d4.get(command)
                if fault is not None and fault.kind == "na" or reply is None and self.unknown == "na":
                    reply = na_reply(command)
                elif reply is None:
                    return None, None
                return 0, snmp_codec.encode_value("octets", LEADING_BYTE + reply)
            if target == "remote":
                block = command[4:]
                reply = handled if handled is not None else state.remote.get(block)
                if fault is not None and fault.kind == "na" or reply is None and self.unknown == "na":
                    reply = na_reply(block, header=True)
                elif reply is None:
                    return None, None
                return 0, snmp_codec.encode_value("octets", LEADING_BYTE + reply)
        return snmp_codec.NO_SUCH_NAME, snmp_codec.encode_value("null")

    def _answer(self, data, peer):
        record = {"time": time.monotonic(), "from": peer[:2], "bytes": data, "target": None,
                  "requestId": None, "oid": None, "command": None, "answered": None}
        with self._lock:
            self._requests.append(record)
        try:
            message = snmp_codec.decode_message(data)
        except snmp_codec.DecodeError:
            return
        handled = self._handled("message", message)
        if handled is not None and handled is not REFUSE and handled is not DROP:
            with self._lock:
                record.update(target="message", requestId=message["requestId"])
            self._mark(record, "ok" if handled else "drop")
            if handled:
                self._send(self._snmp, handled, peer)
            return
        if message["pdu"] != snmp_codec.GET_REQUEST or len(message["bindings"]) != 1:
            return
        oid = message["bindings"][0]["oid"]
        target, command = self._classify(oid)
        with self._lock:
            record.update(target=target or "other", requestId=message["requestId"],
                          oid=snmp_codec.oid_text(oid), command=command)
        fault = self._take_fault(target or "other")
        if fault is not None and fault.kind == "drop":
            self._mark(record, "drop")
            return
        if fault is not None and fault.kind == "nosuch":
            status, value = snmp_codec.NO_SUCH_NAME, snmp_codec.encode_value("null")
        else:
            status, value = self._value_for(target, command, fault)
        if value is None:
            self._mark(record, "unknown")
            return
        request_id = message["requestId"]
        if fault is not None and fault.kind == "wrong_id":
            request_id = request_id % 126 + 1
        answer = snmp_codec.encode_message(request_id, [(oid, value)], snmp_codec.GET_RESPONSE,
                                           status, 1 if status else 0, message["version"],
                                           message["community"])
        if fault is not None and fault.kind == "malformed":
            answer = MALFORMED
        elif fault is not None and fault.kind == "truncated":
            answer = answer[:len(answer) // 2]
        sender = self._snmp
        if fault is not None and fault.kind == "foreign":
            sender = self._foreign_socket()
        delay = fault.delay_ms / 1000.0 if fault is not None and fault.kind == "late" else 0
        self._mark(record, fault.kind if fault is not None else "ok")
        if delay:
            timer = threading.Timer(delay, self._send, (sender, answer, peer))
            with self._lock:
                self._late.append(timer)
            timer.start()
        else:
            self._send(sender, answer, peer)

    def _mark(self, record, how):
        with self._lock:
            record["answered"] = how

    def _foreign_socket(self):
        with self._lock:
            if self._foreign is None:
                self._foreign = socket.socket(self._family, socket.SOCK_DGRAM)
                self._foreign.bind((self.foreign_address, 0))
            return self._foreign

    @staticmethod
    def _send(sock, data, peer):
        try:
            sock.sendto(data, peer)
        except OSError:
            pass

    # -- LPD ---------------------------------------------------------------

    def _serve_lpd(self):
        self._lpd.settimeout(0.05)
        while not self._stop.is_set():
            try:
                conn, _ = self._lpd.accept()
            except (socket.timeout, OSError):
                continue
            threading.Thread(target=self._lpd_job, args=(conn,), daemon=True).start()

    @staticmethod
    def _read_until(conn, end):
        data = b""
        while not data.endswith(end):
            chunk = conn.recv(1)
            if not chunk:
                return None
            data += chunk
        return data

    def _lpd_fault(self, step):
        with self._lock:
            for f in self._faults:
                if f.applies("lpd") and f.step == step:
                    f.use()
                    return f
        return None

    def _lpd_ack(self, conn, job, step):
        """True when the step is acknowledged positively."""
        fault = self._lpd_fault(step)
        if fault is not None and fault.kind == "silent":
            return False
        conn.sendall(b"\x01" if fault is not None else b"\x00")
        return fault is None

    def _lpd_job(self, conn):
        job = {"queue": None, "control": None, "data": b"", "block": None, "complete": False,
               "steps": []}
        with self._lock:
            self._jobs.append(job)
        conn.settimeout(5)
        try:
            line = self._read_until(conn, b"\n")
            if line is None:
                return
            job["steps"].append(line)
            job["queue"] = line[1:-1].decode("latin-1")
            if line[:1] != b"\x02" or not self._lpd_ack(conn, job, 1):
                return
            step = 1
            while True:
                line = self._read_until(conn, b"\n")
                if line is None:
                    return
                step += 1
                job["steps"].append(line)
                kind = line[:1]
                if not self._lpd_ack(conn, job, step):
                    return
                if kind == b"\x02":
                    size = int(line[1:].split(b" ")[0])
                    control = b""
                    while len(control) < size + 1:
                        chunk = conn.recv(size + 1 - len(control))
                        if not chunk:
                            return
                        control += chunk
                    job["control"] = control[:-1].decode("latin-1")
                    step += 1
                    if not self._lpd_ack(conn, job, step):
                        return
                elif kind == b"\x03":
                    while True:
                        chunk = conn.recv(65536)
                        if not chunk:
                            break
                        job["data"] += chunk
                    job["complete"] = True
                    data = job["data"]
                    if data.startswith(REMOTE_ENTER) and data.endswith(REMOTE_EXIT):
                        job["block"] = data[len(REMOTE_ENTER):len(data) - len(REMOTE_EXIT)]
                    self._handled("lpd", job)
                    return
                else:
                    return
        except (OSError, ValueError):
            return
        finally:
            conn.close()


    # -- IPP ---------------------------------------------------------------

    def _serve_ipp(self):
        self._ipp.settimeout(0.05)
        while not self._stop.is_set():
            try:
                conn, _ = self._ipp.accept()
            except (socket.timeout, OSError):
                continue
            threading.Thread(target=self._ipp_connection, args=(conn,), daemon=True).start()

    @staticmethod
    def _http_body(reader, headers):
        if headers.get("transfer-encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(reader.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while reader.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += reader.read(size)
                reader.readline()
        return reader.read(int(headers.get("content-length", "0")))

    @staticmethod
    def _parse_ipp(body):
        operation = int.from_bytes(body[2:4], "big")
        request_id = body[4:8]
        attributes, at, name = {}, 8, None
        while at < len(body):
            tag = body[at]
            at += 1
            if tag == 0x03:
                break
            if tag < 0x10:
                continue
            name_length = int.from_bytes(body[at:at + 2], "big")
            name = body[at + 2:at + 2 + name_length].decode("latin-1") or name
            at += 2 + name_length
            value_length = int.from_bytes(body[at:at + 2], "big")
            attributes[name] = body[at + 2:at + 2 + value_length].decode("latin-1")
            at += 2 + value_length
        return operation, request_id, attributes, body[at:]

    def _ipp_connection(self, conn):
        conn.settimeout(5)
        reader = conn.makefile("rb")
        try:
            while True:
                request_line = reader.readline()
                if not request_line:
                    return
                headers = {}
                while True:
                    line = reader.readline().rstrip(b"\r\n")
                    if not line:
                        break
                    key, _, value = line.decode("latin-1").partition(":")
                    headers[key.strip().lower()] = value.strip()
                if headers.get("expect", "").lower() == "100-continue":
                    conn.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
                body = self._http_body(reader, headers)
                operation, request_id, attributes, document = self._parse_ipp(body)
                refused = self._take_fault("ipp") is not None
                status = 0x0400 if refused else 0x0000
                with self._lock:
                    self._ipp_jobs.append({"operation": operation, "attributes": attributes,
                                           "document": document, "status": status})
                answer = (b"\x01\x01" + status.to_bytes(2, "big") + request_id + b"\x01" +
                          b"\x47\x00\x12attributes-charset\x00\x05utf-8" +
                          b"\x48\x00\x1battributes-natural-language\x00\x02en" + b"\x03")
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                             b"Content-Length: " + str(len(answer)).encode() + b"\r\n\r\n" +
                             answer)
        except (OSError, ValueError):
            return
        finally:
            reader.close()
            conn.close()


# -- command line ----------------------------------------------------------

def install_module(sim, name):
    """Imports tests/sim/<name>.py and calls its install(sim). A family's
    printer module calls sim.identify() there; the modules that serve media
    banks read sim.state.banks in theirs, so they come after it. A module may
    also have command(sim, request): the command line offers it every JSON
    command that is not one of the simulator's own, and takes its answer
    unless it is None."""
    module = importlib.import_module(name)
    module.install(sim)
    if hasattr(module, "command"):
        sim.modules.append(module)
    return module


def family_commands(command, code):
    """The command(sim, request) of a family's module that reuses a K47
    module: it answers the commands named "<code>_..." as command (that
    module's command()) answers "k47_..."."""
    prefix = code + "_"

    def renamed(sim, request):
        cmd = request.get("cmd", "")
        if not cmd.startswith(prefix):
            return None
        return command(sim, dict(request, cmd=SHARED_PREFIX + cmd[len(prefix):]))
    return renamed


def _apply_config(sim, config):
    for request, reply in config.get("d4", {}).items():
        sim.set_d4(bytes.fromhex(request), bytes.fromhex(reply))
    for block, reply in config.get("remote", {}).items():
        sim.set_remote(bytes.fromhex(block), bytes.fromhex(reply))
    for field in ("status", "device_id", "identity", "mac"):
        if field in config:
            sim.set_field(field, bytes.fromhex(config[field]))
    for f in config.get("faults", []):
        sim.fault(f["target"], f["kind"], f.get("delay_ms", 0), f.get("count"), f.get("step", 1))


def _jsonable(value):
    if isinstance(value, bytes):
        return value.hex()
    if isinstance(value, (list, tuple)):
        return [_jsonable(v) for v in value]
    if isinstance(value, dict):
        return {k: _jsonable(v) for k, v in value.items()}
    return value


def _command(sim, line):
    request = json.loads(line)
    cmd = request.get("cmd")
    if cmd == "d4":
        sim.set_d4(bytes.fromhex(request["request"]), bytes.fromhex(request["reply"]))
    elif cmd == "remote":
        sim.set_remote(bytes.fromhex(request["request"]), bytes.fromhex(request["reply"]))
    elif cmd == "set":
        sim.set_field(request["field"], bytes.fromhex(request["value"]))
    elif cmd == "fault":
        sim.fault(request["target"], request["kind"], request.get("delay_ms", 0),
                  request.get("count"), request.get("step", 1))
    elif cmd == "clear_faults":
        sim.clear_faults()
    elif cmd == "clear":
        sim.clear()
    elif cmd == "requests":
        return {"ok": True, "requests": _jsonable(sim.requests())}
    elif cmd == "jobs":
        return {"ok": True, "jobs": _jsonable(sim.jobs())}
    elif cmd == "ipp_jobs":
        return {"ok": True, "jobs": _jsonable(sim.ipp_jobs())}
    elif cmd == "quit":
        return None
    else:
        for module in sim.modules:
            answer = module.command(sim, request)
            if answer is not None:
                return answer
        return {"ok": False, "error": "unknown command"}
    return {"ok": True}


def main(argv=None):
    run_ahead()  # its command thread too, and every thread it starts
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--snmp-port", type=int, default=SNMP_PORT)
    parser.add_argument("--lpd-port", type=int, default=LPD_PORT)
    parser.add_argument("--ipp-port", type=int, default=None,
                        help="answer IPP Print-Job requests on this port (631 in a namespace)")
    parser.add_argument("--broadcast", action="store_true",
                        help="also answer requests sent to the broadcast address")
    parser.add_argument("--config", help="JSON file with tables, fields and faults")
    parser.add_argument("--unknown", choices=("na", "drop"), default="na")
    parser.add_argument("--module", action="append", default=[],
                        help="a printer model of tests/sim to install (repeatable)")
    args = parser.parse_args(argv)
    sim = PrinterSim(args.address, args.snmp_port, args.lpd_port, broadcast=args.broadcast,
                     unknown=args.unknown, ipp_port=args.ipp_port)
    for name in args.module:
        install_module(sim, name)
    if args.config:
        with open(args.config) as f:
            _apply_config(sim, json.load(f))
    sim.start()
    print("READY " + json.dumps({"snmp_port": sim.snmp_port, "lpd_port": sim.lpd_port,
                                 "ipp_port": sim.ipp_port}),
          flush=True)
    try:
        for line in sys.stdin:
            if not line.strip():
                continue
            try:
                answer = _command(sim, line)
            except (ValueError, KeyError) as e:
                answer = {"ok": False, "error": str(e)}
            if answer is None:
                print(json.dumps({"ok": True}), flush=True)
                break
            print(json.dumps(answer), flush=True)
    finally:
        sim.stop()
    return 0


if __name__ == "__main__":
    # Printer modules import printer_sim by name; they must see this
    # instance, or their REFUSE and DROP would be strangers here.
    sys.modules.setdefault("printer_sim", sys.modules[__name__])
    sys.exit(main())

"""The media banks of a simulated K47: as many banks as the printer module
installed before it gives (k47_printer: 50), each with a change byte, its
media parameter items and its backup data, and the default media of the
base media. It answers the media commands from this data and changes it on
writes, so a bank written is read back changed (and its change byte moves).

Install it with --module k47_media (or install_module(sim, "k47_media")),
after the printer module (k47_printer), and after k47_status when both are
used: its answer to the media information command comes first then.

Commands it answers (all D4, as the agent sends them):

  media information    ex 08 00 01 00 00 00 1B 00 00 5D
  read parameters      ex 08 00 01 00 00 00 1B 00 [bank] 00
  read backup data     ex 08 00 01 00 00 00 1B 00 [bank] 80
  write parameters     ex [n 2] 00 00 00 00 1B 00 [bank] 00 [items]
  write backup data    ex [n 2] 00 00 00 00 1B 00 [bank] 80 [data]
  initialise a bank    ex 07 00 00 00 00 00 1E 00 [bank | 80]
  select a bank        ex 07 00 00 00 00 00 1C [bank] [02]
  default media        ex 07 00 01 00 00 00 36 11 [number]

A write replaces the items it carries (the others stay), an initialisation
puts the bank back to its first data; each moves the bank's change byte.
Selecting a bank also sets k47_status's "bank" when that module is there.

Commands (command line, JSON lines; from C++ PrinterSimProcess::Command):

  {"cmd": "k47_media"}
      {"ok": true, "current": n, "banks": {"1": {"change": c, "items":
      {"HEX id": HEX data}, "backup": HEX}, ...}, "defaults": {"1": {"HEX id":
      HEX data}, ...}}
  {"cmd": "k47_media_bank", "bank": n, "items": {"HEX id": HEX data},
   "remove": ["HEX id", ...], "backup": HEX, "change": c}
      changes a bank as the printer's panel would (each member optional;
      without "change" the change byte moves by one)
  {"cmd": "k47_media_default", "number": n, "items": {...}, "remove": [...]}
  {"cmd": "k47_media_list", "length": n}
      the media information answer carries only the first n change bytes
      (null: all)
  {"cmd": "k47_media_fault", "op": OP, "kind": KIND, "skip": k, "count": n}
      the next n (default 1; null: every) commands of OP after the first k
      (default 0) get KIND instead of their answer. OP: "media_info",
      "read_parameters", "read_backup", "write_parameters", "write_backup",
      "initialize", "select", "default_media". KIND: "na" (the refusal
      behind the answer header), "bare_na" (without it), "busy" ("ex:BUSY"),
      "drop" (no answer), "malformed" (bytes of no known form),
      "wrong_bank" (the answer of the next bank or base medium), "empty"
      (a read answered with no data)
  {"cmd": "k47_media_clear_faults"}
"""

import threading

import k47_status
import printer_sim

HEADER = printer_sim.ANSWER_HEADER
END = printer_sim.REPLY_END
BASE_MEDIA = 6

EX = b"ex"
MEDIA_FUNCTION = 0x1B
SELECT_FUNCTION = 0x1C
INITIALIZE_FUNCTION = 0x1E
INFO_FUNCTION = 0x36
DEFAULT_MEDIA = 0x11
BACKUP_MARK = 0x80
NAME_ITEM = 0x23
READ = 0x01

MEDIA_INFO = k47_status.MEDIA_INFO
OK = EX + b":OK" + END
# The refusal behind the answer header (reads) and without it (writes).
NA = printer_sim.na_reply(EX, header=True)
BARE_NA = printer_sim.na_reply(EX)


def _items(pairs):
    return {item: bytes(data) for item, data in pairs}


def first_bank_items(bank):
    """The parameter items bank starts with (id -> data bytes)."""
    name = ("Bank %02d" % bank).encode()
    media_id = 0x1000 + bank
    return _items([
        (0x01, [(bank - 1) % 3 + 1]), (0x03, [2]), (0x04, [bank % 10]), (0x06, [3]),
        (0x07, [4]), (0x08, [1]), (0x0B, [40]), (0x10, [5]), (0x11, [0]), (0x12, [1]),
        (0x13, [2]), (0x14, [1]), (0x15, [0x34, 0x12]), (0x17, [0]), (0x23, name),
        (0x24, media_id.to_bytes(4, "little")), (0x26, [1]), (0x4B, [0]), (0x4A, [1]),
        (0x4E, [0]), (0x4F, [1]),
    ])


def first_backup(bank):
    return bytes([bank, 0xB0, 0x0B]) + bytes(range(16))


def first_default_items(number):
    return _items([
        (0x03, [number]), (0x04, [1]), (0x06, [2]), (0x07, [3]), (0x08, [0]), (0x0B, [45]),
        (0x10, [4]), (0x11, [1]), (0x12, [0]), (0x13, [3]), (0x14, [2]), (0x15, [0x10, 0x00]),
        (0x17, [1]), (0x4B, [0]), (0x4A, [0]), (0x4E, [1]), (0x4F, [0]),
    ])


def record(items):
    """The media parameter record of items, in ascending id order."""
    return b"".join(bytes([item, len(data)]) + data for item, data in sorted(items.items()))


def split_items(data):
    """(id -> data) of a parameter record; stops at an item cut short."""
    items, at = {}, 0
    while at + 2 <= len(data) and at + 2 + data[at + 1] <= len(data):
        items[data[at]] = bytes(data[at + 2:at + 2 + data[at + 1]])
        at += 2 + data[at + 1]
    return items


class Fault:
    def __init__(self, op, kind, skip=0, count=1):
        self.op, self.kind, self.skip, self.count = op, kind, skip, count

    def take(self, op):
        """Whether this command of op gets the fault."""
        if op != self.op or self.count == 0:
            return False
        if self.skip > 0:
            self.skip -= 1
            return False
        if self.count is not None:
            self.count -= 1
        return True


class MediaBanks:
    """The banks, the default media and the current bank. Thread-safe.

    A family's module overrides _first_bank_items and _media_info_reply, and
    sets strips_name_fill when its printer keeps a written media name
    without the write's zero fill.
    """

    strips_name_fill = False

    def __init__(self, sim):
        self._sim = sim
        self._lock = threading.Lock()
        self.bank_count = sim.state.banks
        if not self.bank_count:
            raise ValueError("a printer without media banks: install its printer module "
                             "(k47_printer) before k47_media")
        self.banks = {n: {"change": 0, "items": self._first_bank_items(n),
                          "backup": first_backup(n)}
                      for n in range(1, self.bank_count + 1)}
        self.defaults = {n: first_default_items(n) for n in range(1, BASE_MEDIA + 1)}
        # The base media a "wrong_bank" fault answers in turn (a family's
        # module may have fewer).
        self.base_media = BASE_MEDIA
        self.current = 1
        self.list_length = None
        self.faults = []

    # -- answers -----------------------------------------------------------

    def d4(self, command):
        op, key = self._classify(bytes(command))
        if op is None:
            return None
        with self._lock:
            fault = next((f for f in self.faults if f.take(op)), None)
            kind = fault.kind if fault else None
            if kind == "drop":
                return printer_sim.DROP
            if kind in ("na", "bare_na", "busy", "malformed"):
                return self._refusal(kind)
            return getattr(self, "_" + op)(command, key, kind)

    @staticmethod
    def _refusal(kind):
        if kind == "na":
            return NA
        if kind == "bare_na":
            return BARE_NA
        if kind == "busy":
            return EX + b":BUSY" + END
        return b"xx?" + END

    @staticmethod
    def _classify(c):
        """(op, bank or number) of a media command; (None, None) otherwise."""
        if c == MEDIA_INFO:
            return "media_info", None
        if len(c) == 12 and c[:2] == EX and c[2:9] == bytes([8, 0, READ, 0, 0, 0, MEDIA_FUNCTION]) \
                and c[9] == 0 and c[11] in (0x00, BACKUP_MARK):
            return ("read_backup" if c[11] else "read_parameters"), c[10]
        if len(c) >= 12 and c[:2] == EX and c[4:9] == bytes([0, 0, 0, 0, MEDIA_FUNCTION]) \
                and c[9] == 0 and c[11] in (0x00, BACKUP_MARK) \
                and int.from_bytes(c[2:4], "little") == len(c) - 4:
            return ("write_backup" if c[11] else "write_parameters"), c[10]
        if len(c) == 11 and c[:9] == EX + bytes([7, 0, 0, 0, 0, 0, INITIALIZE_FUNCTION]) \
                and c[9] == 0:
            return "initialize", c[10]
        if len(c) == 11 and c[:9] == EX + bytes([7, 0, 0, 0, 0, 0, SELECT_FUNCTION]):
            return "select", c[9]
        if len(c) == 11 and c[:10] == EX + bytes([7, 0, READ, 0, 0, 0, INFO_FUNCTION,
                                                  DEFAULT_MEDIA]):
            return "default_media", c[10]
        return None, None

    def _first_bank_items(self, bank):
        return first_bank_items(bank)

    @staticmethod
    def _media_info_reply(changes):
        return k47_status.media_info_reply(changes)

    def _bump(self, bank):
        self.banks[bank]["change"] = (self.banks[bank]["change"] + 1) % 256

    def _media_info(self, command, key, kind):
        changes = bytes(self.banks[n]["change"] for n in range(1, self.bank_count + 1))
        if self.list_length is not None:
            changes = changes[:self.list_length]
        if kind == "empty":
            changes = b""
        return self._media_info_reply(changes)

    def _answered(self, bank, kind, limit):
        if kind == "wrong_bank":
            return bank % limit + 1
        return bank

    def _read_parameters(self, command, bank, kind):
        if bank not in self.banks:
            return NA
        data = b"" if kind == "empty" else record(self.banks[bank]["items"])
        answered = self._answered(bank, kind, self.bank_count)
        if kind == "wrong_bank":
            data = record(self.banks[answered]["items"])
        return HEADER + EX + b":" + bytes([0, answered, 0]) + len(data).to_bytes(2, "little") + \
            data + END

    def _read_backup(self, command, bank, kind):
        if bank not in self.banks:
            return NA
        answered = self._answered(bank, kind, self.bank_count)
        data = b"" if kind == "empty" else self.banks[answered]["backup"]
        return HEADER + EX + b":" + bytes([0, answered, BACKUP_MARK]) + \
            len(data).to_bytes(2, "little") + data + END

    def _write_parameters(self, command, bank, kind):
        if bank not in self.banks:
            return BARE_NA
        items = self.banks[bank]["items"]
        items.update(split_items(command[12:]))
        if self.strips_name_fill and NAME_ITEM in items:
            items[NAME_ITEM] = items[NAME_ITEM].rstrip(b"\x00")
        self._bump(bank)
        return OK

    def _write_backup(self, command, bank, kind):
        if bank not in self.banks:
            return BARE_NA
        self.banks[bank]["backup"] = bytes(command[12:])
        self._bump(bank)
        return OK

    def _initialize(self, command, flagged, kind):
        bank = flagged & 0x7F
        if not flagged & BACKUP_MARK or bank not in self.banks:
            return BARE_NA
        self.banks[bank]["items"] = self._first_bank_items(bank)
        self.banks[bank]["backup"] = first_backup(bank)
        self._bump(bank)
        return OK

    def _select(self, command, bank, kind):
        if bank not in self.banks or command[10] != 0x02:
            return BARE_NA
        self.current = bank
        status = getattr(self._sim, "k47_status", None)
        if status is not None:
            status.update({"bank": bank})
        return OK

    def _default_media(self, command, number, kind):
        if number not in self.defaults:
            return HEADER + EX + b":" + bytes([DEFAULT_MEDIA, number, 0, 0]) + b"NA" + END
        answered = number % self.base_media + 1 if kind == "wrong_bank" else number
        data = b"" if kind == "empty" else record(self.defaults[answered])
        return HEADER + EX + b":" + bytes([DEFAULT_MEDIA, answered]) + \
            len(data).to_bytes(2, "little") + data + END

    # -- commands ----------------------------------------------------------

    def snapshot(self):
        with self._lock:
            return {
                "current": self.current,
                "banks": {str(n): {"change": b["change"],
                                   "items": {"%02x" % i: d.hex() for i, d in b["items"].items()},
                                   "backup": b["backup"].hex()}
                          for n, b in self.banks.items()},
                "defaults": {str(n): {"%02x" % i: d.hex() for i, d in items.items()}
                             for n, items in self.defaults.items()},
            }

    @staticmethod
    def _edit(items, request):
        for item, data in request.get("items", {}).items():
            items[int(item, 16)] = bytes.fromhex(data)
        for item in request.get("remove", []):
            items.pop(int(item, 16), None)

    def edit_bank(self, request):
        with self._lock:
            bank = self.banks[int(request["bank"])]
            self._edit(bank["items"], request)
            if "backup" in request:
                bank["backup"] = bytes.fromhex(request["backup"])
            if "change" in request:
                bank["change"] = int(request["change"]) % 256
            else:
                bank["change"] = (bank["change"] + 1) % 256

    def edit_default(self, request):
        with self._lock:
            self._edit(self.defaults.setdefault(int(request["number"]), {}), request)

    def set_list_length(self, length):
        with self._lock:
            self.list_length = None if length is None else int(length)

    def clear_faults(self):
        with self._lock:
            self.faults = []

    def add_fault(self, request):
        with self._lock:
            count = request.get("count", 1)
            self.faults.append(Fault(request["op"], request["kind"], int(request.get("skip", 0)),
                                     None if count is None else int(count)))


def install(sim):
    sim.k47_media = MediaBanks(sim)
    sim.add_handler("d4", sim.k47_media.d4)


def command(sim, request):
    cmd = request.get("cmd")
    media = sim.k47_media
    if cmd == "k47_media":
        return dict(ok=True, **media.snapshot())
    if cmd == "k47_media_bank":
        media.edit_bank(request)
    elif cmd == "k47_media_default":
        media.edit_default(request)
    elif cmd == "k47_media_list":
        media.set_list_length(request.get("length"))
    elif cmd == "k47_media_fault":
        media.add_fault(request)
    elif cmd == "k47_media_clear_faults":
        media.clear_faults()
    else:
        return None
    return {"ok": True}

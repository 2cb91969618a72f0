"""End-to-end tests of the agent's periodic update and monitoring control:
the real program, the management-program peer and a simulated LAN printer
(127.0.0.5) inside nsrun's namespaces, on the fixed ports and paths.

    nsrun /usr/bin/python3 tests/e2e/agent_update_e2e_test.py --program PATH
"""

import argparse
import ctypes
import fcntl
import json
import os
import socket
import subprocess
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SIM_DIR = os.path.join(HERE, "..", "sim")
sys.path.insert(0, HERE)
sys.path.insert(0, SIM_DIR)
import agent_e2e_test as base  # noqa: E402
import mgmt_db  # noqa: E402
import mgmt_peer  # noqa: E402
import printer_sim  # noqa: E402
import k47_media  # noqa: E402
import k47_status  # noqa: E402
from pio_err import BAD_ARGUMENTS, PRINTER_OFFLINE  # noqa: E402

PROGRAM = []  # set from the command line

PRINTER_ADDRESS = "127.0.0.5"
SERIAL = "SIM0000001"
MODEL = "ZELKO VT-K4700 Series"
NOTICE_PORT = 30559
LOCK_DIRECTORY = "/var/tmp/zelko/kelmhub/tmp"

UPDATING = "Updating"


def serve_idle_k47(test):
    """A simulated K47 printer at PRINTER_ADDRESS answering idle, and the
    management program's peer; both end with the test. Returns (sim, peer)."""
    sim = printer_sim.PrinterSim(PRINTER_ADDRESS)
    printer_sim.install_module(sim, "k47_printer")
    printer_sim.install_module(sim, "k47_status")
    k47_status.script(sim, [{}])
    sim.start()
    test.addCleanup(sim.stop)
    peer = mgmt_peer.ManagementPeer()
    test.addCleanup(peer.close)
    return sim, peer


def database():
    path = os.path.join(base.WORKING_DIR, "database.db")
    if not os.path.exists(path):
        mgmt_db.create(base.WORKING_DIR)
    return path


def count_row_writes(path):
    """Counts every write to the printers table in printer_writes."""
    connection = mgmt_db.sqlite3.connect(path, timeout=10)
    try:
        connection.executescript("""
            CREATE TABLE IF NOT EXISTS printer_writes(name TEXT);
            CREATE TRIGGER IF NOT EXISTS printers_updated AFTER UPDATE ON printers
                BEGIN INSERT INTO printer_writes VALUES (new.name); END;
            CREATE TRIGGER IF NOT EXISTS printers_inserted AFTER INSERT ON printers
                BEGIN INSERT INTO printer_writes VALUES (new.name); END;""")
        connection.commit()
    finally:
        connection.close()


def row_writes(path, name):
    return mgmt_db.rows(path, "SELECT COUNT(*) FROM printer_writes WHERE name = ?", (name,))[0][0]


class NoticeListener:
    """Collects the UDP notices broadcast on the notice port."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind(("", NOTICE_PORT))
        self.socket.settimeout(0.1)
        self.notices = []
        self._stop = False
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while not self._stop:
            try:
                data, _ = self.socket.recvfrom(65535)
            except socket.timeout:
                continue
            except OSError:
                return
            self.notices.append(data.decode())

    def close(self):
        self._stop = True
        self._thread.join()
        self.socket.close()


class Session:
    """A database row, a simulated printer, the peer and one agent."""

    def __init__(self, name, identity, serial=SERIAL, model=MODEL, address=PRINTER_ADDRESS,
                 states=None, modules=()):
        self.name = name
        self.db = database()
        if address is None:
            option = mgmt_db.connection_record(mgmt_db.INTERFACE_USB,
                                               model=model[len("ZELKO "):])
            mgmt_db.insert_printer(self.db, name, serial, model, 1, option, alias="kept")
        else:
            mgmt_db.insert_lan_printer(self.db, name, serial, model, address, alias="kept")
        self.sim = self.peer = self.agent = None
        try:
            if address is not None:
                self.sim = printer_sim.PrinterSim(address)
                # The scripted K47 printer: its status moves on as a test steps it.
                printer_sim.install_module(self.sim, "k47_printer")
                printer_sim.install_module(self.sim, "k47_status")
                k47_status.script(self.sim, states or [{}])
                # Models installed later answer first (k47_media's media list).
                for module in modules:
                    printer_sim.install_module(self.sim, module)
                self.sim.start()
            self.peer = mgmt_peer.ManagementPeer()
            self.agent = base.Agent(PROGRAM[0], name.replace(" ", "%20"), "0", identity)
            self.identity = self.peer.wait_announcement(timeout_s=60)
            self.connect_publisher()
        except BaseException:
            self.close()
            raise

    def connect_publisher(self):
        """The event socket connects with the first event; events published
        before the subscription reaches the agent are lost."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            self.request("GetAttributes", id_="connect")
            try:
                self.peer.wait_publisher(timeout_s=0.5)
            except mgmt_peer.PeerError:
                continue
            # Events arrive in order: once the event of this request is
            # there, so is every earlier one.
            time.sleep(0.3)
            before = len(self.peer.events)
            self.request("GetAttributes", id_="connected")
            if base.wait_for(lambda: len(self.peer.events) > before, 5):
                return
        raise mgmt_peer.PeerError("no publisher connected")

    def close(self):
        status = self.agent.stop("exit") if self.agent is not None else 0
        if self.peer is not None:
            self.peer.close()
        if self.sim is not None:
            self.sim.stop()
        assert status == 0, "the agent ends cleanly: %r" % (status,)

    def send(self, type_, args=None, id_="r", serial=""):
        body = {"type": type_, "args": args or {}, "id": id_,
                "device": {"printerID": {"serial": serial, "name": "ignored"}}}
        return self.peer.request(self.identity, {"request": body})

    def request(self, type_, args=None, id_="r", serial=""):
        envelope = self.send(type_, args, id_, serial)
        return self.peer.reply_for(envelope, timeout_s=60).json()["reply"]

    def events(self, type_=None):
        """(topic, uuid, sequence, event) of every event so far."""
        out = []
        for topic, uuid, sequence, payload in list(self.peer.events):
            event = json.loads(payload)["event"]
            if type_ is None or event["type"] == type_:
                out.append((topic.decode(), uuid.decode(), int(sequence), event))
        return out

    def wait_event(self, type_, predicate=lambda e: True, after=0, timeout_s=30):
        found = []

        def look():
            found[:] = [e for e in self.events(type_)[after:] if predicate(e[3])]
            return bool(found)
        if not base.wait_for(look, timeout_s):
            raise AssertionError("no %s event within %s s" % (type_, timeout_s))
        return found[0]

    def lines(self):
        return base.message_lines(self.name)

    def require_status(self, real=False):
        """The printer's status as the agent answers it; when real, waits
        until the agent has decoded one (not the "Updating" placeholder)."""
        for n in range(3):
            reply = self.request("GetStatus", {"cache": not real} if n else None,
                                 id_="require-status")
            if reply["result"] != PRINTER_OFFLINE and not (
                    real and reply["args"].get("status") == UPDATING):
                return reply
        raise AssertionError("the agent reports no status of the printer: %r" % (reply,))

    def read_status(self):
        """Has the agent read and store the printer's status (forced
        updates), not the "Updating" placeholder."""
        for _ in range(3):
            reply = self.request("GetStatus", {"cache": False}, id_="read-status")
            if reply["args"].get("status") not in (None, UPDATING):
                return
        raise AssertionError("the agent read no status of the printer")


class UpdateEventsTest(unittest.TestCase):
    NAME = "Update Printer"

    @classmethod
    def setUpClass(cls):
        cls.s = Session(cls.NAME, "upd")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_a_forced_update_publishes_the_attributes_under_the_agents_topic(self):
        before = len(self.s.events("NotifyAttributes"))
        self.assertEqual(self.s.request("CleanNozzle")["type"], "CleanNozzle")
        topic, uuid, _, event = self.s.wait_event("NotifyAttributes", after=before)
        self.assertEqual(topic, "NotifyAttributes_upd")
        self.assertEqual(len(uuid), 36)
        self.assertEqual(uuid, uuid.lower())
        device = event["device"]
        self.assertEqual(device["printerID"], {"serial": SERIAL, "name": self.NAME})
        self.assertEqual(event["args"], {})
        self.assertEqual(set(device) - {"printerID"},
                         {"monitoring", "monitoringRawBit", "allowAutoMonitoring"})
        line = "notify attributes update: %d" % device["monitoringRawBit"]
        self.assertTrue(base.wait_for(lambda: line in self.s.lines()))

    def test_every_event_carries_the_next_sequence_number(self):
        before = len(self.s.events())
        for n in range(3):
            self.s.request("CheckNozzle", id_="seq%d" % n)
        # Each forced update publishes at least its attributes.
        self.assertTrue(base.wait_for(lambda: len(self.s.events()) >= before + 3))
        events = self.s.events()
        self.assertGreaterEqual(len(events), 3)
        uuids = {e[1] for e in events}
        self.assertEqual(len(uuids), 1, "one agent UUID per process")
        numbers = [e[2] for e in events]
        self.assertEqual(numbers, list(range(numbers[0], numbers[0] + len(numbers))))

    def test_a_forced_update_publishes_the_status_with_its_log_line(self):
        self.s.require_status()
        before = len(self.s.events("NotifyStatus"))
        self.s.request("CleanNozzle", id_="status-event")
        topic, _, _, event = self.s.wait_event("NotifyStatus", after=before)
        self.assertEqual(topic, "NotifyStatus_upd")
        status = event["args"]
        self.assertIsInstance(status["status"], str)
        compact = lambda v: json.dumps(v, separators=(",", ":"))
        line = "notify status: %s, statusRaw: %s, error: %s, warning: %s" % tuple(
            compact(status.get(m)) for m in ("status", "statusRaw", "error", "warning"))
        self.assertTrue(base.wait_for(lambda: line in self.s.lines()), line)



class FirstStatusTest(unittest.TestCase):
    def test_the_first_update_reports_updating_before_the_real_status(self):
        s = Session("First Status Printer", "first")
        try:
            s.require_status()
            # Events travel apart from replies: the reply may come first.
            s.wait_event("NotifyStatus")
            statuses = [e[3]["args"]["status"] for e in s.events("NotifyStatus")]
            self.assertEqual(statuses[0], UPDATING, "the placeholder comes first")
        finally:
            s.close()


class PrinterRowTest(unittest.TestCase):
    """The printers row follows the serial the printer reports."""

    NAME = "Row Update Printer"

    @classmethod
    def setUpClass(cls):
        count_row_writes(database())
        cls.s = Session(cls.NAME, "rowupd", serial="OLDSERIAL")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def row(self):
        return mgmt_db.rows(self.s.db, "SELECT printer_id, interface_type, alias FROM printers"
                            " WHERE name = ?", (self.NAME,))[0]

    def test_a_new_serial_is_written_once_and_the_other_columns_stay(self):
        self.assertEqual(self.row(), ("OLDSERIAL", 0, "kept"))
        writes = row_writes(self.s.db, self.NAME)
        self.s.request("GetStatus")
        self.assertTrue(base.wait_for(lambda: self.row()[0] == SERIAL))
        self.assertEqual(self.row(), (SERIAL, 0, "kept"))
        self.assertEqual(row_writes(self.s.db, self.NAME), writes + 1)
        # Nothing changed since: further updates leave the row alone.
        for n in range(3):
            self.s.request("GetStatus", id_="again%d" % n)
        self.assertEqual(row_writes(self.s.db, self.NAME), writes + 1)


class HeldDatabaseTest(unittest.TestCase):
    """The management program keeps a write transaction open (an UPDATE done,
    its COMMIT not yet): the agent's reads of the printer's row go on, so a
    request is served meanwhile; the agent's own write of the row waits its
    busy time, fails with its log line, and is made by an update after the
    commit."""

    NAME = "Held Database Printer"

    @classmethod
    def setUpClass(cls):
        # A serial the printer does not report: every update rewrites it.
        cls.s = Session(cls.NAME, "held", serial="STALESERIAL")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def row(self):
        return mgmt_db.rows(self.s.db, "SELECT printer_id, alias FROM printers WHERE name = ?",
                            (self.NAME,))[0]

    def new_lines(self, before, prefix):
        return [l for l in self.s.lines()[before:] if l.startswith(prefix)]

    def test_requests_are_served_while_the_management_program_holds_a_write(self):
        before = len(self.s.lines())
        connection = mgmt_db.sqlite3.connect(self.s.db, timeout=10, isolation_level=None)
        try:
            connection.execute("BEGIN")
            connection.execute("UPDATE printers SET alias = 'held' WHERE name = ?", (self.NAME,))
            # The first update may answer the placeholder; a real status
            # follows within three reads, each with the printer's record.
            for n in range(3):
                reply = self.s.request("GetStatus", {"cache": False}, id_="held%d" % n)
                self.assertEqual(reply["result"], 0, reply)
                if reply["args"].get("status") not in (None, UPDATING):
                    break
            else:
                self.fail("no status of the printer while the database was held: %r" % reply)
            self.assertEqual(self.new_lines(before, "Error: Cannot open Database"), [])
            self.assertTrue(base.wait_for(
                lambda: self.new_lines(before, "Error: Cannot write Database"), 30),
                "the agent's write of its row failed after its busy time")
            connection.execute("COMMIT")
        finally:
            connection.close()
        self.assertEqual(self.row(), ("STALESERIAL", "held"))
        self.s.request("GetStatus", {"cache": False}, id_="committed")
        self.assertTrue(base.wait_for(lambda: self.row() == (SERIAL, "held"), 30), self.row())


class NoticeTest(unittest.TestCase):
    NAME = "Notice Printer"

    def test_a_bank_change_gives_exactly_one_bank_notice(self):
        listener = NoticeListener()
        s = Session(self.NAME, "notice", states=[{"bank": 1}, {"bank": 2}])
        try:
            s.require_status(real=True)
            s.request("GetStatus", id_="settled")
            settled = len(listener.notices)
            k47_status.step(s.sim)
            for n in range(3):
                s.request("GetStatus", id_="after-change-%d" % n)
            expected = ('<?xml version="1.0" encoding="utf-8"?><data><serial>%s</serial>'
                        '<currentBankNo>2</currentBankNo></data>' % SERIAL)
            self.assertTrue(base.wait_for(lambda: expected in listener.notices))
            time.sleep(0.5)  # a second notice would come from the same update
            # (a notice of the first update may still arrive after "settled")
            banks = [n for n in listener.notices[settled:] if "<currentBankNo>2<" in n]
            self.assertEqual(banks, [expected])
        finally:
            s.close()
            listener.close()


class MediaNoticeTest(unittest.TestCase):
    NAME = "Media Notice Printer"

    def test_changed_media_give_one_event_and_one_notice_listing_the_same_banks(self):
        listener = NoticeListener()
        s = Session(self.NAME, "media", modules=["k47_media"])
        try:
            s.require_status(real=True)
            # The first updates read every bank; the list they keep is the
            # one the panel changes below are compared with.
            s.request("GetMediaInfo", {"no": [1], "cache": False}, id_="settle")
            before = len(s.events("NotifyMedia"))
            settled = len(listener.notices)
            for bank in (1, 12):
                answer = k47_media.command(s.sim, {"cmd": "k47_media_bank", "bank": bank})
                self.assertTrue(answer["ok"], answer)
            s.request("GetMediaInfo", {"no": [1], "cache": False}, id_="media-changed")
            # Only the two banks changed; the first update's event of every
            # bank may still arrive after "before".
            _, _, _, event = s.wait_event("NotifyMedia",
                                          lambda e: e["args"].get("media") == [1, 12],
                                          after=before)
            self.assertTrue(event["args"]["utc"])
            expected = ('<?xml version="1.0" encoding="utf-8"?><data><serial>%s</serial>'
                        '<updatedMediaNo>1,12</updatedMediaNo></data>' % SERIAL)
            self.assertTrue(base.wait_for(lambda: expected in listener.notices), expected)
            self.assertIn("notify media update: [1,12]", s.lines())
            time.sleep(0.5)  # a second notice would come from the same update
            # (the first update's notice of every bank may still arrive after "settled")
            media = [n for n in listener.notices[settled:] if "updatedMediaNo>1,12<" in n]
            self.assertEqual(media, [expected])
        finally:
            s.close()
            listener.close()


class Semaphore:
    """A named POSIX semaphore, as the management program makes it."""

    _libc = ctypes.CDLL(None, use_errno=True)
    _libc.sem_open.restype = ctypes.c_void_p
    _libc.sem_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
    _libc.sem_close.argtypes = [ctypes.c_void_p]
    _libc.sem_unlink.argtypes = [ctypes.c_char_p]

    def __init__(self, name):
        self.name = name.encode()
        self.handle = self._libc.sem_open(self.name, os.O_CREAT, 0o666, 1)
        if not self.handle:
            raise OSError(ctypes.get_errno(), "sem_open")

    def close(self):
        self._libc.sem_close(self.handle)
        self._libc.sem_unlink(self.name)


class PrinterLockTest(unittest.TestCase):
    """A USB printer outside the auto-monitoring models is monitored only
    while the management program lets it."""

    NAME = "Locked Printer"
    KEY = "LOCKKEY1"

    @classmethod
    def setUpClass(cls):
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/dev/shm"],
                       check=True)
        os.makedirs(LOCK_DIRECTORY, exist_ok=True)
        cls.s = Session(cls.NAME, "locked", serial=cls.KEY, model="ZELKO VT-X9 Series",
                        address=None)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def open_attempts(self):
        return sum(1 for l in self.s.lines() if l.startswith("open failed: " + self.NAME))

    def monitoring(self, wanted, after):
        return self.s.wait_event("NotifyAttributes", lambda e: e["device"]["monitoring"] == wanted,
                                 after=after)

    def updates_on_request(self):
        """Whether "GetStatus" runs its own update, which it does only while
        the monitor is not running."""
        before = self.open_attempts()
        self.assertEqual(self.s.request("GetStatus")["type"], "GetStatus")
        return self.open_attempts() > before

    def test_an_empty_file_at_the_semaphores_name_leaves_the_agent_answering(self):
        # Any user may make files in /dev/shm; here nobody leaves an empty
        # one at the printer semaphore's name while the lock file is held.
        planted = "/dev/shm/sem.Global_KelmAPILock_" + self.KEY
        lock_file = open(os.path.join(LOCK_DIRECTORY, "KelmAPILockFile_" + self.KEY), "w")
        try:
            fcntl.lockf(lock_file, fcntl.LOCK_EX)
            subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                            "truncate", "-s", "0", planted], check=True)
            self.assertEqual(os.stat(planted).st_size, 0)
            # Not monitored, so the request runs an update through the lock.
            attempts = self.open_attempts()
            self.assertEqual(self.s.request("GetStatus", id_="planted")["type"], "GetStatus")
            self.assertGreater(self.open_attempts(), attempts)
            self.assertIsNone(self.s.agent.process.poll(), "the agent lives on")
            self.assertEqual(self.s.request("GetAttributes", id_="planted-after")["result"], 0)
        finally:
            lock_file.close()
            if os.path.lexists(planted):
                os.unlink(planted)

    def test_the_lock_pauses_and_resumes_monitoring(self):
        started_at = len(self.s.events("NotifyAttributes"))
        self.assertEqual(self.s.request("StartPrinter")["result"], 0)
        # Without the management program's claim the first check pauses.
        self.monitoring(False, started_at)
        # The check publishes before the monitor takes the pause.
        self.assertTrue(base.wait_for(self.updates_on_request, 10), "paused")

        # The management program holds the lock file and publishes its semaphore.
        semaphore = Semaphore("/Global_KelmAPILock_" + self.KEY)
        lock_file = open(os.path.join(LOCK_DIRECTORY, "KelmAPILockFile_" + self.KEY), "w")
        try:
            fcntl.lockf(lock_file, fcntl.LOCK_EX)
            resumed_at = len(self.s.events("NotifyAttributes"))
            attempts = self.open_attempts()
            self.monitoring(True, resumed_at)
            self.assertTrue(base.wait_for(lambda: self.open_attempts() > attempts, 20),
                            "the resumed monitor updates the printer again")
        finally:
            lock_file.close()
            semaphore.close()
        self.monitoring(False, len(self.s.events("NotifyAttributes")))
        self.assertTrue(base.wait_for(self.updates_on_request, 10), "paused again")
        self.assertEqual(self.s.request("EndPrinter")["result"], 0)


class StartStopTest(unittest.TestCase):
    NAME = "Start Stop Printer"

    @classmethod
    def setUpClass(cls):
        cls.s = Session(cls.NAME, "startstop")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_two_hundred_stops_and_starts_back_to_back(self):
        envelopes = []
        for n in range(200):
            envelopes.append(self.s.send("EndPrinter", id_="end%d" % n))
            envelopes.append(self.s.send("StartPrinter", id_="start%d" % n))
        results = [self.s.peer.reply_for(e, timeout_s=120).json()["reply"]["result"]
                   for e in envelopes]
        self.assertEqual(results, [0] * 400)
        self.assertNotIn("monitoring object create failed: " + self.NAME, self.s.lines())
        # Still answering on both runners.
        self.assertNotEqual(self.s.request("SetMediaUsage", id_="after")["result"],
                            BAD_ARGUMENTS)
        self.assertEqual(self.s.request("GetAttributes", id_="attributes")["result"], 0)
        self.assertEqual(self.s.request("EndPrinter", id_="last")["result"], 0)


class BadContentTest(unittest.TestCase):
    """Request content an operation cannot use is answered -1, once."""

    NAME = "Content Printer"
    CASES = [
        ("SetTime", {"year": "2025", "month": 3, "day": 14, "hour": 10, "minute": 20,
                     "second": 30}),
        ("SetMediaFeed", {"no": "1", "dataLength": 1, "printLength": 1}),
        ("SetPrinterFriendlyName", {"friendlyName": 5}),
        ("SetCurrentMedia", {"current": "4"}),
        ("SetMedia", {"51": {}}),
        ("SetMediaRemain", {"51": {}}),
        ("GetDefaultMediaInfo", {"baseMedia": ["x"]}),
        ("GetMediaInfo", {"no": 5}),
        ("GetMediaInfoISV", {"no": []}),
        ("GetHistoryInfo", {"history": 5}),
    ]

    @classmethod
    def setUpClass(cls):
        # With the media banks, so the media operations reach their content.
        cls.s = Session(cls.NAME, "content", modules=["k47_media"])

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_each_handler_answers_bad_content_with_bad_arguments(self):
        # Operations for idle printers only look at their content once the
        # agent knows the printer is idle.
        self.s.require_status(real=True)
        for command, args in self.CASES:
            with self.subTest(command=command):
                reply = self.s.request(command, args, id_="bad-" + command)
                self.assertEqual((reply["id"], reply["result"]), ("bad-" + command, BAD_ARGUMENTS))

    def test_a_type_error_inside_an_operation_is_answered_bad_arguments(self):
        # A non-number in the bank list of cached media information fails
        # inside the operation, once the cache holds something.
        self.s.require_status(real=True)
        self.assertEqual(self.s.request("GetMediaInfo", {"no": "all"}, id_="media-all")["result"], 0)
        reply = self.s.request("GetMediaInfo", {"no": [1, "x"]}, id_="media-bad")
        self.assertEqual((reply["id"], reply["result"]), ("media-bad", BAD_ARGUMENTS))

    def test_every_request_gets_exactly_one_reply(self):
        sent = {}
        commands = [c for c, _ in self.CASES] + [
            "StartPrinter", "GetStatus", "GetAttributes", "EndPrinter", "Command",
            "GetAvailable3LayersMedia", "CleanNozzle", "NoSuchCommand"]
        for n, command in enumerate(commands):
            args = dict(self.CASES).get(command, {"cache": [1]})
            sent["one-%d" % n] = self.s.send(command, args, id_="one-%d" % n)
        for envelope in sent.values():
            self.s.peer.reply_for(envelope, timeout_s=60)
        # A last request on each runner: whatever came before it has been answered.
        self.s.request("SetMasterPC", id_="one-last")
        self.s.request("GetAttributes", id_="one-last-2")
        ids = [r.json()["reply"]["id"] for r in list(self.s.peer.replies)
               if r.json().get("reply", {}).get("id", "").startswith("one-")]
        self.assertEqual(sorted(ids), sorted(list(sent) + ["one-last", "one-last-2"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM.append(args.program)
    base.PROGRAMS.append(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

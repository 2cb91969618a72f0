"""End-to-end tests of the agent programs: start-up, the request pipeline and
shutdown, with the management-program peer on the fixed ports.

Runs inside nsrun's namespaces:

    nsrun /usr/bin/python3 tests/e2e/agent_e2e_test.py --program PATH [--program PATH ...]

The first program is the one most tests drive; every program gets the
start-up and shutdown tests.
"""

import argparse
import datetime
import glob
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim"))
import mgmt_db  # noqa: E402
import mgmt_peer  # noqa: E402
from pio_err import (BAD_ARGUMENTS, BAD_COMMAND, NO_DATA, NOT_OPEN,  # noqa: E402
                     PRINTER_NOT_EXISTS, PRINTER_OFFLINE, SERVER_BUSY)

WORKING_DIR = "/usr/local/share/Zelko/Corvane/"
PROGRAMS = []  # set from the command line


def log_dir(name, working_dir=WORKING_DIR):
    return os.path.join(working_dir, "log", name)


def day_log(name, day):
    return os.path.join(log_dir(name), day.isoformat() + ".log")


def log_files(name, working_dir=WORKING_DIR):
    """The printer's dated log files, oldest first. The agent names its log
    by the day it started, so a run across midnight goes on writing to the
    file of the day before: a test reads every one, never just today's."""
    return sorted(glob.glob(os.path.join(
        log_dir(name, working_dir), "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9].log")))


class Agent:
    """One agent process; it runs while its standard input stays open."""

    def __init__(self, program, *args, env=None):
        self.args = list(args)
        self.process = subprocess.Popen([program] + self.args, stdin=subprocess.PIPE, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def send_line(self, line):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()

    def stop(self, line=None, timeout_s=30):
        """Ends the agent (a line, or end of input) and returns its exit status."""
        if self.process.returncode is None:
            if line is not None:
                self.send_line(line)
            self.process.stdin.close()
        try:
            self.process.wait(timeout_s)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return "hung"
        return self.process.returncode


def wait_for(predicate, timeout_s=10):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode(errors="replace")
    except FileNotFoundError:
        return ""


def zone_with_midnight_in(seconds):
    """A POSIX time zone whose local midnight comes the given number of
    seconds from now, and that moment (time.time())."""
    midnight = int(time.time()) + seconds
    behind_utc = midnight % 86400  # local time is UTC - behind_utc
    zone = "XXX+%d:%02d:%02d" % (behind_utc // 3600, behind_utc // 60 % 60, behind_utc % 60)
    return zone, midnight


def log_text(name):
    return "".join(read(path) for path in log_files(name))


def messages_of(name, function, working_dir=WORKING_DIR):
    """The messages of the printer's log written under the function name."""
    lines = [line.split("\t", 3) for path in log_files(name, working_dir)
             for line in read(path).splitlines()]
    # Fields: process, time, function:line, message.
    return [fields[3] for fields in lines
            if len(fields) == 4 and fields[2].rsplit(":", 1)[0] == function]


def message_lines(name):
    """The message field of every line of the printer's log, in order."""
    return [line.split("\t", 3)[3] for line in log_text(name).splitlines()
            if line.count("\t") >= 3]


class StartAndStopTest(unittest.TestCase):
    def test_missing_arguments_give_exit_status_255(self):
        for program in PROGRAMS:
            for args in ([], ["OnlyName"]):
                result = subprocess.run([program] + args, stdin=subprocess.DEVNULL,
                                        capture_output=True, timeout=30)
                self.assertEqual(result.returncode, 255, (program, args))

    def test_every_program_announces_itself_and_ends_on_exit(self):
        for program in PROGRAMS:
            with self.subTest(program=os.path.basename(program)):
                name = "Start " + os.path.basename(program)
                with mgmt_peer.ManagementPeer() as peer:
                    agent = Agent(program, name.replace(" ", "%20"), "0", "agent-id")
                    self.assertEqual(peer.wait_announcement(), b"agent-id")
                    self.assertEqual(agent.stop("ExIt"), 0)
                lines = message_lines(name)
                self.assertIn("VerrinAgent " + name + " accept request in agent-id", lines)
                tail = lines[lines.index("VerrinAgent start"):]
                self.assertEqual([l for l in tail if l in ("exit", "VerrinAgent quiting...",
                                                          "VerrinAgent end")],
                                 ["exit", "VerrinAgent quiting...", "VerrinAgent end"])
                self.assertTrue(os.path.exists(log_files(name)[-1][:-4] + "w.log"))

    def test_end_of_input_shuts_down_without_the_exit_line(self):
        with mgmt_peer.ManagementPeer() as peer:
            agent = Agent(PROGRAMS[0], "Eof", "0")
            self.assertEqual(peer.wait_announcement(), b"Eof", "the identity defaults to the name")
            self.assertEqual(agent.stop(), 0)
        lines = message_lines("Eof")
        self.assertNotIn("exit", lines)
        self.assertEqual(lines[-2:], ["VerrinAgent quiting...", "VerrinAgent end"])

    def test_a_run_across_midnight_goes_on_in_the_log_of_its_first_day(self):
        # The log moves every 24 hours from start, not at midnight. The agent
        # opens its log before it announces itself: an agent announced after
        # midnight (a slow start) is tried again with midnight further off.
        for lead_s in (5, 20, 60):
            shutil.rmtree(log_dir("Midnight"), ignore_errors=True)
            zone, midnight = zone_with_midnight_in(lead_s)
            peer = mgmt_peer.ManagementPeer()
            agent = Agent(PROGRAMS[0], "Midnight", "0", env=dict(os.environ, TZ=zone))
            identity = peer.wait_announcement(lead_s + 30)
            if time.time() < midnight:
                break
            self.assertEqual(agent.stop("exit"), 0)
            peer.close()
        else:
            self.fail("in three tries no agent announced itself before its midnight")
        with peer:
            time.sleep(max(0, midnight + 1 - time.time()))
            envelope = peer.request(identity, {"request": {"type": "NoSuchCommand", "args": {},
                                                           "id": "after-midnight"}})
            self.assertEqual(peer.reply_for(envelope).json()["reply"]["result"], BAD_COMMAND)
            self.assertEqual(agent.stop("exit"), 0)
        files = log_files("Midnight")
        self.assertEqual(len(files), 1, files)
        lines = [line.split("\t") for line in read(files[0]).splitlines()]
        first_day = lines[0][1].split(" ")[0]
        self.assertEqual(os.path.basename(files[0]), first_day + ".log")
        self.assertLess(first_day, lines[-1][1].split(" ")[0], "the run went past midnight")
        self.assertIn("error: bad request NoSuchCommand", [line[3] for line in lines])
        self.assertEqual(lines[-1][3], "VerrinAgent end")

    def test_an_identity_zeromq_cannot_route_ends_start_up(self):
        for identity in ("", "x" * 256):
            result = subprocess.run([PROGRAMS[0], "Bad", "0", identity], stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=30)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(b"identity", result.stderr)

    def test_rotation_keeps_the_forty_newest_log_files(self):
        os.makedirs(log_dir("Rotate"), exist_ok=True)
        for day in range(1, 46):
            open(os.path.join(log_dir("Rotate"), "2001-01-%02d.log" % day), "w").close()
        started = datetime.date.today()
        with mgmt_peer.ManagementPeer() as peer:
            agent = Agent(PROGRAMS[0], "Rotate", "0")
            peer.wait_announcement()
            self.assertEqual(agent.stop(), 0)
        ended = datetime.date.today()
        logs = sorted(glob.glob(os.path.join(log_dir("Rotate"), "*.log")))
        self.assertEqual(len(logs), 40)
        # The agent's own log is named for the day it started.
        self.assertTrue({day_log("Rotate", started), day_log("Rotate", ended)} & set(logs), logs)
        self.assertNotIn(os.path.join(log_dir("Rotate"), "2001-01-07.log"), logs)
        self.assertIn(os.path.join(log_dir("Rotate"), "2001-01-08.log"), logs)


class PipelineTest(unittest.TestCase):
    NAME = "Pipeline Printer"

    @classmethod
    def setUpClass(cls):
        cls.peer = mgmt_peer.ManagementPeer()
        cls.agent = Agent(PROGRAMS[0], "Pipeline%20Printer", "17", "pipe")
        cls.identity = cls.peer.wait_announcement()

    @classmethod
    def tearDownClass(cls):
        status = cls.agent.stop("exit")
        cls.peer.close()
        assert status == 0, "the agent ends cleanly: %r" % (status,)

    def reply(self, payload):
        envelope = self.peer.request(self.identity, payload)
        return self.peer.reply_for(envelope).json()

    def request(self, type_, args=None, printer=True, id_="r"):
        body = {"type": type_, "args": args or {}, "id": id_}
        if printer:
            body["device"] = {"printerID": {"serial": "SER1", "name": "ignored"}}
        return self.reply({"request": body})

    def test_unknown_type_is_a_bad_command(self):
        reply = self.request("NoSuchCommand")["reply"]
        self.assertEqual(reply["result"], BAD_COMMAND)
        self.assertEqual(reply["printerID"], {"serial": "SER1", "name": self.NAME},
                         "replies carry the agent's printer name")
        self.assertTrue(wait_for(lambda: "error: bad request NoSuchCommand"
                                 in message_lines(self.NAME)))

    def test_text_that_does_not_parse_gets_an_empty_object(self):
        self.assertEqual(self.reply("this is not JSON"), {})
        self.assertEqual(self.reply("exit"), {}, "the text exit does not stop the parser")
        self.assertEqual(self.request("NoSuchCommand")["reply"]["result"], BAD_COMMAND)

    def test_a_request_of_type_exit_is_a_bad_command_and_stops_nothing(self):
        self.assertEqual(self.request("exit")["reply"]["result"], BAD_COMMAND)
        self.assertEqual(self.request("SetTime")["reply"]["result"], PRINTER_NOT_EXISTS,
                         "the first runner still serves")

    def test_a_request_without_printer_is_about_the_agents_printer(self):
        reply = self.request("SetTime", printer=False)["reply"]
        self.assertEqual((reply["result"], reply["printerID"]),
                         (PRINTER_NOT_EXISTS, {"serial": "", "name": self.NAME}))

    def test_standard_input_requests_run_without_reply(self):
        before = len(self.peer.replies)
        results = lambda: [l for l in message_lines(self.NAME)
                           if l.startswith("Request: SetTime result: ")]
        done = len(results())  # counted before the line can run
        self.agent.send_line(json.dumps({"request": {
            "type": "SetTime", "args": {}, "device": {"printerID": {"serial": "S", "name": "n"}},
            "id": "from-stdin"}}))
        self.agent.send_line("")
        self.assertTrue(wait_for(lambda: len(results()) > done))
        # A request behind it is answered, the line itself never.
        self.assertEqual(self.request("SetTime", id_="after")["reply"]["id"], "after")
        ids = [r.json().get("reply", {}).get("id") for r in self.peer.replies[before:]]
        self.assertNotIn("from-stdin", ids)

    def test_passwords_never_reach_the_log(self):
        self.request("SetMasterPC", {"password": "open-sesame"})
        self.assertNotIn("open-sesame", log_text(self.NAME))
        self.assertTrue(any(l.startswith("recv: ") for l in message_lines(self.NAME)))


class AgentSession:
    """A management peer and one agent for a test class; requests as SER1."""

    NAME = None
    SERIAL = "SER1"

    @classmethod
    def start_agent(cls, wire_name, identity):
        cls.peer = mgmt_peer.ManagementPeer()
        cls.agent = Agent(PROGRAMS[0], wire_name, "17", identity)
        cls.identity = cls.peer.wait_announcement()

    @classmethod
    def stop_agent(cls):
        status = cls.agent.stop("exit")
        cls.peer.close()
        assert status == 0, "the agent ends cleanly: %r" % (status,)

    def request(self, type_, args=None, serial=None, id_="r"):
        body = {"type": type_, "args": args or {}, "id": id_,
                "device": {"printerID": {"serial": self.SERIAL if serial is None else serial,
                                         "name": "ignored"}}}
        envelope = self.peer.request(self.identity, {"request": body})
        return self.peer.reply_for(envelope).json()["reply"]


class WithoutFacadeTest(AgentSession, unittest.TestCase):
    """A printer without a printers-table row has no facade until a command makes one."""

    NAME = "Facadeless Printer"

    @classmethod
    def setUpClass(cls):
        cls.start_agent("Facadeless%20Printer", "facadeless")

    @classmethod
    def tearDownClass(cls):
        cls.stop_agent()

    def test_commands_answer_without_facade_until_command_makes_one(self):
        before = [
            ("SetTime", {}, PRINTER_NOT_EXISTS), ("GetMediaInfo", {}, PRINTER_NOT_EXISTS),
            ("GatherPrinterInfo", {}, PRINTER_NOT_EXISTS),
            ("GetAttributes", {}, PRINTER_NOT_EXISTS),
            ("GetAvailable3LayersMedia", {}, PRINTER_NOT_EXISTS),
            ("GetStatus", {"cache": True}, PRINTER_OFFLINE),
            ("EndPrinter", {}, 0), ("bad_command", {}, BAD_COMMAND),
        ]
        for command, args, result in before:
            with self.subTest(command=command):
                reply = self.request(command, args, id_=command)
                self.assertEqual((reply["type"], reply["result"], reply["id"]),
                                 (command, result, command))
        # "Command" makes the facade; the printer it names cannot be opened.
        self.assertEqual(self.request("Command")["result"], NOT_OPEN)
        self.assertEqual(self.request("SetTime")["result"], NOT_OPEN)
        attributes = self.request("GetAttributes")
        self.assertEqual(attributes["result"], 0)
        self.assertIn("monitoringRawBit", attributes["args"])


def create_printer_row(name, serial, model, media_id):
    """The management program's database with one printers row."""
    path = os.path.join(WORKING_DIR, "database.db")
    connection = sqlite3.connect(path)
    try:
        connection.executescript("""
            CREATE TABLE printers(name TEXT PRIMARY KEY, printer_id TEXT, model TEXT,
                                  interface_type INTEGER, option BLOB, media_id BLOB,
                                  alias TEXT);""")
        connection.execute("INSERT INTO printers(name, printer_id, model, interface_type,"
                           " media_id) VALUES (?, ?, ?, 0, ?)",
                           (name, serial, model, media_id))
        connection.commit()
    finally:
        connection.close()
    return path


class RegisteredPrinterTest(AgentSession, unittest.TestCase):
    """A printers-table row for the agent's name registers the facade at start."""

    NAME = "Row Printer"
    SERIAL = "ROWKEY1"

    @classmethod
    def setUpClass(cls):
        cls.database = create_printer_row(cls.NAME, cls.SERIAL, "SC-F1000", b"\x0a")
        cls.start_agent("Row%20Printer", "row")

    @classmethod
    def tearDownClass(cls):
        cls.stop_agent()
        os.unlink(cls.database)

    def test_a_cached_status_is_asked_for_before_any_update(self):
        reply = self.request("GetStatus", {"cache": True})
        self.assertEqual((reply["result"], reply["args"]), (PRINTER_OFFLINE, {}))

    def test_the_request_serial_must_match_the_registered_key(self):
        for serial, found in (("OTHER", False), ("", True), (self.SERIAL, True)):
            with self.subTest(serial=serial):
                result = self.request("SetTime", serial=serial)["result"]
                if found:
                    self.assertNotEqual(result, PRINTER_NOT_EXISTS)
                else:
                    self.assertEqual(result, PRINTER_NOT_EXISTS)

    def test_three_layer_media_comes_from_the_row(self):
        reply = self.request("GetAvailable3LayersMedia")
        self.assertEqual(reply["result"], 0)
        self.assertIn("Available3LayersMedia", reply["args"])

    def test_monitoring_starts_once_and_stops_without_a_start(self):
        steps = [("EndPrinter", 0), ("StartPrinter", 0), ("StartPrinter", BAD_ARGUMENTS),
                 ("EndPrinter", 0), ("StartPrinter", 0), ("EndPrinter", 0)]
        self.assertEqual([(c, self.request(c, id_=c)["result"]) for c, _ in steps], steps)
        self.assertEqual(message_lines(self.NAME).count(
            "monitoring object create failed: " + self.NAME), 1)

    def test_a_running_monitor_updates_on_the_first_runner_and_shutdown_stops_it(self):
        opens = lambda: message_lines(self.NAME).count("open failed: " + self.NAME +
                                                       " error: PIOErr::NotOpen")
        before = opens()
        self.assertEqual(self.request("StartPrinter")["result"], 0)
        self.assertTrue(wait_for(lambda: opens() > before, timeout_s=20),
                        "the monitor's update task tries the printer")
        # Left running: the class's shutdown must stop it and still end cleanly.


class SilentPrinterTest(AgentSession, unittest.TestCase):
    """A registered printer of the program's family that never answers
    (nothing at its address), so its media data stay empty."""

    NAME = "Silent Printer"
    SERIAL = "SILENT1"

    @classmethod
    def setUpClass(cls):
        cls.database = mgmt_db.create(WORKING_DIR)
        mgmt_db.insert_lan_printer(cls.database, cls.NAME, cls.SERIAL, "ZELKO VT-K4700 Series",
                                   "127.0.0.7")
        cls.start_agent("Silent%20Printer", "silent")

    @classmethod
    def tearDownClass(cls):
        cls.stop_agent()
        os.unlink(cls.database)

    def test_media_data_being_collected_are_busy_only_while_the_monitor_runs(self):
        media = lambda: self.request("GetMediaInfo", {"no": [1]}, id_="media")["result"]
        self.assertEqual(media(), NO_DATA)
        self.assertEqual(self.request("StartPrinter")["result"], 0)
        self.assertEqual(media(), SERVER_BUSY)
        self.assertEqual(self.request("EndPrinter")["result"], 0)
        self.assertEqual(media(), NO_DATA)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", action="append", required=True)
    args, rest = parser.parse_known_args()
    PROGRAMS.extend(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

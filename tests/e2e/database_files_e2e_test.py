"""End-to-end tests of SQLite's own files beside the agent's database: a
FIFO that another user has planted in the working directory at the name of
the rollback journal, or of the WAL of a database the management program
has put in WAL mode. The real program, the management-program peer and a
simulated LAN printer (127.0.0.5) inside nsrun's namespaces.

    nsrun /usr/bin/python3 tests/e2e/database_files_e2e_test.py --program PATH
"""

import argparse
import os
import stat
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "sim"))
import agent_e2e_test as base  # noqa: E402
import agent_update_e2e_test as update  # noqa: E402
import mgmt_db  # noqa: E402
import mgmt_peer  # noqa: E402
from pio_err import OK, PRINTER_OFFLINE  # noqa: E402

PROGRAM = []  # set from the command line

DATABASE = os.path.join(base.WORKING_DIR, "database.db")
ACCESS_LOG = os.path.join(base.WORKING_DIR, "DBLOG", "db.log")
# Only a guard: a sound agent announces itself at once.
ANNOUNCE_GUARD_S = 30
# The printer library's line when it cannot read the printer's row, and
# SQLite's text for a database that cannot be opened.
CANNOT_READ = "Error: Cannot read Database"
CANNOT_OPEN = "unable to open database file"


def fresh_database(name, wal):
    """database.db with the printer's row and nothing beside it."""
    mgmt_db.create_fresh(base.WORKING_DIR, wal)
    mgmt_db.insert_lan_printer(DATABASE, name, update.SERIAL, update.MODEL,
                               update.PRINTER_ADDRESS)


def release(fifo):
    """Opens the FIFO's other end, so that an open waiting on it returns."""
    try:
        os.close(os.open(fifo, os.O_RDWR | os.O_NONBLOCK))
    except OSError:
        pass


def access_log():
    return base.read(ACCESS_LOG)


class PlantedFifoTest(unittest.TestCase):
    def setUp(self):
        os.makedirs(os.path.dirname(ACCESS_LOG), exist_ok=True)
        self.sim, self.peer = update.serve_idle_k47(self)

    def request(self, type_, args=None, id_="r"):
        body = {"type": type_, "args": args or {}, "id": id_,
                "device": {"printerID": {"serial": "", "name": "ignored"}}}
        envelope = self.peer.request(self.identity, {"request": body})
        return self.peer.reply_for(envelope, timeout_s=60).json()["reply"]

    def start_with_fifo_at(self, suffix, wal):
        """The agent of a printer of its own, started with a FIFO at the
        database's name with suffix."""
        self.name = "Fifo%s Printer" % suffix
        fresh_database(self.name, wal)
        self.log_start = len(access_log())
        fifo = DATABASE + suffix
        os.mkfifo(fifo, 0o666)
        # Whatever happens, nobody stays waiting on the FIFO.
        self.addCleanup(lambda: os.path.lexists(fifo) and os.unlink(fifo))
        self.addCleanup(release, fifo)
        agent = base.Agent(PROGRAM[0], self.name.replace(" ", "%20"), "0", "fifo")
        self.addCleanup(lambda: self.assertEqual(agent.stop("exit"), 0))
        self.addCleanup(release, fifo)
        try:
            self.identity = self.peer.wait_announcement(timeout_s=ANNOUNCE_GUARD_S)
        except mgmt_peer.PeerError:
            self.fail("the agent did not announce itself with a FIFO at " + fifo)
        return fifo

    def check_failure_then_row(self, fifo):
        reply = self.request("GetStatus", {"cache": False}, id_="with-fifo")
        self.assertEqual(reply["result"], PRINTER_OFFLINE, reply["args"].get("status"))
        self.assertIn(CANNOT_READ, base.message_lines(self.name))
        self.assertIn(CANNOT_OPEN, access_log()[self.log_start:])
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO is left where it is")

        failures = base.message_lines(self.name).count(CANNOT_READ)
        os.unlink(fifo)
        reply = self.request("GetStatus", {"cache": False}, id_="fifo-gone")
        self.assertEqual(reply["result"], OK, reply["args"])
        self.assertIn("status", reply["args"])
        self.assertEqual(base.message_lines(self.name).count(CANNOT_READ), failures)

    def test_a_fifo_at_the_rollback_journal_fails_the_read_of_the_row_until_it_goes(self):
        self.check_failure_then_row(self.start_with_fifo_at("-journal", wal=False))

    def test_a_fifo_at_the_wal_fails_the_read_of_the_row_until_it_goes(self):
        self.check_failure_then_row(self.start_with_fifo_at("-wal", wal=True))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM.append(args.program)
    base.PROGRAMS.append(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

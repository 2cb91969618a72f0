"""End-to-end tests of the agent on a database that the management program
keeps in WAL mode, where SQLite keeps every connection's locks on the
shared-memory file "database.db-shm": the agent's write of a printer's row
beside its own reads, and several agents on one database at once. The real
program, the management-program peer and simulated LAN printers
(127.0.0.x) inside nsrun's namespaces.

    nsrun /usr/bin/python3 tests/e2e/wal_database_e2e_test.py --program PATH
"""

import argparse
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "sim"))
import agent_e2e_test as base  # noqa: E402
import mgmt_db  # noqa: E402
import mgmt_peer  # noqa: E402
import printer_sim  # noqa: E402
import k47_status  # noqa: E402

PROGRAM = []  # set from the command line

DATABASE = os.path.join(base.WORKING_DIR, "database.db")
MODEL = "ZELKO VT-K4700 Series"
# Only guards: a sound agent answers and writes far sooner.
REPLY_GUARD_S = 60
ROW_GUARD_S = 60
# How often the management program's writer tries while it waits.
WRITER_PAUSE_S = 0.01
# The agents of the test of several at once, each with its own printer.
AGENT_COUNT = 12


def wal_database(rows):
    """database.db in WAL mode holding rows (name, serial, address), with
    nothing beside it; no connection stays open."""
    mgmt_db.create_fresh(base.WORKING_DIR, wal=True)
    for name, serial, address in rows:
        mgmt_db.insert_lan_printer(DATABASE, name, serial, MODEL, address)


def serial_of(name):
    return mgmt_db.rows(DATABASE, "SELECT printer_id FROM printers WHERE name = ?", (name,))[0][0]


def k47_printer(test, address, serial, modules=()):
    """An idle simulated K47 printer at address reporting serial; it ends
    with the test."""
    sim = printer_sim.PrinterSim(address)
    printer_sim.install_module(sim, "k47_printer")
    printer_sim.install_module(sim, "k47_status")
    k47_status.script(sim, [{"serial": serial}])
    for module in modules:
        printer_sim.install_module(sim, module)
    sim.start()
    test.addCleanup(sim.stop)
    return sim


def stop(agent):
    """Ends the agent as Agent.stop does; for one that died, the status of
    its death (-7 for SIGBUS)."""
    if agent.process.poll() is None:
        try:
            return agent.stop("exit")
        except BrokenPipeError:
            pass  # it died meanwhile
    try:
        agent.process.stdin.close()
    except BrokenPipeError:
        pass
    return agent.process.wait()


def request_body(type_, args=None, id_="r"):
    return {"request": {"type": type_, "args": args or {}, "id": id_,
                        "device": {"printerID": {"serial": "", "name": "ignored"}}}}


class RowWriteBesideAReadTest(unittest.TestCase):
    """The agent rewrites its printer's row (the printer reports another
    serial) in a forced update on its first runner, and while that write
    lasts its second runner reads the row for a "GetStatus". The
    management program's schema has a trigger that makes the rewrite of a
    serial slow, so that its writer, trying all along, meets the agent's
    write under way: it must be refused until the agent has committed, and
    the row then holds the agent's serial."""

    NAME = "WAL Row Printer"
    ADDRESS = "127.0.0.5"
    OLD_SERIAL = "OLD0000001"
    SERIAL = "SIM0000005"
    # Rows the trigger's cross join counts: the write lasts a second or so.
    BALLAST_ROWS = 10000

    def setUp(self):
        wal_database([(self.NAME, self.OLD_SERIAL, self.ADDRESS)])
        connection = mgmt_db.sqlite3.connect(DATABASE)
        try:
            connection.executescript("""
                CREATE TABLE ballast(n INTEGER);
                WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < %d)
                    INSERT INTO ballast SELECT n FROM c;
                CREATE TRIGGER slow_serial AFTER UPDATE OF printer_id ON printers
                    WHEN new.printer_id IS NOT old.printer_id
                    BEGIN SELECT count(*) FROM ballast a, ballast b; END;""" % self.BALLAST_ROWS)
            connection.commit()
        finally:
            connection.close()
        k47_printer(self, self.ADDRESS, self.SERIAL, modules=["k47_ops"])
        self.peer = mgmt_peer.ManagementPeer()
        self.addCleanup(self.peer.close)
        agent = base.Agent(PROGRAM[0], self.NAME.replace(" ", "%20"), "0", "walrow")
        self.addCleanup(lambda: self.assertEqual(agent.stop("exit"), 0))
        self.identity = self.peer.wait_announcement(timeout_s=REPLY_GUARD_S)

    def send(self, type_, args=None, id_="r"):
        return self.peer.request(self.identity, request_body(type_, args, id_))

    def test_the_management_programs_writer_waits_for_the_agents_write_of_the_row(self):
        writer = mgmt_db.sqlite3.connect(DATABASE, timeout=0, isolation_level=None)
        self.addCleanup(writer.close)
        # The preheat runs a forced update first, which rewrites the row.
        preheat = self.send("PreheatHeater", id_="preheat")
        status = None
        refused = 0
        seen = None
        deadline = time.monotonic() + ROW_GUARD_S
        while seen != self.SERIAL and time.monotonic() < deadline:
            try:
                writer.execute("BEGIN IMMEDIATE")
            except mgmt_db.sqlite3.OperationalError as e:
                self.assertIn("locked", str(e))
                refused += 1
                if status is None:
                    # The agent's write is under way: its other runner reads now.
                    status = self.send("GetStatus", {"cache": False}, id_="status")
                time.sleep(WRITER_PAUSE_S)
                continue
            seen = writer.execute("SELECT printer_id FROM printers WHERE name = ?",
                                  (self.NAME,)).fetchone()[0]
            if status is not None and seen == self.OLD_SERIAL:
                # Inside the agent's write: the management program writes too.
                writer.execute("UPDATE printers SET alias = 'management' WHERE name = ?",
                               (self.NAME,))
                writer.execute("COMMIT")
                self.fail("the management program's writer got in while the agent's write"
                          " of the row was under way")
            writer.execute("ROLLBACK")
            time.sleep(WRITER_PAUSE_S)
        self.assertIsNotNone(status, "the agent's write of its row was never under way")
        self.assertGreater(refused, 0)
        self.assertEqual(seen, self.SERIAL, "the agent's write of the row is kept")
        for envelope in (preheat, status):
            self.peer.reply_for(envelope, timeout_s=REPLY_GUARD_S)
        self.assertEqual(serial_of(self.NAME), self.SERIAL)


class SeveralAgentsTest(unittest.TestCase):
    """Agents started at once on one WAL database, one per printer as the
    management program runs them, each with a simulated printer of its own
    that reports another serial than the printer's row holds. Each is sent
    "GetStatus" {"cache": false}, "GetMediaInfo" and "StartPrinter", with a
    "GetStatus" between and after: every request is answered, every row
    gets its printer's serial, and every agent ends with 0."""

    REQUESTS = (("GetStatus", {"cache": False}), ("GetMediaInfo", None),
                ("GetStatus", {"cache": False}), ("StartPrinter", None),
                ("GetStatus", {"cache": False}))

    maxDiff = None

    def test_every_agent_answers_writes_its_row_and_ends_cleanly(self):
        printers = [("WAL Printer %d" % n, "127.0.0.%d" % (10 + n), "WAL%07d" % n)
                    for n in range(AGENT_COUNT)]
        wal_database([(name, "OLD%07d" % n, address)
                      for n, (name, address, _) in enumerate(printers)])
        for _, address, serial in printers:
            k47_printer(self, address, serial, modules=["k47_media"])
        peer = mgmt_peer.ManagementPeer()
        self.addCleanup(peer.close)
        expected = {name: serial for name, _, serial in printers}
        agents = [base.Agent(PROGRAM[0], name.replace(" ", "%20"), "0", "wal%d" % n)
                  for n, (name, _, _) in enumerate(printers)]
        try:
            identities = [peer.wait_announcement(timeout_s=REPLY_GUARD_S) for _ in agents]
            envelopes = [(identity, type_, peer.request(identity, request_body(type_, args, type_)))
                         for identity in identities for type_, args in self.REQUESTS]
            # One guard for all: an agent that hangs must not stretch it.
            deadline = time.monotonic() + REPLY_GUARD_S
            unanswered = []
            for identity, type_, envelope in envelopes:
                try:
                    peer.reply_for(envelope, timeout_s=max(0, deadline - time.monotonic()))
                except mgmt_peer.PeerError:
                    unanswered.append((identity.decode(), type_))
            rows = lambda: {name: serial_of(name) for name in expected}
            base.wait_for(lambda: rows() == expected, ROW_GUARD_S)
            written = rows()
        finally:
            statuses = [stop(agent) for agent in agents]
        self.assertEqual(sorted(identities), sorted(b"wal%d" % n for n in range(AGENT_COUNT)))
        self.assertEqual((unanswered, written, statuses), ([], expected, [0] * AGENT_COUNT))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM.append(args.program)
    base.PROGRAMS.append(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

"""End-to-end tests of the agent's end when a worker thread meets a working
directory it cannot use, while the main thread waits for the management
program's next line on a standard input that stays open: VerrinAgent-K47,
the management-program peer and a simulated K47 printer (127.0.0.5) inside
nsrun's namespaces.

    nsrun /usr/bin/python3 tests/e2e/working_dir_e2e_test.py --program PATH

The test makes the agent's standard input a pipe and keeps its end open, as
the management program does; CI's own standard input is closed.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "sim"))
import agent_e2e_test as base  # noqa: E402
import agent_update_e2e_test as update  # noqa: E402
import mgmt_db  # noqa: E402

PROGRAM = []  # set from the command line

WORKING_DIR = base.WORKING_DIR.rstrip("/")
MOVED_DIR = WORKING_DIR + ".moved"
# A hang guard only: the end takes a fraction of a second.
END_WAIT_S = 30


class EndOnAWorkerThreadTest(unittest.TestCase):
    def start_printer_and_peer(self, name):
        self.name = name
        mgmt_db.insert_lan_printer(update.database(), self.name, update.SERIAL, update.MODEL,
                                   update.PRINTER_ADDRESS)
        self.sim, self.peer = update.serve_idle_k47(self)
        self.stderr = tempfile.TemporaryFile()
        self.addCleanup(self.stderr.close)

    def start_agent(self):
        """The agent, its standard input a pipe whose end this test holds."""
        self.agent = subprocess.Popen([PROGRAM[0], self.name.replace(" ", "%20"), "0"],
                                      stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                      stderr=self.stderr)
        self.addCleanup(self.end_agent)
        self.identity = self.peer.wait_announcement(timeout_s=60)

    def end_agent(self):
        if self.agent.poll() is None:
            self.agent.kill()
        self.agent.wait()
        self.agent.stdin.close()

    def send(self, type_, id_):
        body = {"type": type_, "args": {}, "id": id_,
                "device": {"printerID": {"serial": "", "name": "ignored"}}}
        return self.peer.request(self.identity, {"request": body})

    def exit_status_with_input_open(self):
        """The agent's exit status, its standard input never closed, or
        "hung" when it is still alive after the guard."""
        try:
            return self.agent.wait(END_WAIT_S)
        except subprocess.TimeoutExpired:
            return "hung"

    def stderr_text(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def test_missing_working_directory_met_by_the_publisher(self):
        self.start_printer_and_peer("Moved Away")
        self.start_agent()
        # No event yet: the publisher asks for the working directory when it
        # sends its first one.
        self.assertEqual(self.peer.events, [])
        os.rename(WORKING_DIR, MOVED_DIR)
        self.addCleanup(os.rename, MOVED_DIR, WORKING_DIR)
        self.send("StartPrinter", "start")
        self.assertEqual(self.exit_status_with_input_open(), 255, self.stderr_text())
        self.assertEqual(self.stderr_text(), base.WORKING_DIR + " does not exists.\n")
        # The log file was open before the move and went with the directory.
        self.assertEqual(self.log_messages("GetWorkingPath", MOVED_DIR),
                         ["error: " + base.WORKING_DIR + " does not exists."])
        self.assertEqual(self.peer.events, [])

    def test_temp_that_cannot_be_made_met_by_the_first_runner(self):
        # A link to nothing: the directory can be neither found nor made.
        temp = os.path.join(WORKING_DIR, "temp")
        os.symlink(os.path.join(WORKING_DIR, "nowhere", "temp"), temp)
        self.addCleanup(os.remove, temp)
        self.start_printer_and_peer("No Temp")
        self.start_agent()
        envelope = self.send("Command", "command")
        self.assertEqual(self.exit_status_with_input_open(), 255, self.errors_logged())
        self.assertEqual(self.stderr_text(), "")
        self.assertEqual(self.errors_logged(), ["error: " + temp + " does not exists."])
        self.assertIsNone(next((r for r in list(self.peer.replies)
                                if r.envelope == envelope), None))

    def errors_logged(self):
        """The error lines of the temporary directory's function; the
        receive callback logs under the same name."""
        return [m for m in self.log_messages("operator()") if m.startswith("error: ")]

    def log_messages(self, function, working_dir=WORKING_DIR):
        return base.messages_of(self.name, function, working_dir)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM.append(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

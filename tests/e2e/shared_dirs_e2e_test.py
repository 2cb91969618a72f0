"""End-to-end tests of the directories below the working directory that every
local user can write: VerrinAgent-K47, running as root, meets a link that
another user (nobody) has put in place of "log/<printer>", the library's
"MediaIDManager" category or "temp/MediaIDManager", pointing to nobody's own
directory that holds the names the agent uses there. The agent must change
nothing of that directory and fail as the directory's own failure; the
management-program peer and a simulated K47 printer (127.0.0.5) inside
nsrun's namespaces. The same for a second name given to a private file of
root's at the day's log or a lock file, as any user could on a host without
the kernel's link protection: that file is neither written nor widened, the
name fails as its own file's failure, and the agent answers on.

    nsrun /usr/bin/python3 tests/e2e/shared_dirs_e2e_test.py --program PATH
"""

import argparse
import datetime
import errno
import os
import pwd
import shutil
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
CATEGORY = "MediaIDManager"
NOBODY = pwd.getpwnam("nobody")


def tree_of(top):
    """Every name below top (links not followed) with its owner, mode and
    content."""
    tree = {}
    for root, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            if os.path.islink(path):
                what = "link " + os.readlink(path)
            elif os.path.isdir(path):
                what = "dir"
            else:
                with open(path, "rb") as f:
                    what = f.read()
            tree[os.path.relpath(path, top)] = (st.st_uid, oct(st.st_mode), what)
    return tree


class SharedDirectoryLinkTest(unittest.TestCase):
    def setUp(self):
        # A printer row of its own for each test: the database stays.
        self.NAME = "Linked " + self._testMethodName.rsplit("_", 2)[-2].title()
        mgmt_db.insert_lan_printer(update.database(), self.NAME, update.SERIAL, update.MODEL,
                                   update.PRINTER_ADDRESS)
        self.sim, self.peer = update.serve_idle_k47(self)
        self.victim = tempfile.mkdtemp(prefix="nobody-")
        self.addCleanup(shutil.rmtree, self.victim, True)

    def start_agent(self):
        self.stderr = tempfile.TemporaryFile()
        self.addCleanup(self.stderr.close)
        self.agent = subprocess.Popen([PROGRAM[0], self.NAME.replace(" ", "%20"), "0"],
                                      stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                      stderr=self.stderr)
        self.addCleanup(self.end_agent, self.agent)
        self.identity = self.peer.wait_announcement(timeout_s=60)

    def end_agent(self, agent):
        if agent.poll() is None:
            agent.stdin.close()
            try:
                agent.wait(30)
            except subprocess.TimeoutExpired:
                agent.kill()
        agent.wait()

    def request(self, type_):
        body = {"type": type_, "args": {}, "id": type_,
                "device": {"printerID": {"serial": update.SERIAL, "name": "ignored"}}}
        envelope = self.peer.request(self.identity, {"request": body})
        return self.peer.reply_for(envelope, timeout_s=60).json()["reply"]

    def stderr_text(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def nobodys(self, path, mode, content=None):
        """A file (or, without content, a directory) made by nobody."""
        if content is None:
            os.mkdir(path)
        else:
            with open(path, "wb") as f:
                f.write(content)
        os.chown(path, NOBODY.pw_uid, NOBODY.pw_gid)
        os.chmod(path, mode)

    def link_in_place_of(self, directory):
        """nobody renames `directory` away and puts a link to the victim in
        its place; undone at the end."""
        os.makedirs(directory, exist_ok=True)
        aside = directory + ".aside"
        os.rename(directory, aside)
        os.symlink(self.victim, directory)
        self.addCleanup(os.rename, aside, directory)
        self.addCleanup(os.remove, directory)

    def printer_key(self):
        """The media-ID store's key, learnt from a run with the directories
        in place: the name of the store's entry."""
        self.start_agent()
        self.request("Command")
        self.end_agent(self.agent)
        entries = os.listdir(os.path.join(WORKING_DIR, "library", CATEGORY))
        self.assertEqual(len(entries), 1, entries)
        return entries[0]

    def second_name_at(self, name):
        """Gives a private file of root's, outside the working directory but
        on its file system, the second name `name`; returns what the file
        is (owner, mode, content)."""
        outside = tempfile.mkdtemp(prefix="root-",
                                   dir=os.path.dirname(os.path.dirname(WORKING_DIR)))
        self.addCleanup(shutil.rmtree, outside, True)
        private = os.path.join(outside, "private")
        with open(private, "wb") as f:
            f.write(b"root's own\n")
        os.chmod(private, 0o600)
        os.link(private, name)
        self.addCleanup(lambda: os.path.lexists(name) and os.remove(name))
        return lambda: tree_of(outside)

    def log_messages(self, function):
        return base.messages_of(self.NAME, function)

    def test_a_link_at_the_printers_log_directory(self):
        today = datetime.date.today().strftime("%Y-%m-%d")
        os.chown(self.victim, NOBODY.pw_uid, NOBODY.pw_gid)
        self.nobodys(os.path.join(self.victim, today + ".log"), 0o600, b"mine\n")
        self.nobodys(os.path.join(self.victim, today + "w.log"), 0o640, b"")
        for day in range(1, 48):
            name = "2001-%02d-%02d.log" % (1 + (day - 1) // 28, (day - 1) % 28 + 1)
            self.nobodys(os.path.join(self.victim, name), 0o600, name.encode())
        before = tree_of(self.victim)
        self.link_in_place_of(os.path.join(WORKING_DIR, "log", self.NAME))

        self.start_agent()
        self.request("GetAttributes")
        self.assertEqual(tree_of(self.victim), before)
        self.assertIn(os.path.join(WORKING_DIR, "log", self.NAME), self.stderr_text())

    def test_a_link_at_the_media_id_category(self):
        key = self.printer_key()
        entry = os.path.join(self.victim, key)
        self.nobodys(entry, 0o700)
        self.nobodys(os.path.join(entry, "0123-4567-89ab-cdef"), 0o600, b"7,7,7,")
        self.nobodys(os.path.join(entry, "20200101000000.timestamp"), 0o600, b"20200101000000")
        before = tree_of(self.victim)
        self.link_in_place_of(os.path.join(WORKING_DIR, "library", CATEGORY))

        self.start_agent()
        self.request("Command")
        self.assertEqual(tree_of(self.victim), before)
        self.assertTrue(any(m.startswith("error: ") for m in self.log_messages("CreateDirPath")),
                        self.log_messages("CreateDirPath"))

    def test_a_link_at_the_lock_directory(self):
        key = self.printer_key()
        lock = os.path.join(self.victim, key + "_Lock")
        self.nobodys(lock, 0o600, b"nobody's lock")
        before = tree_of(self.victim)
        lock_dir = os.path.join(WORKING_DIR, "temp", CATEGORY)
        self.link_in_place_of(lock_dir)

        self.start_agent()
        self.request("Command")
        self.assertEqual(tree_of(self.victim), before)
        failures = [m for m in self.log_messages("Init")
                    if m.startswith("Error file: " + os.path.join(lock_dir, key + "_Lock"))]
        self.assertTrue(failures, self.log_messages("Init"))

    def test_a_second_name_at_todays_log(self):
        today = datetime.date.today().strftime("%Y-%m-%d")
        log_dir = os.path.join(WORKING_DIR, "log", self.NAME)
        os.makedirs(log_dir)
        day_log = os.path.join(log_dir, today + ".log")
        private = self.second_name_at(day_log)
        before = private()

        self.start_agent()
        self.assertIn("result", self.request("GetAttributes"))
        self.assertEqual(private(), before)
        self.assertIn(day_log, self.stderr_text())
        self.assertIn(os.strerror(errno.EMLINK), self.stderr_text())

    def test_a_second_name_at_the_lock_file_name(self):
        key = self.printer_key()
        lock = os.path.join(WORKING_DIR, "temp", CATEGORY, key + "_Lock")
        os.remove(lock)
        private = self.second_name_at(lock)
        before = private()

        self.start_agent()
        self.assertIn("result", self.request("Command"))
        self.assertEqual(private(), before)
        failures = [m for m in self.log_messages("Init")
                    if m == "Error file: " + lock + " " + os.strerror(errno.EMLINK)]
        self.assertTrue(failures, self.log_messages("Init"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM.append(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

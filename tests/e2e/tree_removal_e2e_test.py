"""End-to-end test of the removal of the file library's backup on ext4, which
never shrinks a directory: VerrinAgent-K47, running as root with its working
directory on an ext4 file system of its own, stores its media-ID list again
after another user (nobody) has grown the printer's library entry, which
every user can write, to tens of MB of empty directory and put a chain of
thousands of directories in it. The replaced entry, moved into "temp" as the
backup, must go in a reasonable time: the "Command" that stores the list
answers, so do the requests sent meanwhile on the other runner, the backup
is gone and "exit" ends the agent. The management-program peer and a
simulated K47 printer (127.0.0.5) inside nsrun's namespaces.

    nsrun /usr/bin/python3 tests/e2e/tree_removal_e2e_test.py --program PATH

Needs loop devices (mount -o loop) and mkfs.ext4; skipped (exit status 77)
only where no loop device can be had.
"""

import argparse
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "sim"))
import agent_e2e_test as base  # noqa: E402
import agent_update_e2e_test as update  # noqa: E402
import mgmt_peer  # noqa: E402

WORKING_DIR = base.WORKING_DIR.rstrip("/")
CATEGORY = "MediaIDManager"
NOBODY = pwd.getpwnam("nobody")

# nobody's names: long ones grow the directory fastest, to some 40 MB of
# empty directory in seconds (a million short ones take far longer for less).
NAMES = 100000
NAME_LENGTH = 255
# ext4 refuses more links to one file.
LINKS_PER_FILE = 60000
# Deep enough that a removal rereading the emptied entry once per level
# takes a minute or more; made in a second; with the emptied entry, well
# within what one removal may do.
DEPTH = 12000

# Guards only: the answers come in seconds. A request left waiting in its
# runner's queue is answered -9 after 30 s; the guard is well past that.
ANSWER_WAIT_S = 90
END_WAIT_S = 60


def as_nobody(entry, names, name_length, depth):
    """What nobody does in the entry: makes and removes `names` names, builds
    a chain of `depth` directories and deletes the data file."""
    top = os.open(entry, os.O_RDONLY | os.O_DIRECTORY)
    made = []
    for n in range(names):
        if n % LINKS_PER_FILE == 0:
            first = "f%d" % n
            os.close(os.open(first, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600, dir_fd=top))
            made.append(first)
        name = ("%d." % n).ljust(name_length, "x")
        os.link(first, name, src_dir_fd=top, dst_dir_fd=top)
        made.append(name)
    for name in made:
        os.unlink(name, dir_fd=top)
    # Through descriptors: the chain is far longer than a path may be.
    level = os.dup(top)
    for _ in range(depth):
        os.mkdir("d", 0o700, dir_fd=level)
        below = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=level)
        os.close(level)
        level = below
    os.close(level)
    for name in os.listdir(top):
        if not name.endswith(".timestamp") and os.path.isfile(os.path.join(entry, name)):
            os.unlink(name, dir_fd=top)
    os.close(top)


def loop_devices_available():
    return subprocess.run(["losetup", "--find"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


class TreeRemovalOnExt4Test(unittest.TestCase):
    def setUp(self):
        self.mount_ext4_at(WORKING_DIR)

    def mount_ext4_at(self, directory):
        """An empty ext4 file system on a sparse image, mounted at directory
        in this mount namespace until the test ends."""
        if not loop_devices_available():
            self.skipTest("no loop device")
        scratch = tempfile.mkdtemp(prefix="ext4-")
        self.addCleanup(shutil.rmtree, scratch, True)
        image = os.path.join(scratch, "working.img")
        with open(image, "wb") as f:
            f.truncate(2 << 30)
        # The names are second names of a few files; the chain takes an
        # inode a level.
        subprocess.run(["mkfs.ext4", "-q", "-N", str(DEPTH + 65536), image], check=True)
        subprocess.run(["mount", "-o", "loop", image, directory], check=True)
        self.addCleanup(subprocess.run, ["umount", "--lazy", directory], check=True)

    def printer_key(self):
        """The media-ID store's key, the name of the entry that a first
        agent's "Command" stores."""
        s = update.Session("Tree Removal Key", "treekey")
        try:
            self.assertEqual(s.request("Command", serial=update.SERIAL)["result"], 0)
        finally:
            s.close()
        entries = os.listdir(os.path.join(WORKING_DIR, "library", CATEGORY))
        self.assertEqual(len(entries), 1, entries)
        return entries[0]

    def nobody_prepares(self, entry):
        subprocess.run([sys.executable, os.path.abspath(__file__), "--as-nobody", entry,
                        str(NAMES), str(NAME_LENGTH), str(DEPTH)],
                       user=NOBODY.pw_uid, group=NOBODY.pw_gid, extra_groups=[], check=True,
                       timeout=600)

    def replies(self, s, envelopes, deadline):
        """The result of each request by its name, or "no answer" when none
        came by the deadline (time.monotonic())."""
        results = {}
        for what, envelope in envelopes.items():
            try:
                reply = s.peer.reply_for(envelope, max(0, deadline - time.monotonic()))
                results[what] = reply.json()["reply"]["result"]
            except mgmt_peer.PeerError:
                results[what] = "no answer"
        return results

    def test_the_backup_of_a_grown_entry_with_a_deep_chain_goes(self):
        key = self.printer_key()
        entry = os.path.join(WORKING_DIR, "library", CATEGORY, key)
        temp = os.path.join(WORKING_DIR, "temp")
        self.nobody_prepares(entry)
        # What the removal meets: a large emptied directory holding the chain.
        self.assertGreater(os.stat(entry).st_size, 20 << 20)
        self.assertEqual([n for n in os.listdir(entry) if not n.endswith(".timestamp")], ["d"])

        s = update.Session("Tree Removal", "tree")
        self.addCleanup(s.close)
        # The first open of this agent's printer finds no list and stores it
        # again: the entry is moved into temp as the backup and removed.
        command = s.send("Command", id_="Command", serial=update.SERIAL)
        deadline = time.monotonic() + ANSWER_WAIT_S

        def backup_or_answer():
            return (any(n != CATEGORY for n in os.listdir(temp)) or
                    any(r.envelope == command for r in list(s.peer.replies)))
        self.assertTrue(base.wait_for(backup_or_answer, ANSWER_WAIT_S), os.listdir(temp))
        # Meanwhile on the second runner: a status read by its own update,
        # which waits for the facade, then the cached status and the attributes.
        envelopes = {
            "Command": command,
            "GetStatus": s.send("GetStatus", {"cache": False}, id_="status", serial=update.SERIAL),
            "GetStatus cached": s.send("GetStatus", {"cache": True}, id_="cached",
                                       serial=update.SERIAL),
            "GetAttributes": s.send("GetAttributes", id_="attributes", serial=update.SERIAL),
        }
        self.assertEqual(self.replies(s, envelopes, deadline), dict.fromkeys(envelopes, 0))

        self.assertEqual(os.listdir(temp), [CATEGORY])
        stored = [n for n in os.listdir(entry) if not n.endswith(".timestamp")]
        self.assertEqual(len(stored), 1, stored)
        self.assertEqual(base.read(os.path.join(entry, stored[0])), "0" + ",0" * 50)
        self.assertEqual(base.messages_of(s.name, "RenameFile"), [])
        self.assertEqual(s.agent.stop("exit", timeout_s=END_WAIT_S), 0)


def main():
    # The test runs this script again as nobody for nobody's part.
    if sys.argv[1:2] == ["--as-nobody"]:
        entry, names, name_length, depth = sys.argv[2:]
        as_nobody(entry, int(names), int(name_length), int(depth))
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    update.PROGRAM.append(args.program)
    program = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    # Skipped only where the file system cannot be made at all.
    sys.exit(77 if result.skipped and len(result.skipped) == result.testsRun else 0)


if __name__ == "__main__":
    main()

"""The worked example of README.md's "Running an agent" section, run as the
README gives it, so that the section keeps describing the programs as they
are. Only the agent's path is swapped for the program under test, which may
have been built elsewhere than the README's build directory.

Runs inside nsrun's namespaces (the example makes its own inside them):

    nsrun /usr/bin/python3 tests/e2e/readme_e2e_test.py --readme README.md --program PATH
"""

import argparse
import json
import os
import subprocess
import sys
import unittest

SECTION = "## Running an agent"
# Where the README's own build puts the program its example runs.
README_BUILD_DIR = "build/dev"
README_PROGRAM = README_BUILD_DIR + "/families/k47/VerrinAgent-K47"

ARGS = None  # set from the command line


def section_of(text, heading):
    """The lines under heading, up to the next heading of its level."""
    lines = text.splitlines()
    start = lines.index(heading) + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("## ")), len(lines))
    return lines[start:end]


def fenced_blocks(lines, info):
    """The texts of the fenced blocks whose info string is info, in order."""
    blocks, current = [], None
    for line in lines:
        if current is None:
            if line.strip() == "```" + info:
                current = []
        elif line.strip() == "```":
            blocks.append("\n".join(current) + "\n")
            current = None
        else:
            current.append(line)
    return blocks


class ReadmeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(ARGS.readme, encoding="utf-8") as f:
            cls.readme = f.read()
        cls.root = os.path.dirname(os.path.abspath(ARGS.readme))

    def test_the_example_runs_the_program_the_readme_builds(self):
        building = "\n".join(fenced_blocks(section_of(self.readme, "## Building by hand"), "sh"))
        self.assertIn("-B %s " % README_BUILD_DIR, building)
        self.assertIn(README_PROGRAM, "".join(fenced_blocks(section_of(self.readme, SECTION), "sh")))

    def test_the_worked_example_starts_an_agent_asks_its_status_and_shows_its_log(self):
        blocks = fenced_blocks(section_of(self.readme, SECTION), "sh")
        self.assertEqual(len(blocks), 1, "the section's one shell block is its worked example")
        script = blocks[0].replace(README_PROGRAM, os.path.abspath(ARGS.program))
        result = subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=self.root,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        out, err = result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")
        self.assertEqual(result.returncode, 0, "stdout:\n%s\nstderr:\n%s" % (out, err))

        # What the management program's side printed.
        self.assertIn("agent: demo-agent", err)
        replies = [json.loads(line[len("reply: "):]) for line in err.splitlines()
                   if line.startswith("reply: ")]
        self.assertEqual(len(replies), 1, err)
        reply = replies[0]["reply"]
        self.assertEqual((reply["type"], reply["id"], reply["result"]), ("GetStatus", "1", 0))
        self.assertEqual(reply["printerID"]["name"], "Demo Printer")
        self.assertEqual(reply["args"]["status"], "Ready", "the simulated printer is idle")

        # The agent's log, as the example shows it.
        messages = [line.split("\t", 3)[3] for line in out.splitlines() if line.count("\t") >= 3]
        self.assertIn("VerrinAgent Demo Printer accept request in demo-agent", messages)
        self.assertIn("Request: GetStatus result: PIOErr::OK", messages)
        tail = messages[messages.index("VerrinAgent start"):]
        self.assertEqual([m for m in tail if m in ("exit", "VerrinAgent end")],
                         ["exit", "VerrinAgent end"], "the exit line ended the agent")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    parser.add_argument("--program", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

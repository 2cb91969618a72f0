"""The demonstration of scripts/demo.sh: its session (scripts/demo_session.py)
run against the built programs, as demo.sh runs it, and what it shows for
each program checked, so that the demonstration keeps showing the four
programs as they are. Only the programs' paths are the ones under test
rather than demo.sh's build directory.

Runs inside nsrun's namespaces:

    nsrun /usr/bin/python3 tests/e2e/demo_e2e_test.py --demo scripts/demo.sh \\
        --program K47-PATH --program K27-PATH --program K58-PATH --program H41-PATH
"""

import argparse
import json
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from pio_err import BAD_ARGUMENTS, BAD_COMMAND, OK, PRINTER_NOT_SUPPORTED  # noqa: E402

ARGS = None  # set from the command line
ORDER = ["K47", "K27", "K58", "H41"]
SECTION = re.compile(r"^== VerrinAgent-(\w+) and a simulated (\w+) printer$")
EVENT = re.compile(r"^(\S+) #(\d+) (.*)$")


class Section:
    """What the session printed for one program, by label."""

    def __init__(self):
        self.lines = []  # (label, text)

    def texts(self, label):
        return [text for lab, text in self.lines if lab == label]

    def replies(self, type_):
        found = [json.loads(t) for t in self.texts("reply") if t.startswith("{")]
        return [r for r in found if r.get("type") == type_]

    def events(self):
        """(topic, sequence, event or None when shown in part)."""
        out = []
        for text in self.texts("event"):
            topic, sequence, rest = EVENT.match(text).groups()
            out.append((topic, int(sequence),
                        json.loads(rest)["event"] if rest.startswith("{") else None))
        return out

    def status_events(self):
        return [e for topic, _n, e in self.events()
                if topic.startswith("NotifyStatus_") and e is not None]


def split_sections(out):
    sections, current = {}, None
    for line in out.splitlines():
        match = SECTION.match(line)
        if match:
            current = sections.setdefault(match.group(1), Section())
            continue
        if current is not None and line.strip() and not line.startswith("=="):
            current.lines.append((line[:8].strip(), line[9:]))
    return sections


def states(ink):
    return {name for name, on in ink["state"].items() if on}


class DemoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        session = os.path.join(os.path.dirname(os.path.abspath(ARGS.demo)), "demo_session.py")
        cls.result = subprocess.run([sys.executable, session] + ARGS.program,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        cls.out = cls.result.stdout.decode(errors="replace")
        cls.err = cls.result.stderr.decode(errors="replace")
        cls.sections = split_sections(cls.out)

    def section(self, code):
        self.assertIn(code, self.sections, self.out)
        return self.sections[code]

    def test_demo_sh_runs_the_session_with_the_four_programs_in_order(self):
        with open(ARGS.demo, encoding="utf-8") as f:
            script = f.read()
        self.assertIn("scripts/demo_session.py", script)
        places = [script.find("%s/VerrinAgent-%s" % (c.lower(), c)) for c in ORDER]
        self.assertNotIn(-1, places, "demo.sh hands the session every program")
        self.assertEqual(places, sorted(places))

    def test_the_session_ends_well_and_shows_each_program_in_turn(self):
        self.assertEqual(self.result.returncode, 0, "stdout:\n%s\nstderr:\n%s" % (self.out, self.err))
        headers = [m.group(1, 2) for m in map(SECTION.match, self.out.splitlines()) if m]
        self.assertEqual(headers, [(c, c) for c in ORDER])
        self.assertNotIn("(no ", self.out, "every awaited status came")
        for code in ORDER:
            with self.subTest(program=code):
                lines = self.section(code).texts("")
                self.assertIn("agent announced itself as demo-%s" %
                              ("agent" if code == "K47" else code.lower()), lines)
                self.assertEqual(lines[-1], "agent ended with status 0")

    def test_k47_goes_through_idle_printing_and_an_error_and_answers_bad_requests(self):
        s = self.section("K47")
        shown = [e for _t, _n, e in s.events() if e is not None and e["type"] == "NotifyStatus"]
        self.assertEqual(len(shown), 1, "the first real status is shown whole")
        self.assertEqual(shown[0]["args"]["status"], "Ready")
        summaries = [text for text in s.texts("event") if text.startswith("NotifyStatus_")]
        for status in ("Printing", "Error"):
            self.assertTrue(any("status %r" % status in t for t in summaries), summaries)
        self.assertEqual([r["result"] for r in s.replies("GetMediaInfo")], [OK])
        self.assertEqual([r["result"] for r in s.replies("CleanNozzle")], [OK])
        self.assertEqual([r["result"] for r in s.replies("NoSuchCommand")], [BAD_COMMAND])
        self.assertEqual([r["result"] for r in s.replies("SetTime")], [OK, BAD_ARGUMENTS])
        self.assertTrue(s.texts("printer"), "what the printer received is shown")

    def family_status(self, code):
        """The family's first status event, shown whole, and its section."""
        s = self.section(code)
        shown = s.status_events()
        self.assertEqual(len(shown), 1, s.lines)
        self.assertEqual(shown[0]["args"]["status"], "Ready")
        return shown[0]["args"], s

    def test_k27_shows_its_six_inks_without_a_heater(self):
        status, _ = self.family_status("K27")
        self.assertEqual([(i["colorName"], i["remain"], i["capacity"]) for i in status["inkInfo"]],
                         [(1, 80, 70), (2, 70, 70), (3, 50, 70), (4, 40, 70), (5, 20, 70),
                          (6, 10, 70)])
        self.assertNotIn("heater", status)

    def test_k58_shows_its_heater_and_ink_slot_states(self):
        status, _ = self.family_status("K58")
        self.assertEqual(status["heater"]["unit"], "c")
        heater = status["heater"]["heaters"][0]
        self.assertEqual((heater["settingTemp"], heater["currentTemp"]), (45, 38))
        # The slot on standby is the first ink of the list.
        standby = [n for n, ink in enumerate(status["inkInfo"]) if "standby" in states(ink)]
        self.assertEqual((len(status["inkInfo"]), standby), (8, [0]))

    def test_h41_shows_its_cartridges(self):
        status, _ = self.family_status("H41")
        self.assertEqual([(i["colorName"], i["remain"], i["capacity"]) for i in status["inkInfo"]],
                         [(0, 80, 100), (1, 70, 100), (2, 60, 100), (3, 50, 100), (4, 40, 100),
                          (5, 30, 100)])

    def test_each_family_answers_its_media_and_refuses_what_it_does_not_support(self):
        cases = {"K27": "PreheatHeater", "K58": "ChargeInk", "H41": "SetMediaFeed"}
        for code, unsupported in cases.items():
            with self.subTest(program=code):
                s = self.section(code)
                media = s.replies("GetMediaInfo")
                self.assertEqual([r["result"] for r in media], [OK])
                self.assertIsInstance(media[0]["args"]["1"], dict, "bank 1 was read")
                self.assertEqual([r["result"] for r in s.replies(unsupported)],
                                 [PRINTER_NOT_SUPPORTED])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", required=True)
    parser.add_argument("--program", action="append", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

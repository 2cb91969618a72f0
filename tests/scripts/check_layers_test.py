#!/usr/bin/env python3
"""The layer check against small trees made for each case, and against this
tree, which must keep its own order."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-layers.py")

README = """# A tree

## Layout

Bottom up.

| folder | what it holds |
|---|---|
| `base/` | the bottom |
| `low/inner/` | nested in low/, below mid/ |
| `mid/` | the middle |
| `low/` | above mid/ |
| `fam/<code>/` | one folder per family |
| `tests/` | tests |

## Building

| `elsewhere/` | a table of another section, no layer |
"""

BUILD_FILES = {
    "base/CMakeLists.txt": "add_library(base STATIC a.cpp)\n",
    "mid/CMakeLists.txt": "add_library(mid STATIC a.cpp)\ntarget_link_libraries(mid PUBLIC base)\n",
    "low/CMakeLists.txt": "add_library(low STATIC a.cpp)\n",
}


def run(files, readme=README):
    with tempfile.TemporaryDirectory() as root:
        tree = dict(BUILD_FILES)
        tree.update({"README.md": readme, "base/B.h": "", "low/inner/I.h": "", "mid/M.h": "",
                     "low/L.h": "", "fam/a/A.h": "", "fam/b/B.h": ""})
        tree.update(files)
        for path, text in tree.items():
            if text is None:
                continue
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True,
                              text=True, timeout=60, check=False)
        return done.returncode, done.stdout + done.stderr


class LayerCheckTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (what, files, passes, a text the report must hold)
            ("own and lower folders", {"mid/m.cpp": '#include "mid/M.h"\n#include "base/B.h"\n'},
             True, "keep the layer order"),
            ("a higher folder", {"mid/m.cpp": '\n#include "low/L.h"\n'}, False,
             "mid/m.cpp:2: mid/ includes low/L.h, from low/ above it"),
            ("angle brackets count too", {"base/b.cpp": "#include <mid/M.h>\n"}, False,
             "base/ includes mid/M.h"),
            ("beside the file", {"base/b.cpp": '#include "../mid/M.h"\n'}, False,
             "base/ includes mid/M.h"),
            ("a header from outside the tree", {"base/b.cpp": '#include "gtest/gtest.h"\n'},
             True, ""),
            ("a nested folder is its own lower layer",
             {"mid/m.cpp": '#include "low/inner/I.h"\n'}, True, ""),
            ("a nested folder below its parent",
             {"low/inner/i.cpp": '#include "low/L.h"\n'}, False,
             "low/inner/ includes low/L.h, from low/ above it"),
            ("a family and everything below it",
             {"fam/a/a.cpp": '#include "fam/a/A.h"\n#include "low/L.h"\n'}, True, ""),
            ("another family", {"fam/a/a.cpp": '#include "fam/b/B.h"\n'}, False,
             "fam/a/ includes fam/b/B.h, from fam/b/ above it"),
            ("tests include anything",
             {"tests/x/t.cpp": '#include "fam/a/A.h"\n#include "fam/b/B.h"\n'}, True, ""),
            ("nothing includes tests", {"fam/a/a.cpp": '#include "tests/T.h"\n', "tests/T.h": ""},
             False, "fam/a/ includes tests/T.h"),
            ("a row of another section is no layer", {"elsewhere/e.cpp": ""}, False,
             "elsewhere/e.cpp: in no folder of the README's Layout table"),
            ("a link to a higher folder",
             {"base/CMakeLists.txt": "add_library(base STATIC a.cpp)\n"
                                     "target_link_libraries(base\n  PRIVATE other\n  PUBLIC mid)\n"},
             False, "base/CMakeLists.txt: base/ links mid, from mid/ above it"),
            ("a commented-out link",
             {"base/CMakeLists.txt": "add_library(base STATIC a.cpp)\n"
                                     "# target_link_libraries(base PUBLIC mid)\n"}, True, ""),
            ("no layout table", {"README.md": "# A tree\n"}, False, "no '## Layout' section"),
        ]
        for what, files, passes, text in cases:
            with self.subTest(what):
                code, output = run(files)
                self.assertEqual(code, 0 if passes else 1, output)
                self.assertIn(text, output)

    def test_this_tree_keeps_its_order(self):
        done = subprocess.run([sys.executable, SCRIPT, "--root", ROOT], capture_output=True,
                              text=True, timeout=120, check=False)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Fails when a file includes, or a library links, a folder above its own.

The order of the layers is the README's Layout table, bottom up: a row
names one or more folders, and a folder of a row may use the folders of its
own row and of the rows before it. The folder a file or build file belongs to
is the longest row folder its path starts with, so a folder nested inside
another (printerio/pelok/ in printerio/) is a layer of its own wherever its
row stands. A row folder written with a placeholder (families/<code>/) stands
for each folder at that place; none of them may use another.

  scripts/check-layers.py [--root DIR]

Prints one line per fault and exits 1 when there is any, 0 otherwise.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
SKIPPED_TOP = {".git", "build"}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([^">]+)[">]', re.MULTILINE)
ADD_LIBRARY = re.compile(r"\badd_(?:library|executable)\s*\(\s*([^\s)]+)", re.IGNORECASE)
LINK = re.compile(r"\btarget_link_libraries\s*\(([^)]*)\)", re.IGNORECASE)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE"}


class Layer:
    """One folder of the table: `folder` without its trailing slash; for a
    placeholder row, `folder` is the part before the placeholder and each
    folder inside it is a room of its own."""

    def __init__(self, folder, rank, rooms):
        self.folder = folder
        self.rank = rank
        self.rooms = rooms


class Place:
    """Where a path belongs: its layer and, in a layer of rooms, its room."""

    def __init__(self, layer, room):
        self.layer = layer
        self.room = room

    def name(self):
        return self.room or self.layer.folder


def read_layers(readme):
    """The Layout table's folders, bottom up. Raises ValueError when the
    README has no such table."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^## Layout\n(.*?)(?=^## |\Z)", text, re.MULTILINE | re.DOTALL)
    if section is None:
        raise ValueError(f"{readme}: no '## Layout' section")
    layers = []
    rank = 0
    for line in section.group(1).splitlines():
        cells = line.split("|")
        if len(cells) < 3 or not line.startswith("|"):
            continue
        folders = re.findall(r"`([^`]+/)`", cells[1])
        for folder in folders:
            rooms = "<" in folder
            folder = folder.split("<", 1)[0] if rooms else folder
            layers.append(Layer(folder.rstrip("/"), rank, rooms))
        if folders:
            rank += 1
    if not layers:
        raise ValueError(f"{readme}: the Layout section has no folder rows")
    return layers


def place_of(path, layers):
    """The Place of a path relative to the root, or None outside every layer."""
    best = None
    for layer in layers:
        if path == layer.folder or path.startswith(layer.folder + "/"):
            if best is None or len(layer.folder) > len(best.folder):
                best = layer
    if best is None:
        return None
    room = None
    if best.rooms:
        rest = path[len(best.folder) + 1:].split("/")
        # A file directly in the folder of rooms (its build file) is in none.
        room = best.folder + "/" + rest[0] if len(rest) > 1 else None
    return Place(best, room)


def may_use(user, used):
    """True when a file of `user` may include or link `used`."""
    if used.layer.rank < user.layer.rank:
        return True
    if used.layer.rank > user.layer.rank:
        return False
    if used.layer is user.layer and user.layer.rooms:
        return used.room is None or used.room == user.room
    return True


def tree_files(root):
    for top, dirs, files in os.walk(root):
        if top == root:
            dirs[:] = [d for d in dirs if d not in SKIPPED_TOP and not d.startswith("build")]
        dirs.sort()
        for name in sorted(files):
            yield os.path.relpath(os.path.join(top, name), root)


def resolve_include(root, source, written):
    """The included file relative to the root: from the root (the include
    folder of every target), then beside the including file; None for a
    header from outside the tree."""
    for candidate in (written, os.path.join(os.path.dirname(source), written)):
        candidate = os.path.normpath(candidate)
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check_includes(root, layers, sources):
    faults = []
    for source in sources:
        user = place_of(source, layers)
        if user is None:
            faults.append(f"{source}: in no folder of the README's Layout table")
            continue
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            included = resolve_include(root, source, match.group(1))
            if included is None:
                continue
            used = place_of(included, layers)
            if used is not None and not may_use(user, used):
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{source}:{line}: {user.name()}/ includes {included}, "
                              f"from {used.name()}/ above it")
    return faults


def check_links(root, layers, build_files):
    """Link lines of the build files: a library named in one build file and
    linked in another must come from a folder the linker may use. Names made
    at configure time (with ${...}) and libraries from outside are passed over."""
    texts = {}
    defined = {}
    for build_file in build_files:
        with open(os.path.join(root, build_file), encoding="utf-8") as f:
            texts[build_file] = re.sub(r"#[^\n]*", "", f.read())
        for name in ADD_LIBRARY.findall(texts[build_file]):
            if "${" not in name:
                defined[name] = build_file
    faults = []
    for build_file, text in texts.items():
        user = place_of(build_file, layers)
        if user is None:
            continue
        for match in LINK.finditer(text):
            for name in match.group(1).split()[1:]:
                if name in LINK_KEYWORDS or name not in defined:
                    continue
                used = place_of(defined[name], layers)
                if used is not None and not may_use(user, used):
                    faults.append(f"{build_file}: {user.name()}/ links {name}, "
                                  f"from {used.name()}/ above it")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    root = os.path.abspath(parser.parse_args().root)
    try:
        layers = read_layers(os.path.join(root, "README.md"))
    except (OSError, ValueError) as error:
        print(f"check-layers: {error}", file=sys.stderr)
        return 1
    files = list(tree_files(root))
    sources = [f for f in files if f.endswith(SOURCE_SUFFIXES)]
    build_files = [f for f in files if os.path.basename(f) == "CMakeLists.txt"]
    faults = check_includes(root, layers, sources) + check_links(root, layers, build_files)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} use(s) against the layer order", file=sys.stderr)
        return 1
    print(f"check-layers: {len(sources)} source files and {len(build_files)} build files "
          f"keep the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())

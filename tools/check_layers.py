#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, lowest first: store, the store's window library, link, the link's
windows, shell, the subsystems (setup, plu, sheets, totals, images), app. A
folder may include its own headers and those of the folders it may use; the
three helper programs stand apart. A header named *_interno.h is private to
its folder. Headers are found by name among src/.
"""
import os
import re
import sys

STORE = {"store"}
STORE_UI = STORE | {"store/ui"}
LINK = STORE | {"link"}
LINK_UI = STORE_UI | LINK | {"link/ui"}
SHELL = LINK_UI | {"shell"}
SUBSYSTEMS = {"setup", "plu", "sheets", "totals", "images"}

MAY_USE = {
    "store": STORE,
    "store/ui": STORE_UI,
    "link": LINK,
    "link/ui": LINK_UI,
    "shell": SHELL,
    "app": SHELL | SUBSYSTEMS | {"app"},
    "pixpack": {"pixpack"},
    "rastel": STORE | {"rastel"},
    "simbal": STORE_UI | {"simbal"},
}
# A subsystem may use the layers below it and its peers; the libraries
# keep the peers free of cycles.
for s in SUBSYSTEMS:
    MAY_USE[s] = SHELL | SUBSYSTEMS

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(root):
    src = os.path.join(root, "src")
    folders = {}
    headers = {}
    for d, _, files in os.walk(src):
        folder = os.path.relpath(d, src).replace(os.sep, "/")
        for f in files:
            if f.endswith((".h", ".cpp")):
                folders.setdefault(folder, []).append(f)
            if f.endswith(".h"):
                headers.setdefault(f, set()).add(folder)

    faults = []
    for folder, files in sorted(folders.items()):
        if folder not in MAY_USE:
            faults.append(f"src/{folder}: a folder of no known layer")
            continue
        for f in sorted(files):
            path = os.path.join(src, folder, f)
            with open(path, encoding="utf-8", errors="replace") as fh:
                text = fh.read()
            for name in INCLUDE.findall(text):
                base = os.path.basename(name)
                owners = headers.get(base, set())
                if not owners:
                    continue  # a system or generated header
                owner = folder if folder in owners else None
                if owner is None:
                    if len(owners) > 1:
                        faults.append(f"src/{folder}/{f}: \"{name}\" names headers of {sorted(owners)}")
                        continue
                    owner = next(iter(owners))
                if base.endswith("_interno.h") and owner != folder:
                    faults.append(f"src/{folder}/{f}: includes \"{name}\", private to src/{owner}")
                elif owner not in MAY_USE[folder]:
                    faults.append(f"src/{folder}/{f}: includes \"{name}\" of src/{owner}, a layer above")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))

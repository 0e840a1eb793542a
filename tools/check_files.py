#!/usr/bin/env python3
"""Fails when product code writes a file outside the store's one writer, or
decodes a picture outside the store's one loader.

Every file is written whole or not at all, through src/store/scrittura.*; a
direct write elsewhere (QSaveFile, a QFile opened for writing, fopen,
ofstream, a picture saved to a path, libharu's own file save...) would put a
cut file in place of a good one on a full disk. Each rule names what it
looks for and the only files allowed to do it, each with the reason.
Comments are not searched.
"""
import os
import re
import sys


class Rule:
    def __init__(self, name, patterns, allowed):
        self.name = name
        self.patterns = [re.compile(p) for p in patterns]
        self.allowed = allowed  # path under the root -> why it may


RULES = [
    Rule(
        "writes a file outside the store's writer (src/store/scrittura.cpp)",
        [
            r"\bQSaveFile\b",
            r"\bQTemporaryFile\b",
            r"\bQSettings\b",
            r"\bQImageWriter\b",
            r"\b(QIODevice|QIODeviceBase|QFile|QFileDevice|QSaveFile)::(WriteOnly|ReadWrite|Append|Truncate)\b",
            r"\bO_(WRONLY|RDWR|CREAT|APPEND|TRUNC)\b",
            r"\bf?open\s*\([^;]*\"[wa+]",
            r"\bfopen\s*\(",
            r"\b(std::)?o?fstream\b",
            r"\bHPDF_SaveToFile\b",
            r"\bsetOutputFileName\b",
            # A picture saved to a path; saving into a memory buffer (&buf) is fine.
            r"\.save\s*\(\s*[^&\s)]",
            r"\bQFile::(copy|rename|link)\b",
            r"\.(copy|rename)\s*\(",
            r"(::|std::|\b)rename(at2?)?\s*\(",
            r"\bmkstemp\b",
        ],
        {
            "src/store/scrittura.cpp": "the writer itself",
            "src/store/db_file.cpp": "database files: SQLite writes them through its journal",
            "src/store/database.cpp": "a new database is built by SQLite under a temporary name",
            "src/rastel/main.cpp": "points the standard streams at /dev/null",
            "src/pixpack/walk.cpp": "PIXPACK stands alone, without the store; it writes to a "
                                    "temporary and renames it when whole",
        },
    ),
]

RULES.append(
    Rule(
        "decodes a picture outside the store's loader (src/store/figura_file.cpp)",
        [
            # A decoder fills what a damaged file lacks from memory: only the
            # loader checks that every pixel came from the file.
            r"\bQImageReader\b",
            r"\bQImageIOHandler\b",
            r"\bQImageIOPlugin\b",
            r"\bQMovie\b",
            r"\bQImage::fromData\b",
            r"\bQPixmap::fromData\b",
            r"\bloadFromData\s*\(",
            r"\.load\s*\(\s*[^)\s]",
            # A picture, pixmap or icon built from a string or from what
            # names a file (a path, a file name, a folder).
            r"\bQ(Image|Pixmap|Icon)\s*(\w+\s*)?[({]\s*(QString|QStringLiteral|QLatin1String|u?\"|"
            r"[\w.:>-]*(?i:file|percorso|path|nome|cartella|folder|sorgente))",
        ],
        {
            "src/store/figura_file.cpp": "the loader itself",
        },
    )
)

COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def without_comments(text):
    # Blanks keep the line numbers.
    return COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def main(root):
    faults = []
    src = os.path.join(root, "src")
    for d, _, files in sorted(os.walk(src)):
        for f in sorted(files):
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(d, f)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as fh:
                lines = without_comments(fh.read()).split("\n")
            for rule in RULES:
                if rel in rule.allowed:
                    continue
                for n, line in enumerate(lines, 1):
                    if any(p.search(line) for p in rule.patterns):
                        faults.append(f"{rel}:{n}: {rule.name}: {line.strip()}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))

#!/usr/bin/env python3
"""The file check's picture rule, tried on small source files: each way of
turning a file into pixels outside the loader is caught, and what only
draws, converts or builds an empty picture is let through."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

CAUGHT = [
    "QImageReader r(file);",
    "#include <QImageReader>",
    "QImage img(percorso);",
    "QImage(FILE_IMMAGINE_BILANCIA(id))",
    "QPixmap p(QStringLiteral(\"logo.png\"));",
    "QIcon icona(\":/icone/ok.png\");",
    "img.load(nomeFile);",
    "pm.loadFromData(dati);",
    "auto f = QImage::fromData(dati);",
    "auto p = QPixmap::fromData(dati);",
    "class Lettore : public QImageIOHandler {",
    "QMovie animazione(sorgente);",
]

LET_THROUGH = [
    "QImage tela(600, 250, QImage::Format_RGB32);",
    "QImage vuota;",
    "QPixmap p(40, 44);",
    "QPixmap p(misura);",
    "label->setPixmap(QPixmap::fromImage(img));",
    "return annulla.load() ? 1 : 0;",
    "const QImage f = caricaFigura(file, &motivo);",
    "// QImageReader would complete a cut file from memory",
]


def flagged(line):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "src", "images"))
        with open(os.path.join(root, "src", "images", "prova.cpp"), "w") as f:
            f.write(line + "\n")
        out = subprocess.run([sys.executable, os.path.join(HERE, "check_files.py"), root],
                             capture_output=True, text=True).stdout
        return "decodes a picture" in out


def main():
    faults = [f"not caught: {l}" for l in CAUGHT if not flagged(l)]
    faults += [f"caught wrongly: {l}" for l in LET_THROUGH if flagged(l)]
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs the form generators into a temporary folder and compares what they write with the forms the
program reads (resources/forms/), and the live view's style block with resources/bundle/style.txt.
Exit 1 with a diff when a generator and its file disagree (one was edited without the other)."""
import difflib
import os
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
FORM_GENERATORS = ["screens/links/LinkFormsLayout.py", "screens/monitor/ViewFormLayout.py"]
STYLE_GENERATOR = "screens/monitor/ViewStyles.py"
STYLE_FILE = "resources/bundle/style.txt"


def show_diff(expected, actual, a_name, b_name):
    sys.stdout.writelines(difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                               a_name, b_name, n=2))


def main():
    faults = 0
    with tempfile.TemporaryDirectory() as out:
        for gen in FORM_GENERATORS:
            before = set(os.listdir(out))
            subprocess.run([sys.executable, os.path.join(ROOT, gen), out], check=True)
            written = sorted(set(os.listdir(out)) - before)
            if not written:
                print(f"{gen}: wrote no form")
                faults += 1
            for name in written:
                with open(os.path.join(out, name), encoding="utf-8") as f:
                    generated = f.read()
                path = os.path.join(ROOT, "resources", "forms", name)
                try:
                    with open(path, encoding="utf-8") as f:
                        stored = f.read()
                except FileNotFoundError:
                    stored = ""
                if generated != stored:
                    print(f"{gen} and resources/forms/{name} disagree:")
                    show_diff(stored, generated, f"resources/forms/{name}", f"{gen} output")
                    faults += 1
    block = subprocess.run([sys.executable, os.path.join(ROOT, STYLE_GENERATOR)], check=True,
                           capture_output=True, text=True).stdout
    with open(os.path.join(ROOT, STYLE_FILE), encoding="utf-8") as f:
        style = f.read()
    if not block.strip() or block not in style:
        print(f"{STYLE_GENERATOR}'s block is not in {STYLE_FILE} as it prints it:")
        first = block.splitlines(True)[:2]
        start = style.find(first[0]) if first else -1
        stored = style[start:start + len(block)] if start >= 0 else ""
        show_diff(stored, block, STYLE_FILE, f"{STYLE_GENERATOR} output")
        faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

"""Regenerates the content tree into a temporary folder and compares it with
the committed one: byte for byte, or pixel for pixel where only the PNG
encoding differs. Also fails on generated files that lie in the committed
tree without a generator (stale outputs), except the hand-made files listed
in hand_made.txt.

    check_reproducible.py CONTENT_DIR
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def files_under(root):
    out = set()
    for folder, _, files in os.walk(root):
        for entry in files:
            out.add(os.path.relpath(os.path.join(folder, entry), root))
    return out


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def same_pixels(a, b):
    from PIL import Image
    with Image.open(a) as x, Image.open(b) as y:
        return x.size == y.size and x.convert('RGBA').tobytes() == y.convert('RGBA').tobytes()


def main(argv):
    committed = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(ROOT, 'Content'))
    with open(os.path.join(HERE, 'hand_made.txt'), encoding='utf-8') as f:
        hand_made = {line.strip() for line in f if line.strip() and not line.startswith('#')}
    with tempfile.TemporaryDirectory() as fresh:
        subprocess.run(['bash', os.path.join(ROOT, 'tools', 'build-content.sh'), fresh], check=True)
        made, kept = files_under(fresh), files_under(committed)
        problems = []
        for name in sorted(made):
            a, b = os.path.join(fresh, name), os.path.join(committed, name)
            if name not in kept:
                problems.append('%s: generated but not committed' % name)
            elif read(a) != read(b):
                if not (name.endswith('.png') and same_pixels(a, b)):
                    problems.append('%s: differs from a fresh build' % name)
        for name in sorted(kept - made - hand_made):
            problems.append('%s: committed but made by no generator (stale, or add it to hand_made.txt)' % name)
    for problem in problems:
        print('problem: ' + problem)
    print('content reproducibility: %d problem(s) in %d generated files' % (len(problems), len(made)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

"""Builds the content tree from the sources under tools/. Steps can be run
alone: build.py OUT [step ...]; without steps every step runs in order."""

import os
import shutil
import sys
import tempfile

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import database  # noqa: E402
import levels  # noqa: E402
import texts  # noqa: E402


def step_levels(out, state):
    state['levels'] = levels.build_levels(os.path.join(TOOLS, 'levels', 'src'),
                                          os.path.join(out, 'Levels'))


def step_database(out, state):
    if 'levels' not in state:
        step_levels(out, state)
    generated, _ = database.pack_rows(os.path.join(TOOLS, 'levels', 'packs.json'), state['levels'])
    os.makedirs(os.path.join(out, 'Data'), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        sql_path = os.path.join(tmp, 'levels.sql')
        with open(sql_path, 'w', encoding='utf-8') as f:
            f.write(generated)
        database.build_database(os.path.join(TOOLS, 'db'), os.path.join(TOOLS, 'db', 'schema.sql'),
                                os.path.join(TOOLS, 'db', 'seed.sql'), sql_path,
                                os.path.join(out, 'Data', 'tillow-Lite.db'))


def step_texts(out, state):
    languages, table = texts.read_master(os.path.join(TOOLS, 'text', 'strings.csv'))
    os.makedirs(os.path.join(out, 'Script'), exist_ok=True)
    texts.write_vl(languages, table, os.path.join(out, 'Script', 'VL.txt'))
    state['texts'] = table


STEPS = [('levels', step_levels), ('database', step_database), ('texts', step_texts)]


def main(argv):
    if len(argv) < 2:
        print('usage: build.py CONTENT_DIR [step ...]; steps: ' + ' '.join(n for n, _ in STEPS))
        return 2
    out = argv[1]
    wanted = argv[2:] or [n for n, _ in STEPS]
    state = {}
    try:
        for name, step in STEPS:
            if name in wanted:
                step(out, state)
    except (levels.LevelError, texts.TextError) as error:
        print('content build failed: %s' % error, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

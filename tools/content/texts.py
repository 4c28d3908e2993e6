"""Master text table (tools/text/strings.csv) -> /Script/VL.txt.

VL.txt is tab separated and every cell, the last of a row included, ends with
a tab. Only language columns that hold at least one text are written: an
absent column lets the game fall back instead of showing empty labels.
"""

import csv
import re

LANGUAGES = ['English', 'French', 'Italian', 'German', 'Dutch', 'Spanish', 'Japanese',
             'Korean', 'ChineseSimple', 'ChineseTraditional', 'Russian']
# The game's own formatter fills "%" + one letter; nothing else may follow "%".
TEXT_PLACEHOLDERS = set('dsLN')
# The calendar alert is filled by the date formatter: strftime fields only.
DATE_KEYS = {'DO_NOT_OPEN'}
DATE_FIELDS = set('aAbBdeHImMpSyY')


class TextError(Exception):
    pass


def read_master(path):
    """Returns (languages, {key: {language: text}}) in source order."""
    with open(path, encoding='utf-8', newline='') as f:
        rows = list(csv.reader(f))
    header = rows[0]
    if header[0] != 'TEXT_ID' or header[1:] != LANGUAGES[:len(header) - 1]:
        raise TextError('%s: header must be TEXT_ID then %s' % (path, ', '.join(LANGUAGES)))
    table = {}
    for number, row in enumerate(rows[1:], 2):
        if not row or not row[0]:
            continue
        key = row[0]
        if key in table:
            raise TextError('%s:%d: key %s appears twice' % (path, number, key))
        if len(row) > len(header):
            raise TextError('%s:%d: more cells than languages' % (path, number))
        table[key] = {header[i]: row[i] for i in range(1, len(row))}
    return header[1:], table


def placeholder_problems(key, text):
    allowed = DATE_FIELDS if key in DATE_KEYS else TEXT_PLACEHOLDERS
    problems = []
    for match in re.finditer(r'%(.?)', text):
        if match.group(1) not in allowed:
            problems.append('%s: "%%%s" is not an allowed placeholder' % (key, match.group(1)))
    if '\t' in text:
        problems.append('%s: a text may not hold a tab' % key)
    return problems


def write_vl(languages, table, out_path):
    used = [lang for lang in languages if any(texts.get(lang) for texts in table.values())]
    problems = []
    for key, texts in table.items():
        for lang in used:
            problems += placeholder_problems(key, texts.get(lang, ''))
    if problems:
        raise TextError('\n'.join(problems))
    lines = ['TEXT_ID\t' + ''.join(lang + '\t' for lang in used)]
    for key, texts in table.items():
        lines.append(key + '\t' + ''.join(texts.get(lang, '') + '\t' for lang in used))
    with open(out_path, 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')
    return used
